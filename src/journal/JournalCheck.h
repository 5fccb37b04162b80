#pragma once

#include "Journal.h"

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
        RowDeleted      // a row the journal has and the table has not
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
    qint64 rows = 0;
    QList<Finding> findings;
    // Not findings, but named: weighings made with the station's test tools rather than by the scale,
    // and the entries of refused weighings.
    QList<qint64> simulated; // weigh numbers
    qint64 refusals = 0;
    bool clean() const { return findings.isEmpty(); }
    // "Keine Abweichungen: ..." or one block per finding; then the simulated weighings and the count of
    // refused ones.
    QStringList lines() const;
};

Report run(Database& db);

// A check code from a printed ticket (the first 10 hex digits of its entry's hash).
struct CodeResult
{
    bool found = false;
    Journal::Entry entry;
    // Confirmation with the entry's weigh number, action and time, or the rejection.
    QString text;
};
CodeResult lookupCode(Database& db, const QString& code);

// The report as a PDF file, to print or keep. Throws std::runtime_error when it cannot be written.
void toPdf(const Report& report, const QString& path);

} // namespace JournalCheck
