/*
 * Lets the station go on weighing when its database server is gone. A local file holds copies of
 * server tables and a queue of journal entries, and the station database is diverted to that file.
 * open prepares the file, guards the copies with triggers and starts a periodic refresh and a
 * recurring probe; refresh rewrites the copies and reserves weighing numbers. The probe asks the
 * server on a worker thread. Its answer, in probed, either diverts the station or hands queued
 * entries over in batches, each replayed on the server in its own transaction and only then
 * deleted locally.
 */
#include "Outbox.h"

#include "DatabaseError.h"
#include "Journal.h"
#include "MessageLog.h"
#include "OwnerOnly.h"
#include "PostgresEngine.h"
#include "Query.h"
#include "WeighingPhotos.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QTimer>

// Weighing numbers reserved per block; a new block is taken once fewer than half remain, for
// example fewer than 50 of 100.
int Outbox::blockSize = 100;
// Ten minutes, in milliseconds.
int Outbox::refreshIntervalMs = 10 * 60 * 1000;
// Delay before the next probe, counted from the last answer, because the probe timer is
// single-shot.
int Outbox::probeIntervalMs = 5000;
// Entries handed over per turn before control goes back to the event loop.
int Outbox::handOverBatch = 25;

namespace {

// While this table has a row the copies may be written: only the refresh does so.
const char* const RefreshFlag = "ausgang_auffrischung";


} // namespace

Outbox::Outbox(Database& station, const QString& appDir, const QString& stationName, MessageLog& log, QObject* parent)
    : QObject(parent), m_station(station), m_appDir(appDir), m_name(stationName), m_log(log),
      m_refresh(new QTimer(this)), m_probe(new QTimer(this))
{
    // Errors are logged here rather than thrown out of the timer slot.
    connect(m_refresh, &QTimer::timeout, this, [this] {
        if (working())
            return;
        try {
            refresh();
        } catch (const DatabaseError& e) {
            m_log.append(QStringLiteral("Ausgang nicht aufgefrischt: ") + e.message());
        }
    });
    // Single-shot, so a new probe is started only by probed or divert, and probes never overlap.
    m_probe->setSingleShot(true);
    connect(m_probe, &QTimer::timeout, this, &Outbox::probe);
}

Outbox::~Outbox()
{
    // Keeps the station from being left pointing at the local file after this object is gone.
    if (m_station.diverted())
        m_station.endDiversion();
    // Deleting a QThread that is still running is not allowed, so the destructor first waits for
    // it; a queued answer then finds the QPointer empty.
    if (m_pinging) {
        m_pinging->wait();
        delete m_pinging;
    }
}

// Example: appDir "C:/W" gives "C:/W/Data/ausgang.db".
QString Outbox::fileIn(const QString& appDir)
{
    return QDir(appDir).filePath(QStringLiteral("Data/ausgang.db"));
}

// These tables are copied from the server by refresh and locked locally by guardCopies.
const QStringList& Outbox::copiedTables()
{
    static const QStringList tables{QStringLiteral("konfiguration"),     QStringLiteral("station_konfiguration"),
                                    QStringLiteral("benutzer"),
                                    QStringLiteral("firmenstamm"),       QStringLiteral("fahrzeugstamm"),
                                    QStringLiteral("produktstamm"),      QStringLiteral("fahrzeug_zu_firma"),
                                    QStringLiteral("ausdrucke"),         QStringLiteral("ausdrucke_fixtexte"),
                                    QStringLiteral("ausdrucke_bilder"),  QStringLiteral("ausdrucke_shapes"),
                                    QStringLiteral("ausdrucke_dbfelder")};
    return tables;
}

void Outbox::open()
{
    // ausgang_nummern holds the reserved number ranges; the flag table stays empty except inside
    // refresh.
    m_local.openOrMakeFile(fileIn(m_appDir));
    m_local.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ausgang_nummern (von INTEGER NOT NULL, bis INTEGER NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS %1 (x INTEGER);"
                                // The outbox keeps its entries only until they are on the server.
                                "DROP TRIGGER IF EXISTS wiegeprotokoll_unveraendert;"
                                "DROP TRIGGER IF EXISTS wiegeprotokoll_vollstaendig;")
                     .arg(QLatin1String(RefreshFlag)));
    // Run on every open; IF NOT EXISTS makes a repeat harmless.
    guardCopies();
    m_refresh->start(refreshIntervalMs);
    // Tried all the time: an idle station learns that its server is gone before its next weighing
    // would wait for it, and shows it.
    if (!m_station.serverAddress().isEmpty())
        m_probe->start(probeIntervalMs);
    // What a start finds waiting goes over as soon as the server answers.
    if (waiting() > 0)
        QTimer::singleShot(0, this, [this] {
            try {
                handOver();
            } catch (const DatabaseError&) {
            }
        });
}

