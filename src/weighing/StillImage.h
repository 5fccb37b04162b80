#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

// The cameras' own still images over HTTP (most IP cameras offer one, "snapshot.jpg" or the like):
// the picture the camera took, at its full size, whatever lies on the screen.
namespace StillImage {

struct Result
{
    QImage image;  // null when it could not be had
    QString error; // why not, for the message window
};

// Asks every camera at once and waits for them, at most timeoutMs. The requests run on a thread of
// their own, so the wait handles neither the operator's input nor the devices of the station.
QList<Result> fetch(const QList<QUrl>& urls, int timeoutMs);

} // namespace StillImage
