#include "Clock.h"
#include "GermanText.h"
#include "Configuration.h"
#include "Database.h"
#include "DatabaseError.h"
#include "MessageLog.h"
#include "MessageWindow.h"
#include "PendingWeighing.h"
#include "Query.h"
#include "ReadCycle.h"
#include "Tdruck_wiegung.h"
#include "Outbox.h"
#include "TestSupport.h"
#include "TForm1.h"
#include "TicketRenderer.h"
#include "TodayListsView.h"
#include "WeighingCommands.h"
#include "WeighingRecorder.h"
#include "WeightDisplay.h"
#include "EvaluationFilter.h"
#include "EvaluationResult.h"
#include "EvaluationStatement.h"
#include "JournalCheck.h"
#include "ReadingChecks.h"
#include "WeighingDesk.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <set>

namespace {

// Remembers every ticket instead of showing or printing it. A preview can be made to stay open
// (running its own event loop, as the real one does) until duringPreview says it is done.
struct RecordingOutput : TicketOutput
{
    QStringList previewed, printed;
    std::function<bool()> duringPreview;
    void preview(const TicketPage& page, QWidget*) override
    {
        previewed << page.weighNumber;
        if (duringPreview)
            waitFor(duringPreview, 5000);
    }
    void print(const TicketPage& page) override { printed << page.weighNumber; }
};

QStringList g_opened;
void recordOpen(const QString& file)
{
    g_opened << QFileInfo(file).fileName();
}

// The station's time-outs for one test, ten times shorter than in the field; restored afterwards.
struct ShortTimeouts
{
    ShortTimeouts()
    {
        ReadCycle::replyTimeoutMs = 200;
        ReadCycle::triggerTimeoutMs = 3000;
    }
    ~ShortTimeouts()
    {
        ReadCycle::replyTimeoutMs = 2000;
        ReadCycle::triggerTimeoutMs = 30000;
    }
};

// A station with a TCP scale that answers in turn: "READ" after 5 ms, "PID" after pidMs.
struct Station
{
    ScriptedPrompt prompt;
    RecordingOutput tickets;
    FakeScale scale;
    TempStation st;
    std::unique_ptr<TForm1> form;

    // before: runs once the database is prepared, before the station starts.
    explicit Station(const QString& config = {}, const QStringList& more = {},
                     const std::function<void(TempStation&)>& before = {})
    {
        st.prepare(
            QStringList{QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='TCP-IP',"
                                       " ip_waage='127.0.0.1', port_waage=%1, wiegenummer=41")
                            .arg(scale.port()),
                        QStringLiteral("insert into firmenstamm (id, Firmenname, Adresse, plz, ort, Kunde_Lieferant)"
                                       " values (7, 'Kieswerk Nord', 'Weg 1', '4020', 'Linz', 'K')"),
                        QStringLiteral("insert into firmenstamm (id, Firmenname, Kunde_Lieferant) values"
                                       " (8, 'Recycling Süd', 'L')"),
                        QStringLiteral("insert into produktstamm (id, Artikelbezeichnung) values (3, 'Kies')"),
                        QStringLiteral("insert into fahrzeugstamm (id, Fahrzeugbeschreibung, Tara) values"
                                       " (12, 'LKW 12', 9000)")} +
            more);
        if (!config.isEmpty())
            st.prepare({QStringLiteral("update konfiguration set ") + config});
        if (before)
            before(st);
        Tdruck_wiegung::setOutput(&tickets);
        form = std::make_unique<TForm1>(st.path());
        if (!config.contains(QLatin1String("waage=0")) && !waitFor([this] { return scale.requests() > 0; }))
            qFatal("the scale got no first request");
    }
    ~Station()
    {
        form.reset();
        Tdruck_wiegung::setOutput(nullptr);
        Clock::reset();
    }

    Database& db() { return form->database(); }
    PendingWeighing& weighing() { return form->pendingWeighing(); }
    void choose(qint64 company = 7)
    {
        Selection& s = form->selection();
        s.setCompany(company, company == 7 ? QStringLiteral("Kieswerk Nord") : QStringLiteral("Recycling Süd"),
                     QStringLiteral("Weg 1"), QStringLiteral("4020"), QStringLiteral("Linz"), true);
        s.setProduct(3, QStringLiteral("Kies"), true);
        s.setVehicle(12, QStringLiteral("LKW 12"), true);
    }
    template <typename W = QWidget> W* control(const char* name) { return child<W>(form.get(), name); }
    void click(const char* button) { control<QToolButton>(button)->click(); }
    QString fehlertext() { return control<QLabel>("Fehlertext")->text(); }
    bool fehlertextShown() { return control<QLabel>("Fehlertext")->isVisibleTo(form.get()); }
    QString text(const char* name) { return control<QLineEdit>(name)->text(); }
    QString label(const char* name) { return control<QLabel>(name)->text(); }
    // The weighing in progress is over: nothing armed, no "PID" waiting.
    bool settled() { return weighing().state() == PendingWeighing::State::Idle && !weighing().busy(); }
    // Presses a weighing button at weight w and waits until the scale's reply was handled.
    void weigh(const char* button, const QString& w, bool waitForTheReply = true)
    {
        scale.weight = w;
        // The operator presses the button once the weight is on display.
        if (!scale.holdReads && !waitFor([&] { return form->devices().cycle().weight() == QString(w).replace(QLatin1Char('.'), QLatin1Char(','));
            }))
            qFatal("the weight did not arrive");
        const int before = scale.pidReplies();
        click(button);
        if (waitForTheReply && !waitFor([&] { return scale.pidReplies() > before && settled(); }, 8000))
            qFatal("no weighing handled");
    }
    QString log()
    {
        auto* w = control<MessageWindow>("serverfenster");
        w->flush();
        return w->toPlainText();
    }
    QVariantMap row(const QString& where, const QVariantList& values = {})
    {
        Query q(db());
        q.setSql(QStringLiteral("select * from wiegung where ") + where, values);
        q.open();
        QVariantMap m;
        if (!q.hasCurrentRow())
            return m;
        for (const QString& c : q.columnNames())
            m[c] = q.field(c).value();
        return m;
    }
    qint64 count(const QString& sql = QStringLiteral("select count(*) from wiegung"))
    {
        Query q(db());
        q.setSql(sql);
        q.open();
        return q.field(0, 0).asInt();
    }
    QTableView* list(int page) { return form->todayListsView()->list(TodayLists::List(page)); }
    // The company of each entry of a list of today's weighings.
    QStringList listEntries(int page) { return listColumn(page, 2); }
    QStringList listColumn(int page, int column)
    {
        QStringList out;
        for (int r = 0; r < list(page)->model()->rowCount(); ++r)
            out << list(page)->model()->index(r, column).data().toString();
        return out;
    }
    // The journal's entries of refused weighings, their texts.
    QStringList refusals()
    {
        Query q(db());
        q.setSql(QStringLiteral("select zeile from wiegeprotokoll where aktion='Abgewiesen' and wiegung_id=0 order by id"));
        q.open();
        QStringList out;
        for (int r = 0; r < q.rowCount(); ++r)
            out << q.field(r, 0).asText();
        return out;
    }
};

// Points the station's connection file at a relay on 127.0.0.1, made by relay from the server's
// port; returns the address the file held.
QString throughPort(TempStation& st, const std::function<quint16(const QString& host, quint16 port)>& relay)
{
    QFile conf(Database::connectionFileFor(st.databasePath()));
    if (!conf.open(QIODevice::ReadOnly))
        qFatal("no connection file");
    QString address = QString::fromUtf8(conf.readAll()).trimmed();
    conf.close();
    const QUrl url(address.section(QLatin1Char('?'), 0, 0));
    const quint16 port = relay(url.host(), quint16(url.port()));
    static const QRegularExpression authority(QStringLiteral("@[^/]+/"));
    address.replace(authority, QStringLiteral("@127.0.0.1:%1/").arg(port));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("connection file not writable");
    conf.write(address.toUtf8() + '\n');
    return address;
}

// The station reaches its server through a relay that the test cuts; its outbox gets a block.
std::function<void(TempStation&)> throughRelay(std::unique_ptr<ServerProxy>& proxy)
{
    return [&proxy](TempStation& st) {
        Outbox::blockSize = 100;
        throughPort(st, [&](const QString& host, quint16 port) {
            proxy = std::make_unique<ServerProxy>(host, port);
            return proxy->port();
        });
    };
}

// The outbox tried every probeMs while the test runs, and given a block of numbers.
struct OutboxTiming
{
    int was = Outbox::probeIntervalMs, batch = Outbox::handOverBatch;
    explicit OutboxTiming(int probeMs)
    {
        Outbox::probeIntervalMs = probeMs;
        Outbox::handOverBatch = 1; // every entry in a turn of its own
    }
    ~OutboxTiming()
    {
        Outbox::probeIntervalMs = was;
        Outbox::handOverBatch = batch;
        Outbox::blockSize = 0;
    }
};
struct RelayedStation
{
    OutboxTiming timing;
    std::unique_ptr<ServerProxy> proxy;
    Station s;
    explicit RelayedStation(int probeMs = 100) : timing(probeMs), s(QString(), {}, throughRelay(proxy)) {}
};

