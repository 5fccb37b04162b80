#include "Database.h"
#include "MessageLog.h"
#include "MessageWindow.h"
#include "Query.h"
#include "ReaderLink.h"
#include "SimDevices.h"
#include "TagGate.h"
#include "TagFrame.h"
#include "TagLookup.h"
#include "Tdruck_wiegung.h"
#include "TestSupport.h"
#include "Tfirmaanlegen.h"
#include "TForm1.h"
#include "TicketRenderer.h"
#include "TodayListsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

namespace {

// Reader frames as the reader sends them: 0xAA 0x00, length, payload, check byte, 0xBB. A tag
// frame's payload is 0x22 and the tag's four bytes, so the tag lies at offsets 4 to 7.
QByteArray frame(const QByteArray& payload)
{
    char check = char(payload.size());
    for (char c : payload)
        check ^= c;
    return QByteArray("\xAA\x00", 2) + char(payload.size()) + payload + check + QByteArray("\xBB", 1);
}
QByteArray tagFrame(const char* hex)
{
    return frame(QByteArray("\x22", 1) + QByteArray::fromHex(hex));
}
// Bytes 4 and 5 are 0x82 0xBB: the reader's status, no tag.
const QByteArray StatusFrame = frame(QByteArray::fromHex("8082BB"));

struct NoTickets : TicketOutput
{
    QStringList shown;
    void preview(const TicketPage& page, QWidget*) override { shown << page.weighNumber; }
    void print(const TicketPage& page) override { shown << page.weighNumber; }
};

// A station with a TCP scale, a reader on a port of its own and four companies:
//  7 Kieswerk Nord, tag E2 00 34 12, "Einzelwiegung", preferred Kies and LKW 12 (tare 9000)
//  8 Recycling Süd, tag E2 00 56 78, "Ein-Ausfahrt", preferred Kies and LKW 12
//  9 Hof Gruber,    tag E2 00 9A BC, "Einzelwiegung", no preferred product, preferred Traktor (7200)
// 10 Ohne Auslöser, tag E2 00 00 01, no trigger
struct Station
{
    ScriptedPrompt prompt;
    NoTickets tickets;
    FakeScale scale;
    FakeTcpDevice reader;
    TempStation st;
    std::unique_ptr<TForm1> form;

    Station()
    {
        ReaderLink::port = reader.port();
        st.prepare({QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='TCP-IP',"
                                   " ip_waage='127.0.0.1', port_waage=%1, rfid=1, rfid_ip='127.0.0.1', wiegenummer=41,"
                                   " erstwiegungsdruck=0")
                        .arg(scale.port()),
                    QStringLiteral("insert into produktstamm (id, Artikelbezeichnung) values (3, 'Kies'), (4, 'Sand')"),
                    QStringLiteral("insert into fahrzeugstamm (id, Fahrzeugbeschreibung, Tara) values"
                                   " (12, 'LKW 12', 9000), (13, 'Traktor', 7200)"),
                    QStringLiteral("insert into firmenstamm (id, Firmenname, Adresse, plz, ort, rfid, rfid_ausloeser,"
                                   " Kunde_Lieferant, RFID_Material, RFID_Fahrzeug) values"
                                   " (7, 'Kieswerk Nord', 'Weg 1', '4020', 'Linz', 'E2 00 34 12', 'Einzelwiegung',"
                                   "  'K', 3, 12),"
                                   " (8, 'Recycling Süd', 'Hafen 2', '4600', 'Wels', 'E2 00 56 78', 'Ein-Ausfahrt',"
                                   "  'L', 3, 12),"
                                   " (9, 'Hof Gruber', 'Dorf 3', '4070', 'Eferding', 'E2 00 9A BC', 'Einzelwiegung',"
                                   "  'A', 0, 13),"
                                   " (10, 'Ohne Auslöser', '', '', '', 'E2 00 00 01', '', 'K', 0, 0)")});
        Tdruck_wiegung::setOutput(&tickets);
        form = std::make_unique<TForm1>(st.path());
        // The bridge is empty when the station starts.
        if (!waitFor([this] { return reader.hasClient() && form->tagGate().emptiedSinceStored(); }))
            qFatal("reader or scale not connected");
    }
    ~Station()
    {
        form.reset();
        Tdruck_wiegung::setOutput(nullptr);
        ReaderLink::port = 50000;
    }