void Outbox::guardCopies()
{
    // Master data, users, settings and layouts are the server's: changed in the outbox they would be
    // lost, so the outbox refuses, in words.
    QString sql;
    for (const QString& t : copiedTables()) {
        for (const char* what : {"INSERT", "UPDATE", "DELETE"}) {
            // 12 tables times 3 statements give 36 triggers, such as ausgang_fahrzeugstamm_insert.
            // Each aborts with the message unless the flag table has a row.
            sql += QStringLiteral("CREATE TRIGGER IF NOT EXISTS ausgang_%1_%2 BEFORE %3 ON %1 WHEN NOT EXISTS "
                                  "(SELECT 1 FROM %4) BEGIN SELECT RAISE(ABORT, 'Ohne Datenbankserver kann das nicht "
                                  "gespeichert werden: die Station arbeitet mit ihrem Ausgang, bis der Server wieder "
                                  "erreichbar ist.'); END;")
                       .arg(t, QString::fromLatin1(what).toLower(), QLatin1String(what), QLatin1String(RefreshFlag));
        }
    }
    m_local.exec(sql);
}

// Skipped while working(), because the copies are read from the server. Columns come from the
// server's result, so each local table needs columns with those names.
void Outbox::refresh()
{
    if (working())
        return;
    // Read from the server first, then written in one transaction: a failure leaves the last copy.
    struct Table
    {
        QString name;
        QStringList columns;
        std::vector<QVariantList> rows;
    };
    std::vector<Table> tables;
    for (const QString& name : copiedTables()) {
        Table t{name, {}, {}};
        Query q(m_station);
        q.setSql(QStringLiteral("select * from %1").arg(name));
        q.open();
        t.columns = q.columnNames();
        for (int r = 0; r < q.rowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < t.columns.size(); ++c)
                row << q.field(r, c).value();
            t.rows.push_back(row);
        }
        tables.push_back(std::move(t));
    }
    Database::Transaction tx(m_local);
    // Opens the triggers for this transaction only; the row is removed again before commit, so the
    // guards hold once it ends.
    m_local.exec(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(QLatin1String(RefreshFlag)));
    for (const Table& t : tables) {
        m_local.exec(QStringLiteral("DELETE FROM %1").arg(t.name));
        // A result with no columns leaves the local table emptied.
        if (t.columns.isEmpty())
            continue;
        QStringList marks;
        for (int i = 0; i < t.columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(t.name, t.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        for (const QVariantList& row : t.rows)
            Query(m_local).setSql(insert, row).execute();
    }
    m_local.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(RefreshFlag)));
    tx.commit();
    // Runs only after the copies are committed, so a failed reservation keeps the new copies.
    topUpNumbers();
}

qint64 Outbox::numbersLeft()
{
    Query q(m_local);
    // Sums the sizes of the ranges, for example (101,200) and (301,320) give 100 + 20 = 120; rows
    // with von > bis count nothing.
    q.setSql(QStringLiteral("select coalesce(sum(bis - von + 1), 0) from ausgang_nummern where von <= bis"));
    q.open();
    return q.field(0, 0).asInt();
}

