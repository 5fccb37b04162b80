// One station of the outage test as a program of its own: the station window on the folder given
// (its connection file names the server), with a scale of its own in the process, weighs the given
// number of single trucks as fast as an operator could, whatever happens to the server meanwhile.
//   stationrun <station folder> <count> <alibi prefix, five characters>
// Prints each reading the scale delivered as "alibi weigh-number" ("-" when its ticket waits for
// the server). Then waits until the station works on the server again with an empty outbox. What went
// wrong goes to stderr: a weighing that could not be started or never settled, a message box, an
// outbox that stays; the exit code is their number.
#include "Configuration.h"
#include "Database.h"
#include "DatabaseError.h"
#include "DeviceHub.h"
#include "GuardedApplication.h"
#include "MessageWindow.h"
#include "Outbox.h"
#include "PendingWeighing.h"
#include "Query.h"
#include "ReadCycle.h"
#include "Selection.h"
#include "StationIdentity.h"
#include "Tdruck_wiegung.h"
#include "TestSupport.h"
#include "TForm1.h"
#include "TicketRenderer.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTextStream>
#include <QToolButton>

namespace {

struct TicketNumbers : TicketOutput
{
    QString last;
    QStringList all;
    void preview(const TicketPage& page, QWidget*) override { print(page); }
    void print(const TicketPage& page) override
    {
        last = page.weighNumber;
        all << page.weighNumber;
    }
};

// How long the station may take to hand its outbox over once the server is back.
constexpr int HandOverMs = 15 * 60 * 1000;
// A truck on the bridge, its tare typed by the operator.
const QString Gross = QStringLiteral("24480");
const QString Tare = QStringLiteral("9000");

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    GuardedApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout), err(stderr);
    if (args.size() != 4 || args.value(3).size() != 5) {
        err << "stationrun <station folder> <count> <alibi prefix of five characters>" << Qt::endl;
        return 100;
    }
    const QString folder = args.value(1);
    const int count = args.value(2).toInt();
    ScriptedPrompt prompt;
    TicketNumbers tickets;
    FakeScale scale;
    scale.weight = Gross;
    scale.alibiPrefix = args.value(3);
    // Every weighing after the server went away may have to wait in the outbox.
    Outbox::blockSize = qMax(100, 2 * count);

    // This station's scale is the one of this process.
    const QString name = StationIdentity::stored(folder);
    try {
        Database db;
        db.open(QDir(folder).filePath(QStringLiteral("Data/daten.db")), false);
        Configuration::addStation(db, name);
        Query(db)
            .setSql(QStringLiteral("update station_konfiguration set neu=0, waage=1, schnittstelle_waage='TCP-IP', "
                                   "ip_waage='127.0.0.1', port_waage=? where station=?"),
                    {int(scale.port()), name})
            .execute();
    } catch (const DatabaseError& e) {
        err << e.text() << Qt::endl;
        return 100;
    }
    Tdruck_wiegung::setOutput(&tickets);
    int faults = 0;
    {
        TForm1 form(folder);
        PendingWeighing& weighing = form.pendingWeighing();
        auto settled = [&] { return weighing.state() == PendingWeighing::State::Idle && !weighing.busy(); };
        auto* tara = child<QLineEdit>(&form, "Tara");
        auto* single = child<QToolButton>(&form, "Image11");
        auto fault = [&](const QString& what) {
            err << what << Qt::endl;
            ++faults;
        };
        if (!form.outbox())
            fault(QStringLiteral("Die Station hat keinen Ausgang."));
        if (!waitFor([&] { return form.devices().cycle().weight() == Gross; }, 10000))
            fault(QStringLiteral("Das Gewicht der Waage kam nicht an."));
        int delivered = 0, attempts = 0;
        while (delivered < count && attempts < 2 * count) {
            ++attempts;
            Selection& s = form.selection();
            s.setCompany(7, QStringLiteral("Kieswerk Nord"), QStringLiteral("Weg 1"), QStringLiteral("4020"),
                         QStringLiteral("Linz"), true);
            s.setProduct(3, QStringLiteral("Kies"), true);
            s.setVehicle(12, QStringLiteral("LKW 12"), true);
            tara->setText(Tare);
            tickets.last.clear();
            const int before = scale.pidReplies();
            single->click();
            if (settled() && scale.pidReplies() == before) {
                fault(QStringLiteral("Einzelwiegung %1 nicht begonnen: %2")
                          .arg(attempts)
                          .arg(child<QLabel>(&form, "Fehlertext")->text()));
                waitFor([] { return false; }, 200);
                continue;
            }
            const bool done = waitFor([&] { return scale.pidReplies() > before && settled(); }, 60000);
            if (scale.pidReplies() > before) {
                delivered += scale.pidReplies() - before;
                out << scale.lastAlibi() << ' ' << (tickets.last.isEmpty() ? QStringLiteral("-") : tickets.last)
                    << Qt::endl;
            }
            if (!done)
                fault(QStringLiteral("Einzelwiegung %1 nach einer Minute nicht abgeschlossen").arg(attempts));
        }
        if (delivered < count)
            fault(QStringLiteral("Nur %1 von %2 Wägungen geliefert").arg(delivered).arg(count));
        if (form.outbox() &&
            !waitFor([&] { return !form.database().diverted() && form.outbox()->waiting() == 0; }, HandOverMs))
            fault(QStringLiteral("Nach 15 Minuten nicht wieder beim Datenbankserver: %1")
                      .arg(form.outbox()->stateText()));
        // Every truck got its ticket, those that waited for the server too.
        waitFor([&] { return tickets.all.size() >= delivered; }, 10000);
        if (tickets.all.size() != delivered ||
            QSet<QString>(tickets.all.begin(), tickets.all.end()).size() != delivered)
            fault(QStringLiteral("%1 Belege zu %2 Wägungen: %3")
                      .arg(tickets.all.size())
                      .arg(delivered)
                      .arg(tickets.all.join(QLatin1Char(' '))));
        for (const QString& m : std::as_const(prompt.messages))
            fault(QStringLiteral("Meldung: ") + m);
        for (const QString& m : std::as_const(prompt.errors))
            fault(QStringLiteral("Fehlermeldung: ") + m);
        for (const QString& m : std::as_const(prompt.questions))
            fault(QStringLiteral("Frage: ") + m);
        // What the station logged, for whoever looks into a fault.
        if (faults > 0) {
            auto* log = child<MessageWindow>(&form, "serverfenster");
            log->flush();
            err << "--- Meldungsfenster ---\n" << log->toPlainText() << Qt::endl;
        }
    }
    Tdruck_wiegung::setOutput(nullptr);
    return qMin(faults, 99);
}