    Database& db() { return form->database(); }
    template <typename W = QWidget> W* control(const char* name) { return child<W>(form.get(), name); }
    QString label(const char* name) { return control<QLabel>(name)->text(); }
    QString text(const char* name) { return control<QLineEdit>(name)->text(); }
    QString log()
    {
        auto* w = control<MessageWindow>("serverfenster");
        w->flush();
        return w->toPlainText();
    }
    int reads() { return int(log().count(QStringLiteral("Einfahrt success.."))); }
    // Sends one read and waits until the station handled it.
    void read(const QByteArray& bytes)
    {
        const int before = reads();
        reader.send(bytes);
        if (!waitFor([&] { return reads() > before; }))
            qFatal("read not handled");
    }
    bool settled()
    {
        PendingWeighing& w = form->pendingWeighing();
        return w.state() == PendingWeighing::State::Idle && !w.busy();
    }
    // The scale answers the next "READ" only when told: what a read selects and arms stays visible.
    void holdTheScale()
    {
        scale.holdReads = true;
        if (!waitFor([&] { return scale.holdingOneRead(); }))
            qFatal("the scale holds no request");
    }
    void releaseTheScale()
    {
        scale.holdReads = false;
        scale.answerHeldRead();
    }
    // A truck of that weight on the bridge, as the station has seen it in a live reading.
    void load(const QString& weight)
    {
        scale.weight = weight;
        if (!waitFor([&] { return form->devices().cycle().weight() == weight; }))
            qFatal("the station did not see the weight");
    }
    QString selected() { return label("firma_gewaehlt"); }
    // The truck leaves: the bridge is empty, still, and the station has taken it so.
    void leave()
    {
        scale.weight = QStringLiteral("0");
        if (!waitFor([&] { return form->tagGate().emptiedSinceStored(); }))
            qFatal("the bridge did not count as emptied");
    }
    // Waits until the weighing a tag armed is stored (or refused).
    void waitStored(qint64 rows)
    {
        if (!waitFor([&] { return count() == rows && settled(); }, 5000))
            qFatal("weighing not stored");
    }
    qint64 count(const QString& sql = QStringLiteral("select count(*) from wiegung"))
    {
        Query q(db());
        q.setSql(sql);
        q.open();
        return q.field(0, 0).asInt();
    }
    QVariantMap row(const QString& where)
    {
        Query q(db());
        q.setSql(QStringLiteral("select * from wiegung where ") + where);
        q.open();
        QVariantMap m;
        for (const QString& c : q.columnNames())
            m[c] = q.field(c).value();
        return m;
    }
};

} // namespace

class RfidTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TcpDevice::reconnectIntervalMs = 200;
    }

    // The station tests take the bridge's moments shorter than the field does.
    void init()
    {
        TagGate::emptyForMs = 100;
        TagGate::tagGoneMs = 300;
        TagGate::retryAfterRefusalMs = 300;
    }
    void cleanup()
    {
        TagGate::emptyForMs = 1000;
        TagGate::tagGoneMs = 5000;
        TagGate::retryAfterRefusalMs = 3000;
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QString>("tag"); // empty: no tag
        QTest::addColumn<QString>("hexStart");
        QTest::newRow("tag frame") << tagFrame("E2003412") << "E2 00 34 12"
                                   << "E2 00 34 12 ";
        QTest::newRow("status 82 BB") << StatusFrame << ""
                                      << "82 BB ";
        QTest::newRow("status 80 82") << frame(QByteArray::fromHex("0080820000")) << ""
                                      << "80 82 ";
        QTest::newRow("status 85 86") << frame(QByteArray::fromHex("0085860000")) << ""
                                      << "85 86 ";
        QTest::newRow("status 83 80") << frame(QByteArray::fromHex("0083800000")) << ""
                                      << "83 80 ";
        QTest::newRow("82 alone is a tag") << tagFrame("82000000") << "82 00 00 00"
                                           << "82 00 00 00 ";
        // The tag's bytes lie in the payload: a frame whose payload ends before them carries none.
        QTest::newRow("payload of four") << frame(QByteArray::fromHex("22E20034")) << ""
                                         << "E2 00 34 ";
        // What the simulator's reader sends.
        QTest::newRow("simulator tag") << SimRfidServer::tagFrame(QStringLiteral("E2 00 9A BC")) << "E2 00 9A BC"
                                       << "E2 00 9A BC E3 BB ";
        QTest::newRow("simulator status") << SimRfidServer::statusFrame() << ""
                                          << "82 BB ";
    }

    void frames()
    {
        QFETCH(QByteArray, read);
        QFETCH(QString, tag);
        QFETCH(QString, hexStart);
        const TagFrame::Read r = TagFrame::parse(read);
        QCOMPARE(r.tag.value_or(QString()), tag);
        QCOMPARE(r.hexText.size(), 303);
        QVERIFY(r.hexText.startsWith(hexStart));
        QVERIFY(r.hexText.endsWith(QLatin1String("00 ")));
    }

    // The reader's bytes are cut by the frames' own shape, whatever the segments of the connection.
    void frameReader_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QStringList>("faults");
        const QByteArray a = tagFrame("E2003412"), b = tagFrame("E2005678");
        QByteArray wrongCheck = a;
        wrongCheck[wrongCheck.size() - 2] = char(wrongCheck[wrongCheck.size() - 2] ^ 0x01);
        QByteArray wrongEnd = a;
        wrongEnd[wrongEnd.size() - 1] = '\x00';
        QTest::newRow("one frame") << QList<QByteArray>{a} << QList<QByteArray>{a} << QStringList();
        QTest::newRow("split over two reads") << QList<QByteArray>{a.left(5), a.mid(5)} << QList<QByteArray>{a}
                                              << QStringList();
        QTest::newRow("split byte by byte") << [&] {
            QList<QByteArray> bytes;
            for (char c : a)
                bytes << QByteArray(1, c);
            return bytes;
        }() << QList<QByteArray>{a} << QStringList();
        QTest::newRow("two in one read") << QList<QByteArray>{a + b} << QList<QByteArray>{a, b} << QStringList();
        QTest::newRow("one and a half, then the rest")
            << QList<QByteArray>{a + b.left(4), b.mid(4)} << QList<QByteArray>{a, b} << QStringList();
        QTest::newRow("wrong check byte") << QList<QByteArray>{wrongCheck} << QList<QByteArray>()
                                          << QStringList{QStringLiteral("Prüfbyte falsch")};
        QTest::newRow("wrong end byte, then a good frame")
            << QList<QByteArray>{wrongEnd + b} << QList<QByteArray>{b} << QStringList{QStringLiteral("Endbyte fehlt")};
        QTest::newRow("eight arbitrary bytes") << QList<QByteArray>{QByteArray::fromHex("E20034125A5A0102")}
                                               << QList<QByteArray>() << QStringList{QStringLiteral("kein Rahmenanfang")};
        QTest::newRow("noise before a frame") << QList<QByteArray>{QByteArray::fromHex("0102") + a}
                                              << QList<QByteArray>{a}
                                              << QStringList{QStringLiteral("kein Rahmenanfang")};
        // A start byte in the noise promises a long frame; the good frame after it shows it was noise.
        QTest::newRow("false start, then a frame") << QList<QByteArray>{QByteArray::fromHex("AA00FF") + a}
                                                   << QList<QByteArray>{a}
                                                   << QStringList{QStringLiteral("unvollständiger Rahmen")};
    }

    void frameReader()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QStringList, faults);
        TagFrame::FrameReader reader;
        QList<QByteArray> gotFrames;
        QStringList gotFaults;
        for (const QByteArray& r : reads) {
            for (const TagFrame::FrameReader::Piece& p : reader.feed(r)) {
                if (p.fault.isEmpty())
                    gotFrames << p.bytes;
                else
                    gotFaults << p.fault;
            }
        }
        QCOMPARE(gotFrames, frames);
        QCOMPARE(gotFaults, faults);
        QCOMPARE(reader.pending(), QByteArray());
    }

    void readerCommandsAreTheFixedBytes()
    {
        QCOMPARE(ReaderLink::Blockauslesen.toHex(' ').toUpper(),
                 QByteArray("AA 00 0A 20 00 01 01 FF FF FF FF FF FF 2A BB"));
        QCOMPARE(ReaderLink::Fehllesung.toHex(' ').toUpper(), QByteArray("AA 00 03 89 0A 02 82 BB"));
        // Their check byte is the XOR of length and payload.
        for (const QByteArray& c : {ReaderLink::Blockauslesen, ReaderLink::Fehllesung}) {
            char x = 0;
            for (int i = 2; i < c.size() - 2; ++i)
                x ^= c[i];
            QCOMPARE(x, c[c.size() - 2]);
        }
    }

    // A tag starts a weighing only on an empty-to-loaded bridge, never while one is under way.
    void tagGate()
    {
        using V = TagGate::Verdict;
        const QString a = QStringLiteral("E2 00 34 12"), b = QStringLiteral("E2 00 56 78");
        TagGate::emptyForMs = 1000; // as in the field
        TagGate::tagGoneMs = 5000;
        const int empty = TagGate::emptyForMs;
        TagGate g;
        g.setEmptyLimit(200);
        QCOMPARE(g.admits(a, false, 0), V::NotEmptiedSinceStored); // a truck may stand there since the start
        g.weight(24480, true, 0);
        QCOMPARE(g.admits(a, false, 0), V::NotEmptiedSinceStored);
        // Empty means empty and still, for a moment: one stray reading of 0 is not enough.
        g.weight(0, false, 10);
        g.weight(0, false, 10 + empty);
        QVERIFY(!g.emptiedSinceStored());
        g.weight(0, true, 20);
        g.weight(24480, true, 30);
        g.weight(0, true, 40 + empty);
        QVERIFY(!g.emptiedSinceStored());
        g.weight(150, true, 40 + 2 * empty);
        QVERIFY(g.emptiedSinceStored());
        QCOMPARE(g.admits(a, false, 100000), V::BridgeEmpty); // nothing to weigh yet
        g.weight(24480, true, 100000);
        QCOMPARE(g.admits(a, false, 100000), V::Start);
        QCOMPARE(g.admits(a, true, 100000), V::WeighingUnderWay);
        g.stored(a, 100000);
        QVERIFY(!g.emptiedSinceStored());
        QCOMPARE(g.admits(b, false, 100100), V::NotEmptiedSinceStored); // whichever tag is read
        g.weight(200, true, 101000);
        g.weight(200, true, 101000 + empty); // at most the empty limit: empty
        QVERIFY(g.emptiedSinceStored());
        QCOMPARE(g.admits(a, false, 102000), V::BridgeEmpty); // driving off with its tag still read
        // The next truck drives on while the last one's tag is still read: not that truck.
        g.weight(17000, true, 102500);
        QCOMPARE(g.admits(a, false, 102500), V::StoredTagStillRead);
        QCOMPARE(g.admits(b, false, 102500), V::Start);
        // Unread for a while, the tag is back with its truck.
        QCOMPARE(g.admits(a, false, 102500 + TagGate::tagGoneMs), V::Start);
        // A refused reading holds tags off for a while, so a moving truck is not weighed at every read.
        g.refused(200000);
        QCOMPARE(g.admits(b, false, 200000 + TagGate::retryAfterRefusalMs - 1), V::AfterRefusal);
        QCOMPARE(g.admits(b, false, 200000 + TagGate::retryAfterRefusalMs), V::Start);
    }

    void lookupBindsTheTag()
    {
        TempStation st;
        st.prepare({QStringLiteral("insert into firmenstamm (id, Firmenname, rfid, rfid_ausloeser, RFID_Material,"
                                   " RFID_Fahrzeug) values (5, 'A', 'e2 00 34 12', 'Ein-Ausfahrt', 3, 0),"
                                   " (6, 'B', 'X'' OR ''1''=''1', '', 0, 0)")});
        Database db;
        db.open(st.databasePath(), false);
        const auto a = TagLookup::find(db, QStringLiteral("E2 00 34 12")); // letter case ignored
        QVERIFY(a);
        QCOMPARE(a->id, 5);
        QCOMPARE(a->trigger, QStringLiteral("Ein-Ausfahrt"));
        QCOMPARE(a->product, 3);
        QCOMPARE(a->vehicle, 0);
        QVERIFY(!TagLookup::find(db, QStringLiteral("' OR '1'='1")));
        QCOMPARE(TagLookup::find(db, QStringLiteral("X' OR '1'='1"))->id, 6);
    }

    void statusAndShortFramesLookNothingUp()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.read(StatusFrame);
        QVERIFY(s.log().contains(QStringLiteral("Einfahrt success..\n Nr-Ausf:82 BB ")));
        QCOMPARE(s.text("graireader"), QString());
        QCOMPARE(s.selected(), QString());

        // A tag frame, then a status frame before the scale's turn: the weighing keeps the tag it was
        // armed with.
        s.holdTheScale();
        s.read(tagFrame("E2003412"));
        QCOMPARE(s.text("graireader"), QStringLiteral("E2 00 34 12"));
        QCOMPARE(s.selected(), QStringLiteral("Kieswerk Nord"));
        QCOMPARE(s.form->pendingWeighing().kind(), QStringLiteral("Einzelwiegung"));
        s.read(StatusFrame);
        QCOMPARE(s.text("graireader"), QStringLiteral("E2 00 34 12"));
        s.releaseTheScale();
        s.waitStored(1);
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("RFID")).toString(),
                 QStringLiteral("E2 00 34 12"));

        // Half a frame is no frame: nothing is read until the rest comes, and a reader that goes quiet
        // in its middle loses it.
        s.leave();
        s.load(QStringLiteral("23000"));
        const int before = s.reads();
        s.reader.send(tagFrame("E2009ABC").left(7));
        QTest::qWait(200);
        QCOMPARE(s.reads(), before);
        QCOMPARE(s.selected(), QString());
        ReaderLink::incompleteFrameMs = 100;
        QTest::qWait(150);
        s.read(StatusFrame);
        ReaderLink::incompleteFrameMs = 1000;
        QVERIFY(s.log().contains(QStringLiteral("RFID: ungültige Daten verworfen (unvollständiger Rahmen): AA 00 05 22 E2 00 9A")));
        QCOMPARE(s.form->pendingWeighing().state(), PendingWeighing::State::Idle);
        QCOMPARE(s.count(), 1);
    }

    // What is not a frame is logged and starts nothing; frames are joined over segments and all read
    // when several come in one.
    void framesOnTheWire()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.holdTheScale();
        QByteArray wrong = tagFrame("E2003412");
        wrong[wrong.size() - 2] = char(wrong[wrong.size() - 2] ^ 0x10);
        s.reader.send(wrong);
        QVERIFY(waitFor([&] { return s.log().contains(QStringLiteral("(Prüfbyte falsch)")); }));
        s.reader.send(QByteArray::fromHex("E20034125A5A0102"));
        QVERIFY(waitFor([&] { return s.log().contains(QStringLiteral("(kein Rahmenanfang): E2 00 34 12 5A 5A 01 02")); }));
        QCOMPARE(s.reads(), 0);
        QCOMPARE(s.selected(), QString());
        QCOMPARE(s.form->pendingWeighing().state(), PendingWeighing::State::Idle);

        // Split over two segments: one frame, one weighing.
        const QByteArray tag = tagFrame("E2003412");
        s.reader.send(tag.left(6));
        QTest::qWait(50);
        s.read(tag.mid(6));
        QCOMPARE(s.reads(), 1);
        QCOMPARE(s.form->pendingWeighing().kind(), QStringLiteral("Einzelwiegung"));
        s.releaseTheScale();
        s.waitStored(1);

        // Two in one segment: both are read (the second truck's tag while the first one still stands
        // there starts nothing).
        s.leave();
        s.load(QStringLiteral("23000"));
        s.holdTheScale();
        s.reader.send(StatusFrame + tagFrame("E2005678"));
        QVERIFY(waitFor([&] { return s.reads() == 3; }));
        QCOMPARE(s.selected(), QStringLiteral("Recycling Süd"));
        QCOMPARE(s.form->pendingWeighing().kind(), QStringLiteral("Erstwiegung"));
        s.reader.send(tagFrame("E2003412") + tagFrame("E2003412"));
        QVERIFY(waitFor([&] { return s.reads() == 5; }));
        QCOMPARE(s.selected(), QStringLiteral("Recycling Süd"));
        s.releaseTheScale();
        s.waitStored(2);
        QCOMPARE(s.row(QStringLiteral("wiegenummer=43")).value(QStringLiteral("Firma_id")).toInt(), 8);
    }

    void unknownTagKeepsTheSelection()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.form->selection().setCompany(9, QStringLiteral("Hof Gruber"), {}, {}, {}, true);
        s.read(tagFrame("DEADBEEF"));
        QCOMPARE(s.label("Fehlertext"), QStringLiteral("Grai an keine Firma vergeben !"));
        QVERIFY(s.control<QLabel>("Fehlertext")->isVisibleTo(s.form.get()));
        QCOMPARE(s.selected(), QStringLiteral("Hof Gruber"));
        QCOMPARE(s.form->pendingWeighing().state(), PendingWeighing::State::Idle);
        // A company without a trigger: selected, nothing weighed, the panel hidden again.
        s.read(tagFrame("E2000001"));
        QCOMPARE(s.selected(), QStringLiteral("Ohne Auslöser"));
        QVERIFY(!s.control<QLabel>("Fehlertext")->isVisibleTo(s.form.get()));
        QCOMPARE(s.form->pendingWeighing().state(), PendingWeighing::State::Idle);
    }

    void singleWeighingByTag()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.holdTheScale();
        s.read(tagFrame("E2003412"));
        QCOMPARE(s.label("produkt_gewaehlt"), QStringLiteral("Kies"));
        QCOMPARE(s.label("Fahrzeug_gewaehlt"), QStringLiteral("LKW 12"));
        QCOMPARE(s.text("Tara"), QStringLiteral("9000"));
        QCOMPARE(s.label("firma_hand"), QString());
        QCOMPARE(s.form->pendingWeighing().kind(), QStringLiteral("Einzelwiegung"));
        s.releaseTheScale();
        s.waitStored(1);
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(r.value(QStringLiteral("wiegeart")).toString(), QStringLiteral("Einzelwiegung"));
        QCOMPARE(r.value(QStringLiteral("Firma_id")).toInt(), 7);
        QCOMPARE(r.value(QStringLiteral("Material_id")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("Fahrzeug_id")).toInt(), 12);
        QCOMPARE(r.value(QStringLiteral("netto")).toDouble(), 15480.0);
        QCOMPARE(r.value(QStringLiteral("RFID")).toString(), QStringLiteral("E2 00 34 12"));
        // The vehicle's stored tare, and it says so.
        QCOMPARE(r.value(QStringLiteral("tara_art")).toString(), QStringLiteral("Speichertara"));
        QVERIFY(s.log().contains(QStringLiteral("Einzelwiegung")));
        // The reset leaves no tare for the next truck.
        QCOMPARE(s.text("Tara"), QString());
    }

    void preferredVehicleWithoutProduct()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.holdTheScale();
        s.form->selection().setProduct(4, QStringLiteral("Sand"), true);
        s.read(tagFrame("E2009ABC"));
        QCOMPARE(s.selected(), QStringLiteral("Hof Gruber"));
        QCOMPARE(s.label("produkt_gewaehlt"), QStringLiteral("Sand")); // preferred article 0: kept
        QCOMPARE(s.label("Fahrzeug_gewaehlt"), QStringLiteral("Traktor"));
        QCOMPARE(s.text("Tara"), QStringLiteral("7200"));
        s.releaseTheScale();
        s.waitStored(1);
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("Material_id")).toInt(), 4);
    }

    void entryAndExitByTag()
    {
        Station s;
        // Open first weighings of other companies and of this one, not in the first row.
        Query q(s.db());
        for (auto [n, company] : {std::pair<int, int>{100, 7}, {101, 8}, {102, 9}})
            q.setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id,"
                                    " Fahrzeug_id, Tara, tara_alibi) values (?, 'Erstwiegung', now(), ?, 3, 12, 9000,"
                                    " 'A-%1')")
                         .arg(n),
                     {n, company})
                .execute();
        s.form->todayLists().refreshAll();
        s.form->todayListsView()->reloadAll();
        s.load(QStringLiteral("24480"));
        s.holdTheScale();
        s.read(tagFrame("E2005678"));
        QCOMPARE(s.label("DBText1"), QStringLiteral("101")); // its first weighing became the current row
        QCOMPARE(s.form->pendingWeighing().kind(), QStringLiteral("Zweitwiegung"));
        s.releaseTheScale();
        s.waitStored(3);
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=101"));
        QCOMPARE(r.value(QStringLiteral("wiegeart")).toString(), QStringLiteral("Zweitwiegung"));
        QCOMPARE(r.value(QStringLiteral("netto")).toDouble(), 15480.0);
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where wiegeart='Erstwiegung'")), 2);

        // No open first weighing of the company any more: the next arrival is a first weighing.
        s.leave(); // the truck left, out of the antenna's range for a while
        QTest::qWait(TagGate::tagGoneMs);
        QVERIFY(s.form->tagGate().emptiedSinceStored());
        s.load(QStringLiteral("11000"));
        s.read(tagFrame("E2005678"));
        s.waitStored(4);
        const QVariantMap first = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(first.value(QStringLiteral("wiegeart")).toString(), QStringLiteral("Erstwiegung"));
        QCOMPARE(first.value(QStringLiteral("Firma_id")).toInt(), 8);
        QCOMPARE(first.value(QStringLiteral("RFID")).toString(), QStringLiteral("E2 00 56 78"));
    }

    // The reader reports the truck's tag again and again while it stands under the antenna.
    void repeatedReadsWeighOnce()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.holdTheScale(); // the weighing stays under way while the reads come
        for (int i = 0; i < 10; ++i)
            s.read(tagFrame("E2003412"));
        s.releaseTheScale();
        s.waitStored(1);
        for (int i = 0; i < 10; ++i)
            s.read(tagFrame("E2003412"));
        QTest::qWait(100);
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.reads(), 20); // every read is logged as usual, and why it started nothing once
        QCOMPARE(s.log().count(QStringLiteral("RFID E2 00 34 12 nicht übernommen: eine Wägung läuft.")), 1);
        QCOMPARE(s.log().count(
                     QStringLiteral("RFID E2 00 34 12 nicht übernommen: die Brücke war seit der letzten Wägung nicht leer.")),
                 1);
        QCOMPARE(s.scale.pids(), 1);
        // The truck drives off while its tag is still read: an empty bridge weighs nothing.
        s.leave();
        s.read(tagFrame("E2003412"));
        QCOMPARE(s.form->pendingWeighing().state(), PendingWeighing::State::Idle);
        // The next truck drives on while the tag of the one that left is still read: not weighed as it.
        s.load(QStringLiteral("17000"));
        s.read(tagFrame("E2003412"));
        QCOMPARE(s.form->pendingWeighing().state(), PendingWeighing::State::Idle);
        QVERIFY(s.log().contains(QStringLiteral("RFID E2 00 34 12 nicht übernommen: der Tag der letzten Wägung wird noch gelesen")));
        // Out of the antenna's range for a while, it comes back with its truck: weighed again.
        QTest::qWait(TagGate::tagGoneMs);
        s.load(QStringLiteral("23000"));
        s.read(tagFrame("E2003412"));
        s.waitStored(2);
        QCOMPARE(s.scale.pids(), 2);
    }

    // A second truck's tag read while the first truck's weighing waits for the scale changes nothing:
    // the weighing is stored for the truck it was armed for.
    void secondTagWhileAWeighingWaits_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("company");
        QTest::newRow("single weighing") << tagFrame("E2003412") << 7;
        QTest::newRow("entry and exit") << tagFrame("E2005678") << 8;
    }

    void secondTagWhileAWeighingWaits()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, company);
        Station s;
        // Hof Gruber (9) has an open first weighing: an entry-exit truck must not complete it.
        Query(s.db())
            .setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id, Fahrzeug_id,"
                                   " Tara, tara_alibi) values (100, 'Erstwiegung', now(), 9, 3, 13, 7200, 'A-100')"))
            .execute();
        s.form->todayLists().refreshAll();
        s.form->todayListsView()->reloadAll();
        s.scale.pidMs = 3000; // the scale waits for standstill
        s.load(QStringLiteral("24480"));
        s.read(first);
        QVERIFY(waitFor([&] { return s.scale.pids() == 1; }));
        s.read(tagFrame("E2009ABC"));
        QCOMPARE(s.selected(), company == 7 ? QStringLiteral("Kieswerk Nord") : QStringLiteral("Recycling Süd"));
        QVERIFY(s.log().contains(QStringLiteral("RFID E2 00 9A BC nicht übernommen: eine Wägung läuft.")));
        s.waitStored(2);
        QCOMPARE(s.count(QStringLiteral("select count(*) from wiegung where Firma_id=9 and wiegeart='Erstwiegung'")), 1);
        const QVariantMap r = s.row(QStringLiteral("wiegenummer=42"));
        QCOMPARE(r.value(QStringLiteral("Firma_id")).toInt(), company);
        QCOMPARE(r.value(QStringLiteral("RFID")).toString(), QString::fromLatin1(company == 7 ? "E2 00 34 12" : "E2 00 56 78"));
        QCOMPARE(s.scale.pids(), 1);
    }

    // Two tags in range, read by turns every 100 ms for 10 s, with one truck on the bridge: one weighing.
    void twoTagsInRangeWeighOnce()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; clock.elapsed() < 10000; ++i) {
            s.reader.send(tagFrame(i % 2 ? "E2009ABC" : "E2003412"));
            QTest::qWait(100);
        }
        QVERIFY(waitFor([&] { return s.settled(); }));
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.scale.pids(), 1);
        QCOMPARE(s.row(QStringLiteral("wiegenummer=42")).value(QStringLiteral("Firma_id")).toInt(), 7);
    }

    // A truck whose reading was refused leaves its selection for the retry; the next company's tag
    // takes nothing of it: no product, vehicle or tare of the truck before.
    void anotherCompanysTagTakesNothingOfTheTruckBefore()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.scale.pidStatus = QStringLiteral("US");
        s.read(tagFrame("E2005678"));
        QVERIFY(waitFor([&] { return s.scale.pidReplies() == 1 && s.settled(); }));
        QCOMPARE(s.label("Fehlertext"), QStringLiteral(" Waage nicht im Stillstand! "));
        QCOMPARE(s.label("produkt_gewaehlt"), QStringLiteral("Kies")); // kept for the retry
        s.scale.pidStatus = QStringLiteral("ST");
        QTest::qWait(TagGate::retryAfterRefusalMs);
        s.read(tagFrame("E2009ABC")); // Hof Gruber: no preferred product
        QCOMPARE(s.selected(), QStringLiteral("Hof Gruber"));
        QCOMPARE(s.label("produkt_gewaehlt"), QString());
        QCOMPARE(s.label("Fahrzeug_gewaehlt"), QStringLiteral("Traktor"));
        QCOMPARE(s.text("Tara"), QStringLiteral("7200"));
        QVERIFY(s.label("Fehlertext").contains(QStringLiteral("Kein Produkt gewählt!")));
        QCOMPARE(s.form->pendingWeighing().state(), PendingWeighing::State::Idle);
        QCOMPARE(s.count(), 0);
    }

    void abandonedWeighingMayBeArmedAgain()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.scale.pidMs = -1; // the scale never delivers
        ReadCycle::triggerTimeoutMs = 300;
        s.read(tagFrame("E2003412"));
        QVERIFY(waitFor([&] { return s.form->pendingWeighing().state() == PendingWeighing::State::Sent; }));
        s.read(tagFrame("E2003412"));
        QCOMPARE(s.scale.pids(), 1);
        QVERIFY(waitFor([&] { return s.label("Fehlertext") == PendingWeighing::GivenUpReason; }));
        // The link was opened anew for the given-up "PID"; then the next read starts it again.
        QVERIFY(waitFor([&] { return !s.form->devices().cycle().triggerBlocked(); }));
        s.scale.pidMs = 0;
        s.read(tagFrame("E2003412"));
        s.waitStored(1);
        ReadCycle::triggerTimeoutMs = 30000;
        QCOMPARE(s.scale.pids(), 2);
    }

    void editorTakesTheTag()
    {
        Station s;
        auto* editor = s.form->findChild<Tfirmaanlegen*>(QStringLiteral("firmaanlegen"));
        editor->setArt(QStringLiteral("neu"));
        editor->show();
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        s.read(tagFrame("E2003412"));
        QCOMPARE(child<QLineEdit>(editor, "rfid")->text(), QStringLiteral("E2 00 34 12"));
        QCOMPARE(s.label("firma_gewaehlt"), QString());
        QCOMPARE(s.form->pendingWeighing().state(), PendingWeighing::State::Idle);
        editor->hide();
    }

    void typingLooksUpOnEveryChange()
    {
        Station s;
        s.holdTheScale(); // nothing is weighed while typing
        s.form->selection().setProduct(4, QStringLiteral("Sand"), true);
        auto* edit = s.control<QLineEdit>("graireader");
        QTest::keyClicks(edit, QStringLiteral("E2 00 9A B"));
        QCOMPARE(s.label("Fehlertext"), QStringLiteral("Grai an keine Firma vergeben !"));
        QTest::keyClicks(edit, QStringLiteral("C"));
        QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Hof Gruber"));
        QVERIFY(!s.control<QLabel>("Fehlertext")->isVisibleTo(s.form.get()));
        QCOMPARE(s.form->pendingWeighing().kind(), QStringLiteral("Einzelwiegung"));
    }

    void readerButtonsAndReconnect()
    {
        Station s;
        s.load(QStringLiteral("24480"));
        s.read(tagFrame("E2003412"));
        s.waitStored(1);
        s.control<QPushButton>("Button14")->click();
        QVERIFY(waitFor([&] { return s.reader.received() == ReaderLink::Blockauslesen; }));
        s.form->selection().reset();
        s.control<QLineEdit>("graireader")->setText(QStringLiteral("E2 00 00 01"));
        s.control<QPushButton>("Button15")->click();
        QVERIFY(waitFor([&] { return s.reader.received().endsWith(ReaderLink::Fehllesung); }));
        QCOMPARE(s.text("graireader"), QString());

        // The reader drops: one line, a reconnect, one line, and reads work again.
        s.reader.dropClient();
        QVERIFY(waitFor([&] { return s.log().contains(QStringLiteral("Verbindung zum Reader wieder aufgebaut")); }));
        QCOMPARE(s.log().count(QStringLiteral("Verbindung zum Reader verloren!")), 1);
        QCOMPARE(s.prompt.errors, QStringList());
        s.leave();
        s.load(QStringLiteral("24480"));
        s.read(tagFrame("E2000001"));
        QCOMPARE(s.label("firma_gewaehlt"), QStringLiteral("Ohne Auslöser"));
    }

    // Two stations at one server, each with its own reader and scale: a tag that one station's reader
    // reads is weighed once, by that station; the other station's reader and scale see nothing.
    void twoStationsAtOneServerWeighApart()
    {
        SKIP_ON_FILE("stations share a database only on a server");
        ScriptedPrompt prompt;
        NoTickets tickets;
        Tdruck_wiegung::setOutput(&tickets);
        const auto restore = qScopeGuard([] {
            Tdruck_wiegung::setOutput(nullptr);
            ReaderLink::port = 50000;
        });
        FakeScale scaleA, scaleB;
        FakeTcpDevice readerA;
        // The reader's port is fixed: the second reader is told apart by its address.
        FakeTcpDevice readerB(readerA.port(), QHostAddress(QStringLiteral("127.0.0.2")));
        QCOMPARE(readerB.port(), readerA.port());
        ReaderLink::port = readerA.port();
        TempStation a;
        a.prepare(
            {QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='TCP-IP', ip_waage='127.0.0.1',"
                            " port_waage=%1, rfid=1, rfid_ip='127.0.0.1', wiegenummer=41, erstwiegungsdruck=0")
                 .arg(scaleA.port()),
             QStringLiteral("insert into produktstamm (id, Artikelbezeichnung) values (3, 'Kies')"),
             QStringLiteral("insert into fahrzeugstamm (id, Fahrzeugbeschreibung, Tara) values (12, 'LKW 12', 9000)"),
             QStringLiteral("insert into firmenstamm (id, Firmenname, rfid, rfid_ausloeser, Kunde_Lieferant,"
                            " RFID_Material, RFID_Fahrzeug) values (7, 'Kieswerk Nord', 'E2 00 34 12',"
                            " 'Einzelwiegung', 'K', 3, 12)")});
        TForm1 fa(a.path());
        QVERIFY(waitFor([&] { return readerA.hasClient() && fa.tagGate().emptiedSinceStored(); }));

        // The second station at the same server, named at its first start; it starts without devices.
        QTemporaryDir b;
        QVERIFY(QDir().mkpath(b.filePath(QStringLiteral("Data"))));
        QVERIFY(QFile::copy(Database::connectionFileFor(a.databasePath()),
                            Database::connectionFileFor(b.filePath(QStringLiteral("Data/daten.db")))));
        prompt.texts = {QStringLiteral("Waage Süd")};
        TForm1 fb(b.path());
        QCOMPARE(fb.stationName(), QStringLiteral("Waage Süd"));
        QVERIFY(!fb.configuration().waage && !fb.configuration().rfid);
        // Its own devices, set on its page.
        child<QCheckBox>(&fb, "DBCheckBox3")->setChecked(true);
        child<QComboBox>(&fb, "DBComboBox1")->setCurrentText(QStringLiteral("TCP-IP"));
        child<QLineEdit>(&fb, "DBEdit10")->setText(QStringLiteral("127.0.0.1"));
        child<QLineEdit>(&fb, "DBEdit3")->setText(QString::number(scaleB.port()));
        child<QCheckBox>(&fb, "DBCheckBox2")->setChecked(true);
        child<QLineEdit>(&fb, "DBEdit2")->setText(QStringLiteral("127.0.0.2"));
        child<QPushButton>(&fb, "Button10")->click();
        QCOMPARE(prompt.errors, QStringList());
        QVERIFY(waitFor([&] { return readerB.hasClient() && fb.tagGate().emptiedSinceStored(); }));
        QVERIFY(waitFor([&] { return scaleB.requests() > 0; }));
        // Each device has one station, and the first station kept its own.
        QCOMPARE(readerA.connectionCount(), 1);
        QCOMPARE(readerB.connectionCount(), 1);
        QCOMPARE(scaleA.connectionCount(), 1);
        QCOMPARE(scaleB.connectionCount(), 1);
        QCOMPARE(fa.configuration().rfid_ip, QStringLiteral("127.0.0.1"));

        // A truck on the first station's bridge; its reader reads the tag.
        scaleA.weight = QStringLiteral("24480");
        QVERIFY(waitFor([&] { return fa.devices().cycle().weight() == QLatin1String("24480"); }));
        readerA.send(tagFrame("E2003412"));
        const auto weighings = [&] {
            Query q(fa.database());
            q.setSql(QStringLiteral("select count(*) from wiegung"));
            q.open();
            return q.field(0, 0).asInt();
        };
        QVERIFY(waitFor(
            [&] { return weighings() == 1 && fa.pendingWeighing().state() == PendingWeighing::State::Idle; }, 5000));
        Query stored(fb.database());
        stored.setSql(QStringLiteral("select wiegenummer, netto, RFID from wiegung"));
        stored.open();
        QCOMPARE(stored.field(QStringLiteral("wiegenummer")).asInt(), 42);
        QCOMPARE(stored.field(QStringLiteral("netto")).asDouble(), 15480.0);
        QCOMPARE(stored.field(QStringLiteral("RFID")).asText(), QStringLiteral("E2 00 34 12"));
        QCOMPARE(scaleA.pids(), 1);

        // The other station heard nothing of it, however long it listens.
        QTest::qWait(500);
        QCOMPARE(weighings(), 1);
        QCOMPARE(scaleB.pids(), 0);
        QCOMPARE(child<QLineEdit>(&fb, "graireader")->text(), QString());
        QCOMPARE(fb.pendingWeighing().state(), PendingWeighing::State::Idle);
        auto* logB = child<MessageWindow>(&fb, "serverfenster");
        logB->flush();
        QVERIFY(!logB->toPlainText().contains(QStringLiteral("E2 00 34 12")));
    }

    void refusedReaderIsLoggedOnce()
    {
        ScriptedPrompt prompt;
        QTcpServer closed; // a port that nobody listens on
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        ReaderLink::port = port;
        TempStation st;
        st.prepare({QStringLiteral("update konfiguration set rfid=1, rfid_ip='127.0.0.1'")});
        TForm1 f(st.path());
        auto* w = child<MessageWindow>(&f, "serverfenster");
        QTest::qWait(1000); // several attempts
        w->flush();
        QCOMPARE(w->toPlainText().count(QStringLiteral("Reader keine Verbindung möglich!")), 1);
        QCOMPARE(prompt.errors, QStringList());
        // The reader comes up: connected at the next attempt.
        FakeTcpDevice reader(port);
        QVERIFY(waitFor([&] { return reader.hasClient(); }));
        ReaderLink::port = 50000;
    }
};

QTEST_MAIN(RfidTest)
#include "tst_rfid.moc"