void Outbox::topUpNumbers()
{
    // Reserves only while connected to the server and when less than half a block is left.
    if (working() || numbersLeft() >= blockSize / 2)
        return;
    qint64 von = 0, bis = 0;
    {
        Database::Transaction tx(m_station);
        Query q(m_station);
        // Raising the counter and reading it back in one server transaction hands the block to
        // this station alone. Example: 4000 becomes 4100, giving 4001 to 4100.
        q.setSql(QStringLiteral("update konfiguration set wiegenummer=wiegenummer+?"), {qint64(blockSize)}).execute();
        q.setSql(QStringLiteral("select wiegenummer from konfiguration"));
        q.open();
        bis = q.field(0, 0).asInt();
        von = bis - blockSize + 1;
        // Recorded inside the same transaction, so the journal and the counter change together.
        Journal::recordNote(m_station, QStringLiteral("Nummernblock für Station %1: %2 bis %3").arg(m_name).arg(von).arg(bis),
                            QStringLiteral("bis=i%1\nstation=t%2\nvon=i%3").arg(bis).arg(m_name).arg(von));
        tx.commit();
    }
    Query(m_local).setSql(QStringLiteral("insert into ausgang_nummern (von, bis) values (?, ?)"), {von, bis}).execute();
    m_log.append(QStringLiteral("Wiegenummern %1 bis %2 für Wägungen ohne Datenbankserver reserviert.").arg(von).arg(bis));
}

void Outbox::divert()
{
    // Does nothing without an open file or when already diverted.
    if (!m_local.isOpen() || working())
        return;
    m_station.divertTo(m_local);
    m_log.append(QStringLiteral("Der Datenbankserver ist nicht erreichbar: die Station speichert die Wägungen in "
                                "ihrem Ausgang und übergibt sie, sobald er wieder antwortet."));
    // While a ping thread runs, probed restarts the timer itself.
    if (!m_pinging)
        m_probe->start(probeIntervalMs);
    Q_EMIT stateChanged();
}

void Outbox::probe()
{
    // One thread at a time; a timer firing meanwhile is dropped.
    if (m_pinging)
        return;
    // Asked away from the window: a server that accepts and never answers holds only this thread.
    const QString address = m_station.serverAddress();
    // The thread may outlive this object, so it captures a copied address and a QPointer, never
    // this.
    QPointer<Outbox> self(this);
    m_pinging = QThread::create([self, address] {
        bool silent = false;
        const bool ok = PostgresEngine::answers(address, 3000, &silent);
        // The answer is queued to the application object, so probed runs on the main thread and
        // only while the Outbox still exists.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ok, silent] {
                if (self)
                    self->probed(ok, silent);
            },
            Qt::QueuedConnection);
    });
    m_pinging->start();
}

void Outbox::probed(bool answers, bool silent)
{
    // The thread has already sent its answer, so the wait ends at once and the thread is freed.
    if (m_pinging) {
        m_pinging->wait();
        delete m_pinging;
        m_pinging = nullptr;
    }
    // Hands over only while diverted and the server answers. It diverts only when nothing at the
    // address answered at all, not after a merely failed answer.
    if (working() && answers) {
        try {
            handOver();
        } catch (const DatabaseError& e) {
            m_log.append(QStringLiteral("Übergabe an den Datenbankserver unterbrochen: ") + e.message());
        }
    } else if (!working() && silent) {
        // No server at its address at all: the next weighing goes to the outbox at once.
        divert();
    }
    // Always rescheduled, whatever the outcome.
    m_probe->start(probeIntervalMs);
}

int Outbox::waiting()
{
    // No file means nothing can be waiting.
    if (!m_local.isOpen())
        return 0;
    Query q(m_local);
    q.setSql(QStringLiteral("select count(*) from wiegeprotokoll"));
    q.open();
    return int(q.field(0, 0).asInt());
}

