#pragma once

#include <QList>
#include <QString>

class Database;

// Anchors of the weighing journal: now and then the station appends a line with the journal's head
// (time, number of entries, hash of the last entry) to a file beside the program, out of reach of the
// database's users. A journal rewritten later, even one whose chain holds together again, no longer
// has that hash at that entry; the check compares the chain against every anchor. An inspector keeps
// the lines printed on the check's report.
namespace JournalAnchors {

struct Anchor
{
    QString zeit;      // UTC, "2026-12-12T22:35:00Z"
    qint64 count = 0;  // entries of the journal then; the last one had this id
    QString hash;      // that entry's hash
    // The line as it is in the file.
    QString line() const;
};

// The anchor file in the program's folder.
QString fileIn(const QString& folder);

// The anchors of the file in their order; lines that are not anchors (a write cut off) are skipped
// and counted in unreadable. A missing file holds none.
QList<Anchor> read(const QString& file, int* unreadable = nullptr);

// The journal's head as an anchor of now.
Anchor head(Database& db);

// Appends the head unless the file's last anchor is of today and names the same head. The file is
// the owner's only. False with a reason when it cannot be written.
bool note(Database& db, const QString& file, QString* error = nullptr);

} // namespace JournalAnchors