ArmedWeighing armed(const QString& kind)
{
    ArmedWeighing w;
    w.kind = kind;
    return w;
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

class WeighingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TcpDevice::reconnectIntervalMs = 200;
        TForm1::photoSettleMs = 10;
    }

    // The life of one weighing without a window or a scale.
    void pendingWeighingLifecycle()
    {
        MessageLog log;
        QStringList lines;
        connect(&log, &MessageLog::lineAppended, this, [&](const QString& l) { lines << l; });
        PendingWeighing w(log);
        QStringList committed;
        bool refuse = false;
        w.setCommit([&](const ArmedWeighing& armed, const ReplyParser::TriggeredReply& r) {
            committed << armed.kind + QLatin1Char('/') + r.weight + QLatin1Char('/') + r.alibi;
            QCOMPARE(w.state(), PendingWeighing::State::Committing);
            QVERIFY(!w.wantsTrigger());
            if (refuse)
                w.disarm();
            else
                w.confirmStored();
        });
        int givenUp = 0, stored = 0, abandoned = 0;
        connect(&w, &PendingWeighing::givenUp, this, [&] { ++givenUp; });
        connect(&w, &PendingWeighing::stored, this, [&] { ++stored; });
        connect(&w, &PendingWeighing::abandoned, this, [&] { ++abandoned; });
        ReplyParser::TriggeredReply a;
        a.alibi = QStringLiteral("00000-000007");
        a.weight = QStringLiteral("980");

        QVERIFY(w.arm(armed(QStringLiteral("Erstwiegung"))));
        QVERIFY(w.arm(armed(QStringLiteral("Zweitwiegung")))); // before "PID" goes out the last command wins
        QVERIFY(w.wantsTrigger());
        w.triggerSent();
        QVERIFY(w.busy());
        QVERIFY(!w.wantsTrigger());
        QVERIFY(!w.arm(armed(QStringLiteral("Einzelwiegung"))));
        QVERIFY(!w.simulate(armed(QStringLiteral("Einzelwiegung")), a));
        QCOMPARE(w.kind(), QStringLiteral("Zweitwiegung"));
        w.triggerAnswered(a);
        QCOMPARE(committed, QStringList{QStringLiteral("Zweitwiegung/980/00000-000007")});
        QCOMPARE(w.alibi(), QStringLiteral("00000-000007"));
        QCOMPARE(w.state(), PendingWeighing::State::Idle);
        QVERIFY(!w.busy());
        QCOMPARE(stored, 1);
        QCOMPARE(abandoned, 0);
        w.disarm(); // the reset after storing ends nothing more
        QCOMPARE(abandoned, 0);

        // Replies that no weighing waits for are logged, never stored.
        w.strayTrigger(a);
        QVERIFY(w.arm(armed(QStringLiteral("Erstwiegung"))));
        w.triggerSent();
        w.disarm(); // the selection was reset while the scale weighs
        QVERIFY(w.busy());
        w.triggerAnswered(a);
        QCOMPARE(committed.size(), 1);
        QCOMPARE(lines.count(QStringLiteral("Wägung der Waage ohne wartende Wiegung nicht gespeichert: 980 kg, "
                                            "Alibinr. 00000-000007")),
                 2);

        // No reply in time: given up once, nothing stored.
        QVERIFY(w.arm(armed(QStringLiteral("Einzelwiegung"))));
        w.triggerSent();
        w.triggerUnanswered();
        QCOMPARE(givenUp, 1);
        QCOMPARE(w.kind(), QString());
        QVERIFY(!w.busy());
        QVERIFY(lines.last().contains(QStringLiteral("nicht geantwortet")));
        w.triggerAnswered(a); // after all, too late
        QCOMPARE(committed.size(), 1);
        QCOMPARE(abandoned, 2); // reset while the scale weighed, and given up

        QVERIFY(w.simulate(armed(QStringLiteral("Einzelwiegung")), a));
        QCOMPARE(committed.last(), QStringLiteral("Einzelwiegung/980/00000-000007"));
        QCOMPARE(stored, 2);
        // Refused by the commit: abandoned, nothing pending.
        refuse = true;
        QVERIFY(w.simulate(armed(QStringLiteral("Einzelwiegung")), a));
        QCOMPARE(abandoned, 3);
        QCOMPARE(w.state(), PendingWeighing::State::Idle);
        QCOMPARE(w.alibi(), QString());
    }

    void singleWeighingWorkedExample()
    {
        Station s;
        s.choose();
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("250"));
        s.weigh("Image11", QStringLiteral("980"));
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(r.value(QStringLiteral("wiegeart")).toString(), QStringLiteral("Einzelwiegung"));
        QCOMPARE(r.value(QStringLiteral("Firma_id")).toInt(), 7);
        QCOMPARE(r.value(QStringLiteral("Material_id")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("Fahrzeug_id")).toInt(), 12);
        QCOMPARE(r.value(QStringLiteral("brutto")).toDouble(), 980.0);
        QCOMPARE(r.value(QStringLiteral("Tara")).toDouble(), 250.0);
        QCOMPARE(r.value(QStringLiteral("netto")).toDouble(), 730.0);
        QCOMPARE(r.value(QStringLiteral("brutto_alibi")).toString(), QStringLiteral("00000-000001"));
        QCOMPARE(r.value(QStringLiteral("tara_alibi")).toString(), QStringLiteral("Hand"));
        QCOMPARE(r.value(QStringLiteral("netto_alibi")).toString(), QStringLiteral("Berechnet"));
        QCOMPARE(r.value(QStringLiteral("ein_oder_aus")).toString(), QStringLiteral("E"));
        QCOMPARE(r.value(QStringLiteral("RFID")).toString(), QString());
        QCOMPARE(r.value(QStringLiteral("tara_art")).toString(), QStringLiteral("Handtara"));
        QVERIFY(r.value(QStringLiteral("simulation")).isNull());
        QVERIFY(r.value(QStringLiteral("schnellfirma")).isNull());
        QVERIFY(r.value(QStringLiteral("datum_zweitwiegung")).isNull());
        QCOMPARE(s.tickets.previewed, QStringList{QStringLiteral("42")});
        QCOMPARE(Configuration::loadSite(s.db()).wiegenummer, 42);
        QCOMPARE(s.text("DBEdit4"), QStringLiteral("42")); // the configuration page follows the counter
        // Listed with number and net, selection and tare reset, the cycle goes on with "READ".
        QCOMPARE(s.listEntries(1), QStringList{QStringLiteral("Kieswerk Nord")});
        QCOMPARE(s.listColumn(1, 0), QStringList{QStringLiteral("42")});
        QCOMPARE(s.listColumn(1, 3), QStringList{QStringLiteral("730 kg")});
        QCOMPARE(s.label("DBText4"), QStringLiteral("42"));
        QCOMPARE(s.label("firma_gewaehlt"), QString());
        QCOMPARE(s.text("wiegeart"), QString());
        QCOMPARE(s.text("Alibitext"), QString());
        QCOMPARE(s.text("Tara"), QString());
        QVERIFY(s.log().endsWith(QStringLiteral("Einzelwiegung")));
        const int requests = s.scale.requests();
        QVERIFY(waitFor([&] { return s.scale.requests() > requests + 3; }));
        QCOMPARE(s.scale.lines().last(), QByteArray("READ\r\n"));
        QCOMPARE(s.scale.pids(), 1);
        QCOMPARE(s.scale.mostWaiting(), 1);
    }

    // The scale takes its time before it answers "PID" (standstill), or never answers it.
    void slowScale_data()
    {
        QTest::addColumn<int>("pidMs"); // in tenths of the field's seconds, like the time-outs
        QTest::addColumn<bool>("stored");
        QTest::newRow("3 s") << 300 << true;
        QTest::newRow("10 s") << 1000 << true;
        QTest::newRow("35 s") << 3500 << false;
        QTest::newRow("never") << -1 << false;
    }

    void slowScale()
    {
        QFETCH(int, pidMs);
        QFETCH(bool, stored);
        ShortTimeouts timeouts;
        Station s;
        s.scale.pidMs = pidMs;
        s.scale.weight = QStringLiteral("310");
        s.choose(7);
        s.click("Image5");
        QVERIFY(waitFor([&] { return s.scale.pids() == 1; }));
        QCOMPARE(s.text("wiegeart"), QStringLiteral("Erstwiegung"));
        // The weight on display is the last live one: shown dimmed while the scale weighs.
        QVERIFY(s.control<WeightDisplay>("gewicht")->isWeighing());

        // While the scale weighs, no other weighing can be armed, and whatever is chosen meanwhile
        // does not change what this one is stored with.
        s.choose(8);
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        s.click("Image11");
        QCOMPARE(s.fehlertext(), PendingWeighing::BusyReason);
        QVERIFY(s.fehlertextShown());
        s.click("Image6");
        QCOMPARE(s.fehlertext(), PendingWeighing::BusyReason);
        QCOMPARE(s.text("wiegeart"), QStringLiteral("Erstwiegung"));

        if (stored) {
            QVERIFY(waitFor([&] { return s.count() == 1; }, 3000));
            const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
            QCOMPARE(r.value(QStringLiteral("Firma_id")).toInt(), 7);
            QCOMPARE(r.value(QStringLiteral("Tara")).toDouble(), 310.0);
            QCOMPARE(r.value(QStringLiteral("tara_alibi")).toString(), QStringLiteral("00000-000001"));
        } else {
            // Given up after the time-out: the operator is told, the selection stays for the retry, and
            // the link to the scale is opened anew, so that the scale forgets the "PID".
            QVERIFY(waitFor([&] { return s.fehlertext() == PendingWeighing::GivenUpReason; }, 4000));
            QVERIFY(s.fehlertextShown());
            QCOMPARE(s.text("wiegeart"), QString());
            QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Recycling Süd"));
            QVERIFY(s.log().contains(QStringLiteral("Waage hat auf PID nicht geantwortet")));
            QVERIFY(s.log().contains(QStringLiteral("Die Verbindung zur Waage wird neu aufgebaut")));
            QVERIFY(waitFor([&] { return s.log().contains(QStringLiteral("Verbindung zur Waage neu aufgebaut")); }));
            // A reply after all is never stored: it went with the old connection.
            if (pidMs > 0)
                QTest::qWait(pidMs - ReadCycle::triggerTimeoutMs + 200);
            QCOMPARE(s.count(), 0);
            // The retry stores this truck with the new reading.
            s.choose(7);
            s.scale.pidMs = 300;
            s.scale.weight = QStringLiteral("320");
            const int replies = s.scale.pidReplies();
            s.click("Image5");
            QVERIFY(waitFor([&] { return s.scale.pidReplies() > replies && s.count() == 1; }, 3000));
            const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
            QCOMPARE(r.value(QStringLiteral("Tara")).toDouble(), 320.0);
            QCOMPARE(r.value(QStringLiteral("tara_alibi")).toString(), s.scale.lastAlibi());
        }
        QVERIFY(waitFor([&] { return s.settled(); }));
        QVERIFY(!s.control<WeightDisplay>("gewicht")->isWeighing());

        // The next truck gets its own reading, never the one before.
        s.scale.pidMs = 300;
        s.scale.weight = QStringLiteral("940");
        s.choose(8);
        s.weigh("Image5", QStringLiteral("940"));
        QCOMPARE(s.count(), 2);
        const QVariantMap next = s.row(QStringLiteral("Firma_id=8"));
        QCOMPARE(next.value(QStringLiteral("Tara")).toDouble(), 940.0);
        QCOMPARE(next.value(QStringLiteral("tara_alibi")).toString(), s.scale.lastAlibi());
        // One "PID" per weighing asked for, and never more than one request waits at the scale.
        QCOMPARE(s.scale.pids(), stored ? 2 : 3);
        QCOMPARE(s.scale.mostWaiting(), 1);
    }

    // The scale answers the given-up "PID" of truck A after 31 s, when truck B's weighing is armed:
    // nothing is stored for the wrong truck, and the message window says why B waited.
    void lateReplyOfAGivenUpPidNeverReachesTheNextTruck()
    {
        ShortTimeouts timeouts;
        Station s;
        // Well after the give-up: the station's time-out may fire a little late, and a reply that comes
        // before it is rightly A's own.
        s.scale.pidMs = 3600;
        s.scale.weight = QStringLiteral("11111");
        s.choose(7);
        s.click("Image5");
        QVERIFY(waitFor([&] { return s.scale.pids() == 1; }));
        QElapsedTimer sinceA;
        sinceA.start();
        QVERIFY(waitFor([&] { return s.fehlertext() == PendingWeighing::GivenUpReason; }, 4000));
        // Truck B, armed at once: its "PID" waits until the link is new.
        s.scale.pidMs = 0;
        s.scale.weight = QStringLiteral("22222");
        s.choose(8);
        s.click("Image5");
        QVERIFY(waitFor([&] { return s.count() == 1 && s.settled(); }, 3000));
        QTest::qWait(int(qMax<qint64>(0, 3600 + 200 - sinceA.elapsed()))); // past A's 31 s
        QCOMPARE(s.count(), 1);
        const QVariantMap b = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(b.value(QStringLiteral("Firma_id")).toInt(), 8);
        QCOMPARE(b.value(QStringLiteral("Tara")).toDouble(), 22222.0);
        QCOMPARE(b.value(QStringLiteral("tara_alibi")).toString(), s.scale.lastAlibi());
        QCOMPARE(s.scale.connectionCount(), 2);
        QVERIFY(s.log().contains(QStringLiteral("damit eine späte Antwort keiner anderen Wägung zugeordnet wird")));
        QVERIFY(!s.log().contains(QStringLiteral("11111")));
    }

    // Behind a serial-to-Ethernet converter the scale keeps its queue over a new connection, and it
    // weighs beside its polling: the given-up "PID" of truck A is answered while truck B's is out.
    // The reading is not what B's bridge stood still at: refused, and B weighs again with its own.
    void lateReplyThatCrossesTheNextPid()
    {
        ShortTimeouts timeouts;
        Station s;
        s.scale.keepsQueue = true;
        s.scale.pidAside = true;
        s.scale.pidMs = 3500;
        s.choose(7);
        s.weigh("Image5", QStringLiteral("11110"), false);
        QVERIFY(waitFor([&] { return s.fehlertext() == PendingWeighing::GivenUpReason; }, 4000));
        // Truck B stands still at its weight; its "PID" goes out on the new link and takes a second.
        s.scale.pidMs = 1000;
        s.choose(8);
        s.weigh("Image5", QStringLiteral("22220"), false);
        QVERIFY2(waitFor([&] { return s.fehlertext() == QStringLiteral(" Wägung passt nicht zum Gewicht auf der Brücke! "); },
                        3000), qPrintable(s.fehlertext() + s.log()));
        QCOMPARE(s.count(), 0);
        QVERIFY(s.log().contains(QStringLiteral("die Waage stand vor der Wägung still bei 22.220 kg, die Wägung meldet 11.110 kg")));
        // B's own reply comes after it: stray, stored nowhere. Weighed again, B is stored with it.
        QVERIFY(waitFor([&] { return s.log().contains(QStringLiteral("nicht gespeichert: 22220 kg")); }, 3000));
        s.scale.pidMs = 0;
        s.weigh("Image5", QStringLiteral("22220"));
        QCOMPARE(s.count(), 1);
        const QVariantMap b = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(b.value(QStringLiteral("Firma_id")).toInt(), 8);
        QCOMPARE(b.value(QStringLiteral("Tara")).toDouble(), 22220.0);
    }

    // A scale that answers with an alibi number already stored: the reading is refused as a duplicate.
    void storedAlibiNumberIsRefused()
    {
        Station s;
        s.choose(7);
        s.weigh("Image5", QStringLiteral("11000"));
        // The same reply once more, unasked: logged, stored nowhere.
        s.scale.send(FakeScale::triggeredReply(QStringLiteral("11000"), s.scale.lastAlibi()));
        QVERIFY(waitFor([&] { return s.log().contains(QStringLiteral("nicht gespeichert: 11000 kg")); }));
        // The next truck's "PID" answered with the same alibi number.
        s.scale.repeatAlibi = true;
        s.choose(8);
        s.weigh("Image5", QStringLiteral("12000"));
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.fehlertext(), QStringLiteral(" Alibinummer bereits gespeichert! "));
        QVERIFY(s.log().contains(QStringLiteral("Doppel")));
        QCOMPARE(s.refusals().size(), 1);
        QVERIFY(s.refusals()[0].contains(QStringLiteral("alibi=t00000-000001")));
        QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Recycling Süd")); // kept for the retry
    }

    void unsolicitedReplyStoresNothing()
    {
        Station s;
        s.choose();
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        // A reply the scale sends of its own accord (its print key), and a typed "PID": nobody waits.
        s.scale.send(FakeScale::triggeredReply(QStringLiteral("1234"), QStringLiteral("00000-000099")));
        QVERIFY(waitFor(
            [&] { return s.log().contains(QStringLiteral("nicht gespeichert: 1234 kg, Alibinr. 00000-000099")); }));
        s.control<QLineEdit>("Waagenanfrage")->setText(QStringLiteral("PID"));
        QVERIFY(waitFor([&] { return s.scale.pidReplies() == 1; }));
        QVERIFY(waitFor([&] { return s.log().contains(QStringLiteral("Alibinr. 00000-000001")); }));
        QCOMPARE(s.count(), 0);
        QCOMPARE(Configuration::loadSite(s.db()).wiegenummer, 41);
        QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Kieswerk Nord"));
        QVERIFY(s.settled());
        // The weighing after it is the operator's, with its own reading.
        s.weigh("Image11", QStringLiteral("500"));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("brutto_alibi")).toString(),
                 QStringLiteral("00000-000002"));
    }

    void storedValues_data()
    {
        QTest::addColumn<QString>("first");  // first reading, or empty for a single weighing
        QTest::addColumn<QString>("second"); // the second or the single reading
        QTest::addColumn<QString>("tare");   // single weighing
        QTest::addColumn<double>("brutto");
        QTest::addColumn<double>("tara");
        QTest::addColumn<double>("netto");
        QTest::addColumn<QString>("nettoText");
        QTest::addColumn<QString>("bruttoAlibi");
        QTest::addColumn<QString>("taraAlibi");
        QTest::addColumn<QString>("direction");
        QTest::newRow("1000 less 598,2") << "" << "1000" << "598,2" << 1000.0 << 598.2 << 401.8 << "401,8"
                                         << "00000-000001"
                                         << "Hand"
                                         << "E";
        QTest::newRow("100000") << "" << "100000" << "0" << 100000.0 << 0.0 << 100000.0 << "100000"
                                << "00000-000001"
                                << "Hand"
                                << "E";
        QTest::newRow("pick-up: in light, out heavy")
            << "310" << "940" << "" << 940.0 << 310.0 << 630.0 << "630" << "00000-000002"
            << "00000-000001"
            << "A";
        QTest::newRow("delivery: in heavy, out light")
            << "940" << "310" << "" << 940.0 << 310.0 << 630.0 << "630" << "00000-000001"
            << "00000-000002"
            << "E";
        QTest::newRow("equal readings") << "500" << "500" << "" << 500.0 << 500.0 << 0.0 << "0" << "00000-000002"
                                        << "00000-000001"
                                        << "E";
        QTest::newRow("decimal pair") << "10000.4" << "24480.7" << "" << 24480.7 << 10000.4 << 14480.3 << "14480,3"
                                      << "00000-000002"
                                      << "00000-000001"
                                      << "A";
    }

    void storedValues()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, tare);
        QFETCH(double, brutto);
        QFETCH(double, tara);
        QFETCH(double, netto);
        QFETCH(QString, nettoText);
        QFETCH(QString, bruttoAlibi);
        QFETCH(QString, taraAlibi);
        QFETCH(QString, direction);
        Station s(QStringLiteral("hoechstlast=150000")); // a scale for 100 t and more
        const QDateTime in(QDate(2026, 12, 11), QTime(7, 5, 0));
        const QDateTime out(QDate(2026, 12, 11), QTime(7, 48, 30));
        Clock::set(in);
        s.choose();
        if (first.isEmpty()) {
            s.control<QLineEdit>("Tara")->setText(tare);
            s.weigh("Image11", second);
        } else {
            s.weigh("Image5", first);
            Clock::set(out);
            s.weigh("Image6", second);
        }
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        // Exact doubles: a computed net is stored rounded to 15 significant digits.
        QCOMPARE(r.value(QStringLiteral("brutto")).toDouble(), brutto);
        QCOMPARE(r.value(QStringLiteral("Tara")).toDouble(), tara);
        QVERIFY2(r.value(QStringLiteral("netto")).toDouble() == netto,
                 qPrintable(QString::number(r.value(QStringLiteral("netto")).toDouble(), 'g', 17)));
        QCOMPARE(r.value(QStringLiteral("brutto_alibi")).toString(), bruttoAlibi);
        QCOMPARE(r.value(QStringLiteral("tara_alibi")).toString(), taraAlibi);
        QCOMPARE(r.value(QStringLiteral("ein_oder_aus")).toString(), direction);
        QCOMPARE(r.value(QStringLiteral("datum")).toString(), QStringLiteral("2026-12-11 07:05:00"));
        QCOMPARE(r.value(QStringLiteral("datum_zweitwiegung")).toString(),
                 first.isEmpty() ? QString() : QStringLiteral("2026-12-11 07:48:30"));
        // As the ticket shows it: plain digits, no exponent, no float noise, and both times.
        const TicketPage page = TicketRenderer::build(s.db(), QStringLiteral("42"), s.form->photoDir());
        QStringList texts;
        for (const TicketPage::Text& t : page.texts)
            texts << t.text;
        QVERIFY2(texts.contains(nettoText), qPrintable(texts.join(QLatin1Char('|'))));
        if (!first.isEmpty()) {
            QVERIFY(texts.contains(QStringLiteral("11.12.2026 07:05:00")));
            QVERIFY(texts.contains(QStringLiteral("11.12.2026 07:48:30")));
        }
        for (const QString& t : texts)
            QVERIFY2(!t.contains(QLatin1String("e+")) && !t.contains(QLatin1String("9999")), qPrintable(t));
    }

    // Typed weights are read the German way; what could be read two ways, or is no number, is refused
    // with a message that names the field, and nothing is armed or stored.
    void typedTare_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("tare"); // -1: refused
        QTest::addColumn<QString>("message");
        const QString ambiguous = QStringLiteral("ist nicht eindeutig");
        QTest::newRow("12.500") << "12.500" << 12500.0 << "";
        QTest::newRow("12500") << "12500" << 12500.0 << "";
        QTest::newRow("12,5") << "12,5" << 12.5 << "";
        QTest::newRow("12.500,5") << "12.500,5" << 12500.5 << "";
        QTest::newRow("-0") << "-0" << 0.0 << "";
        QTest::newRow("1.2.3") << "1.2.3" << -1.0 << ambiguous;
        QTest::newRow("12.5") << "12.5" << -1.0 << ambiguous;
        QTest::newRow("1e5") << "1e5" << -1.0 << "ist keine Zahl";
        QTest::newRow("-100") << "-100" << -1.0 << "nicht negativ";
        QTest::newRow("above Max") << "99.999.999" << -1.0 << "über der Höchstlast der Waage von 60.000 kg";
        QTest::newRow("finer than grams") << "12,50000001" << -1.0 << "mehr als drei Nachkommastellen";
        QTest::newRow("empty") << "" << -1.0 << "Es muss eine Tara bei einer Einzelwiegung eingegeben werden!";
    }

    void typedTare()
    {
        QFETCH(QString, typed);
        QFETCH(double, tare);
        QFETCH(QString, message);
        const GermanText::Typed t = GermanText::parseTyped(typed);
        if (tare >= 0)
            QCOMPARE(t.value.value_or(-1), tare);
        Station s;
        s.choose();
        s.control<QLineEdit>("Tara")->setText(typed);
        s.scale.weight = QStringLiteral("24480");
        if (tare < 0) {
            s.click("Image11");
            QCOMPARE(s.prompt.messages.size(), 1);
            QVERIFY2(s.prompt.messages[0].contains(message), qPrintable(s.prompt.messages[0]));
            if (!typed.isEmpty())
                QVERIFY(s.prompt.messages[0].startsWith(QStringLiteral("Tara: ")));
            QCOMPARE(s.text("wiegeart"), QString());
            QTest::qWait(50);
            QCOMPARE(s.scale.pids(), 0);
            QCOMPARE(s.count(), 0);
            return;
        }
        s.weigh("Image11", QStringLiteral("24480"));
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(r.value(QStringLiteral("Tara")).toDouble(), tare);
        QCOMPARE(r.value(QStringLiteral("netto")).toDouble(), GermanText::significant(24480 - tare));
        QCOMPARE(s.prompt.messages, QStringList());
    }

    void numberTextsAndTare()
    {
        Station s;
        s.choose();
        auto* tara = s.control<QLineEdit>("Tara");
        tara->clear();
        QTest::keyClicks(tara, QStringLiteral("12a,5"));
        QCOMPARE(tara->text(), QStringLiteral("12,5"));
        s.weigh("Image11", QStringLiteral("743.0"));
        QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(r.value(QStringLiteral("brutto")).toDouble(), 743.0);
        QCOMPARE(r.value(QStringLiteral("Tara")).toDouble(), 12.5);
        QCOMPARE(r.value(QStringLiteral("netto")).toDouble(), 730.5);

        s.choose();
        tara->setText(QStringLiteral("0,5"));
        s.control("einzelwiegungsart")->findChildren<QRadioButton*>()[1]->setChecked(true); // "Aus"
        s.weigh("Image11", QStringLiteral("223.5"));
        r = s.row(QStringLiteral("wiegenummer=43"));
        QCOMPARE(r.value(QStringLiteral("brutto")).toDouble(), 223.5);
        QCOMPARE(r.value(QStringLiteral("netto")).toDouble(), 223.0);
        QCOMPARE(r.value(QStringLiteral("ein_oder_aus")).toString(), QStringLiteral("A"));
    }

    // A tare typed by the operator and the vehicle's stored tare are stored and shown as what they
    // are; the reset after a weighing leaves no tare for the next truck.
    void tareKindsAndTheReset()
    {
        Station s;
        s.choose();
        s.form->selection().applyPreferences(s.db(), 0, 12, true); // the vehicle brings its tare
        QCOMPARE(s.text("Tara"), QStringLiteral("9000"));
        s.weigh("Image11", QStringLiteral("24480"));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("tara_art")).toString(),
                 QStringLiteral("Speichertara"));
        QCOMPARE(s.text("Tara"), QString());
        // The next truck, chosen by hand: no tare of the one before.
        s.choose();
        s.click("Image11");
        QCOMPARE(s.prompt.messages,
                 QStringList{QStringLiteral("Es muss eine Tara bei einer Einzelwiegung eingegeben werden!")});
        QCOMPARE(s.text("wiegeart"), QString());
        // A stored tare changed by hand is a hand tare.
        s.form->selection().applyPreferences(s.db(), 0, 12, true);
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("9.100"));
        s.weigh("Image11", QStringLiteral("24480"));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=43")).value(QStringLiteral("tara_art")).toString(),
                 QStringLiteral("Handtara"));
        // As the ticket shows them.
        auto tareText = [&](const char* number) {
            const TicketPage page = TicketRenderer::build(s.db(), QString::fromLatin1(number), s.form->photoDir());
            for (const TicketPage::Text& t : page.texts) {
                if (t.text.contains(QLatin1String("tara")))
                    return t.text;
            }
            return QString();
        };
        // The default ticket says it in the tare's alibi column; a layout without one beside the tare.
        QCOMPARE(tareText("42"), QStringLiteral("Speichertara"));
        QCOMPARE(tareText("43"), QStringLiteral("Handtara"));
        Query(s.db()).setSql(QStringLiteral("delete from ausdrucke_fixtexte where anzeigetext='Tara Alibi'")).execute();
        QCOMPARE(tareText("42"), QStringLiteral("9000 (Speichertara)"));
        QCOMPARE(tareText("43"), QStringLiteral("9100 (Handtara)"));
    }

    // What a legal-for-trade station stores: a stable reading between Min and Max + 9 e, and from a
    // tag only after the bridge was emptied since the last stored weighing.
    void readingChecks_data()
    {
        QTest::addColumn<QString>("config"); // e, Min, Max
        QTest::addColumn<QString>("reply");  // status, weight, unit, alibi, separated by "|"
        QTest::addColumn<QString>("before"); // the live reading before the "PID", "S" after it when stable
        QTest::addColumn<bool>("byTag");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<QString>("reason"); // empty: stored
        const QString e10 = QStringLiteral("eichwert=10, hoechstlast=60000");
        QTest::newRow("stable") << e10 << "ST|24480|Kg|A-1" << "" << false << true << "";
        QTest::newRow("moving") << e10 << "US|24480|Kg|A-1" << "" << false << true << " Waage nicht im Stillstand! ";
        QTest::newRow("no status") << e10 << "|24480|Kg|A-1" << "" << false << true << " Waage nicht im Stillstand! ";
        QTest::newRow("below Min") << e10 << "ST|199|Kg|A-1" << "" << false << true
                                   << " Gewicht unter der Mindestlast von 200 kg! ";
        QTest::newRow("at Min") << e10 << "ST|200|Kg|A-1" << "" << false << true << "";
        QTest::newRow("at Max + 9 e") << e10 << "ST|60090|Kg|A-1" << "" << false << true << "";
        QTest::newRow("above Max + 9 e") << e10 << "ST|60090.5|Kg|A-1" << "" << false << true
                                         << " Gewicht über der Höchstlast von 60.000 kg + 9 e! ";
        QTest::newRow("Min of its own") << e10 + QStringLiteral(", mindestlast=1000") << "ST|999|Kg|A-1" << ""
                                        << false << true << " Gewicht unter der Mindestlast von 1.000 kg! ";
        QTest::newRow("e = 20: Min 400") << QStringLiteral("eichwert=20, hoechstlast=60000") << "ST|399|Kg|A-1" << ""
                                         << false << true << " Gewicht unter der Mindestlast von 400 kg! ";
        QTest::newRow("e = 20: Max + 180") << QStringLiteral("eichwert=20, hoechstlast=60000") << "ST|60180|Kg|A-1"
                                           << "" << false << true << "";
        QTest::newRow("not a number") << e10 << "ST|12a|Kg|A-1" << "" << false << true
                                      << " Gewicht der Waage nicht lesbar! ";
        QTest::newRow("pounds") << e10 << "ST|24480|lb|A-1" << "" << false << true << " Antwort der Waage nicht lesbar! ";
        QTest::newRow("a field shifted") << e10 << "ST|000002448|0K|A-1" << "" << false << true
                                         << " Antwort der Waage nicht lesbar! ";
        QTest::newRow("no alibi number") << e10 << "ST|24480|Kg|" << "" << false << true
                                         << " Keine Alibinummer von der Waage! ";
        QTest::newRow("as the bridge stood") << e10 << "ST|24480|Kg|A-1" << "24460S" << false << true << "";
        QTest::newRow("not what the bridge stood at") << e10 << "ST|24480|Kg|A-1" << "31000S" << false << true
                                                      << " Wägung passt nicht zum Gewicht auf der Brücke! ";
        QTest::newRow("after a moving bridge") << e10 << "ST|24480|Kg|A-1" << "31000" << false << true << "";
        QTest::newRow("tag, bridge emptied") << e10 << "ST|24480|Kg|A-1" << "" << true << true << "";
        QTest::newRow("tag, bridge not emptied") << e10 << "ST|24480|Kg|A-1" << "" << true << false
                                                 << " Brücke seit der letzten Wägung nicht leer! ";
        QTest::newRow("operator, bridge not emptied") << e10 << "ST|24480|Kg|A-1" << "" << false << false << "";
    }

    void readingChecks()
    {
        QFETCH(QString, config);
        QFETCH(QString, reply);
        QFETCH(QString, before);
        QFETCH(bool, byTag);
        QFETCH(bool, emptied);
        QFETCH(QString, reason);
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set ") + config});
        Database db;
        db.open(st.databasePath(), false);
        const Configuration c = Configuration::loadSite(db);
        const QStringList parts = reply.split(QLatin1Char('|'));
        ReplyParser::TriggeredReply r;
        r.status = parts[0];
        r.weight = QString(parts[1]).replace(QLatin1Char('.'), QLatin1Char(','));
        r.unit = parts[2];
        r.alibi = parts[3];
        r.liveBeforeStable = before.endsWith(QLatin1Char('S'));
        r.liveBefore = QString(before).remove(QLatin1Char('S'));
        const auto refusal = ReadingChecks::check(r, c, {byTag, emptied});
        QCOMPARE(refusal ? refusal->reason : QString(), reason);
    }

    // A refused reading at the station: the reason in the error panel, the reading and the reason in
    // the message window, an entry of its own in the journal, nothing stored, nothing on the driver's
    // display, and the selection kept for the retry.
    void refusedReadings_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("reason");
        QTest::newRow("moving") << "US" << "24480" << " Waage nicht im Stillstand! ";
        QTest::newRow("below Min") << "ST" << "150" << " Gewicht unter der Mindestlast von 200 kg! ";
        QTest::newRow("above Max + 9 e") << "ST" << "61234" << " Gewicht über der Höchstlast von 60.000 kg + 9 e! ";
    }

    void refusedReadings()
    {
        QFETCH(QString, status);
        QFETCH(QString, weight);
        QFETCH(QString, reason);
        FakeTcpDevice display;
        Station s(QStringLiteral("zusatzanzeige=1, ip_zusatzanzeige='127.0.0.1', port_zusatzanzeige=%1")
                      .arg(display.port()));
        QVERIFY(waitFor([&] { return display.hasClient(); }));
        s.scale.weight = QStringLiteral("5000"); // the live weight; the triggered reading differs
        s.scale.pidStatus = status;
        s.scale.pidWeight = weight;
        s.choose();
        s.weigh("Image5", QStringLiteral("5000"));
        QCOMPARE(s.count(), 0);
        QCOMPARE(s.fehlertext(), reason);
        QVERIFY(s.fehlertextShown());
        QVERIFY2(s.log().contains(QStringLiteral("Wägung abgewiesen (Erstwiegung)")) &&
                     s.log().contains(QStringLiteral("Gelesen: %1 kg, Status %2").arg(weight, status)),
                 qPrintable(s.log()));
        const QStringList refusals = s.refusals();
        QCOMPARE(refusals.size(), 1);
        QVERIFY(refusals[0].contains(QStringLiteral("art=tErstwiegung")));
        QVERIFY(refusals[0].contains(QStringLiteral("grund=t") + reason.trimmed()));
        QVERIFY(refusals[0].contains(QStringLiteral("gewicht=t") + weight));
        QVERIFY(refusals[0].contains(QStringLiteral("firma_id=i7")));
        QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Kieswerk Nord"));
        QCOMPARE(Configuration::loadSite(s.db()).wiegenummer, 41);
        QTest::qWait(100);
        QVERIFY(!display.received().contains(FakeScale::liveReply(weight)));
        QVERIFY(display.received().contains(FakeScale::liveReply(QStringLiteral("5000"))));
        // The journal check names no finding for it.
        const JournalCheck::Report report = JournalCheck::run(s.db());
        QVERIFY2(report.clean(), qPrintable(report.lines().join(QLatin1Char('\n'))));
        QCOMPARE(report.refusals, 1);
        // The retry with a good reading: stored, and shown to the driver once stored.
        s.scale.pidStatus = QStringLiteral("ST");
        s.scale.pidWeight.clear();
        s.weigh("Image5", QStringLiteral("24480"));
        QCOMPARE(s.count(), 1);
        QVERIFY(!s.fehlertextShown());
        QVERIFY(waitFor([&] { return display.received().contains(FakeScale::liveReply(QStringLiteral("24480"))); }));
    }

    // "Simulation Alibi" and a pasted reply are a Superuser's test tools with user control on, and
    // what they store says everywhere that no scale weighed it.
    void simulatedWeighingsAreMarked()
    {
        Station s;
        s.choose();
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        auto* simulate = s.control<QPushButton>("Button13");
        QVERIFY(!simulate->isEnabled());
        s.form->Button13Click(); // reached another way all the same
        QCOMPARE(s.fehlertext(), WeighingDesk::TestToolsReason);
        s.control<QPlainTextEdit>("waage_antwort_ausloeser")
            ->setPlainText(QString::fromLatin1(FakeScale::triggeredReply(QStringLiteral("777"), QStringLiteral("X-1"))));
        QCOMPARE(s.count(), 0);

        // User control on, the Superuser logs in.
        s.control<QCheckBox>("DBCheckBox10")->setChecked(true);
        s.control<QPushButton>("Button10")->click();
        s.control<QLineEdit>("benutzername")->setText(QStringLiteral("admin"));
        s.control<QLineEdit>("kennwort")->setText(QStringLiteral("admin"));
        s.control<QPushButton>("Button11")->click();
        QVERIFY(simulate->isEnabled());
        s.choose();
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        s.scale.weight = QStringLiteral("980");
        QVERIFY(waitFor([&] { return s.form->devices().cycle().weight() == QLatin1String("980"); }));
        simulate->click();
        QCOMPARE(s.count(), 1);
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(r.value(QStringLiteral("simulation")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("brutto_alibi")).toString(), QStringLiteral("DEMO0-DEMO02"));
        QVERIFY(s.log().contains(QStringLiteral("Simulierte Wägung gespeichert: Wiegenummer 42")));
        // In the list, in the evaluation, on the ticket, and in the journal check.
        QCOMPARE(s.listEntries(1), QStringList{QStringLiteral("Kieswerk Nord – SIMULATION")});
        EvaluationResult result(s.db());
        EvaluationFilter filter;
        result.run(EvaluationStatement(filter));
        QCOMPARE(result.data(result.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("42 SIMULATION"));
        const TicketPage page = TicketRenderer::build(s.db(), QStringLiteral("42"), s.form->photoDir());
        QStringList texts;
        for (const TicketPage::Text& t : page.texts)
            texts << t.text;
        QVERIFY(texts.contains(QStringLiteral("SIMULATION – kein Messwert der Waage")));
        const JournalCheck::Report report = JournalCheck::run(s.db());
        QVERIFY(report.clean());
        QCOMPARE(report.simulated, QList<qint64>{42});
        QVERIFY(report.lines().join(QLatin1Char(' ')).contains(QStringLiteral("Simulierte Wägungen")));

        // A reply pasted while a "PID" is out answers it, marked as simulated; the scale's own reply
        // after it is stray.
        s.choose();
        s.scale.pidMs = 500;
        s.click("Image5");
        QVERIFY(waitFor([&] { return s.scale.pids() == 1; }));
        s.control<QPlainTextEdit>("waage_antwort_ausloeser")
            ->setPlainText(QString::fromLatin1(FakeScale::triggeredReply(QStringLiteral("1500"), QStringLiteral("X-2"))));
        QVERIFY(waitFor([&] { return s.count() == 2; }));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=43")).value(QStringLiteral("simulation")).toInt(), 1);
        QVERIFY(waitFor([&] { return s.log().contains(QStringLiteral("ohne wartende Wiegung nicht gespeichert")); }));
        QCOMPARE(s.count(), 2);
    }

    void quickEntryColumns()
    {
        Station s;
        s.choose();
        s.form->selection().quickEntry(s.db(), Selection::Group::Company, QStringLiteral("O'Brien & Co"));
        s.control<QLineEdit>("graireader")->setText(QStringLiteral("E2 00 34 12"));
        s.weigh("Image5", QStringLiteral("7000"));
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(r.value(QStringLiteral("schnellfirma")).toString(), QStringLiteral("O'Brien & Co"));
        QVERIFY(r.value(QStringLiteral("schnellmaterial")).isNull());
        QCOMPARE(r.value(QStringLiteral("Material_id")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("RFID")).toString(), QStringLiteral("E2 00 34 12"));
        QCOMPARE(s.listEntries(0), QStringList{QStringLiteral("O'Brien & Co")});
    }

    void reasonTexts()
    {
        Station s(QStringLiteral("waage=0"));
        s.click("Image5");
        QCOMPARE(s.fehlertext(),
                 QStringLiteral(" Firma nicht gewählt!  Produkt nicht gewählt!  Fahrzeug nicht gewählt! "
                                " Keine Waage konfiguriert! "));
        QVERIFY(s.fehlertextShown());
        s.click("Image11");
        QCOMPARE(s.fehlertext(), QStringLiteral("Keine Firma gewählt! Kein Produkt gewählt! Kein Fahrzeug gewählt! "
                                                " Keine Waage konfiguriert! "));
        s.click("Image6");
        QCOMPARE(s.fehlertext(), QStringLiteral(" Keine Waage konfiguriert!  Keine Erstwiegung ausgewählt! "));
        QCOMPARE(s.text("wiegeart"), QString());
        QCOMPARE(s.text("Waagenanfrage"), QStringLiteral("READ"));
    }

    void checksWithAScale()
    {
        Station s;
        s.scale.holdReads = true; // the armed weighing waits for the next turn
        QVERIFY(waitFor([&] { return s.scale.holdingOneRead(); }));
        Selection& sel = s.form->selection();
        sel.setCompany(7, QStringLiteral("Kieswerk Nord"), {}, {}, {}, true);
        sel.setVehicle(12, QStringLiteral("LKW 12"), true);
        s.click("Image5");
        QCOMPARE(s.fehlertext(), QStringLiteral(" Produkt nicht gewählt! "));
        s.click("Image6");
        QCOMPARE(s.fehlertext(), QStringLiteral(" Keine Erstwiegung ausgewählt! "));
        QCOMPARE(s.text("wiegeart"), QString());

        // The empty tare: only the message box, nothing armed, the error panel hidden.
        s.choose();
        s.control<QLineEdit>("Tara")->clear();
        s.click("Image11");
        QCOMPARE(s.prompt.messages,
                 QStringList{QStringLiteral("Es muss eine Tara bei einer Einzelwiegung eingegeben werden!")});
        QCOMPARE(s.text("wiegeart"), QString());
        QVERIFY(!s.fehlertextShown());
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        s.click("Image11");
        QCOMPARE(s.text("Waagenanfrage"), QStringLiteral("PID"));
        QCOMPARE(s.text("wiegeart"), QStringLiteral("Einzelwiegung"));
    }

    void lastCommandBeforeThePidWins()
    {
        Station s;
        s.choose();
        s.weigh("Image5", QStringLiteral("300"));
        s.scale.holdReads = true;
        QVERIFY(waitFor([&] { return s.scale.holdingOneRead(); })); // a "READ" waits at the scale
        s.choose();
        s.click("Image5");
        s.click("Image6");
        QCOMPARE(s.text("wiegeart"), QStringLiteral("Zweitwiegung"));
        QCOMPARE(s.scale.pids(), 1);
        s.scale.weight = QStringLiteral("900");
        s.scale.answerHeldRead(); // the turn: "PID" goes out
        QVERIFY(waitFor([&] { return s.scale.pidReplies() == 2 && s.settled(); }));
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("wiegeart")).toString(),
                 QStringLiteral("Zweitwiegung"));
    }

    void firstWeighingWithoutTicket()
    {
        Station s(QStringLiteral("erstwiegungsdruck=0"));
        s.form->ticketForm()->setWeighNumber(QStringLiteral("7"));
        s.choose();
        s.weigh("Image5", QStringLiteral("300"));
        QCOMPARE(s.tickets.previewed + s.tickets.printed, QStringList());
        QCOMPARE(s.form->ticketForm()->wiegenummer()->text(), QStringLiteral("7"));
        QCOMPARE(s.count(), 1);
    }

    void secondWeighingWhoseFirstWentAway()
    {
        Station s;
        s.choose();
        s.weigh("Image5", QStringLiteral("300"));
        // Another station completes it while this one shows it as open.
        s.db().exec(QStringLiteral("update wiegung set wiegeart='Zweitwiegung'"));
        s.weigh("Image6", QStringLiteral("900"));
        QCOMPARE(s.prompt.messages.size(), 1);
        QVERIFY(s.prompt.messages[0].contains(QStringLiteral("nicht mehr offen")));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("brutto")).toDouble(), 0.0);
    }

    void lockedDatabaseKeepsTheSelection()
    {
        Database::busyTimeoutMs = 100;
        Station s;
        s.choose();
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        {
            Database other; // the designer, or a second station, writing
            other.open(s.st.databasePath(), false);
            Database::Transaction writing(other);
            s.weigh("Image11", QStringLiteral("500"));
        }
        Database::busyTimeoutMs = 5000;
        QCOMPARE(s.prompt.messages.size(), 1);
        QVERIFY(s.prompt.messages[0].contains(QStringLiteral("Die Datenbank ist gerade gesperrt")));
        QCOMPARE(s.count(), 0);
        QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Kieswerk Nord"));
        QCOMPARE(s.text("wiegeart"), QString());
        // Weighed again with the same selection, without choosing again.
        s.weigh("Image11", QStringLiteral("500"));
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.row(QStringLiteral("Firma_id=7")).value(QStringLiteral("brutto_alibi")).toString(),
                 QStringLiteral("00000-000002"));
    }

    void counterCannotGoBelowTheStoredNumbers()
    {
        Station s;
        s.choose();
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        s.weigh("Image11", QStringLiteral("500"));
        QCOMPARE(s.text("DBEdit4"), QStringLiteral("42"));
        s.control<QLineEdit>("DBEdit4")->setText(QStringLiteral("10"));
        s.control<QPushButton>("Button10")->click();
        QCOMPARE(s.prompt.messages.size(), 1);
        QVERIFY(s.prompt.messages[0].contains(QStringLiteral("höchste gespeicherte Wiegenummer 42")));
        QCOMPARE(Configuration::loadSite(s.db()).wiegenummer, 42);
        s.control<QLineEdit>("DBEdit4")->setText(QStringLiteral("100"));
        s.control<QPushButton>("Button10")->click();
        QCOMPARE(Configuration::loadSite(s.db()).wiegenummer, 100);
    }

    // Menus, drop-down lists and tooltips are not windows the operator went to: an armed weighing and
    // the selection survive them.
    void popupsLeaveTheWeighingArmed()
    {
        Station s;
        s.form->show();
        QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
        s.scale.holdReads = true;
        QVERIFY(waitFor([&] { return s.scale.holdingOneRead(); }));
        s.choose();
        s.click("Image5");
        QCOMPARE(s.text("wiegeart"), QStringLiteral("Erstwiegung"));

        auto* menu = s.control<QMenu>("popup_einzel_heute");
        menu->popup(s.form->mapToGlobal(QPoint(900, 300)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::qWait(50);
        menu->hide();
        QTest::qWait(50);
        auto* combo = s.control<QComboBox>("DBComboBox1");
        s.control<QPushButton>("konfiguration_erlauben")->click();
        combo->showPopup();
        QTest::qWait(50);
        combo->hidePopup();
        s.control<QLineEdit>("Tara")->setToolTip(QStringLiteral("Tara in kg"));
        QToolTip::showText(s.form->mapToGlobal(QPoint(300, 60)), QStringLiteral("Tara in kg"), s.form.get());
        QTest::qWait(50);
        QToolTip::hideText();
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
        QTest::qWait(50);

        QCOMPARE(s.text("wiegeart"), QStringLiteral("Erstwiegung"));
        QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Kieswerk Nord"));
        s.scale.weight = QStringLiteral("777");
        s.scale.answerHeldRead();
        QVERIFY(waitFor([&] { return s.count() == 1 && s.settled(); }));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("Tara")).toDouble(), 777.0);
    }

    // The next request goes out before the ticket preview opens: while it is open, the weight and
    // the additional display follow the scale.
    void previewKeepsTheWeightLive()
    {
        FakeTcpDevice display;
        Station s(QStringLiteral("zusatzanzeige=1, ip_zusatzanzeige='127.0.0.1', port_zusatzanzeige=%1")
                      .arg(display.port()));
        QVERIFY(waitFor([&] { return display.hasClient(); }));
        s.choose();
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        bool sawLive = false;
        s.tickets.duringPreview = [&] {
            s.scale.weight = QStringLiteral("20"); // the truck drives off, the next one on
            sawLive = display.received().endsWith(FakeScale::liveReply(QStringLiteral("20")));
            return sawLive;
        };
        s.weigh("Image11", QStringLiteral("24480"));
        QVERIFY(sawLive);
        QCOMPARE(s.tickets.previewed, QStringList{QStringLiteral("42")});
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("brutto")).toDouble(), 24480.0);
    }

    // A device that floods the line never freezes the window, stores nothing and costs bounded memory.
    void floodsKeepTheWindowResponsive_data()
    {
        QTest::addColumn<bool>("triggered");
        QTest::addColumn<int>("lines");
        QTest::newRow("100000 live replies") << false << 100000;
        QTest::newRow("10000 unsolicited triggered replies") << true << 10000;
    }

    void floodsKeepTheWindowResponsive()
    {
        QFETCH(bool, triggered);
        QFETCH(int, lines);
        Station s;
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        s.choose();
        s.scale.holdReads = true; // only the flood moves the weight
        QVERIFY(waitFor([&] { return s.scale.holdingOneRead(); }));
        const long before = residentKb();
        QByteArray burst;
        for (int i = 1; i <= lines; ++i) {
            const QString w = QString::number(i);
            burst += triggered ? FakeScale::triggeredReply(w, FakeScale::alibiText(100000 + i))
                               : FakeScale::liveReply(w);
        }
        QElapsedTimer since;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(5);
        connect(&tick, &QTimer::timeout, this, [&] {
            longest = qMax(longest, since.restart());
        });
        tick.start();
        since.start();
        s.scale.send(burst);
        const QString last = QString::number(lines);
        QVERIFY(waitFor([&] { return s.form->devices().cycle().weight() == last; }, 20000));
        QTest::qWait(100);
        tick.stop();
        qInfo("longest freeze %lld ms, %ld kB more", longest, residentKb() - before);
        QVERIFY2(longest < 250, qPrintable(QStringLiteral("the window froze for %1 ms").arg(longest)));
        QCOMPARE(s.count(), 0);
        QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Kieswerk Nord"));
        QVERIFY2(residentKb() - before < 100 * 1024,
                 qPrintable(QStringLiteral("%1 kB more").arg(residentKb() - before)));
        // The cycle still runs normally afterwards.
        s.scale.holdReads = false;
        s.scale.answerHeldRead();
        s.control<QLineEdit>("Tara")->setText(QStringLiteral("0"));
        s.weigh("Image11", QStringLiteral("500"));
        QCOMPARE(s.count(), 1);
    }

    void listsCoverTheLast24Hours()
    {
        Station s;
        const QDateTime now(QDate(2026, 12, 11), QTime(12, 0));
        Clock::set(now);
        Query q(s.db());
        auto add = [&](int n, const char* kind, const QDateTime& when) {
            q.setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, schnellfirma)"
                                    " values (?, ?, ?, 7, ?)"),
                     {n, QString::fromLatin1(kind), when, QStringLiteral("F%1").arg(n)})
                .execute();
        };
        add(1, "Einzelwiegung", now.addSecs(-23 * 3600));
        add(2, "Einzelwiegung", now.addSecs(-25 * 3600)); // same calendar day... or not: 24 hours count
        add(3, "Zweitwiegung", now.addSecs(-23 * 3600));
        add(4, "Zweitwiegung", now.addSecs(-25 * 3600));
        add(5, "Erstwiegung", now.addDays(-40)); // open first weighings have no time limit
        add(6, "Einzelwiegung", now.addSecs(-3600));
        s.form->todayLists().refreshAll();
        s.form->todayListsView()->reloadAll();
        QCOMPARE(s.listEntries(0), QStringList{QStringLiteral("Kieswerk Nord")});
        QCOMPARE(s.form->todayLists().query(TodayLists::EinzelwiegungHeute).rowCount(), 2);
        QCOMPARE(s.form->todayLists().weighNumber(TodayLists::EinzelwiegungHeute), QStringLiteral("6")); // newest first
        QCOMPARE(s.form->todayLists().query(TodayLists::SummenwiegungHeute).rowCount(), 1);
        QCOMPARE(s.form->todayLists().weighNumber(TodayLists::SummenwiegungHeute), QStringLiteral("3"));
    }

    void listActions()
    {
        Station s;
        Clock::set(QDateTime(QDate(2026, 12, 11), QTime(12, 0)));
        Query q(s.db());
        for (int n : {1233, 1234})
            q.setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id,"
                                    " Fahrzeug_id, netto) values (?, 'Einzelwiegung', ?, 7, 3, 12, ?)"),
                     {n, QDateTime(QDate(2026, 12, 11), QTime(9, n - 1200)), n * 10})
                .execute();
        q.setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Tara) values"
                                " (99, 'Erstwiegung', '2026-12-11 08:15:00', 7, 14000)"))
            .execute();
        s.form->todayLists().refreshAll();
        s.form->todayListsView()->reloadAll();
        QTableView* list = s.list(1);
        QCOMPARE(s.label("DBText4"), QStringLiteral("1234")); // newest first
        QCOMPARE(s.label("DBText5"), QStringLiteral("Kies"));
        QCOMPARE(s.label("DBText6"), QStringLiteral("LKW 12"));
        // Two weighings of one company, told apart by number, time and net.
        QCOMPARE(s.listColumn(1, 0), (QStringList{QStringLiteral("1234"), QStringLiteral("1233")}));
        QCOMPARE(s.listColumn(1, 1), (QStringList{QStringLiteral("11.12. 09:34"), QStringLiteral("11.12. 09:33")}));
        QCOMPARE(s.listColumn(1, 3), (QStringList{QStringLiteral("12.340 kg"), QStringLiteral("12.330 kg")}));
        QCOMPARE(s.listColumn(0, 3), QStringList{QStringLiteral("14.000 kg")});

        // A right click on the other entry selects it; the menu acts on that one.
        s.form->show();
        s.form->todayListsView()->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        QCOMPARE(s.label("DBText4"), QStringLiteral("1234"));
        const QRect second = list->visualRect(list->model()->index(1, 0));
        // The menu event as the platform sends it for a right click, without the press that some
        // styles take to select: the menu selects its row itself.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, second.center(),
                                     list->viewport()->mapToGlobal(second.center()));
        QApplication::sendEvent(list->viewport(), &rightClick);
        QMenu* menu = s.control<QMenu>("popup_einzel_heute");
        QVERIFY(waitFor([&] { return menu->isVisible(); }));
        QCOMPARE(s.label("DBText4"), QStringLiteral("1233"));
        menu->hide();
        child<QAction>(menu, "MenuItem1")->trigger();
        QCOMPARE(s.tickets.previewed, QStringList{QStringLiteral("1233")});

        // Photos in the order of their cameras, missing ones skipped.
        QDir().mkpath(s.form->photoDir());
        for (const char* f : {"1233_3.bmp", "1233_1.bmp"}) {
            QFile file(QDir(s.form->photoDir()).filePath(QString::fromLatin1(f)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        g_opened.clear();
        PhotoViewer::setOpener(recordOpen);
        child<QAction>(menu, "MenuItem2")->trigger();
        PhotoViewer::setOpener(nullptr);
        QCOMPARE(g_opened, (QStringList{QStringLiteral("1233_1.bmp"), QStringLiteral("1233_3.bmp")}));

        // Delete: the question names the weighing; Cancel keeps everything, OK deletes the one named
        // and refreshes only that list.
        const QString question = QStringLiteral("Möchten Sie die Wiegung wirklich unwiederruflich löschen?\n\n"
                                                "Wiegenummer 1233, Kieswerk Nord, 11.12.2026 09:33, netto 12.330 kg");
        child<QAction>(menu, "Wiegunglschen1")->trigger(); // cancelled: no reason given
        QCOMPARE(s.prompt.questions.last(), question);
        QCOMPARE(s.count(), 3);
        // The answer comes while the list was read anew and another row became current: the named
        // weighing is the one that goes.
        s.prompt.reasons = {QStringLiteral("doppelt erfasst")};
        s.prompt.onConfirm = [&] { s.form->todayListsView()->reload(TodayLists::EinzelwiegungHeute); };
        child<QAction>(menu, "Wiegunglschen1")->trigger();
        s.prompt.onConfirm = nullptr;
        QCOMPARE(s.prompt.questions.last(), question);
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where wiegenummer=1233")), 0);
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where wiegenummer=1234")), 1);
        QCOMPARE(s.listColumn(1, 0), QStringList{QStringLiteral("1234")});
        QCOMPARE(s.label("DBText4"), QStringLiteral("1234"));
        // The journal keeps who deleted it and why.
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegeprotokoll where wiegenummer=1233 and "
                                        "aktion='Löschung Tagesliste (Grund: doppelt erfasst)'")),
                 1);

        // The open first weighing is deleted through Image12 after asking by its company.
        s.prompt.reasons = {QStringLiteral("Lkw umgekehrt")};
        s.click("Image12");
        QCOMPARE(s.prompt.questions.last(),
                 QStringLiteral("Möchten Sie die Erstwiegung von Kieswerk Nord löschen?\n\n"
                                "Wiegenummer 99, Kieswerk Nord, 11.12.2026 08:15, Erstgewicht 14.000 kg"));
        QCOMPARE(s.listEntries(0), QStringList());
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where wiegenummer=99")), 0);
    }

    // A station that has worked with its server starts while the server is down: it weighs on its
    // outbox from the first moment, and hands over when the server is back.
    void startsWithoutItsServer()
    {
        if (!TestServer::active())
            QSKIP("a station on a server");
        RelayedStation relayed;
        Station& s = relayed.s;
        ServerProxy* proxy = relayed.proxy.get();
        const QString folder = s.st.path();
        s.form.reset();
        proxy->cut();
        s.form = std::make_unique<TForm1>(folder);
        s.form->FormActivate();
        QVERIFY(s.db().diverted());
        QVERIFY(s.form->isConfigurationOpen());
        QCOMPARE(s.prompt.errors, QStringList());
        QVERIFY(!s.control("datenbank_gesperrt")->isVisibleTo(s.form.get()));
        QVERIFY(s.control<QLabel>("serverstatus")->text().startsWith(QStringLiteral("Ohne Datenbankserver")));
        // Its devices and the master data come from the copies: the scale is polled, a truck weighed.
        QVERIFY(waitFor([&] { return s.scale.connectionCount() >= 2; }));
        s.choose(8);
        s.weigh("Image5", QStringLiteral("15000"));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("Firma_id")).toInt(), 8);
        proxy->restore();
        QVERIFY(waitFor([&] { return !s.db().diverted(); }, 10000));
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where wiegenummer=42 and Firma_id=8")), 1);
        QVERIFY(JournalCheck::run(s.db()).clean());
        QCOMPARE(s.prompt.errors, QStringList());
    }

    // A server that holds the connection and never answers while a reading waits to be stored: the
    // window waits no longer than the deadline, the reading is kept in the outbox and goes over when
    // the server answers again.
    void aHungServerHoldsTheWindowOnlyUntilItsDeadline()
    {
        if (!TestServer::active())
            QSKIP("a station on a server");
        OutboxTiming timing(3600000); // the probe must not find the hang first
        const int deadline = Database::serverDeadlineMs;
        Database::serverDeadlineMs = 1000;
        auto restore = qScopeGuard([&] { Database::serverDeadlineMs = deadline; });
        std::unique_ptr<TcpProxy> proxy;
        Station s(QString(), {}, [&](TempStation& st) {
            Outbox::blockSize = 100;
            throughPort(st, [&](const QString&, quint16 port) {
                proxy = std::make_unique<TcpProxy>(port);
                return proxy->port();
            });
        });
        s.choose(8);
        Outbox::probeIntervalMs = 100; // once diverted, the server is tried again soon
        proxy->setMode(TcpProxy::Mode::Hang);
        QElapsedTimer gap;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, &tick, [&] { longest = qMax(longest, gap.restart()); });
        gap.start();
        tick.start();
        s.weigh("Image5", QStringLiteral("15000"));
        tick.stop();
        QVERIFY(s.db().diverted());
        QVERIFY2(longest <= Database::serverDeadlineMs + 250, qPrintable(QString::number(longest)));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("Tara")).toDouble(), 15000.0);
        QCOMPARE(s.prompt.errors, QStringList());
        proxy->setMode(TcpProxy::Mode::Pass);
        QVERIFY(waitFor([&] { return !s.db().diverted(); }, 10000));
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where wiegenummer=42 and Tara=15000")), 1);
    }

    // A handover that stopped after the server had taken an entry, before the outbox let it go: the
    // next one does not store it again.
    void aHandoverRepeatedStoresNothingTwice()
    {
        if (!TestServer::active())
            QSKIP("a station on a server");
        RelayedStation relayed;
        Station& s = relayed.s;
        ServerProxy* proxy = relayed.proxy.get();
        proxy->cut();
        QVERIFY(waitFor([&] { return s.db().diverted(); }, 5000));
        s.choose(8);
        s.weigh("Image5", QStringLiteral("15000"));
        // What the outbox holds before the handover.
        Database& local = s.form->outbox()->local();
        auto rows = [&](const QString& table) {
            Query q(local);
            q.setSql(QStringLiteral("select * from ") + table);
            q.open();
            std::vector<std::pair<QStringList, QVariantList>> out;
            for (int r = 0; r < q.rowCount(); ++r) {
                QVariantList values;
                for (int c = 0; c < q.columnCount(); ++c)
                    values << q.field(r, c).value();
                out.push_back({q.columnNames(), values});
            }
            return out;
        };
        const auto weighings = rows(QStringLiteral("wiegung"));
        const auto entries = rows(QStringLiteral("wiegeprotokoll"));
        QCOMPARE(entries.size(), size_t(1));
        proxy->restore();
        QVERIFY(waitFor([&] { return !s.db().diverted(); }, 5000));
        const QString handedOver =
            QStringLiteral("select count(*) from wiegeprotokoll where aktion like '% (nachgereicht von Station %'");
        QCOMPARE(s.count(handedOver), 1);
        // The outbox as it was: the same entries go over again.
        for (const auto& [table, content] : {std::pair{QStringLiteral("wiegung"), weighings},
                                             std::pair{QStringLiteral("wiegeprotokoll"), entries}}) {
            for (const auto& [columns, values] : content) {
                QStringList marks;
                for (int i = 0; i < columns.size(); ++i)
                    marks << QStringLiteral("?");
                Query(local)
                    .setSql(QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                            values)
                    .execute();
            }
        }
        QCOMPARE(s.form->outbox()->waiting(), 1);
        QCOMPARE(s.form->outbox()->handOver(), 1);
        QCOMPARE(s.form->outbox()->waiting(), 0);
        QCOMPARE(s.count(handedOver), 1);
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where wiegenummer=42")), 1);
        QVERIFY(JournalCheck::run(s.db()).clean());
    }

    // The server goes away in the middle of the day: the station stores the weighings in its outbox
    // under numbers the server reserved for it, says so all the time, and hands them over in their
    // order, with their own times, as soon as the server answers again.
    void weighsOnWhileTheServerIsAway()
    {
        if (!TestServer::active())
            QSKIP("a station on a server");
        // Not tried while online here: the server goes away under a weighing.
        RelayedStation relayed(3600000);
        Station& s = relayed.s;
        ServerProxy* proxy = relayed.proxy.get();
        auto* state = s.control<QLabel>("serverstatus");
        QVERIFY(state->isVisibleTo(s.form.get()));
        QCOMPARE(state->text(), QStringLiteral("Datenbankserver: verbunden"));
        // The block: the numbers after the counter's, 42 to 141.
        QVERIFY(s.log().contains(QStringLiteral("Wiegenummern 42 bis 141 für Wägungen ohne Datenbankserver reserviert.")));
        s.choose(7);
        s.weigh("Image5", QStringLiteral("12000"));
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where wiegenummer=142")), 1);

        // Away: the next truck is weighed all the same, under the first number of the block.
        proxy->cut();
        Outbox::probeIntervalMs = 100;
        s.choose(8);
        s.weigh("Image5", QStringLiteral("15000"));
        QVERIFY(s.db().diverted());
        QCOMPARE(s.prompt.errors, QStringList());
        QCOMPARE(state->text(),
                 QStringLiteral("Ohne Datenbankserver: Wägungen werden im Ausgang gespeichert (1 Eintrag warten auf Übergabe)"));
        QCOMPARE(state->accessibleName(), state->text());
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("Tara")).toDouble(), 15000.0);
        // Its second weighing too, from the outbox's list; one of the server's waits for the server.
        QCOMPARE(s.listEntries(TodayLists::Erstwiegungen), QStringList{QStringLiteral("Recycling Süd")});
        s.weigh("Image6", QStringLiteral("9000"));
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("netto")).toDouble(), 6000.0);
        s.click("Image6");
        QCOMPARE(s.fehlertext(), WeighingDesk::NeedsServerReason);
        // Master data is the server's: the outbox refuses to change it, in words.
        try {
            Query(s.db()).setSql(QStringLiteral("update firmenstamm set Firmenname='x' where id=7")).execute();
            QFAIL("changed");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Ohne Datenbankserver kann das nicht gespeichert werden")),
                     qPrintable(e.message()));
        }
        Query last(s.db());
        last.setSql(QStringLiteral("select substr(hash, 1, 10) from wiegeprotokoll order by id desc limit 1"));
        last.open();
        const QString printed = last.field(0, 0).asText();

        // A photo of it, kept as a file while the server was away.
        QDir(s.st.path()).mkpath(QStringLiteral("Dokumentation"));
        QImage photo(8, 8, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QVERIFY(photo.save(QDir(s.st.path()).filePath(QStringLiteral("Dokumentation/42_1.bmp"))));

        // Back: handed over in order, the station on the server again.
        proxy->restore();
        QVERIFY(waitFor([&] { return !s.db().diverted(); }, 10000));
        QCOMPARE(state->text(), QStringLiteral("Datenbankserver: verbunden"));
        QCOMPARE(s.count(), 2);
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(r.value(QStringLiteral("Firma_id")).toInt(), 8);
        QCOMPARE(r.value(QStringLiteral("wiegeart")).toString(), QStringLiteral("Zweitwiegung"));
        QCOMPARE(r.value(QStringLiteral("brutto")).toDouble(), 15000.0);
        QCOMPARE(r.value(QStringLiteral("Tara")).toDouble(), 9000.0);
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegeprotokoll where aktion like '% (nachgereicht von Station %'")),
                 2);
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegebilder where wiegenummer=42 and kamera=1")), 1);
        const JournalCheck::Report check = JournalCheck::run(s.db());
        QVERIFY2(check.clean(), qPrintable(check.lines().join(QLatin1Char('\n'))));
        const JournalCheck::CodeResult code = JournalCheck::lookupCode(s.db(), printed);
        QVERIFY2(code.found && code.status == JournalCheck::CodeResult::Status::Confirmed, qPrintable(code.text));
        // The reading that needed the server is in the journal as well, handed over.
        QCOMPARE(s.prompt.errors, QStringList());
        // And the next weighing goes to the server again.
        s.choose(7);
        s.weigh("Image5", QStringLiteral("11000"));
        QCOMPARE(s.count(), 3);
        QVERIFY(!s.db().diverted());

        // An idle station learns that its server is gone, and shows it, before anything is weighed.
        proxy->cut();
        QVERIFY(waitFor([&] { return s.db().diverted(); }, 5000));
        QVERIFY(state->text().startsWith(QStringLiteral("Ohne Datenbankserver")));
        proxy->restore();
        QVERIFY(waitFor([&] { return !s.db().diverted(); }, 5000));
        QCOMPARE(state->text(), QStringLiteral("Datenbankserver: verbunden"));
        QCOMPARE(s.prompt.errors, QStringList());
    }

    void twoStationsNeverShareANumber()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Data/daten.db"));
        TestServer::useFor(path);
        {
            Database db;
            db.open(path, true);
            db.exec(QStringLiteral("insert into firmenstamm (id, Firmenname) values (7, 'A')"));
        }
        std::vector<qint64> numbers[2];
        QString failures[2];
        auto station = [&](int i) {
            try {
                Database db;
                db.open(path, false);
                WeighingRecorder recorder(db);
                WeighingRecorder::Inputs in;
                in.weight = QStringLiteral("1000");
                in.tare = QStringLiteral("100");
                in.companyId = in.productId = in.vehicleId = QStringLiteral("7");
                for (int n = 0; n < 200; ++n)
                    numbers[i].push_back(recorder.storeSingle(in));
            } catch (const std::exception& e) {
                failures[i] = QString::fromUtf8(e.what());
            }
        };
        std::unique_ptr<QThread> threads[2] = {std::unique_ptr<QThread>(QThread::create(station, 0)),
                                               std::unique_ptr<QThread>(QThread::create(station, 1))};
        for (auto& t : threads)
            t->start();
        for (auto& t : threads)
            t->wait();
        QCOMPARE(failures[0], QString());
        QCOMPARE(failures[1], QString());
        std::set<qint64> all(numbers[0].begin(), numbers[0].end());
        all.insert(numbers[1].begin(), numbers[1].end());
        QCOMPARE(all.size(), size_t(400));
        QCOMPARE(*all.rbegin(), 400);
        Database db;
        db.open(path, false);
        Query q(db);
        q.setSql(QStringLiteral("select count(distinct wiegenummer), count(*) from wiegung"));
        q.open();
        QCOMPARE(q.field(0, 0).asInt(), 400);
        QCOMPARE(q.field(0, 1).asInt(), 400);
    }

    void failedInsertConsumesNoNumber()
    {
        QTemporaryDir dir;
        Database db;
        TestServer::useFor(dir.filePath(QStringLiteral("daten.db")));
        db.open(dir.filePath(QStringLiteral("daten.db")), true);
        TestServer::addFailingTrigger(db, QStringLiteral("nein"), QStringLiteral("INSERT"), QStringLiteral("wiegung"),
                                      QStringLiteral("voll"));
        WeighingRecorder recorder(db);
        WeighingRecorder::Inputs in;
        in.weight = QStringLiteral("1000");
        in.tare = QStringLiteral("0");
        in.companyId = in.productId = in.vehicleId = QStringLiteral("1");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, recorder.storeSingle(in));
        QCOMPARE(Configuration::loadSite(db).wiegenummer, 0);
        in.companyId.clear();
        QVERIFY_THROWS_EXCEPTION(WeighingError, recorder.storeSingle(in));
    }
};

QTEST_MAIN(WeighingTest)
#include "tst_weighing.moc"
