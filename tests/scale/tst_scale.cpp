#include "AdditionalDisplay.h"
#include "MessageLog.h"
#include "ReadCycle.h"
#include "ReplyParser.h"
#include "SerialScaleLink.h"
#include "TcpDevice.h"
#include "TestSupport.h"
#include "TriggerClient.h"

#include <QtTest>

namespace {
// "PID" "ST,1," 7 blanks 980 "Kg," 9 blanks 830 "Kg," 00000-000002 blank CR LF: 51 characters.
const QByteArray Worked = "PIDST,1,       980Kg,         830Kg,00000-000002 \r\n";
const QByteArray Live980 = "ST,GS,     980,kg\r\n";

TcpDevice::Messages scaleTexts()
{
    TcpDevice::Messages m;
    m.connected = QStringLiteral("Waage verbunden");
    m.lost = QStringLiteral("Waage verloren");
    m.reconnected = QStringLiteral("Waage wieder da");
    return m;
}

// The weighing side as the read cycle sees it: armed on demand, records what it is handed.
struct FakeWeighing : TriggerClient
{
    bool armed = false;
    bool sent = false;
    QList<ReplyParser::TriggeredReply> answered, stray;
    int unanswered = 0;

    bool wantsTrigger() const override { return armed; }
    void triggerSent() override
    {
        armed = false;
        sent = true;
    }
    void triggerAnswered(const ReplyParser::TriggeredReply& r) override
    {
        sent = false;
        answered << r;
    }
    void strayTrigger(const ReplyParser::TriggeredReply& r) override { stray << r; }
    void triggerUnanswered() override
    {
        sent = false;
        ++unanswered;
    }
};

// The station's scale link without its window: both transports, the display and the cycle.
struct Rig
{
    MessageLog log;
    QStringList lines;
    TcpDevice tcp{log, scaleTexts(), true};
    TcpDevice displaySocket{log, {}, true};
    SerialScaleLink serial;
    AdditionalDisplay display{displaySocket};
    ReadCycle cycle{log, tcp, serial, display};
    FakeWeighing weighing;

    Rig()
    {
        QObject::connect(&log, &MessageLog::lineAppended, [this](const QString& l) { lines << l; });
        cycle.setTriggerClient(&weighing);
    }

    void startSerial(PtyDevice& pty)
    {
        const QString name = pty.slaveName();
        SerialScaleLink::setResolver([name](int) { return name; });
        serial.open(1);
        cycle.configure(true, ReadCycle::Transport::Serial);
        cycle.start();
    }
    void arm()
    {
        weighing.armed = true;
        cycle.triggerWishChanged();
    }
};

// Shorter time-outs for one test, restored however it ends.
struct Timeouts
{
    Timeouts(int reply, int trigger = 30000)
    {
        ReadCycle::replyTimeoutMs = reply;
        ReadCycle::triggerTimeoutMs = trigger;
    }
    ~Timeouts()
    {
        ReadCycle::replyTimeoutMs = 2000;
        ReadCycle::triggerTimeoutMs = 30000;
    }
};

// Requests the scale has received and not answered yet.
struct Counting
{
    int requests = 0;
    int replies = 0;
    int outstanding() const { return requests - replies; }
};
} // namespace

class ScaleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TcpDevice::reconnectIntervalMs = 100;
        ReadCycle::replyTimeoutMs = 2000;
    }

    void serialCycleSendsReadAfterEveryLiveReply()
    {
        Rig rig;
        PtyDevice pty;
        int replies = 0;
        pty.answer = [&](const QByteArray&) { return ++replies <= 5 ? Live980 : QByteArray(); };
        rig.cycle.setWeightLogging(true);
        rig.startSerial(pty);
        QVERIFY(waitFor([&] { return pty.lines().size() == 6; }));
        QTest::qWait(50);
        QCOMPARE(pty.lines(), QList<QByteArray>(6, "READ\r\n"));
        QCOMPARE(rig.cycle.weight(), QStringLiteral("980"));
        QCOMPARE(rig.lines, QStringList(5, QStringLiteral("L:980")));
    }

    void commandsGoOutAtTheNextTurnOnly_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("PID of a weighing") << "PID" << Worked;
        QTest::newRow("Z") << "Z" << QByteArray("Z OK\r\n");
        QTest::newRow("pasted TEST") << "TEST" << QByteArray("ERR\r\n");
        QTest::newRow("typed PID") << "typed PID" << Worked;
    }

    void commandsGoOutAtTheNextTurnOnly()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, reply);
        Rig rig;
        PtyDevice pty;
        rig.startSerial(pty);
        QVERIFY(waitFor([&] { return pty.lines().size() == 1; }));
        // Armed or typed while "READ" is outstanding.
        if (command == QLatin1String("PID"))
            rig.arm();
        else
            rig.cycle.setRequest(command == QLatin1String("typed PID") ? QStringLiteral("PID") : command);
        QCOMPARE(rig.cycle.request(), command == QLatin1String("typed PID") ? QStringLiteral("PID") : command);
        QTest::qWait(50);
        QCOMPARE(pty.lines().size(), 1);
        pty.send(Live980);
        QVERIFY(waitFor([&] { return pty.lines().size() == 2; }));
        const QByteArray sent = command == QLatin1String("typed PID") ? QByteArray("PID") : command.toLatin1();
        QCOMPARE(pty.lines()[1], sent + "\r\n");
        QCOMPARE(rig.cycle.request(), QStringLiteral("READ"));
        pty.send(reply);
        QVERIFY(waitFor([&] { return pty.lines().size() == 3; }));
        QTest::qWait(100);
        // Exactly one request answers each reply, the triggered one included.
        QCOMPARE(pty.lines().size(), 3);
        QCOMPARE(pty.lines()[2], QByteArray("READ\r\n"));
        // Only the weighing's own "PID" brings a weighing; a typed "PID" is answered, not stored.
        QCOMPARE(rig.weighing.answered.size(), command == QLatin1String("PID") ? 1 : 0);
        QCOMPARE(rig.weighing.stray.size(), command == QLatin1String("typed PID") ? 1 : 0);
        if (reply == Worked) {
            const auto& r = command == QLatin1String("PID") ? rig.weighing.answered[0] : rig.weighing.stray[0];
            QCOMPARE(r.alibi, QStringLiteral("00000-000002"));
            QCOMPARE(r.weight, QStringLiteral("980"));
            QCOMPARE(rig.cycle.weight(), QStringLiteral("980"));
        }
    }

    void typingEmptiesTheBufferAndAnUnknownLineRepeatsAtOnce()
    {
        Rig rig;
        PtyDevice pty;
        rig.startSerial(pty);
        QVERIFY(waitFor([&] { return pty.lines().size() == 1; }));
        pty.send("ST,GS,   ");
        QTest::qWait(50);
        rig.cycle.setRequest(QStringLiteral("T"));
        rig.cycle.setRequest(QStringLiteral("TE")); // each keystroke empties the buffer
        pty.send("  980,kg\r\n");                   // the rest alone is no reply: the request goes at once
        QVERIFY(waitFor([&] { return pty.lines().size() == 2; }));
        QCOMPARE(pty.lines()[1], QByteArray("TE\r\n"));
        pty.send("ERR\r\n");
        QVERIFY(waitFor([&] { return pty.lines().size() == 3; }));
        QCOMPARE(pty.lines()[2], QByteArray("READ\r\n"));
        QCOMPARE(rig.cycle.weight(), QString());
    }

    void noScaleConfiguredSendsNothing()
    {
        Rig rig;
        PtyDevice pty;
        const QString name = pty.slaveName();
        SerialScaleLink::setResolver([name](int) { return name; });
        rig.serial.open(1);
        rig.cycle.configure(false, ReadCycle::Transport::Serial);
        rig.cycle.start();
        rig.arm();
        rig.cycle.setRequest(QStringLiteral("Z"));
        QTest::qWait(150);
        QCOMPARE(pty.received(), QByteArray());
        QVERIFY(!rig.weighing.sent);
        QVERIFY(!rig.cycle.requestInFlight());
    }

    void startingTwiceKeepsOneRequestInFlight()
    {
        Rig rig;
        PtyDevice pty;
        rig.startSerial(pty);
        rig.cycle.start();
        rig.cycle.start();
        rig.cycle.triggerWishChanged();
        QTest::qWait(100);
        QCOMPARE(pty.lines().size(), 1);
        QVERIFY(rig.cycle.requestInFlight());
    }

    void silentScaleGetsReadAgainButNeverPidTwice()
    {
        Timeouts t(100, 600);
        Rig rig;
        PtyDevice pty;
        rig.startSerial(pty);
        QVERIFY(waitFor([&] { return pty.lines().size() >= 3; }));
        QCOMPARE(pty.lines().count("READ\r\n"), pty.lines().size());
        QCOMPARE(rig.lines.count(QStringLiteral("Waage antwortet nicht!")), 1);

        // A weighing armed meanwhile: its "PID" goes out at the next resend, once, and waits.
        rig.arm();
        QVERIFY(waitFor([&] { return rig.weighing.sent; }));
        const qsizetype pidAt = pty.lines().size();
        QCOMPARE(pty.lines().last(), QByteArray("PID\r\n"));
        QTest::qWait(400);
        QCOMPARE(pty.lines().size(), pidAt);
        // Unanswered in time: given up, and the cycle goes on with "READ".
        QVERIFY(waitFor([&] { return rig.weighing.unanswered == 1; }));
        QVERIFY(waitFor([&] { return pty.lines().size() > pidAt; }));
        QCOMPARE(pty.lines()[pidAt], QByteArray("READ\r\n"));
        QCOMPARE(pty.lines().count("PID\r\n"), 1);

        // Its reply after all: handed over as stray, and nothing extra is sent for it.
        const qsizetype before = pty.lines().size();
        pty.send(Worked);
        QVERIFY(waitFor([&] { return rig.weighing.stray.size() == 1; }));
        QCOMPARE(rig.weighing.answered.size(), 0);
        QCOMPARE(rig.cycle.weight(), QStringLiteral("980"));
        QVERIFY(pty.lines().size() <= before + 1); // at most the resend that was due anyway
    }

    // A given-up "PID" blocks the next one until the link is opened anew and the scale has answered
    // on it: a scale that works in order delivers the late reply first, which is then stray.
    void givenUpPidBlocksTheNextUntilItIsGone()
    {
        Timeouts t(2000, 300);
        Rig rig;
        PtyDevice pty;
        QList<bool> blocked;
        connect(&rig.cycle, &ReadCycle::triggerBlockedChanged, this, [&](bool b) { blocked << b; });
        bool holding = false; // truck A's "PID", answered only after its turn has long passed
        int pids = 0;
        pty.answer = [&](const QByteArray& line) -> QByteArray {
            if (line == "PID\r\n") {
                if (++pids == 1) {
                    holding = true;
                    return {};
                }
                return "PIDST,1,     22222Kg,         830Kg,00000-000078 \r\n";
            }
            if (holding) { // in order: the held reply first, then this request's
                holding = false;
                return "PIDST,1,     11111Kg,         830Kg,00000-000077 \r\n" + Live980;
            }
            return Live980;
        };
        rig.startSerial(pty);
        QVERIFY(waitFor([&] { return pty.lines().size() > 3; }));
        rig.arm();
        QVERIFY(waitFor([&] { return rig.weighing.sent; }));
        QVERIFY(waitFor([&] { return rig.weighing.unanswered == 1; }, 2000));
        rig.arm(); // truck B, at once
        QVERIFY(waitFor([&] { return rig.weighing.answered.size() == 1; }, 2000));
        // B's "PID" went out only after the port was opened anew and A's late reply had come.
        QCOMPARE(blocked, (QList<bool>{true, false}));
        QCOMPARE(rig.weighing.answered[0].weight, QStringLiteral("22222"));
        QCOMPARE(rig.weighing.stray.size(), 1);
        QCOMPARE(rig.weighing.stray[0].weight, QStringLiteral("11111"));
        QCOMPARE(pty.lines().count("PID\r\n"), 2);
        QVERIFY(rig.lines.join(QLatin1Char('\n')).contains(QStringLiteral("Verbindung zur Waage wird neu aufgebaut")));
        SerialScaleLink::setResolver(nullptr);
    }

    void unansweredZGoesBackToRead()
    {
        Timeouts t(100);
        Rig rig;
        PtyDevice pty;
        pty.answer = [](const QByteArray& l) { return l == "READ\r\n" ? Live980 : QByteArray(); };
        rig.startSerial(pty);
        QVERIFY(waitFor([&] { return pty.lines().size() >= 5; }));
        rig.cycle.setRequest(QStringLiteral("Z"));
        QVERIFY(waitFor([&] { return pty.lines().contains("Z\r\n"); }));
        // The scale ignores "Z": after the time-out the weight follows the scale again.
        pty.clearReceived();
        QVERIFY(waitFor([&] { return pty.lines().size() >= 5; }));
        QVERIFY(!pty.lines().contains("Z\r\n"));
        QCOMPARE(rig.cycle.request(), QStringLiteral("READ"));
    }

    void lateAndDoubledRepliesPileNothingUp()
    {
        Timeouts t(100);
        Rig rig;
        FakeTcpDevice scale;
        Counting c;
        // The scale answers every request in turn, each 250 ms after the one before: longer than the
        // time-out.
        QElapsedTimer clock;
        clock.start();
        qint64 busyUntil = 0;
        scale.answer = [&](const QByteArray&) {
            ++c.requests;
            busyUntil = qMax(busyUntil, clock.elapsed()) + 250;
            QTimer::singleShot(int(busyUntil - clock.elapsed()), &scale, [&] {
                ++c.replies;
                scale.send(Live980);
            });
            return QByteArray();
        };
        rig.cycle.configure(true, ReadCycle::Transport::Tcp);
        QVERIFY(rig.tcp.connectTo(QStringLiteral("127.0.0.1"), scale.port()));
        int most = 0;
        while (clock.elapsed() < 2500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            most = qMax(most, c.outstanding());
        }
        QVERIFY2(most <= 2, qPrintable(QStringLiteral("%1 requests waited at the scale").arg(most)));
        QVERIFY(c.replies > 4);
        QCOMPARE(rig.lines.count(QStringLiteral("Waage antwortet nicht!")), 1);

        // Now the scale answers at once, and twice to every request.
        scale.answer = [&](const QByteArray&) {
            ++c.requests;
            ++c.replies;
            return Live980 + Live980;
        };
        QTest::qWait(800);
        const int requests = c.requests;
        QTest::qWait(300);
        QVERIFY(c.requests > requests + 10);
        // The doubled answer in one piece was received before the next request went out, so its
        // second line answers nothing: one request per turn, never two.
        QVERIFY(c.outstanding() <= 1);
    }

    void linkLostWhileAPidWaits()
    {
        Rig rig;
        FakeTcpDevice scale;
        scale.answer = [](const QByteArray& l) { return l == "READ\r\n" ? Live980 : QByteArray(); };
        rig.cycle.configure(true, ReadCycle::Transport::Tcp);
        QVERIFY(rig.tcp.connectTo(QStringLiteral("127.0.0.1"), scale.port()));
        QVERIFY(waitFor([&] { return scale.lines().size() > 3; }));
        rig.arm();
        QVERIFY(waitFor([&] { return rig.weighing.sent; }));
        scale.answer = nullptr;
        scale.dropClient();
        scale.clearReceived();
        // The reply cannot come over the new connection: the weighing is given up, the cycle restarts
        // with one request.
        QVERIFY(waitFor([&] { return rig.weighing.unanswered == 1; }));
        QVERIFY(waitFor([&] { return scale.connectionCount() == 2 && rig.cycle.requestInFlight(); }));
        QTest::qWait(100);
        QCOMPARE(scale.lines(), QList<QByteArray>{"READ\r\n"});
    }

    void deviceThatNeverEndsItsLine()
    {
        Rig rig;
        rig.cycle.feed(QByteArray(100000, 'x'));
        rig.cycle.feed("ST,GS,     980,kg\r\n");
        QVERIFY(waitFor([&] { return rig.cycle.weight() == QLatin1String("980"); }));
    }

    void floodIsHandledInTurns()
    {
        Rig rig;
        QByteArray burst;
        for (int i = 0; i < 5000; ++i)
            burst += QByteArray("ST,GS,") + QByteArray::number(i).rightJustified(8, ' ') + ",kg\r\n";
        QList<int> perTurn; // the weight at each turn of the event loop
        QTimer turns;
        connect(&turns, &QTimer::timeout, this,
                [&] { perTurn << (rig.cycle.weight().isEmpty() ? -1 : rig.cycle.weight().toInt()); });
        turns.start(0);
        rig.cycle.feed(burst);
        QCOMPARE(rig.cycle.weight(), QString()); // handled on the next turns, not inside the read
        QVERIFY(waitFor([&] { return rig.cycle.weight() == QLatin1String("4999"); }));
        for (int i = 1; i < perTurn.size(); ++i)
            QVERIFY2(perTurn[i] - perTurn[i - 1] <= ReadCycle::linesPerTurn, qPrintable(QString::number(perTurn[i])));
        QVERIFY(perTurn.size() > 5000 / ReadCycle::linesPerTurn);
    }

    void serialPortThatGoesAwayIsOpenedAgain()
    {
        Rig rig;
        auto pty = std::make_unique<PtyDevice>();
        QString name = pty->slaveName();
        SerialScaleLink::setResolver([&name](int) { return name; });
        rig.serial.open(1);
        rig.cycle.configure(true, ReadCycle::Transport::Serial);
        rig.cycle.start();
        QVERIFY(waitFor([&] { return pty->lines().size() == 1; }));
        pty.reset(); // the adapter is pulled
        QVERIFY(waitFor([&] {
            return rig.lines.contains(QStringLiteral("Verbindung zur Waage (seriell) verloren!")) ||
                   !rig.serial.isOpen();
        }));
        QVERIFY(!rig.serial.isOpen());
        pty = std::make_unique<PtyDevice>();
        name = pty->slaveName();
        QVERIFY(waitFor([&] { return rig.serial.isOpen(); }));
        // The cycle begins anew on the port that came back.
        QVERIFY(waitFor([&] { return pty->lines().size() == 1; }));
        QCOMPARE(pty->lines()[0], QByteArray("READ\r\n"));
        SerialScaleLink::setResolver(nullptr);
    }

    void tcpScaleCyclesAndReconnects()
    {
        Rig rig;
        FakeTcpDevice scale;
        scale.answer = [](const QByteArray& l) { return l == "READ\r\n" ? Live980 : QByteArray("ERR\r\n"); };
        rig.cycle.configure(true, ReadCycle::Transport::Tcp);
        QVERIFY(rig.tcp.connectTo(QStringLiteral("127.0.0.1"), scale.port()));
        QVERIFY(waitFor([&] { return scale.lines().size() > 50; }));
        QCOMPARE(rig.cycle.weight(), QStringLiteral("980"));
        QCOMPARE(rig.lines, QStringList{QStringLiteral("Waage verbunden")});

        scale.answer = nullptr;
        scale.dropClient();
        QVERIFY(waitFor([&] { return rig.lines.contains(QStringLiteral("Waage wieder da")); }));
        QCOMPARE(rig.lines.count(QStringLiteral("Waage verloren")), 1);
        QCOMPARE(scale.connectionCount(), 2);
        // The new connection starts the cycle again with one request.
        scale.clearReceived();
        QVERIFY(waitFor([&] { return scale.lines().size() == 1; }));
        QTest::qWait(100);
        QCOMPARE(scale.lines(), QList<QByteArray>{"READ\r\n"});
    }

    void displayLine_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("980") << "980" << QByteArray("ST,GS,     980,kg\r\n");
        QTest::newRow("123,5") << "123,5" << QByteArray("ST,GS,   123,5,kg\r\n");
        QTest::newRow("-20") << "-20" << QByteArray("ST,GS,     -20,kg\r\n");
        QTest::newRow("nine characters") << "123456789" << QByteArray("ST,GS,123456789,kg\r\n");
    }

    void displayLine()
    {
        QFETCH(QString, weight);
        QFETCH(QByteArray, line);
        QCOMPARE(AdditionalDisplay::line(weight), line);
    }

    void displayRepeatsEveryWeightOnlyWhenEnabled()
    {
        Rig rig;
        FakeTcpDevice display;
        QVERIFY(rig.displaySocket.connectTo(QStringLiteral("127.0.0.1"), display.port()));
        QVERIFY(waitFor([&] { return rig.displaySocket.isConnected(); }));
        rig.cycle.waage_antwort_laufendChange(QStringLiteral("US,GS,   980.0,kg\r\n"));
        QTest::qWait(100);
        QCOMPARE(display.received(), QByteArray()); // connected, but switched off
        rig.display.setEnabled(true);
        rig.cycle.waage_antwort_laufendChange(QStringLiteral("US,GS,   980.0,kg\r\n"));
        // A triggered reading reaches the display only once a weighing is stored with it, which the
        // cycle never does: this one, pasted with no "PID" out, is stray.
        rig.cycle.waage_antwort_ausloeserChange(QStringLiteral("PIDST,1,      1234Kg,         830Kg,00000-000002 \r\n"));
        rig.cycle.waage_antwort_laufendChange(QStringLiteral("ST,GS,     990,kg\r\n"));
        QVERIFY(waitFor([&] { return display.lines().size() == 2; }));
        QTest::qWait(50);
        QCOMPARE(display.lines(), (QList<QByteArray>{"ST,GS,   980,0,kg\r\n", "ST,GS,     990,kg\r\n"}));
        QCOMPARE(rig.weighing.stray.size(), 1);
        QVERIFY(rig.weighing.stray[0].simulated); // made up at the station, not the scale's
    }

    // The line loses a request, doubles an answer, adds an unasked reply or garbles one: within one
    // resend interval the cycle is back at its speed, and the scale never holds two requests.
    void cycleRecoversFromFaultsOfTheLine_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("one reply lost") << int(FakeScale::Fault::Drop);
        QTest::newRow("one request answered twice") << int(FakeScale::Fault::Twice);
        QTest::newRow("one unasked reply") << int(FakeScale::Fault::Unasked);
        QTest::newRow("one garbled line") << int(FakeScale::Fault::Garbled);
    }

    void cycleRecoversFromFaultsOfTheLine()
    {
        QFETCH(int, fault);
        Rig rig;
        FakeScale scale;
        scale.readMs = 10;
        scale.weight = QStringLiteral("980");
        rig.cycle.configure(true, ReadCycle::Transport::Tcp);
        QVERIFY(rig.tcp.connectTo(QStringLiteral("127.0.0.1"), scale.port()));
        QVERIFY(waitFor([&] { return scale.requests() > 20; }));
        // Requests per second over one second.
        auto rate = [&] {
            const int before = scale.requests();
            QTest::qWait(1000);
            return scale.requests() - before;
        };
        const int earlier = rate();
        QVERIFY2(earlier > 40, qPrintable(QString::number(earlier)));
        scale.faults << FakeScale::Fault(fault);
        QVERIFY(waitFor([&] { return scale.faults.isEmpty(); }));
        QTest::qWait(2500); // from here on the cycle is at full speed
        const int after = rate();
        QVERIFY2(after >= earlier * 9 / 10, qPrintable(QStringLiteral("%1 requests per second, earlier %2")
                                                          .arg(after)
                                                          .arg(earlier)));
        QCOMPARE(scale.mostWaiting(), 1);
        QCOMPARE(rig.cycle.weight(), QStringLiteral("980"));
        QCOMPARE(rig.lines.count(QStringLiteral("Waage antwortet nicht!")),
                 FakeScale::Fault(fault) == FakeScale::Fault::Drop ? 1 : 0);
    }

    void workedTriggeredReply()
    {
        QCOMPARE(Worked.size(), 51);
        QVERIFY(ReplyParser::isTriggered(Worked));
        const auto r = ReplyParser::parseTriggered(QString::fromLatin1(Worked));
        QCOMPARE(r.weight, QStringLiteral("980"));
        QCOMPARE(r.alibi, QStringLiteral("00000-000002"));
    }

    void extraction_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("triggered");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("alibi");
        QTest::newRow("live worked") << QByteArray("ST,GS,    98.5,kg\r\n") << false << true << "98,5"
                                     << "";
        QTest::newRow("live unstable") << QByteArray("US,GS,   980.0,kg\r\n") << false << true << "980,0"
                                       << "";
        QTest::newRow("live stable same") << QByteArray("ST,GS,   980.0,kg\r\n") << false << true << "980,0"
                                          << "";
        QTest::newRow("live unpadded") << QByteArray("ST,GS,-12.5,kg\r\n") << false << true << "-12,5,kg"
                                       << "";
        QTest::newRow("triggered trailing zeros")
            << QByteArray("PIDST,1,    123.50Kg,         830Kg,00000-000002 \r\n") << true << false << "123,50"
            << "00000-000002";
        QTest::newRow("triggered short") << QByteArray("PIDST,1,       980Kg,    830\r\n") << true << false << "980"
                                         << "";
        QTest::newRow("PID wins over ST,GS") << QByteArray("PIDST,GS   980\r\n") << true << true << "980"
                                             << "";
        QTest::newRow("line feed alone") << QByteArray("\n") << false << false << ""
                                         << "";
        QTest::newRow("ERR") << QByteArray("ERR\r\n") << false << false << ""
                             << "";
    }

    void extraction()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, triggered);
        QFETCH(bool, live);
        QFETCH(QString, weight);
        QFETCH(QString, alibi);
        QCOMPARE(ReplyParser::isTriggered(line), triggered);
        QCOMPARE(ReplyParser::isLive(line), live);
        if (triggered) {
            const auto r = ReplyParser::parseTriggered(QString::fromLatin1(line));
            QCOMPARE(r.weight, weight);
            QCOMPARE(r.alibi, alibi);
        } else if (live) {
            QCOMPARE(ReplyParser::parseLive(QString::fromLatin1(line)), weight);
        }
    }

    void triggeredReplyOfThirtyCharacters()
    {
        const QByteArray line = Worked.left(30);
        const auto r = ReplyParser::parseTriggered(QString::fromLatin1(line));
        QCOMPARE(r.alibi, QString());
        QCOMPARE(r.weight, QStringLiteral("980"));
    }

    void trimRemovesControlCharacters()
    {
        QCOMPARE(ReplyParser::trimControl(QStringLiteral("\t\r 12 3\x01\n")), QStringLiteral("12 3"));
        QCOMPARE(ReplyParser::trimControl(QStringLiteral("   ")), QString());
    }
};

QTEST_GUILESS_MAIN(ScaleTest)
#include "tst_scale.moc"
