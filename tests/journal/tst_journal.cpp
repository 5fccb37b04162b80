/*
 * Checks the weighing journal end to end. Archive builds a station database, on its encrypted file
 * or, when a test server is set up, on that server, and stores weighings through WeighingRecorder
 * as a station does. The JournalTest slots then change data in one of two ways: through the
 * programs' own paths, or behind them (dropped triggers, the owner's connection, the sqlcipher
 * command line tool, a chain rebuilt by hand). They assert what JournalCheck::run,
 * JournalCheck::lookupCode and JournalCommand report. Journal::setUser is process-wide state that
 * cleanup resets after every slot. Some slots store concurrently from a thread or from stationload
 * processes.
 */
#include "Clock.h"
#include "Companies.h"
#include "Database.h"
#include "DatabaseError.h"
#include "DatabaseKey.h"
#include "ExportPlace.h"
#include "Journal.h"
#include "JournalAnchors.h"
#include "JournalCheck.h"
#include "JournalCommand.h"
#include "MessageLog.h"
#include "Modal.h"
#include "PhotoCapture.h"
#include "Query.h"
#include "SaveDialog.h"
#include "ServerCopy.h"
#include "SoftwareIdentity.h"
#include "TAuswertung.h"
#include "TAuswertungsdruck.h"
#include "TestSupport.h"
#include "TForm1.h"
#include "TicketRenderer.h"
#include "TodayLists.h"
#include "TProtokoll.h"
#include "WeighingRecorder.h"

#include <atomic>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <thread>

using Kind = JournalCheck::Finding::Kind;

namespace {

// A station database with a few weighings made the way the station makes them.
struct Archive
{
    // Declared first, so it is built first and destroyed last, after both connections are gone; it
    // holds Data/daten.db and the Dokumentation folder.
    QTemporaryDir dir;
    // The station's own connection: scalar, text, exec and every recorder call use it, so on a
    // server they have only the stations' rights.
    Database db;
    // Stays closed unless owner() is called while db is on a server.
    Database ownerDb;
    QString path;

