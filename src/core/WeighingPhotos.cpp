/*
 * Moves weigh photos between the Dokumentation folder and the wiegebilder table. file prefers the
 * local <number>_<camera>.bmp and, only when that is absent and the database is open and keeps
 * photos, fetches the stored PNG and writes it as BMP so later calls find the file. keep stores
 * freshly taken files as PNG, replacing any earlier row for the same weigh number and camera.
 */
#include "WeighingPhotos.h"

#include "Database.h"
#include "DatabaseError.h"
#include "OwnerOnly.h"
#include "PictureFile.h"
#include "Query.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace WeighingPhotos {

QString file(Database& db, const QString& photoDir, const QString& number, int camera)
{
    const QString path = QDir(photoDir).filePath(QStringLiteral("%1_%2.bmp").arg(number).arg(camera));
    // An existing file is returned even when the database keeps no photos or is closed.
    if (QFileInfo::exists(path) || !db.keepsPhotos() || !db.isOpen())
        return QFileInfo::exists(path) ? path : QString();
    bool ok = false;
    // The number is matched as an integer, so " 0042 " finds row 42; a non-numeric number finds
    // nothing.
    const qint64 n = number.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    try {
        Query q(db);
        q.setSql(QStringLiteral("select bild from wiegebilder where wiegenummer=? and kamera=?"), {n, camera});
        q.open();
        if (!q.hasCurrentRow())
            return {};
        const QImage image = QImage::fromData(q.field(0, 0).value().toByteArray(), "PNG");
        OwnerOnly::makeFolder(photoDir);
        // A blob that does not decode as PNG, or a file that cannot be written, gives empty as if
        // there were no photo.
        if (image.isNull() || !image.save(path, "BMP"))
            return {};
        // Owner-only, like the folder made just before.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    } catch (const DatabaseError&) {
        // Without the server the photo is not there to be shown, as a missing file is not.
        return {};
    }
}

QStringList keep(Database& db, const QStringList& files)
{
    QStringList problems;
    if (!db.keepsPhotos())
        return problems;
    for (const QString& f : files) {
        // Only names of exactly two numeric parts count: 42_1.bmp gives number 42 and camera 1,
        // while 42.bmp is skipped.
        const QStringList parts = QFileInfo(f).completeBaseName().split(QLatin1Char('_'));
        bool numberOk = false, cameraOk = false;
        const qint64 number = parts.value(0).toLongLong(&numberOk);
        const int camera = parts.value(1).toInt(&cameraOk);
        if (parts.size() != 2 || !numberOk || !cameraOk || !QFileInfo::exists(f))
            continue; // the test capture, or a photo that was not taken
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!PictureFile::read(f).save(&buffer, "PNG")) {
            problems << QStringLiteral("Foto %1 konnte nicht in der Datenbank abgelegt werden!")
                            .arg(QDir::toNativeSeparators(f));
            continue;
        }
        try {
            // Delete and insert run inside one Transaction committed only after both succeed; an
            // exception skips the commit and is reported per photo.
            Database::Transaction tx(db);
            Query q(db);
            q.setSql(QStringLiteral("delete from wiegebilder where wiegenummer=? and kamera=?"), {number, camera})
                .execute();
            q.setSql(QStringLiteral("insert into wiegebilder (wiegenummer, kamera, bild) values (?, ?, ?)"),
                     {number, camera, png})
                .execute();
            tx.commit();
        } catch (const DatabaseError& e) {
            problems << QStringLiteral("Foto %1 konnte nicht in der Datenbank abgelegt werden: %2")
                            .arg(QDir::toNativeSeparators(f), e.message());
        }
    }
    return problems;
}

} // namespace WeighingPhotos
