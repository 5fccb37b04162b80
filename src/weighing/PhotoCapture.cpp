#include "PhotoCapture.h"

#include "Configuration.h"
#include "OwnerOnly.h"
#include "StillImage.h"

#include <QDir>
#include <QFile>

namespace {

PhotoCapture::Renderer g_renderer;

} // namespace

namespace PhotoCapture {

QList<Shot> plan(const Configuration& c, const QString& name, const QString& kind, const QString& photoDir)
{
    // Only "Zweitwiegung" uses cameras 3 and 4; any other kind, the test capture's included, uses
    // 1 and 2.
    const bool exit = kind == QLatin1String("Zweitwiegung");
    const QDir dir(photoDir);
    auto file = [&](int camera) { return dir.filePath(QStringLiteral("%1_%2.bmp").arg(name).arg(camera)); };
    // A blank address gives an invalid URL, which take treats as a region to draw instead.
    auto still = [](const QString& address) { return address.trimmed().isEmpty() ? QUrl() : QUrl::fromUserInput(address); };
    QList<Shot> shots;
    shots << Shot{still(c.standbild1_url), QRect(QPoint(c.bild1_x, c.bild1_y), QSize(c.bild1_breite, c.bild1_hoehe)),
                  file(exit ? 3 : 1)};
    // Camera 2 is shot when it has a region height or a still address; height 0 with a blank
    // address gives one shot only.
    if (c.bild2_hoehe != 0 || !c.standbild2_url.trimmed().isEmpty())
        shots << Shot{still(c.standbild2_url), QRect(QPoint(c.bild2_x, c.bild2_y), QSize(c.bild2_breite, c.bild2_hoehe)),
                      file(exit ? 4 : 2)};
    return shots;
}

QStringList take(const QList<Shot>& shots, const QString& photoDir, const Renderer& render)
{
    QStringList problems;
    OwnerOnly::makeFolder(photoDir);
    // The cameras are asked all at once.
    QList<QUrl> urls;
    for (const Shot& s : shots) {
        if (s.still.isValid())
            urls << s.still;
    }
    const QList<StillImage::Result> stills = StillImage::fetch(urls, stillTimeoutMs);
    // Results are indexed in the order urls was built, so next advances only for shots with a
    // valid URL.
    qsizetype next = 0;
    for (const Shot& s : shots) {
        QImage image;
        if (s.still.isValid()) {
            const StillImage::Result& r = stills[next++];
            if (r.image.isNull()) {
                problems << QStringLiteral("Foto %1: die Kamera %2 lieferte kein Bild (%3).")
                                .arg(QDir::toNativeSeparators(s.file), s.still.toDisplayString(QUrl::RemoveUserInfo),
                                     r.error);
                // A camera that gave no picture leaves no file and only its own problem message.
                continue;
            }
            image = r.image;
        } else {
            // A renderer set with setRenderer takes precedence over the one passed in; with
            // neither, the image stays null and the photo is reported as not saved.
            const Renderer& draw = g_renderer ? g_renderer : render;
            image = draw ? draw(s.region) : QImage();
        }
        if (image.isNull() || !image.save(s.file, "BMP")) {
            problems
                << QStringLiteral("Foto %1 konnte nicht gespeichert werden!").arg(QDir::toNativeSeparators(s.file));
            continue;
        }
        // A photo of a truck and its driver is for the station's own user only.
        QFile::setPermissions(s.file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return problems;
}

void setRenderer(Renderer renderer)
{
    g_renderer = std::move(renderer);
}

} // namespace PhotoCapture