int Outbox::handOver()
{
    if (!m_local.isOpen())
        return 0;
    // Statements go to the server again; should it fail on the way the station turns back to the
    // outbox (onUnreachable) and what is left waits for the next try.
    const bool wasDiverted = working();
    // Counts entries committed on the server in this call; the return value, and on unreachability
    // it is logged.
    int done = 0;
    bool more = false;
    try {
        // A station that started without its server connects now.
        m_station.connectServer();
        // From here statements go to the server again.
        m_station.endDiversion();
        Query entries(m_local);
        // Read in id order, so entries are replayed in the order they were recorded.
        entries.setSql(QString::fromLatin1(Journal::EntryColumns) + QStringLiteral(" order by id"));
        entries.open();
        for (int r = 0; r < entries.rowCount(); ++r) {
            // A few at a time: the window, the scale and the display go on between them.
            if (done == handOverBatch) {
                more = true;
                break;
            }
            entries.seek(r);
            const Journal::Entry e = Journal::entryOf(entries);
            // This text marks the entry on the server: station name plus the first ten characters
            // of its hash.
            const QString action = e.aktion + QLatin1String(Journal::HandedOverMark) + m_name +
                                   QStringLiteral("; ohne Server erfasst, Prüfcode %1)").arg(e.hash.left(10));
            QString note;
            {
                Database::Transaction tx(m_station);
                // Handed over already, by a handover that stopped before it could clear its outbox: then
                // it is among the last entries (looked for there only, which the key finds at once).
                Query done(m_station);
                // Looks only at the last 1000 journal ids: with max id 5000 it searches ids 4001
                // to 5000. A hit means the entry is written nothing again, yet it is still deleted
                // locally.
                done.setSql(QStringLiteral("select count(*) from wiegeprotokoll where id > (select coalesce(max(id), 0) "
                                           "from wiegeprotokoll) - 1000 and aktion=?"),
                            {action});
                done.open();
                const bool again = done.field(0, 0).asInt() > 0;
                qint64 serverId = 0;
                if (again) {
                } else if (e.wiegungId != 0) {
                    Query find(m_station);
                    find.setSql(QStringLiteral("select id from wiegung where wiegenummer=?"), {e.wiegenummer});
                    find.open();
                    serverId = find.hasCurrentRow() ? find.field(0, 0).asInt() : 0;
                    QList<std::pair<QString, QVariant>> values = Journal::rowValues(e.zeile);
                    // The local id is dropped so the server assigns its own.
                    values.removeIf([](const auto& v) { return v.first == QLatin1String("id"); });
                    QStringList columns;
                    QVariantList bound;
                    for (const auto& [column, value] : values) {
                        columns << column;
                        bound << value;
                    }
                    // An empty row means the weighing was deleted in the outbox.
                    if (e.zeile.isEmpty()) {
                        if (serverId != 0)
                            Query(m_station).setSql(QStringLiteral("delete from wiegung where id=?"), {serverId}).execute();
                    } else if (serverId != 0) {
                        QStringList sets;
                        for (const QString& c : std::as_const(columns))
                            sets << c + QStringLiteral("=?");
                        Query(m_station)
                            .setSql(QStringLiteral("update wiegung set %1 where id=?").arg(sets.join(QLatin1Char(','))),
                                    bound + QVariantList{serverId})
                            .execute();
                    } else {
                        // A reading the server has already (the call that went astray had committed after
                        // all) is not stored twice.
                        QString alibi;
                        // Takes the last non-empty alibi value other than "Hand" from the two
                        // columns, in the row's column order.
                        for (const auto& [column, value] : values) {
                            if ((column == QLatin1String("brutto_alibi") || column == QLatin1String("tara_alibi")) &&
                                !value.toString().isEmpty() && value.toString() != QLatin1String("Hand"))
                                alibi = value.toString();
                        }
                        Query twin(m_station);
                        twin.setSql(QStringLiteral("select wiegenummer from wiegung where (brutto_alibi=? or tara_alibi=?)"
                                                   " and simulation is null"),
                                    {alibi, alibi});
                        // An empty alibi skips the lookup, so the weighing is inserted.
                        if (!alibi.isEmpty())
                            twin.open();
                        if (!alibi.isEmpty() && twin.hasCurrentRow()) {
                            note = QStringLiteral("Wiegenummer %1 nicht übergeben: ihre Alibinummer %2 ist auf dem Server "
                                                  "schon unter Wiegenummer %3 gespeichert.")
                                       .arg(e.wiegenummer.toString(), alibi, twin.field(0, 0).asText());
                        } else {
                            QStringList marks;
                            for (int i = 0; i < columns.size(); ++i)
                                marks << QStringLiteral("?");
                            Query(m_station)
                                .setSql(QStringLiteral("insert into wiegung (%1) values (%2)")
                                            .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                        bound)
                                .execute();
                            serverId = m_station.lastInsertId();
                        }
                    }
                }
                if (again) {
                } else if (note.isEmpty()) {
                    Journal::recordHandedOver(m_station, e, serverId, action);
                } else {
                    // A refused weighing is journaled with no weighing id and the reason as its
                    // row, under the refused action.
                    Journal::Entry n = e;
                    n.wiegungId = 0;
                    n.zeile = QStringLiteral("grund=t") + note;
                    Journal::recordHandedOver(m_station, n, 0, QString::fromUtf8(Journal::RefusedAction) + action.mid(e.aktion.size()));
                }
                tx.commit();
            }
            if (!note.isEmpty())
                m_log.append(note);
            // Photos taken meanwhile were kept as files only: every station is to see them.
            if (note.isEmpty() && e.wiegungId != 0 && !e.zeile.isEmpty()) {
                // Only entries that wrote a weighing send their photos, the files named
                // "<wiegenummer>_*.bmp".
                const QDir photos(QDir(m_appDir).filePath(QStringLiteral("Dokumentation")));
                QStringList files;
                for (const QString& f : photos.entryList({e.wiegenummer.toString() + QStringLiteral("_*.bmp")}, QDir::Files))
                    files << photos.filePath(f);
                for (const QString& problem : WeighingPhotos::keep(m_station, files))
                    m_log.append(problem);
            }
            // The local entry is removed only after the server commit. If that removal fails, the
            // duplicate check finds the entry on the next try.
            Database::Transaction local(m_local);
            Query(m_local).setSql(QStringLiteral("delete from wiegeprotokoll where id=?"), {e.id}).execute();
            // The local weighing is kept while other queued entries still refer to it.
            if (e.wiegungId != 0) {
                Query rest(m_local);
                rest.setSql(QStringLiteral("select count(*) from wiegeprotokoll where wiegung_id=?"), {e.wiegungId});
                rest.open();
                if (rest.field(0, 0).asInt() == 0)
                    Query(m_local).setSql(QStringLiteral("delete from wiegung where id=?"), {e.wiegungId}).execute();
            }
            local.commit();
            ++done;
        }
    } catch (const DatabaseError& e) {
        // The station is still diverted when a statement failed on the way and the station turned
        // back to the outbox.
        if (e.reason() == DatabaseError::Reason::Unreachable || working()) {
            if (!working())
                m_station.divertTo(m_local);
            // Keeps probing so the rest goes over later.
            if (!m_probe->isActive() && !m_pinging)
                m_probe->start(probeIntervalMs);
            if (done > 0)
                m_log.append(QStringLiteral("%1 Einträge an den Datenbankserver übergeben, dann war er wieder weg.").arg(done));
            Q_EMIT stateChanged();
            return done;
        }
        // Anything else stops the handover where it is; the station goes on with the outbox.
        m_station.divertTo(m_local);
        // Other errors are rethrown after the station has returned to the outbox.
        m_log.append(QStringLiteral("Übergabe an den Datenbankserver angehalten: ") + e.message());
        Q_EMIT stateChanged();
        throw;
    }
    if (more) {
        // The rest after the window's next turn; until all is over new weighings join the queue.
        m_station.divertTo(m_local);
        // The batches' counts add up until the last batch logs their sum.
        m_handedOver += done;
        Q_EMIT stateChanged();
        // The next batch runs on the event loop's next turn.
        QTimer::singleShot(0, this, [this] {
            try {
                handOver();
            } catch (const DatabaseError& e) {
                m_log.append(QStringLiteral("Übergabe an den Datenbankserver unterbrochen: ") + e.message());
            }
        });
        return done;
    }
    // Example: batches of 25, 25 and 10 log 60.
    const int total = m_handedOver + done;
    m_handedOver = 0;
    // Stays silent when nothing was queued and the station was connected from the start.
    if (total > 0 || wasDiverted)
        m_log.append(QStringLiteral("Der Datenbankserver ist wieder erreichbar: %1 Einträge aus dem Ausgang übergeben.")
                         .arg(total));
    try {
        refresh();
    } catch (const DatabaseError& e) {
        m_log.append(QStringLiteral("Ausgang nicht aufgefrischt: ") + e.message());
    }
    Q_EMIT stateChanged();
    return done;
}

QString Outbox::stateText()
{
    if (!working())
        return QStringLiteral("Datenbankserver: verbunden");
    const int n = waiting();
    // Example: n = 1 reads "1 Eintrag", any other count "Einträge".
    return QStringLiteral("Ohne Datenbankserver: Wägungen werden im Ausgang gespeichert (%1 %2 warten auf Übergabe)")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("Eintrag") : QStringLiteral("Einträge"));
}
