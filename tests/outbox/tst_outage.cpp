// Stations (processes of their own) weighing while their server fails under them: stopped at once in
// the middle of their work, started again after a while. Every reading a scale delivered must end up
// on the server exactly once, under a number of its own, with one intact journal, and no operator
// sees a message box.
#include "Database.h"
#include "DatabaseError.h"
#include "Journal.h"
#include "JournalCheck.h"
#include "Query.h"
#include "ServerSetup.h"
#include "StationIdentity.h"
#include "TestSupport.h"

#include <libpq-fe.h>
#include <memory>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// How long the server stays away in the long case: a crashed server as someone restarts it by hand.
constexpr int LongOutageS = 10 * 60;
constexpr int ShortOutageS = 20;
constexpr int Stations = 4;
constexpr int WeighingsEach = 250;

// A PostgreSQL server of the test's own, made with the tests' script, that the test can stop at
// once (as a crash does) and start again.
class OwnServer
{
public:
    OwnServer()
    {
        if (!script(QStringLiteral("start")))
            return;
        m_owner = read(QStringLiteral("owner-uri"));
        m_station = read(QStringLiteral("uri"));
        // A commit the server confirmed survives its crash, as on every site; the tests' cluster
        // confirms before writing, which a stop at once would lose.
        const QByteArray base = m_station.toUtf8();
        const char* keys[] = {"dbname", "user", nullptr};
        const char* values[] = {base.constData(), "postgres", nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 1);
        for (const char* sql : {"ALTER SYSTEM SET synchronous_commit = on", "SELECT pg_reload_conf()"})
            PQclear(PQexec(conn, sql));
        PQfinish(conn);
    }
    ~OwnServer() { script(QStringLiteral("stop")); }
    bool running() const { return !m_station.isEmpty(); }
    QString ownerAddress() const { return m_owner; }
    QString stationAddress() const { return m_station; }
    bool halt() { return script(QStringLiteral("halt")); }
    bool resume() { return script(QStringLiteral("resume")); }
    QString error() const { return m_error; }

private:
    bool script(const QString& action)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(PONDA_SOURCE_DIR "/scripts/test-server.sh"), action,
                                         m_dir.filePath(QStringLiteral("server"))});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            m_error = action + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        return true;
    }
    QString read(const QString& name)
    {
        QFile f(m_dir.filePath(QStringLiteral("server/") + name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    QTemporaryDir m_dir;
    QString m_owner, m_station, m_error;
};

struct StationRun
{
    QString name;
    std::unique_ptr<QProcess> process;
    QByteArray output;
    QList<std::pair<QString, QString>> readings; // alibi number, weigh number the station told
    void read()
    {
        output += process->readAllStandardOutput();
        qsizetype nl;
        while ((nl = output.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = output.left(nl).split(' ');
            output.remove(0, nl + 1);
            readings.append({QString::fromUtf8(fields.value(0)), QString::fromUtf8(fields.value(1))});
        }
    }
};

} // namespace

class OutageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stationsWeighThroughAnOutage_data()
    {
        QTest::addColumn<int>("outageS");
        QTest::newRow("20 s") << ShortOutageS;
        QTest::newRow("10 min") << LongOutageS;
    }

    void stationsWeighThroughAnOutage()
    {
        SKIP_ON_FILE("stations on a server");
        QFETCH(int, outageS);
        OwnServer server;
        QVERIFY2(server.running(), qPrintable(server.error()));
        try {
            ServerSetup::setUp(server.ownerAddress(), QString::fromLatin1(ServerSetup::DefaultStationRole));
            Database db;
            db.openServer(server.stationAddress(), false);
            db.exec(QStringLiteral(
                "insert into firmenstamm (id, Firmenname, Adresse, plz, ort, Kunde_Lieferant) "
                "values (7, 'Kieswerk Nord', 'Weg 1', '4020', 'Linz', 'K');"
                "insert into produktstamm (id, Artikelbezeichnung) values (3, 'Kies');"
                "insert into fahrzeugstamm (id, Fahrzeugbeschreibung, Tara) values (12, 'LKW 12', 9000)"));
        } catch (const DatabaseError& e) {
            QFAIL(qPrintable(e.text()));
        }

        QTemporaryDir dir;
        std::vector<StationRun> stations(Stations);
        for (int i = 0; i < Stations; ++i) {
            StationRun& s = stations[i];
            s.name = QStringLiteral("Waage %1").arg(i + 1);
            const QString folder = dir.filePath(QStringLiteral("station%1").arg(i + 1));
            const QString path = QDir(folder).filePath(QStringLiteral("Data/daten.db"));
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile conf(Database::connectionFileFor(path));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(server.stationAddress().toUtf8() + '\n');
            conf.close();
            StationIdentity::store(folder, s.name);
            s.process = std::make_unique<QProcess>();
            s.process->start(
                QCoreApplication::applicationDirPath() + QStringLiteral("/stationrun"),
                {folder, QString::number(WeighingsEach), QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'))});
        }
        auto readAll = [&] {
            for (StationRun& s : stations)
                s.read();
        };
        auto fewest = [&] {
            readAll();
            qsizetype n = WeighingsEach;
            for (const StationRun& s : stations)
                n = qMin(n, s.readings.size());
            return n;
        };
        QElapsedTimer clock;
        clock.start();

        // In the middle of their work: every station has weighed a third of its trucks.
        QVERIFY2(waitFor([&] { return fewest() >= WeighingsEach / 3; }, 5 * 60 * 1000), "the stations do not weigh");
        const qint64 haltedAt = clock.elapsed();
        QVERIFY2(server.halt(), qPrintable(server.error()));
        QVERIFY(waitFor(
            [&] {
                readAll();
                return clock.elapsed() - haltedAt >= outageS * 1000;
            },
            outageS * 1000 + 10000));
        QVERIFY2(server.resume(), qPrintable(server.error()));
        qInfo("server stopped after %.1f s, started again after %d s", haltedAt / 1000.0, outageS);
        QVERIFY(waitFor(
            [&] {
                readAll();
                return std::all_of(stations.begin(), stations.end(),
                                   [](const StationRun& s) { return s.process->state() == QProcess::NotRunning; });
            },
            20 * 60 * 1000));
        qInfo("all stations done after %.1f s", clock.elapsed() / 1000.0);
        readAll();
        for (StationRun& s : stations) {
            const bool ok = s.process->exitStatus() == QProcess::NormalExit && s.process->exitCode() == 0;
            if (!ok)
                qWarning("%s:\n%s", qPrintable(s.name), s.process->readAllStandardError().constData());
            QVERIFY2(ok, qPrintable(s.name));
            QCOMPARE(s.readings.size(), WeighingsEach);
        }

        Database db;
        db.openServer(server.stationAddress(), false);
        Query q(db);
        q.setSql(QStringLiteral("select brutto_alibi, wiegenummer from wiegung"));
        q.open();
        QHash<QString, QList<QString>> onServer; // alibi number: the weigh numbers stored with it
        for (int r = 0; r < q.rowCount(); ++r)
            onServer[q.field(r, 0).asText()] << q.field(r, 1).asText();
        qsizetype total = 0;
        QSet<QString> told;
        for (const StationRun& s : stations) {
            for (const auto& [alibi, number] : s.readings) {
                ++total;
                const QList<QString> numbers = onServer.value(alibi);
                QVERIFY2(numbers.size() == 1, qPrintable(QStringLiteral("%1: reading %2 on the server %3 times")
                                                             .arg(s.name, alibi)
                                                             .arg(numbers.size())));
                // The number on the ticket is the one on the server, unless the reading had reached the
                // server after all when the station stored it in its outbox: then the journal says so.
                if (number == QLatin1String("-"))
                    continue; // its ticket waited for the server (the station checks that it came)
                QVERIFY2(!told.contains(number),
                         qPrintable(QStringLiteral("%1: number %2 told twice").arg(s.name, number)));
                told.insert(number);
                if (numbers.first() != number) {
                    Query note(db);
                    note.setSql(
                        QStringLiteral("select count(*) from wiegeprotokoll where zeile like ?"),
                        {QStringLiteral("%Wiegenummer %1 nicht übergeben: ihre Alibinummer %2 %").arg(number, alibi)});
                    note.open();
                    QVERIFY2(note.field(0, 0).asInt() == 1,
                             qPrintable(QStringLiteral("%1: reading %2 told %3, stored as %4")
                                            .arg(s.name, alibi, number, numbers.first())));
                }
            }
        }
        QCOMPARE(qsizetype(onServer.size()), total);
        q.setSql(QStringLiteral("select count(*), count(distinct wiegenummer) from wiegung"));
        q.open();
        QCOMPARE(q.field(0, 0).asInt(), qint64(total));
        QCOMPARE(q.field(0, 1).asInt(), qint64(total));
        // Each station weighed without its server for a while and handed that over.
        for (const StationRun& s : stations) {
            Query over(db);
            over.setSql(QStringLiteral("select count(*) from wiegeprotokoll where aktion like ?"),
                        {QStringLiteral("%") + QLatin1String(Journal::HandedOverMark) + s.name + QStringLiteral(";%")});
            over.open();
            qInfo("%s: %lld entries handed over", qPrintable(s.name), over.field(0, 0).asInt());
            QVERIFY2(over.field(0, 0).asInt() > 0, qPrintable(s.name));
        }
        const JournalCheck::Report check = JournalCheck::run(db);
        QVERIFY2(check.clean(), qPrintable(check.lines().join(QLatin1Char('\n'))));
    }
};

int main(int argc, char** argv)
{
    // The long outage takes longer than Qt Test lets a test function run by default.
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((LongOutageS + 25 * 60) * 1000));
    QCoreApplication app(argc, argv);
    OutageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outage.moc"
