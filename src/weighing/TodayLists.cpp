/*
 * Keeps one query per list of the right-hand notebook, all on the same database. open() sets a
 * query's SQL from statement() and, for the two lists limited in time, binds the moment 24 hours
 * before the station clock's now. The current row of each query feeds weighNumber, photoFiles,
 * currentId and currentDescription. Both delete methods journal the deletion and then reopen that
 * list, so its query is read afresh after any change; refreshAll reopens all three.
 */
#include "TodayLists.h"

#include "Clock.h"
#include "Database.h"
#include "GermanText.h"
#include "Journal.h"
#include "WeighingPhotos.h"

#include <QDir>
#include <QFileInfo>

// m_queries is indexed by the List values 0 to 2, so each list owns exactly one Query, created
// here and kept for the object's life.
TodayLists::TodayLists(Database& db) : m_db(db)
{
    for (auto& q : m_queries)
        q = std::make_unique<Query>(db);
}

QString TodayLists::statement(List list)
{
    // SummenwiegungHeute leaves the switch and gets the Zweitwiegung statement below, so the
    // completed-pairs list is the list of completed second weighings.
    switch (list) {
    case Erstwiegungen:
        // In the order of their time, as the file's index gives them; a server keeps no order of its own.
        return QStringLiteral("select * from wiegung_gesamt where wiegeart='Erstwiegung' order by datum, id");
    // Newest first by id, unlike the two other lists, which run oldest first by time.
    case EinzelwiegungHeute:
        return QStringLiteral("select * from wiegung_gesamt where wiegeart='Einzelwiegung' and"
                              " datum>? order by id desc");
    case SummenwiegungHeute:
        break;
    }
    return QStringLiteral("select * from wiegung_gesamt where wiegeart='Zweitwiegung' and datum>? order by datum, id");
}

void TodayLists::open(List list)
{
    // The last 24 hours of the station's clock.
    m_queries[list]->setSql(statement(list));
    // Only the two statements with "datum>?" have a placeholder; the Erstwiegungen statement has
    // none, so that list shows every open first weighing whatever its age.
    if (list != Erstwiegungen)
        m_queries[list]->bind(Clock::now().addDays(-1));
    m_queries[list]->open();
}

void TodayLists::refreshAll()
{
    open(Erstwiegungen);
    open(EinzelwiegungHeute);
    open(SummenwiegungHeute);
}

QString TodayLists::weighNumber(List list) const
{
    return m_queries[list]->field(QStringLiteral("wiegenummer")).asText();
}

QStringList TodayLists::photoFiles(List list, const QString& photoDir) const
{
    QStringList files;
    const QString number = weighNumber(list);
    if (number.isEmpty())
        return files;
    // Each camera's file is looked up through the database; a camera for which the lookup gives an
    // empty name is left out, so the list may hold fewer than four entries.
    for (int camera = 1; camera <= 4; ++camera) {
        const QString f = WeighingPhotos::file(m_db, photoDir, number, camera);
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

qint64 TodayLists::currentId(List list) const
{
    const Query& q = *m_queries[list];
    // An empty list gives 0, which deleteWeighing takes as nothing to delete.
    return q.hasCurrentRow() ? q.field(QStringLiteral("id")).asInt() : 0;
}

QString TodayLists::describe(const QString& number, const QString& company, const QString& datum,
                             const QString& weightLabel, double kg, bool simulated)
{
    const QDateTime at = GermanText::parseSqlDateTime(datum);
    // A datum that does not parse as an SQL date-time is shown as the text it is; " (SIMULATION)"
    // is appended only for a simulated weighing.
    return QStringLiteral("Wiegenummer %1, %2, %3, %4 %5 kg%6")
        .arg(number, company, at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : datum, weightLabel,
             GermanText::weight(kg), simulated ? QStringLiteral(" (SIMULATION)") : QString());
}

QString TodayLists::currentDescription(List list) const
{
    const Query& q = *m_queries[list];
    if (!q.hasCurrentRow())
        return {};
    // An open first weighing has no net yet: its first reading is stored in the Tara column, so
    // that column is shown under "Erstgewicht".
    const bool open = list == Erstwiegungen;
    return describe(q.field(QStringLiteral("wiegenummer")).asText(), q.field(QStringLiteral("namegesamt")).asText(),
                    q.field(QStringLiteral("datum")).value().toString(),
                    open ? QStringLiteral("Erstgewicht") : QStringLiteral("netto"),
                    q.field(open ? QStringLiteral("wiegung.Tara") : QStringLiteral("netto")).asDouble(),
                    q.field(QStringLiteral("simulation")).asInt() != 0);
}

bool TodayLists::deleteWeighing(List list, qint64 id, const QString& reason)
{
    // An id of 0 or below deletes nothing and returns false; the list is reopened in either case.
    const bool deleted =
        id > 0 && Journal::deleteRow(m_db, Journal::withReason(QStringLiteral("Löschung Tagesliste"), reason), id);
    open(list);
    return deleted;
}

bool TodayLists::deleteCurrent(List list, const QString& reason)
{
    if (!m_queries[list]->hasCurrentRow())
        return false;
    // The id is read from whatever row is current at this moment, unlike deleteWeighing, which
    // deletes an id fixed earlier.
    Journal::deleteRow(m_db, Journal::withReason(QStringLiteral("Löschung Tagesliste"), reason),
                       m_queries[list]->field(QStringLiteral("id")).asInt());
    open(list);
    return true;
}
