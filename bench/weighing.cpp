// Time from the scale's triggered reply to the stored weighing with refreshed lists, photos and
// ticket off, with a million weighings in the database.
//   weighing [rows]   (default 1,000,000)
#include "Database.h"
#include "Outbox.h"
#include "Server.h"
#include "ServerCopy.h"
#include "StationIdentity.h"
#include "Query.h"
#include "PendingWeighing.h"
#include "Tdruck_wiegung.h"
#include "TForm1.h"
#include "WeighingRecorder.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <vector>

namespace {

struct NoOutput : TicketOutput
{
    void preview(const TicketPage&, QWidget*) override {}
    void print(const TicketPage&) override {}
};

struct Figures
{
    double median = 0, p90 = 0, worst = 0;
};

// The three kinds of weighing at the station of folder, 100 times each; throughOutbox: as the station
// stores them while its server is away.
std::vector<Figures> measureStation(const QString& folder, bool throughOutbox = false)
{
    NoOutput none;
    Tdruck_wiegung::setOutput(&none);
    std::vector<Figures> figures;
    {
        TForm1 form(folder);
        if (throughOutbox) {
            if (!form.outbox())
                return figures;
            form.outbox()->divert();
        }
        PendingWeighing& weighing = form.pendingWeighing();
        int alibi = 17;
        for (const char* kind : {"Erstwiegung", "Einzelwiegung", "Zweitwiegung"}) {
            std::vector<double> ms;
            for (int i = 0; i < 100; ++i) {
                form.selection().setCompany(7, QStringLiteral("Kieswerk"), {}, {}, {}, true);
                form.selection().setProduct(3, QStringLiteral("Kies"), true);
                form.selection().setVehicle(12, QStringLiteral("LKW"), true);
                // Armed with the selection and its "PID" out, as the read cycle leaves it; then the reply
                // arrives, with an alibi number of its own.
                ArmedWeighing armed;
                armed.kind = QString::fromLatin1(kind);
                armed.inputs = WeighingRecorder::fromSelection(form.selection());
                armed.inputs.tare = QStringLiteral("9000");
                armed.first =
                    WeighingRecorder::openFirst(form.todayLists().query(TodayLists::Erstwiegungen));
                const ReplyParser::TriggeredReply reply = ReplyParser::parseTriggered(
                    QStringLiteral("PIDST,1,     24480Kg,         830Kg,00000-%1 \r\n").arg(++alibi, 6, 10, QLatin1Char('0')));
                weighing.arm(armed);
                weighing.triggerSent();
                QElapsedTimer t;
                t.start();
                weighing.triggerAnswered(reply);
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
            std::sort(ms.begin(), ms.end());
            figures.push_back({ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()});
        }
    }
    Tdruck_wiegung::setOutput(nullptr);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QString fileStation = dir.filePath(QStringLiteral("datei"));
    const QString filePath = QDir(fileStation).filePath(QStringLiteral("Data/daten.db"));
    {
        Database db;
        db.open(filePath, true);
        QElapsedTimer t;
        t.start();
        db.exec(
            QStringLiteral("insert into firmenstamm (id, Firmenname, Kunde_Lieferant) values (7, 'Kieswerk', 'K')"));
        db.exec(QStringLiteral("insert into produktstamm (id, Artikelbezeichnung) values (3, 'Kies')"));
        db.exec(QStringLiteral("insert into fahrzeugstamm (id, Fahrzeugbeschreibung, Tara) values (12, 'LKW', 9000)"));
        // Years of weighings: mostly single weighings, every tenth a completed pair, all older than a day;
        // a few open first weighings and a few single weighings of today.
        db.exec(QStringLiteral(
                    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n < %1)"
                    " INSERT INTO wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id, Fahrzeug_id, brutto,"
                    " Tara, netto, brutto_alibi, tara_alibi, netto_alibi, ein_oder_aus)"
                    " SELECT n, CASE WHEN n % 10 = 0 THEN 'Zweitwiegung' ELSE 'Einzelwiegung' END,"
                    " datetime(now(), '-2 days', '-' || (n / 100) || ' minutes'), 7, 3, 12, 24000, 9000, 15000,"
                    " '00000-000001', 'Hand', 'Berechnet', 'E' FROM c")
                    .arg(rows));
        db.exec(QStringLiteral(
            "insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id, Fahrzeug_id, Tara)"
            " select wiegenummer + 2000000, 'Erstwiegung', now(), 7, 3, 12, 9000 from wiegung where id <= 20"));
        db.exec(QStringLiteral(
            "insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id, Fahrzeug_id, netto)"
            " select wiegenummer + 3000000, 'Einzelwiegung', now(), 7, 3, 12, 100 from wiegung where id <= 30"));
        db.exec(QStringLiteral("update konfiguration set wiegenummer=4000000, erstwiegungsdruck=0, video=0, waage=0"));
        std::printf("file with %lld weighings prepared in %.1f s\n", static_cast<long long>(rows),
                    t.elapsed() / 1000.0);
    }
    const std::vector<Figures> onFile = measureStation(fileStation);

    // The same archive on a server, copied there as a site moves to one.
    std::vector<Figures> onServer, throughOutbox;
    BenchServer server;
    if (server.running()) {
        const QString serverStation = dir.filePath(QStringLiteral("server"));
        const QString address = server.database();
        QElapsedTimer t;
        t.start();
        Database file, target;
        file.openFile(filePath);
        target.openServer(address, false, true);
        ServerCopy::run(file, target);
        std::printf("copied to the server in %.1f s\n", t.elapsed() / 1000.0);
        server.station(serverStation, server.stationAddress(address));
        // The same station, moved to the server with its settings.
        StationIdentity::store(serverStation, StationIdentity::stored(fileStation));
        onServer = measureStation(serverStation);
        // A station of its own, its outbox filled from the server, then working on it.
        const QString outboxStation = dir.filePath(QStringLiteral("ausgang"));
        server.station(outboxStation, server.stationAddress(address));
        Outbox::blockSize = 1000;
        throughOutbox = measureStation(outboxStation, true);
    }

    std::printf("\nFrom the scale's reply to the stored weighing (100 each; goal: under 50 ms):\n");
    std::printf("  %-14s %28s   %28s   %28s\n", "", "file: median / 90th / worst", "server: median / 90th / worst",
                "outbox: median / 90th / worst");
    const char* kinds[] = {"Erstwiegung", "Einzelwiegung", "Zweitwiegung"};
    for (size_t k = 0; k < 3; ++k) {
        const Figures& f = onFile[k];
        std::printf("  %-14s %8.1f %8.1f %8.1f ms", kinds[k], f.median, f.p90, f.worst);
        if (k < onServer.size())
            std::printf("   %8.1f %8.1f %8.1f ms", onServer[k].median, onServer[k].p90, onServer[k].worst);
        if (k < throughOutbox.size())
            std::printf("   %8.1f %8.1f %8.1f ms", throughOutbox[k].median, throughOutbox[k].p90, throughOutbox[k].worst);
        std::printf("\n");
    }
    return 0;
}
