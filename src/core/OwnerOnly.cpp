/*
 * Creates and writes files and folders with owner-only permissions. New files get 0600 and new
 * folders 0700 from the moment they are created, and the permissions are set again afterwards in
 * case the umask took some of the owner's bits. writeWhole builds on these helpers: it writes and
 * syncs an owner-only temporary file beside the target, renames it or moves it without replacing,
 * then syncs the folder. StrictUmask covers files that other code creates by name, by setting the
 * process umask to 077 while it lives.
 */
#include "OwnerOnly.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace OwnerOnly {

namespace {

constexpr QFileDevice::Permissions FilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions FolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool syncFile(QFile& file)
{
    // Flushes Qt's buffer and then, on Unix, has the system write the file to the disk. Elsewhere
    // only the flush is done.
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

} // namespace

bool restrictFile(const QString& path)
{
    return QFile::setPermissions(path, FilePermissions);
}

bool restrictFolder(const QString& path)
{
    return QFile::setPermissions(path, FolderPermissions);
}

bool makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // mkpath's result is not checked; the final isDir test decides the outcome.
        QDir().mkpath(info.absolutePath());
        // Created with these permissions (less what the umask takes), never wider for a moment.
        QDir().mkdir(info.absoluteFilePath(), FolderPermissions);
    }
    // An existing folder is tightened as well. A path that exists as a file gives false.
    return QFileInfo(path).isDir() && restrictFolder(path);
}

bool openNew(QFile& file, QIODevice::OpenMode mode)
{
    // NewOnly makes the open fail when the file exists, so an existing file is never reused.
    if (!file.open(mode | QIODevice::NewOnly, FilePermissions))
        return false;
    // The umask may have taken the owner's own rights too.
    restrictFile(file.fileName());
    return true;
}

bool openForWriting(QFile& file, QIODevice::OpenMode mode)
{
    // An existing file is tightened before it is opened, so its old permissions never apply while
    // the new data is written.
    if (file.exists() && !restrictFile(file.fileName()))
        return false;
    if (!file.open(mode | QIODevice::WriteOnly, FilePermissions))
        return false;
    restrictFile(file.fileName());
    return true;
}

bool moveNoReplace(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
#ifdef Q_OS_LINUX
    // RENAME_NOREPLACE moves in one step and fails with EEXIST when the target exists. Other
    // failures fall through to the link method.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
#endif
    // A file system that cannot rename so: a second name that cannot exist twice, then the first goes.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    // Here EEXIST means the target exists. Other errors fall through to the final rename.
    if (errno == EEXIST)
        return false;
#endif
    // Off Unix, and after other link errors, a plain rename is tried, and only when the target is
    // not there.
    return !QFileInfo::exists(to) && QFile::rename(from, to);
}

void syncFolder(const QString& path)
{
#ifdef Q_OS_UNIX
    // O_DIRECTORY refuses a path that is not a folder. A folder that cannot be opened is skipped
    // without a result.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

bool writeWhole(const QString& path, const QByteArray& data, bool replace, QString* errorText)
{
    const QFileInfo target(path);
    // The temporary name carries the process id and the current milliseconds, so writers in
    // different processes pick different names.
    const QString temporary =
        path +
        QStringLiteral(".neu-%1-%2").arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch());
    // Every failure removes the temporary file and, when errorText is given, says why.
    auto failed = [&](const QString& why) {
        if (errorText)
            *errorText = why;
        QFile::remove(temporary);
        return false;
    };
    QFile file(temporary);
    if (!openNew(file))
        return failed(file.errorString());
    if (file.write(data) != data.size() || !syncFile(file))
        return failed(file.errorString());
    file.close();
    if (replace) {
#ifdef Q_OS_UNIX
        // On Unix the rename replaces the target in one step, so readers see either the old file
        // or the new one.
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
            return failed(QString::fromLocal8Bit(std::strerror(errno)));
#else
        // Elsewhere the old file is removed first and the temporary file renamed after.
        QFile::remove(path);
        if (!QFile::rename(temporary, path))
            return failed(QStringLiteral("Umbenennen gescheitert"));
#endif
    } else if (!moveNoReplace(temporary, path)) {
        return failed(QStringLiteral("Die Datei besteht schon."));
    }
    // Syncs the folder so that the rename itself reaches the disk.
    syncFolder(target.absolutePath());
    return true;
}

StrictUmask::StrictUmask()
{
#ifdef Q_OS_UNIX
    // umask returns the previous mask, which the destructor restores. The mask applies to the
    // whole process, so files made by other threads in the meantime are affected too.
    m_previous = ::umask(077);
#endif
}

StrictUmask::~StrictUmask()
{
#ifdef Q_OS_UNIX
    ::umask(mode_t(m_previous));
#endif
}

} // namespace OwnerOnly
