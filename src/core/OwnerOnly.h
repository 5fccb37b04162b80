#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Files and folders that only the station's own user may read: the database with its key, the
// station's folders, and what the programs write for the operator (exports, reports). A file is
// created owner-only from the start, whatever the umask, so that there is no moment in which
// another user could open it.
namespace OwnerOnly {

// Read and write for the owner only (0600); false where the system refuses.
bool restrictFile(const QString& path);
// Read, write and enter for the owner only (0700).
bool restrictFolder(const QString& path);

// Makes the folder owner-only from the start; missing parents are made as usual. An existing
// folder is tightened.
bool makeFolder(const QString& path);

// Opens a new file, created owner-only (never an existing one: false then). file names it.
bool openNew(QFile& file, QIODevice::OpenMode mode = QIODevice::WriteOnly);
// Opens the file for writing, created owner-only or, when it exists, tightened before anything is
// written into it. With QIODevice::Append in mode it is appended to (a log), else emptied.
bool openForWriting(QFile& file, QIODevice::OpenMode mode = QIODevice::WriteOnly);

// Writes data as the whole content of path: under a temporary name beside it first, flushed to the
// disk, then moved into place, so that the file is always either the old or the new one. Without
// replace an existing file is left alone and false returned. errorText, when given, says why not.
bool writeWhole(const QString& path, const QByteArray& data, bool replace, QString* errorText = nullptr);

// Moves from to the name to, never over an existing file (false then), in one step that another
// program cannot come between.
bool moveNoReplace(const QString& from, const QString& to);

// Flushes the folder's entries (a rename) to the disk, where the system allows.
void syncFolder(const QString& path);

// For writers that create their files themselves (libraries writing by name): while it lives, new
// files and folders of the whole process are created for their owner only.
class StrictUmask
{
public:
    StrictUmask();
    ~StrictUmask();
    StrictUmask(const StrictUmask&) = delete;
    StrictUmask& operator=(const StrictUmask&) = delete;

private:
    unsigned m_previous = 0;
};

} // namespace OwnerOnly
