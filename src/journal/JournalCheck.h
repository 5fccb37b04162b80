#pragma once

#include "Journal.h"
#include "JournalAnchors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// Checks the weighing journal as an inspector would: the chain of entries from the first to the
// last, and every row of wiegung against its last entry.
namespace JournalCheck {

struct Finding
{
    enum class Kind
    {
        LinkBroken,     // an entry does not follow the one before it
        EntryChanged,   // an entry's fields no longer give its hash
        EntriesMissing, // ids are missing from the chain
        RowChanged,     // a row differs from its last entry
        RowAdded,       // a row without an entry, or one the journal says was deleted
        RowDeleted,     // a row the journal has and the table has not
        TimeBackwards,  // an entry's time lies before the one of the entry before it
        TimeInvalid,    // an entry's time is none, lies in the future, or has the older form after newer ones
        AnchorMismatch, // the chain no longer has the head an anchor noted
        AnchorsMissing, // no anchor for a journal with entries
        AnchorUnreadable // lines of the anchor file that are no anchors
    };
    Kind kind;
    qint64 entryId = 0;
    QVariant weighNumber;
    QString stored;   // the values as the table holds them now
    QString expected; // the values as the journal has them
    // The finding in one sentence for the operator.
    QString text() const;
};

struct Report
{
    qint64 entries = 0;
    // The journal's head as the check found it, and the anchors it compared.
    JournalAnchors::Anchor head;
    QString anchorFile;
    QList<JournalAnchors::Anchor> anchors;
    int unreadableAnchors = 0;
    qint64 rows = 0;
    QList<Finding> findings;
    // Not findings, but named: weighings made with the station's test tools rather than by the scale,
    // and the entries of refused weighings.
    QList<qint64> simulated; // weigh numbers
    qint64 refusals = 0;
    bool clean() const { return findings.isEmpty(); }
    // "Keine Abweichungen: ..." or one block per finding; then the simulated weighings, the count of
    // refused ones, the head and the anchors.
    QStringList lines() const;
};

// With an anchor file, the chain is compared against each of its anchors too.
Report run(Database& db, const QString& anchorFile = {});

// A check code from a printed ticket (the first 10 hex digits of its entry's hash).
// A code is confirmed only while nothing about its weighing changed since the entry that printed it.
struct CodeResult
{
    enum class Status
    {
        Unknown,      // no entry gives this code
        Confirmed,    // "bestätigt"
        ChangedLater, // "später geändert": later entries, or the row differs from the entry
        Deleted       // "gelöscht"
    };
    Status status = Status::Unknown;
    bool found = false;
    Journal::Entry entry;
    // The entries of the same weighing after it, as "time, Benutzer user: action".
    QStringList later;
    // The text for the operator: the status with the entry's weigh number, action, time and user, and
    // what happened after it.
    QString text;
};
CodeResult lookupCode(Database& db, const QString& code);

// The report as a PDF file, to print or keep. Throws std::runtime_error when it cannot be written.
void toPdf(const Report& report, const QString& path);

} // namespace JournalCheck
