/*
 * Reads a picture into a QImage only from a regular file of at most MaxBytes, giving a null image
 * and "path: why" in problem on any refusal. On Unix the file is opened without blocking and then
 * checked through fstat on that same descriptor; elsewhere it is checked by path before opening.
 */
#include "PictureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PictureFile {

QImage read(const QString& path, QString* problem)
{
    // Fills problem only when the caller passed one; every refusal returns the null image through
    // this.
    auto fail = [&](const QString& why) {
        if (problem)
            *problem = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return QImage();
    };
    if (path.isEmpty())
        return fail(QStringLiteral("kein Dateiname"));
    QByteArray bytes;
#ifdef Q_OS_UNIX
    // Opened without waiting (a pipe would wait for a writer), then looked at as what was opened:
    // nothing can be swapped in between the look and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(QStringLiteral("nicht lesbar"));
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("keine gewöhnliche Datei"));
    }
    if (st.st_size > MaxBytes) {
        ::close(fd);
        return fail(QStringLiteral("größer als %1 MB").arg(MaxBytes / (1024 * 1024)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return fail(QStringLiteral("nicht lesbar"));
    // Asks for one byte more than the limit, so a file that grew after the size check shows up
    // below.
    bytes = file.read(MaxBytes + 1);
#else
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("keine gewöhnliche Datei"));
    if (info.size() > MaxBytes)
        return fail(QStringLiteral("größer als %1 MB").arg(MaxBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("nicht lesbar"));
    bytes = file.read(MaxBytes + 1);
#endif
    // With MaxBytes at 32 MB, reading 32 MB + 1 bytes means the file is over the limit.
    if (bytes.size() > MaxBytes)
        return fail(QStringLiteral("größer als %1 MB").arg(MaxBytes / (1024 * 1024)));
    QImage image;
    if (!image.loadFromData(bytes))
        return fail(QStringLiteral("kein lesbares Bild"));
    return image;
}

} // namespace PictureFile
