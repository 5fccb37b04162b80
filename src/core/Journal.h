#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class Query;

// The weighing journal wiegeprotokoll: one entry for every change the programs make to a row of
// wiegung, appended in the same transaction as the change. Each entry holds the row as it stands
// after the change and the SHA-256 of the previous entry's hash and its own fields, so the entries
// form a chain: a row or an entry changed afterwards no longer matches it. Checking the chain is
// the journal module's part.
namespace Journal {

// The hash that the first entry follows.
QString genesis();

// An entry's time: "2026-12-12T22:35:00Z" in UTC, taken from the database server's clock when the
// journal is on a server (one clock for every station, so times never go backwards between them).
// Entries of older versions hold local time "2026-12-12 23:35:00".
QString timeNow(Database& db);
QDateTime timeOf(const QString& zeit);
// As a person reads it: "12.12.2026 23:35:00", local time.
QString shownTime(const QString& zeit);

// The name entries carry: the logged-in user, "-" while user control is off.
void setUser(const QString& user);
QString user();

// The row's text as the journal keeps it: every column that is not NULL, by name in ascending order,
// with its storage type, so that the same stored row always gives the same text.
QString rowText(const Query& row);

// The same for many rows of one statement: the order of the columns is worked out once.
class RowFormatter
{
public:
    explicit RowFormatter(const QStringList& columnNames);
    QString text(const Query& row) const;

private:
    QList<std::pair<QString, int>> m_order; // lower-case name, column
};
// The text of the wiegung row with that id; empty when there is none.
QString rowText(Database& db, qint64 id);

struct Entry
{
    qint64 id = 0;
    QString zeit, benutzer, aktion;
    qint64 wiegungId = 0;
    QVariant wiegenummer;
    QString zeile; // empty: the row was deleted
    QString vorherigerHash, hash;
};
// The columns of an entry, selected in this order, and the entry of such a row.
inline const char* const EntryColumns =
    "select id, zeit, benutzer, aktion, wiegung_id, wiegenummer, zeile, vorheriger_hash, hash from wiegeprotokoll";
Entry entryOf(const Query& q);
// The hash of an entry over its previous hash and its own fields, as lower-case hex.
QString hashOf(const Entry& e);
// SHA-256 of bytes (32 bytes, not hex).
QByteArray sha256(const QByteArray& bytes);

// Appends the entry for the wiegung row `id` as it stands now. Must run inside the transaction
// that changed the row: when the entry cannot be written the change is rolled back with it.
void recordRow(Database& db, const QString& action, qint64 id);
// Appends the entry for a row that was deleted; the row's weigh number stays in the journal, its
// other values do not.
void recordDeleted(Database& db, const QString& action, qint64 id, const QVariant& number);
// A weighing that was refused and stored nowhere (a reading the checks turned down, a duplicate): an
// entry of its own without a row (wiegung_id 0), holding what was tried, in a transaction of its own.
void recordRefusal(Database& db, const QList<std::pair<QString, QVariant>>& values);
// The action of such entries.
inline const char* const RefusedAction = "Abgewiesen";
// The action of a deletion with the reason given for it: "Löschung Tagesliste (Grund: doppelt)".
QString withReason(const QString& action, const QString& reason);
// A change of a ticket layout, which is no weighing (wiegung_id 0): zeile holds the layout's name and
// then change, lines of what happened to which element. Inside the transaction of the change.
void recordLayoutChange(Database& db, const QString& layout, const QString& change);
// The action of such entries.
inline const char* const LayoutAction = "Layout geändert";
// An entry of its own without a row (wiegung_id 0), inside the caller's transaction.
void recordNote(Database& db, const QString& action, const QString& zeile);
// An entry a station made while the server was away, handed over now: it keeps the time and user it
// was made with, and its action says that it came later (see HandedOverMark). With rowId the entry is
// for that row as it stands now; without, it keeps its own text.
void recordHandedOver(Database& db, const Entry& made, qint64 rowId, const QString& action);
// What the action of such an entry contains: "Erstwiegung (nachgereicht von Station Waage 2; …)".
inline const char* const HandedOverMark = " (nachgereicht von Station ";
bool isHandedOver(const QString& action);
// The values of a row as an entry's zeile holds them, column by column; NULL where it says so.
QList<std::pair<QString, QVariant>> rowValues(const QString& zeile);
// Deletes the wiegung row `id` and appends its entry, in a transaction of its own. False when the
// row is gone already.
bool deleteRow(Database& db, const QString& action, qint64 id);
// Entries for every row that has none yet (the rows there were before the journal). Returns their
// count. Inside the caller's transaction.
int adoptUnrecorded(Database& db, const QString& action);

} // namespace Journal
