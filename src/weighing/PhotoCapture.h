#pragma once

#include <functional>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QUrl>

struct Configuration;

// The photos of a weighing, saved as <weigh number>_<camera>.bmp: cameras 1 and 2 at a first or single
// weighing, 3 and 4 at a second weighing. Each is taken from the camera's own picture, never from the
// screen, so nothing that lies over the video (a message box, another window) ends up in the evidence:
// a camera with a still-image address is asked for its picture at full size; otherwise the webcam page
// draws itself offscreen and the configured region of it is kept. A test capture is saved as
// Test_<camera>.bmp, a name no weighing can have.
namespace PhotoCapture {

struct Shot
{
    QUrl still;    // the camera's still image, when it offers one
    QRect region;  // else: the region of the webcam page, relative to the main window's outer corner
    QString file;
};

// The name of the test capture's photos in place of a weigh number.
inline const char* const TestName = "Test";

// What to capture for a weigh number (or TestName).
QList<Shot> plan(const Configuration& config, const QString& name, const QString& kind, const QString& photoDir);

// The webcam page drawn offscreen and cut to a region given relative to the main window.
using Renderer = std::function<QImage(const QRect& region)>;

// Captures and saves every shot; the folder is created when missing. Returns one message per photo
// that could not be taken or written (the weighing goes on without it).
QStringList take(const QList<Shot>& shots, const QString& photoDir, const Renderer& render);

// How long a camera may take for its still image.
inline int stillTimeoutMs = 5000;

// Tests draw the webcam page themselves.
void setRenderer(Renderer renderer);

} // namespace PhotoCapture