    // onFile: the encrypted file even when the tests run on the server.
    explicit Archive(bool onFile = false)
    {
        // The same Data/daten.db under a folder that stationload and JournalCommand are given, so
        // they find this database from a.dir.path().
        path = dir.filePath(QStringLiteral("Data/daten.db"));
        if (!onFile)
            TestServer::useFor(path);
        db.open(path, true);
    }
    // Reads the first field of the first row as an integer; used for counts, ids and netto values.
    qint64 scalar(const QString& sql, const QVariantList& v = {})
    {
        Query q(db);
        q.setSql(sql, v);
        q.open();
        return q.field(0, 0).asInt();
    }
    // Like scalar, but returns the first field as a string, for codes, actions and decimal totals.
    QString text(const QString& sql, const QVariantList& v = {})
    {
        Query q(db);
        q.setSql(sql, v);
        q.open();
        return q.field(0, 0).value().toString();
    }
    // Runs on the station connection, so inserts into the journal work here, while updates and
    // deletes of entries on a server need execAsOwner.
    void exec(const QString& sql, const QVariantList& v = {}) { Query(db).setSql(sql, v).execute(); }
    // Who can do what the tamperers below do: anyone with the key on the file, on a server only the
    // owner of the tables (the stations' role cannot).
    Database& owner()
    {
        // On a file there is one connection, and whoever holds the key can already do everything
        // through it.
        if (db.kind() != Database::Kind::Server)
            return db;
        // Opened on first need and kept for the Archive's lifetime, so repeated execAsOwner calls
        // reuse one owner connection.
        if (!ownerDb.isOpen())
            ownerDb.openServer(TestServer::ownerAddress(db), false, true);
        return ownerDb;
    }
    void execAsOwner(const QString& sql, const QVariantList& v = {}) { Query(owner()).setSql(sql, v).execute(); }
    // A reading as the scale gives it: every one with an alibi number of its own.
    static QString alibi()
    {
        // The counter is static, so alibis never repeat across Archives or slots in one run: the
        // first call gives "00000-100001", the next "00000-100002". The fixed alibis used by some
        // slots, such as "00000-000020", lie below this range.
        static int n = 0;
        return QStringLiteral("00000-%1").arg(++n + 100000, 6, 10, QLatin1Char('0'));
    }
    // The default argument is evaluated at every call, so each inputs() call without an alibi
    // draws a fresh one.
    static WeighingRecorder::Inputs inputs(const char* weight, const QString& alibi = Archive::alibi())
    {
        WeighingRecorder::Inputs in;
        in.weight = QString::fromLatin1(weight);
        in.alibi = alibi;
        in.companyId = QStringLiteral("1");
        in.productId = QStringLiteral("1");
        in.vehicleId = QStringLiteral("1");
        in.quickCompany = QStringLiteral("Kieswerk Huber");
        // Tare 9800 against the default weight 24480 gives the netto 14680 that later slots
        // expect, for example "netto=r14680" in the row text.
        in.tare = QStringLiteral("9800");
        return in;
    }
    // Returns the weigh number the recorder assigned; in a fresh Archive the first five calls give
    // 1 to 5.
    qint64 single(const char* weight = "24480") { return WeighingRecorder(db).storeSingle(inputs(weight)); }
    // The check code as the ticket prints it; the ticket slot asserts it is ten characters long.
    QString code(qint64 number)
    {
        return text(QStringLiteral("select pruefcode from wiegung_gesamt where wiegenummer=?"), {number});
    }
    // What a tamperer with the key does first.
    void dropGuards()
    {
        // Removes the two named triggers from wiegeprotokoll; the tamper cases need this before
        // entries can be changed or deleted.
        TestServer::dropTrigger(db, QStringLiteral("wiegeprotokoll_unveraendert"), QStringLiteral("wiegeprotokoll"));
        TestServer::dropTrigger(db, QStringLiteral("wiegeprotokoll_vollstaendig"), QStringLiteral("wiegeprotokoll"));
    }
    // An entry appended the way anyone who may insert into the journal can: the chain holds.
    void appendEntry(const QString& zeit, const QString& aktion, qint64 number)
    {
        // Builds the next entry from the last one: id plus one and vorherigerHash equal to the
        // last hash. The row text is read from the weighing's current row, and hashOf is computed
        // over the whole entry. The chain therefore stays intact, and only checks on content or
        // time can flag the entry. Example: if the last entry has id 4, the new one gets id 5.
        Journal::Entry e;
        Query last(db);
        last.setSql(QStringLiteral("select id, hash from wiegeprotokoll order by id desc limit 1"));
        last.open();
        e.id = last.field(0, 0).asInt() + 1;
        e.vorherigerHash = last.field(0, 1).asText();
        e.zeit = zeit;
        e.benutzer = QStringLiteral("mallory");
        e.aktion = aktion;
        // Looks the weighing up by number, so the weighing must still exist when the entry is
        // appended.
        e.wiegungId = scalar(QStringLiteral("select id from wiegung where wiegenummer=?"), {number});
        e.wiegenummer = number;
        e.zeile = Journal::rowText(db, e.wiegungId);
        e.hash = Journal::hashOf(e);
        // Inserted through the station connection; the stations' role is granted INSERT on the
        // journal, as the server copy slot shows.
        exec(QStringLiteral("insert into wiegeprotokoll (id, zeit, benutzer, aktion, wiegung_id, wiegenummer, zeile, "
                            "vorheriger_hash, hash) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {e.id, e.zeit, e.benutzer, e.aktion, e.wiegungId, e.wiegenummer, e.zeile, e.vorherigerHash, e.hash});
    }
    // Gives every entry the time of the older programs' form and chains them anew, as an archive
    // those programs wrote.
    void restampEntries(const QString& zeit)
    {
        // Reads the entries in id order, because each new hash depends on the one before it.
        Query q(db);
        q.setSql(QStringLiteral("select id, benutzer, aktion, wiegung_id, wiegenummer, zeile from wiegeprotokoll "
                                "order by id"));
        q.open();
        // The guards go before the first update; the updates themselves go through the owner,
        // whose rights a server requires.
        dropGuards();
        // Starts from the genesis value and carries each new hash forward, so the restamped chain
        // checks as consistent.
        QString previous = Journal::genesis();
        for (int i = 0; i < q.rowCount(); ++i) {
            Journal::Entry e;
            e.id = q.field(i, 0).asInt();
            e.zeit = zeit;
            e.benutzer = q.field(i, 1).asText();
            e.aktion = q.field(i, 2).asText();
            e.wiegungId = q.field(i, 3).asInt();
            // Taken as the raw value rather than through asInt, so the number goes into hashOf
            // exactly as read.
            e.wiegenummer = q.field(i, 4).value();
            e.zeile = q.field(i, 5).asText();
            e.vorherigerHash = previous;
            e.hash = Journal::hashOf(e);
            previous = e.hash;
            execAsOwner(QStringLiteral("update wiegeprotokoll set zeit=?, vorheriger_hash=?, hash=? where id=?"),
                        {e.zeit, e.vorherigerHash, e.hash, e.id});
        }
    }
    // Keeps the report's order, so a slot can QCOMPARE the whole list of kinds at once.
    QList<Kind> kinds(const JournalCheck::Report& r)
    {
        QList<Kind> out;
        for (const auto& f : r.findings)
            out << f.kind;
        return out;
    }
};

// Masks out all flags except the nine owner, group and other bits, dropping Qt's ReadUser and
// similar flags, so the result compares equal to ReadOwner | WriteOwner.
QFile::Permissions mode(const QString& file)
{
    return QFileInfo(file).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

} // namespace

class JournalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after every test function, so a user set in one slot never appears in the
    // next slot's entries.
    void cleanup() { Journal::setUser(QString()); }

    void everyChangeAppendsOneEntryInItsTransaction()
    {
        Archive a;
        Journal::setUser(QStringLiteral("meier"));
        const qint64 single = a.single();
        // A first weighing of 9800 with a fixed alibi; its id and number are passed to storeSecond
        // below to complete the pair.
        const qint64 first = WeighingRecorder(a.db).storeFirst(Archive::inputs("9800", QStringLiteral("00000-000020")));
        // Counted before storeSecond, to show that storeFirst appended an entry of its own.
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from wiegeprotokoll")), 2);
        WeighingRecorder(a.db).storeSecond(
            Archive::inputs("31000", QStringLiteral("00000-000021")),
            {a.scalar(QStringLiteral("select id from wiegung where wiegenummer=?"), {first}), first});
        Query q(a.db);
        q.setSql(QStringLiteral("select aktion, benutzer, wiegenummer, zeile from wiegeprotokoll order by id"));
        q.open();
        QCOMPARE(q.rowCount(), 3);
        QCOMPARE(q.field(0, 0).asText(), QStringLiteral("Einzelwiegung"));
        QCOMPARE(q.field(1, 0).asText(), QStringLiteral("Erstwiegung"));
        QCOMPARE(q.field(2, 0).asText(), QStringLiteral("Zweitwiegung"));
        QCOMPARE(q.field(0, 1).asText(), QStringLiteral("meier"));
        QCOMPARE(q.field(0, 2).asInt(), single);
        // The entry holds the row as stored after the change.
        QVERIFY(q.field(2, 3).asText().contains(QStringLiteral("brutto=r31000")));
        QVERIFY(q.field(2, 3).asText().contains(QStringLiteral("wiegeart=tZweitwiegung")));

        // A deletion in today's list, under the user of the moment ("-" without user control).
        Journal::setUser(QString());
        // Opens today's single weighings; the current row deleted here is the single weighing
        // stored above, as the wiegenummer check confirms.
        TodayLists lists(a.db);
        lists.open(TodayLists::EinzelwiegungHeute);
        QVERIFY(lists.deleteCurrent(TodayLists::EinzelwiegungHeute));
        q.setSql(QStringLiteral("select aktion, benutzer, wiegenummer, zeile from wiegeprotokoll order by id desc"));
        q.open();
        QCOMPARE(q.rowCount(), 4);
        QCOMPARE(q.field(0, 0).asText(), QStringLiteral("Löschung Tagesliste"));
        QCOMPARE(q.field(0, 1).asText(), QStringLiteral("-"));
        QCOMPARE(q.field(0, 2).asInt(), single);
        // A deletion entry keeps no row text.
        QCOMPARE(q.field(0, 3).asText(), QString());

        // A journal that cannot be written stops the change with it.
        TestServer::addFailingTrigger(a.db, QStringLiteral("voll"), QStringLiteral("INSERT"),
                                      QStringLiteral("wiegeprotokoll"), QStringLiteral("kein Platz"));
        // Counted beforehand, so that unchanged counts show the weighing rolled back together with
        // its failed entry.
        const qint64 rows = a.scalar(QStringLiteral("select count(*) from wiegung"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, a.single());
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from wiegung")), rows);
        // The first and second weighing pair is listed here; its deletion must fail the same way
        // and leave the rows as they were.
        lists.open(TodayLists::SummenwiegungHeute);
        QVERIFY(lists.query(TodayLists::SummenwiegungHeute).hasCurrentRow());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, lists.deleteCurrent(TodayLists::SummenwiegungHeute));
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from wiegung")), rows);
        // Once the trigger is gone the check is clean again, so the failed attempts left behind
        // neither rows nor entries.
        TestServer::dropTrigger(a.db, QStringLiteral("voll"), QStringLiteral("wiegeprotokoll"));
        QVERIFY(JournalCheck::run(a.db).clean());
    }

    void erasuresInTheEvaluationAndOfACompany()
    {
        ScriptedPrompt prompt;
        Archive a;
        // A person's name and address, which must not appear in any entry after the company is
        // erased.
        a.exec(QStringLiteral(
            "insert into firmenstamm (Firmenname, Adresse, Kunde_Lieferant) values ('Huber Erika', 'Gartenweg 3'"
            ", 'K')"));
        const qint64 company = a.db.lastInsertId();
        WeighingRecorder::Inputs in = Archive::inputs("24480");
        in.companyId = QString::number(company);
        // Cleared so that companyId alone names the company for both of Erika's weighings.
        in.quickCompany.clear();
        const qint64 erika1 = WeighingRecorder(a.db).storeSingle(in);
        in.alibi = Archive::alibi();
        const qint64 erika2 = WeighingRecorder(a.db).storeSingle(in);
        const qint64 other = a.single();
        QVERIFY(other > 0);

        // The evaluation's "Wiegung löschen".
        {
            MessageLog log;
            TAuswertungsdruck druck;
            // The callback is a no-op; Button1Click fills cxGrid1 with all three weighings.
            TAuswertung window(a.db, log, a.dir.filePath(QStringLiteral("Dokumentation")), druck,
                               [](const QString&) {});
            window.Button1Click();
            auto* grid = window.findChild<QTableView*>(QStringLiteral("cxGrid1"));
            QCOMPARE(grid->model()->rowCount(), 3);
            // Selects the first row; which weighing that is stays open, and only the count
            // dropping to 2 is asserted.
            grid->setCurrentIndex(grid->model()->index(0, 0));
            // Queues the reason the deletion asks for; it reappears in the entry's action text.
            prompt.reasons = {QStringLiteral("Testwiegung")};
            window.Wiegunglschen1Click();
            QCOMPARE(a.scalar(QStringLiteral("select count(*) from wiegung")), 2);
        }
        QCOMPARE(a.text(QStringLiteral("select aktion from wiegeprotokoll order by id desc limit 1")),
                 QStringLiteral("Löschung Auswertung (Grund: Testwiegung)"));

        // The erasure of a company: which weighings went, and nothing about the company.
        const qint64 before = a.scalar(QStringLiteral("select count(*) from wiegeprotokoll"));
        // Erika's weighings still present, either 1 or 2 depending on which row the evaluation
        // removed; each one is to get exactly one erasure entry.
        const qint64 remaining = a.scalar(QStringLiteral("select count(*) from wiegung where Firma_id=?"), {company});
        Companies::erase(a.db, company, a.dir.filePath(QStringLiteral("Dokumentation")));
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from wiegeprotokoll")), before + remaining);
        Query q(a.db);
        q.setSql(QStringLiteral("select aktion, wiegenummer, zeile from wiegeprotokoll where id>? order by id"),
                 {before});
        q.open();
        // Every entry the erasure appended names one of Erika's weighing numbers and carries no
        // row text.
        for (int r = 0; r < q.rowCount(); ++r) {
            QCOMPARE(q.field(r, 0).asText(), QStringLiteral("Löschung Firma (DSGVO)"));
            QVERIFY(QList<qint64>({erika1, erika2}).contains(q.field(r, 1).asInt()));
            QCOMPARE(q.field(r, 2).asText(), QString());
        }
        // Searches every entry, not only the new ones, and the check below must still be clean
        // afterwards.
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from wiegeprotokoll where zeile like '%Erika%' or zeile like"
                                         " '%Gartenweg%'")),
                 0);
        QVERIFY(JournalCheck::run(a.db).clean());
    }

    // Each row holds either a SQL change run as the owner after dropGuards, or "cli". The expected
    // kinds are listed in report order.
    void theCheckFindsWhatWasDoneOutsideThePrograms_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QList<Kind>>("expected");
        QTest::newRow("row changed with the sqlcipher CLI") << "cli" << QList<Kind>{Kind::RowChanged};
        // In this slot's archive the five weighings have the numbers 1 to 5.
        QTest::newRow("row deleted") << "delete from wiegung where wiegenummer=3" << QList<Kind>{Kind::RowDeleted};
        QTest::newRow("row inserted") << "insert into wiegung (wiegenummer, wiegeart, netto) values (99, "
                                         "'Einzelwiegung', 5)"
                                      << QList<Kind>{Kind::RowAdded};
        QTest::newRow("entry changed") << "update wiegeprotokoll set benutzer='jemand' where id=2"
                                       << QList<Kind>{Kind::EntryChanged};
        // With entry 2 gone, the chain has a gap, and weighing 2 no longer has an entry, so it
        // also shows up as a row added.
        QTest::newRow("entry deleted") << "delete from wiegeprotokoll where id=2"
                                       << QList<Kind>{Kind::EntriesMissing, Kind::RowAdded};
        // Entry and row are changed consistently, yet the entry's stored hash no longer matches
        // its content.
        QTest::newRow("entry's row text changed with the row")
            << "update wiegeprotokoll set zeile=replace(zeile, 'netto=r14680', 'netto=r1') where id=3;"
               " update wiegung set netto=1 where wiegenummer=3"
            << QList<Kind>{Kind::EntryChanged};
    }

    void theCheckFindsWhatWasDoneOutsideThePrograms()
    {
        QFETCH(QString, tamper);
        QFETCH(QList<Kind>, expected);
        Archive a;
        for (int i = 0; i < 5; ++i)
            a.single();
        QVERIFY(JournalCheck::run(a.db).clean());
        // Keys the tool with the key read from the station's key file and lowers weighing 3 by
        // 1000, from 14680 to 13680, entirely outside the program.
        if (tamper == QLatin1String("cli")) {
            SKIP_ON_SERVER("the file's own command line tool");
            QProcess cli;
            cli.start(QStringLiteral("sqlcipher"), {a.path});
            QVERIFY(cli.waitForStarted());
            cli.write(QStringLiteral("PRAGMA key=\"%1\";\nupdate wiegung set netto=netto-1000 where wiegenummer=3;\n")
                          .arg(QString::fromLatin1(DatabaseKey::read(DatabaseKey::fileFor(a.path)).key))
                          .toUtf8());
            cli.closeWriteChannel();
            // Waits up to 30 s for the tool to finish.
            QVERIFY(cli.waitForFinished(30000));
            QCOMPARE(cli.exitCode(), 0);
            QCOMPARE(a.scalar(QStringLiteral("select netto from wiegung where wiegenummer=3")), 13680);
        } else {
            a.dropGuards();
            // Run as the owner, because on a server the stations' role cannot update or delete.
            a.owner().exec(tamper);
        }
        const JournalCheck::Report r = JournalCheck::run(a.db);
        QCOMPARE(a.kinds(r), expected);
        const QString text = r.lines().join(QLatin1Char('\n'));
        // The report names both values: 13680 as stored and 14680 as the entry recorded it.
        if (tamper == QLatin1String("cli")) {
            QVERIFY2(
                text.contains(QStringLiteral("Wiegenummer 3: die Wiegung wurde außerhalb der Programme verändert.")),
                qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("gespeichert: netto=13680")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("erwartet: netto=14680")), qPrintable(text));
        }
    }

    void aChainRecomputedByHandNoLongerMatchesThePrintedCodes()
    {
        Archive a;
        for (int i = 0; i < 5; ++i)
            a.single();
        // The codes as the tickets printed them.
        QStringList printed;
        // Builds each ticket page and keeps the text equal to the stored code; if no such text
        // exists the code stays empty and the size check fails.
        for (qint64 n = 1; n <= 5; ++n) {
            const TicketPage page = TicketRenderer::build(a.db, QString::number(n), a.dir.path());
            QString code;
            for (const TicketPage::Text& t : page.texts)
                if (t.text == a.code(n))
                    code = t.text;
            QCOMPARE(code.size(), 10);
            printed << code;
            // Every printed code is found before any tampering.
            QVERIFY(JournalCheck::lookupCode(a.db, code).found);
        }
        QVERIFY(JournalCheck::lookupCode(a.db, printed[1]).text.contains(QStringLiteral("Wiegenummer 2")));

        // The station anchored the head beside the program, where the database's users cannot reach it.
        const QString anchors = JournalAnchors::fileIn(a.dir.path());
        // The anchor records the journal's current head in a file in the station folder; a check
        // given that file is clean.
        QVERIFY(JournalAnchors::note(a.db, anchors));
        QVERIFY(JournalCheck::run(a.db, anchors).clean());

        // Weighing 3 lowered and the chain rewritten from its entry on, by someone with the key.
        a.dropGuards();
        // Runs after dropGuards, so neither trigger blocks this change or the rewrite of the chain
        // that follows.
        a.exec(QStringLiteral("update wiegung set netto=1 where wiegenummer=3"));
        Query q(a.db);
        q.setSql(QStringLiteral("select * from wiegeprotokoll order by id"));
        q.open();
        QString previous = Journal::genesis();
        // Rebuilds the chain from genesis. Entries of weighing 3 get the changed row text, all
        // others keep theirs, and every hash is recomputed, so a check without anchors sees
        // nothing.
        for (int r = 0; r < q.rowCount(); ++r) {
            // The field(name) calls read the current row, so seek must move to row r first.
            q.seek(r);
            Journal::Entry e;
            e.id = q.field(QStringLiteral("id")).asInt();
            e.zeit = q.field(QStringLiteral("zeit")).value().toString();
            e.benutzer = q.field(QStringLiteral("benutzer")).value().toString();
            e.aktion = q.field(QStringLiteral("aktion")).value().toString();
            e.wiegungId = q.field(QStringLiteral("wiegung_id")).asInt();
            e.wiegenummer = q.field(QStringLiteral("wiegenummer")).value();
            e.zeile = e.wiegenummer.toLongLong() == 3 ? Journal::rowText(a.db, e.wiegungId)
                                                      : q.field(QStringLiteral("zeile")).value().toString();
            e.vorherigerHash = previous;
            e.hash = Journal::hashOf(e);
            a.execAsOwner(QStringLiteral("update wiegeprotokoll set zeile=?, vorheriger_hash=?, hash=? where id=?"),
                          {e.zeile, e.vorherigerHash, e.hash, e.id});
            previous = e.hash;
        }
        // The database agrees with itself now ...
        QVERIFY(JournalCheck::run(a.db).clean());
        // ... but not with its anchor ...
        {
            const JournalCheck::Report r = JournalCheck::run(a.db, anchors);
            QCOMPARE(a.kinds(r), QList<Kind>{Kind::AnchorMismatch});
            QVERIFY(r.lines().join(QLatin1Char('\n')).contains(QStringLiteral("Das Protokoll wurde danach umgeschrieben.")));
            // Entries taken away from the end show the same way.
            a.execAsOwner(QStringLiteral("delete from wiegeprotokoll where id>=4"));
            const JournalCheck::Report cut = JournalCheck::run(a.db, anchors);
            QVERIFY(cut.findings.size() > 1 && cut.findings[0].kind == Kind::AnchorMismatch);
            QVERIFY2(cut.findings[0].text().contains(QStringLiteral("keinen Eintrag 5: Einträge wurden entfernt")),
                     qPrintable(cut.findings[0].text()));
        }
        // ... but not with the paper: from weighing 3 on the printed codes are rejected.
        for (int i = 0; i < 5; ++i) {
            // Codes 1 and 2 are still found; from weighing 3 on, found is false and the text says
            // "abgelehnt".
            const JournalCheck::CodeResult c = JournalCheck::lookupCode(a.db, printed[i]);
            QCOMPARE(c.found, i < 2);
            if (i >= 2)
                QVERIFY(c.text.contains(QStringLiteral("abgelehnt")));
        }
        // A string that is no code at all is simply not found.
        QVERIFY(!JournalCheck::lookupCode(a.db, QStringLiteral("xyz")).found);
    }

    // The status is stored as an int because the test body uses it as an index into word[].
    void aCodeTellsWhatHappenedToItsWeighingLater_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("later");
        QTest::addColumn<QList<Kind>>("findings");
        using S = JournalCheck::CodeResult::Status;
        QTest::newRow("nothing since") << "" << int(S::Confirmed) << QStringList() << QList<Kind>{};
        // appendEntry writes the user "mallory", so the later line names that user and the action;
        // the check stays clean because the entry matches the row.
        QTest::newRow("changed with an entry appended") << "entry" << int(S::ChangedLater)
                                                       << QStringList{"Benutzer mallory: Korrektur"} << QList<Kind>{};
        // No entry records the change, so both the code and the full check show it, and the line
        // gives 1 against the journal's 14680.
        QTest::newRow("changed without an entry")
            << "update" << int(S::ChangedLater)
            << QStringList{"außerhalb der Programme verändert: netto=1 (laut Protokoll: netto=14680)"}
            << QList<Kind>{Kind::RowChanged};
        QTest::newRow("deleted in the today's list") << "delete" << int(S::Deleted)
                                                     << QStringList{"Benutzer meier: Löschung Tagesliste"}
                                                     << QList<Kind>{};
        QTest::newRow("deleted outside") << "outside" << int(S::Deleted)
                                         << QStringList{"außerhalb der Programme gelöscht"}
                                         << QList<Kind>{Kind::RowDeleted};
    }

    void aCodeTellsWhatHappenedToItsWeighingLater()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        QFETCH(QStringList, later);
        QFETCH(QList<Kind>, findings);
        Archive a;
        for (int i = 0; i < 4; ++i)
            a.single();
        const QString printed = a.code(3);
        const qint64 id = a.scalar(QStringLiteral("select id from wiegung where wiegenummer=3"));
        // The user whose name the deletion entry carries in the "delete" case.
        Journal::setUser(QStringLiteral("meier"));
        if (what == QLatin1String("entry")) {
            a.exec(QStringLiteral("update wiegung set netto=1 where id=?"), {id});
            // Appended after the update, so the entry's row text holds netto 1 and agrees with the
            // row.
            a.appendEntry(Journal::timeNow(a.db), QStringLiteral("Korrektur"), 3);
        } else if (what == QLatin1String("update")) {
            a.exec(QStringLiteral("update wiegung set netto=1 where id=?"), {id});
        } else if (what == QLatin1String("delete")) {
            QVERIFY(Journal::deleteRow(a.db, QStringLiteral("Löschung Tagesliste"), id));
        } else if (what == QLatin1String("outside")) {
            a.exec(QStringLiteral("delete from wiegung where id=?"), {id});
        }
        const JournalCheck::CodeResult r = JournalCheck::lookupCode(a.db, printed);
        QVERIFY(r.found);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.later.size(), later.size());
        for (int i = 0; i < later.size(); ++i)
            QVERIFY2(r.later[i].contains(later[i]), qPrintable(r.later[i]));
        // Indexed by status: 0 abgelehnt, 1 bestätigt, 2 später geändert, 3 gelöscht.
        const char* word[] = {"abgelehnt", "bestätigt", "später geändert", "gelöscht"};
        QVERIFY2(r.text.contains(QString::fromUtf8(word[status])), qPrintable(r.text));
        QVERIFY(r.text.contains(QStringLiteral("Wiegenummer 3, Einzelwiegung am ")));
        // The weighing before it is untouched.
        QCOMPARE(JournalCheck::lookupCode(a.db, a.code(2)).status, JournalCheck::CodeResult::Status::Confirmed);
        QCOMPARE(a.kinds(JournalCheck::run(a.db)), findings);
    }

    // Times are written as "+N" for N seconds after now (UTC) where they must lie after the entries
    // the archive has just made and yet not in the future.
    void entryTimes_data()
    {
        QTest::addColumn<bool>("olderEntries"); // the archive's own entries in the older programs' local time
        QTest::addColumn<QStringList>("times"); // of the entries appended after those
        QTest::addColumn<QList<qint64>>("entries"); // the appended entries found, in order
        QTest::addColumn<QList<Kind>>("kinds");
        QTest::addColumn<QString>("says"); // what the report says of the first
        const auto none = QList<qint64>{};
        // Two equal times in a row are not a finding.
        QTest::newRow("in order") << false << QStringList{"+60", "+60", "+120"} << none << QList<Kind>{} << QString();
        // 59 seconds after now follows 60, so the second appended entry is flagged.
        QTest::newRow("one back-dated") << false << QStringList{"+60", "+59", "+120"} << QList<qint64>{2}
                                        << QList<Kind>{Kind::TimeBackwards} << QStringLiteral("zurückdatiert");
        // Dated before the archive's own entries, so the very first appended entry counts as
        // back-dated.
        QTest::newRow("back-dated before the first ones")
            << false << QStringList{"2020-01-01T10:00:00Z"} << QList<qint64>{1} << QList<Kind>{Kind::TimeBackwards}
            << QStringLiteral("zurückdatiert");
        // A word that is no time is reported with its own text quoted.
        QTest::newRow("no time") << false << QStringList{"+60", "gestern", "+120"} << QList<qint64>{2}
                                 << QList<Kind>{Kind::TimeInvalid} << QStringLiteral("\"gestern\" ist keine gültige Zeit");
        QTest::newRow("no such day") << false << QStringList{"2026-02-30T10:00:00Z"} << QList<qint64>{1}
                                     << QList<Kind>{Kind::TimeInvalid} << QStringLiteral("ist keine gültige Zeit");
        QTest::newRow("no such hour") << false << QStringList{"2026-02-03T99:00:00Z"} << QList<qint64>{1}
                                      << QList<Kind>{Kind::TimeInvalid} << QStringLiteral("ist keine gültige Zeit");
        // Dated ahead, every later honest entry would look back-dated: the forged one is named, and
        // the next is compared with the last good one.
        QTest::newRow("in the future") << false << QStringList{"2099-01-01T10:00:00Z", "+60"} << QList<qint64>{1}
                                       << QList<Kind>{Kind::TimeInvalid} << QStringLiteral("liegt in der Zukunft");
        // The space-separated form without Z, appearing after this version's entries, is flagged
        // as the older programs' form.
        QTest::newRow("older form after this version's")
            << false << QStringList{"2026-10-25 02:50:00"} << QList<qint64>{1} << QList<Kind>{Kind::TimeInvalid}
            << QStringLiteral("hat die Form älterer Programmversionen");
        // Older versions wrote local time; when summer time ends in Berlin 02:00-03:00 comes twice.
        QTest::newRow("local time, the hour that repeats")
            << true << QStringList{"2025-10-26 02:50:00", "2025-10-26 02:10:00", "2025-10-26T01:20:00Z", "+60"} << none
            << QList<Kind>{} << QString();
        // Even when read as local time, 2025-10-25 lies a day before the entry ahead of it.
        QTest::newRow("local time, a day back") << true << QStringList{"2025-10-26 02:50:00", "2025-10-25 02:10:00"}
                                                << QList<qint64>{2} << QList<Kind>{Kind::TimeBackwards}
                                                << QStringLiteral("zurückdatiert");
    }

    void entryTimes()
    {
        QFETCH(bool, olderEntries);
        QFETCH(QStringList, times);
        QFETCH(QList<qint64>, entries);
        QFETCH(QList<Kind>, kinds);
        QFETCH(QString, says);
        // Older local times are read as Berlin time. On 2025-10-26, 02:50 can be 00:50Z in summer
        // time and 02:10 can be 01:10Z in winter time, so the repeating-hour row expects no
        // finding.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // Restores or unsets TZ and calls tzset again, even when a QVERIFY leaves the slot early.
        auto restore = qScopeGuard([&] {
            zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
            tzset();
        });
        Archive a;
        a.single();
        a.single();
        if (olderEntries)
            a.restampEntries(QStringLiteral("2025-10-26 01:00:00"));
        // Appended ids run from before+1, so entryId - before is the position among the appended
        // entries: with 2 entries already present, id 4 becomes 2.
        const qint64 before = a.scalar(QStringLiteral("select count(*) from wiegeprotokoll"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString& t : std::as_const(times)) {
            // "+N" becomes now plus N seconds in ISO form with Z; any other value is used
            // verbatim.
            const QString zeit = t.startsWith(QLatin1Char('+'))
                                     ? now.addSecs(t.mid(1).toInt()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
                                     : t;
            // Every appended entry concerns weighing 2, with the action "Nachtrag".
            a.appendEntry(zeit, QStringLiteral("Nachtrag"), 2);
        }
        const JournalCheck::Report r = JournalCheck::run(a.db);
        QList<qint64> found;
        QList<Kind> foundKinds;
        for (const JournalCheck::Finding& f : r.findings) {
            found << f.entryId - before;
            foundKinds << f.kind;
        }
        QCOMPARE(found, entries);
        QCOMPARE(foundKinds, kinds);
        const QString text = r.lines().join(QLatin1Char('\n'));
        if (!says.isEmpty())
            QVERIFY2(text.contains(says), qPrintable(text));
    }

    void theJournalIsCheckedFromTheCommandLine()
    {
        Archive a;
        a.single();
        a.single();
        a.db.close();
        const QString anchors = JournalAnchors::fileIn(a.dir.path());
        // Runs the check on the station folder and optionally returns stdout and stderr together.
        auto run = [&](QString* report = nullptr) {
            QString out, err;
            QTextStream o(&out), e(&err);
            const int rc = JournalCommand::run(a.dir.path(), o, e);
            if (report)
                *report = out + err;
            return rc;
        };
        QString report;
        // The station anchors the head at every start: a journal with entries and no anchor file is
        // one whose anchors were taken away.
        QCOMPARE(run(&report), 1);
        QVERIFY2(report.contains(QStringLiteral("fehlt oder nennt keinen Anker, obwohl das Protokoll 2 Einträge hat")),
                 qPrintable(report));
        QVERIFY(!QFileInfo::exists(anchors));
        a.db.open(a.path, false);
        QVERIFY(JournalAnchors::note(a.db, anchors));
        a.db.close();
        // With the anchor present, the same database checks clean and the exit code is 0.
        QCOMPARE(run(&report), 0);
        QVERIFY2(report.contains(QStringLiteral("Keine Abweichungen: 2 Protokolleinträge")), qPrintable(report));
        // A clean check anchors the head, once a day.
        QCOMPARE(JournalAnchors::read(anchors).size(), 1);
        QCOMPARE(JournalAnchors::read(anchors).constFirst().count, 2);
        QCOMPARE(mode(anchors), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(run(), 0);
        QCOMPARE(JournalAnchors::read(anchors).size(), 1);
        QVERIFY(run(&report) == 0 && report.contains(JournalAnchors::read(anchors).constFirst().line()));
        // A line written into the anchor file by hand is no anchor, and is reported.
        QByteArray kept;
        {
            QFile f(anchors);
            QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::Append));
            kept = f.readAll();
            f.write("2026-01-01 5 beliebig\n");
        }
        QCOMPARE(run(&report), 1);
        QVERIFY2(report.contains(QStringLiteral("1 Zeilen der Ankerdatei")), qPrintable(report));
        QCOMPARE(JournalAnchors::read(anchors).size(), 1);
        {
            QFile f(anchors);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(kept);
        }

        a.db.open(a.path, false);
        // Changed through the station connection with no entry, so the command line check reports
        // weighing 2 and exits with 1.
        a.exec(QStringLiteral("update wiegung set netto=1 where wiegenummer=2"));
        a.db.close();
        QCOMPARE(run(&report), 1);
        QVERIFY2(report.contains(QStringLiteral("Wiegenummer 2: die Wiegung wurde außerhalb der Programme verändert.")),
                 qPrintable(report));

        // Without a database it cannot run, and creates none.
        QTemporaryDir empty;
        QString out, err;
        QTextStream o(&out), e(&err);
        QCOMPARE(JournalCommand::run(empty.path(), o, e), 2);
        QVERIFY2(err.contains(QStringLiteral("Das Wiegeprotokoll kann nicht geprüft werden")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(QDir(empty.path()).filePath(QStringLiteral("Data/daten.db"))));
    }

    void aCleanArchiveOf100000WeighingsChecksClean()
    {
        Archive a;
        {
            // Statements over the whole archive keep a server busy for longer than a call may wait.
            Database::Patience patience(a.db, 120000);
            // The insert and the adoption commit together.
            Database::Transaction tx(a.db);
            // Generates numbers 1 to 100000 with brutto 20000 + i % 977 and netto 10200 + i % 977,
            // so netto is always brutto minus 9800; for example, i = 978 gives 20001 and 10201.
            a.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
                                  " insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, brutto, Tara, netto,"
                                  " brutto_alibi, ein_oder_aus) select i, 'Einzelwiegung', '2025-01-01 08:00:00', 1,"
                                  " 20000 + i % 977, 9800, 10200 + i % 977, 'A-' || i, 'A' from n"));
            // Gives every row without an entry one entry with the action "Übernahme" and returns
            // how many it wrote.
            QCOMPARE(Journal::adoptUnrecorded(a.db, QStringLiteral("Übernahme")), 100000);
            tx.commit();
        }
        const JournalCheck::Report r = JournalCheck::run(a.db);
        QCOMPARE(r.entries, 100000);
        QCOMPARE(r.rows, 100000);
        QVERIFY(r.clean());
        QCOMPARE(r.lines().constFirst(), QStringLiteral("Keine Abweichungen: 100000 Protokolleinträge und 100000 Wiegungen geprüft."));
        QCOMPARE(r.head.count, 100000);
    }

    void aStationStoringWhileTheCheckRunsIsNoFinding()
    {
        Archive a;
        for (int i = 0; i < 20; ++i)
            a.single();
        std::atomic<bool> done{false};
        // Its own connection. It stores 150 weighings and, at i = 0, 3, ..., 147, deletes the
        // oldest one, 50 deletions in all. Each deletion and its recordDeleted entry share one
        // transaction.
        std::thread station([&] {
            Database other;
            other.open(a.path, false);
            for (int i = 0; i < 150; ++i) {
                WeighingRecorder(other).storeSingle(Archive::inputs("24480"));
                if (i % 3 == 0) { // and a deletion now and then, as from today's list
                    Database::Transaction tx(other);
                    Query q(other);
                    q.setSql(QStringLiteral("select id, wiegenummer from wiegung order by id limit 1"));
                    q.open();
                    const qint64 id = q.field(0, 0).asInt();
                    const QVariant number = q.field(0, 1).value();
                    q.setSql(QStringLiteral("delete from wiegung where id=?"), {id}).execute();
                    Journal::recordDeleted(other, QStringLiteral("Löschung Tagesliste"), id, number);
                    tx.commit();
                }
            }
            done = true;
        });
        int checks = 0;
        // Checks run until the station finishes, and at least once; each must be clean, so no
        // check may see a change without its entry.
        while (!done || checks == 0) {
            const JournalCheck::Report r = JournalCheck::run(a.db);
            QVERIFY2(r.clean(), qPrintable(r.lines().join(QLatin1Char('\n'))));
            ++checks;
        }
        station.join();
        QVERIFY(JournalCheck::run(a.db).clean());
        QVERIFY(checks > 1);
    }

    // A station moves from its file to a server: every row with its id, the journal still checking
    // clean against the same codes, the numbers going on where the file stopped.
    void copyToAServerKeepsEverything()
    {
        Archive file(true);
        // Even i stores 31000,5 (numbers 1, 3, 5) and odd i stores 24480 (numbers 2, 4), giving
        // netto 21200.5 and 14680. After weighing 2 is deleted, 3 × 21200.5 + 14680 = 78281.5, the
        // total asserted below.
        for (int i = 0; i < 5; ++i)
            file.single(i % 2 ? "24480" : "31000,5");
        // An explicit id of 40, so the server's next company must get 41.
        file.exec(QStringLiteral("insert into firmenstamm (id, Firmenname, Kunde_Lieferant) values (40, 'Öller Kies', 'K')"));
        Journal::deleteRow(file.db, QStringLiteral("Löschung Auswertung"),
                           file.scalar(QStringLiteral("select id from wiegung where wiegenummer=2")));
        const QString code = file.code(4);
        const QString totals = file.text(QStringLiteral("select netto_ein from Firmenanzeige where id=1"));
        QCOMPARE(totals, QStringLiteral("78281.5"));
        // Without a connection file the copy refuses and names the reason.
        const auto noServer = ServerCopy::copyStation(file.dir.path());
        QVERIFY(!noServer.first);
        QVERIFY2(noServer.second.contains(QStringLiteral("nennt keinen Datenbankserver")), qPrintable(noServer.second));
        if (!TestServer::active())
            return;

        // Into an empty database, as its owner; the stations' role of the connection file is granted
        // what a station needs.
        const QString address = TestServer::newWholeDatabase();
        const QString owner = TestServer::ownerAddress(address);
        // Writes the server's address into the station's connection file, where copyStation looks
        // for it.
        QFile conf(Database::connectionFileFor(file.path));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(address.toUtf8());
        conf.close();
        file.db.close();
        // Tried with the station's own rights first, which cannot create tables.
        const auto asStation = ServerCopy::copyStation(file.dir.path());
        QVERIFY(!asStation.first);
        QVERIFY2(asStation.second.contains(QStringLiteral("keine Tabellen anlegen")), qPrintable(asStation.second));
        // With the owner address the copy succeeds. It reports the grants and the row counts: 4
        // weighings (5 minus the deleted one) and 6 entries (5 stores plus the deletion).
        const auto copied = ServerCopy::copyStation(file.dir.path(), {owner});
        QVERIFY2(copied.first, qPrintable(copied.second));
        QVERIFY2(copied.second.contains(QStringLiteral("GRANT SELECT, INSERT ON TABLE ")) &&
                     copied.second.contains(QStringLiteral(".wiegeprotokoll TO pondamir_station;")),
                 qPrintable(copied.second));
        QVERIFY2(copied.second.contains(QRegularExpression(QStringLiteral("wiegung +: 4 Zeilen"))),
                 qPrintable(copied.second));
        QVERIFY(copied.second.contains(QRegularExpression(QStringLiteral("wiegeprotokoll +: 6 Zeilen"))));

        Database server;
        server.openServer(address, false);
        Query q(server);
        q.setSql(QStringLiteral("select pruefcode from wiegung_gesamt where wiegenummer=4"));
        q.open();
        // The code of weighing 4 is identical on the server, the chain checks clean and lookupCode
        // finds it.
        QCOMPARE(q.field(0, 0).asText(), code);
        QVERIFY(JournalCheck::run(server).clean());
        QVERIFY(JournalCheck::lookupCode(server, code).found);
        q.setSql(QStringLiteral("select netto_ein from Firmenanzeige where id=1"));
        q.open();
        QCOMPARE(q.field(0, 0).value().toString(), totals);
        // The next weighing and the next company continue the file's numbering.
        QCOMPARE(WeighingRecorder(server).storeSingle(Archive::inputs("1000", QStringLiteral("x"))), 6);
        QCOMPARE(Companies::insert(server, {}), 41);
        QVERIFY(JournalCheck::run(server).clean());

        // Only into an empty database: a second copy changes nothing.
        const auto again = ServerCopy::copyStation(file.dir.path(), {owner});
        QVERIFY(!again.first);
        QVERIFY2(again.second.contains(QStringLiteral("ist nicht leer")), qPrintable(again.second));
        q.setSql(QStringLiteral("select count(*) from wiegung"));
        q.open();
        QCOMPARE(q.field(0, 0).asInt(), 5);
    }

    // Four stations (processes) storing 250 weighings each at the same time on one database: every
    // weighing stored once under a number of its own, no gap, no error, the journal one chain.
    void fourStationsStoringAtOnce()
    {
        Archive a;
        a.db.close();
        QList<QProcess*> stations;
        for (int s = 0; s < 4; ++s) {
            auto* p = new QProcess;
            // The stationload binary next to the test binary. Arguments are the folder, a count of
            // 250 and an alibi prefix S0 to S3, so alibis stay distinct across processes.
            p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/stationload"),
                     {a.dir.path(), QStringLiteral("250"), QStringLiteral("S%1").arg(s)});
            stations << p;
        }
        QSet<qint64> numbers;
        for (QProcess* p : stations) {
            // Each station must finish within 120 s, with empty stderr and exit code 0, which is
            // its error count.
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(QString::fromUtf8(p->readAllStandardError()), QString());
            QCOMPARE(p->exitCode(), 0);
            // Collects every printed number; a set of 1000 means no number was handed out twice.
            for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
                if (!line.isEmpty())
                    numbers.insert(line.toLongLong());
            }
            delete p;
        }
        QCOMPARE(numbers.size(), 1000);
        a.db.open(a.path, false);
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from wiegung")), 1000);
        QCOMPARE(a.scalar(QStringLiteral("select count(distinct wiegenummer) from wiegung")), 1000);
        // 1000 distinct numbers spanning exactly 999 have no gap.
        QCOMPARE(a.scalar(QStringLiteral("select max(wiegenummer) - min(wiegenummer) from wiegung")), 999);
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from wiegeprotokoll")), 1000);
        QVERIFY(JournalCheck::run(a.db).clean());
    }

    void filesAreTheOwnersOnly()
    {
        SKIP_ON_SERVER("files of the database");
        Archive a;
        a.single(); // the write-ahead log exists now
        const QFile::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The database, its write-ahead log and its shared-memory file: each one that exists must
        // be readable and writable by its owner only.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const QString f = a.path + QLatin1String(suffix);
            if (QFileInfo::exists(f))
                QVERIFY2(mode(f) == ownerOnly, qPrintable(f));
        }
        QVERIFY(QFileInfo::exists(a.path + QStringLiteral("-wal")));
        // A file of an older version, readable by all, is tightened when it is opened.
        a.db.close();
        // Loosened by hand to mimic an older file; opening it must tighten it again.
        QFile::setPermissions(a.path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        a.db.open(a.path, false);
        QCOMPARE(mode(a.path), ownerOnly);

        const QString photos = a.dir.filePath(QStringLiteral("Dokumentation"));
        // The image source for PhotoCapture: a plain gray image the size of the requested
        // rectangle.
        const auto gray = [](const QRect& r) {
            QImage img(r.size(), QImage::Format_RGB32);
            img.fill(Qt::gray);
            return img;
        };
        QVERIFY(PhotoCapture::take({{QUrl(), QRect(0, 0, 8, 8), QDir(photos).filePath(QStringLiteral("7_1.bmp"))}},
                                   photos, gray)
                    .isEmpty());
        QCOMPARE(mode(QDir(photos).filePath(QStringLiteral("7_1.bmp"))), ownerOnly);
    }

    void theStationChecksAndIdentifiesItself()
    {
        ScriptedPrompt prompt;
        TempStation st;
        // The main window opens the station database in the temporary station folder, and it
        // anchors the head at start, as the report below shows.
        TForm1 f(st.path());
        {
            WeighingRecorder::Inputs in = Archive::inputs("24480");
            WeighingRecorder(f.database()).storeSingle(in);
        }
        // The program hash is computed here from the running test binary and must equal both
        // SoftwareIdentity's value and the label's text.
        QFile self(QCoreApplication::applicationFilePath());
        QVERIFY(self.open(QIODevice::ReadOnly));
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(self.readAll(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(SoftwareIdentity::programHash(), hash);
        QVERIFY(f.findChild<QLabel*>(QStringLiteral("softwarekennung"))->text().contains(hash));

        auto* dialog = f.findChild<TProtokoll*>(QStringLiteral("protokoll"));
        QString shown;
        QStringList offers;
        QStringList answers{st.dir.filePath(QStringLiteral("pruefung.pdf"))};
        // Runs when the journal dialog opens. It reads the report, enters the stored code in upper
        // case, checks it, and then exports the report as a PDF.
        Modal::setHook([&](QDialog* d) {
            shown = d->findChild<QPlainTextEdit*>(QStringLiteral("protokollbericht"))->toPlainText();
            auto* code = d->findChild<QLineEdit*>(QStringLiteral("pruefcode"));
            Query q(f.database());
            q.setSql(QStringLiteral("select pruefcode from wiegung_gesamt"));
            q.open();
            code->setText(q.field(0, 0).asText().toUpper());
            d->findChild<QPushButton*>(QStringLiteral("code_pruefen"))->click();
            // The report as PDF, to print. The dialog starts in the export folder, under a name with what
            // and when; the station's folder is refused.
            SaveDialog::setHook([&](const QString&, const QString& offered) {
                offers << offered;
                return answers.isEmpty() ? offered : answers.takeFirst();
            });
            d->findChild<QPushButton*>(QStringLiteral("als_pdf"))->click();
            SaveDialog::setHook(nullptr);
        });
        f.findChild<QPushButton*>(QStringLiteral("protokoll_pruefen"))->click();
        Modal::setHook(nullptr);
        QVERIFY2(shown.startsWith(QStringLiteral("Keine Abweichungen: 1 Protokolleinträge und 1 Wiegungen geprüft.")),
                 qPrintable(shown));
        // With the head the station anchored at its start.
        QVERIFY2(shown.contains(QStringLiteral("1 Anker aus ")), qPrintable(shown));
        QVERIFY(
            dialog->findChild<QLabel*>(QStringLiteral("pruefergebnis"))->text().contains(QStringLiteral("bestätigt")));
        // The only message is the refusal; it is taken out here so the final comparison expects
        // none.
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY2(prompt.messages.takeFirst().startsWith(
                     QStringLiteral("Im Ordner %1 wird nichts gespeichert")
                         .arg(QDir::toNativeSeparators(ExportPlace::resolved(st.path())))),
                 "the station's folder is refused");
        QVERIFY(!QFileInfo::exists(st.dir.filePath(QStringLiteral("pruefung.pdf"))));
        const QDir exports(ExportPlace::folder());
        QCOMPARE(offers,
                 (QStringList{exports.filePath(QStringLiteral("Prüfung Wiegeprotokoll %1.pdf")
                                                   .arg(Clock::now().date().toString(QStringLiteral("yyyy-MM-dd")))),
                              exports.filePath(QStringLiteral("pruefung.pdf"))}));
        const QString saved = offers.last();
        // The saved PDF is readable and writable by its owner only.
        QCOMPARE(fileMode(saved), 0600);
        QProcess p;
        // Extracts the PDF's text to stdout; it must hold the result and the first 32 hex
        // characters of the program hash.
        p.start(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString pdf = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(pdf.contains(QStringLiteral("Keine Abweichungen")), qPrintable(pdf));
        QVERIFY(pdf.contains(hash.left(32)));
        QCOMPARE(prompt.messages, QStringList());
    }
};

// Generates main(), which creates the application object and runs every slot of JournalTest.
QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
