/*
 * Tests the evaluation of stored weighings: how a filter becomes a statement with bound values,
 * which rows that statement finds in a small known archive, how weights are written as text, and
 * how the evaluation window queries, deletes rows and exports. Archive builds a station database
 * with fixed companies and weighings and turns a filter into the weigh numbers it finds. Window
 * puts the evaluation window over such an archive and collects its log lines and ticket requests.
 * Installed lays out a station folder with symlinks into it from the user's export folder, for the
 * save guard. pdftotext, pdfinfo, unzip and LibreOffice read back what the exports wrote. Hooks on
 * SaveDialog, TAuswertungsdruck, Modal, PhotoViewer and Clock are process-wide, so the tests clear
 * the ones they set, SaveDialog and the preview hook through Window's destructor.
 */
#include "Clock.h"
#include "Database.h"
#include "EvaluationResult.h"
#include "EvaluationStatement.h"
#include "ExportPlace.h"
#include "ExportTarget.h"
#include "MessageLog.h"
#include "Modal.h"
#include "Query.h"
#include "SaveDialog.h"
#include "ServerCopy.h"
#include "ServerSetup.h"
#include "SpreadsheetExport.h"
#include "SummaryList.h"
#include "TAuswertung.h"
#include "TAuswertungsdruck.h"
#include "TestSupport.h"
#include "WeighingCommands.h"
#include "WeightFormat.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// File names passed to recordOpen, in call order. rowActions clears it before triggering the photo
// action and reads it afterwards. It lives at namespace scope so recordOpen needs no captured
// state.
QStringList g_opened;
// Handed to PhotoViewer as the opener. It keeps only the file name, so the comparison does not
// depend on the temporary station path.
void recordOpen(const QString& file)
{
    g_opened << QFileInfo(file).fileName();
}

// An archive: companies of every kind (one without any), products, vehicles, weighings of every
// kind and both directions over a few days.
struct Archive
{
    // The temporary station whose database file is opened below and whose folder holds
    // Dokumentation.
    TempStation st;
    // Opened once on the station's database. Every query and weighing of the fixture goes through
    // it.
    Database db;

    // Company 13 has an empty kind, so the kind condition of every statement leaves it out.
    // Companies 10 and 11 both contain "müller" in different letter case. Their postcodes 801 and
    // 180 both contain "80".
    Archive()
    {
        st.prepare(
            {QStringLiteral("insert into firmenstamm (id, Firmenname, Adresse, plz, ort, Kunde_Lieferant) values"
                            " (10, 'MÜLLER Erdbau', 'Bahnweg 1', '801', 'Graz', 'K'),"
                            " (11, 'Müller Kies', 'Au 2', '180', 'Wien', 'L'),"
                            " (12, 'O''Brien & Co', 'Kai 3', '9000', 'Linz', 'A'),"
                            " (13, 'Ohne Art', 'Feld 4', '800', 'Enns', '')"),
             QStringLiteral("insert into produktstamm (id, Artikelbezeichnung) values (20, 'Kies'), (21, 'Sand')"),
             QStringLiteral("insert into fahrzeugstamm (id, Fahrzeugbeschreibung, Tara) values (30, 'LKW 1', 9000)")});
        // Opened only after prepare has written the master rows.
        db.open(st.databasePath(), false);
    }
    // wiegenummer, kind, company, direction, date, brutto, tara, netto
    void weighing(int number, const char* kind, int company, const char* direction, const QString& date,
                  double brutto = 1000, double tara = 400, double netto = 600, int product = 20)
    {
        // Every weighing uses vehicle 30. The alibi texts are "B-" and "T-" followed by the weigh
        // number, so each row can be told apart in exports.
        Query(db)
            .setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, Firma_id, Material_id, Fahrzeug_id,"
                                   " ein_oder_aus, datum, brutto, Tara, netto, brutto_alibi, tara_alibi) values"
                                   " (?, ?, ?, ?, 30, ?, ?, ?, ?, ?, ?, ?)"),
                    {number, QString::fromLatin1(kind), company, product, QString::fromLatin1(direction), date, brutto,
                     tara, netto, QStringLiteral("B-%1").arg(number), QStringLiteral("T-%1").arg(number)})
            .execute();
    }
    // Six weighings placed around the day and month boundaries that wholeDays and the filter
    // tables rely on.
    void standard()
    {
        // Midnight at the start of 5 March, the first second inside that day.
        weighing(12, "Einzelwiegung", 10, "E", QStringLiteral("2026-03-05 00:00:00"));
        // The last second of 5 March, still inside the day.
        weighing(120, "Zweitwiegung", 11, "A", QStringLiteral("2026-03-05 23:59:59"));
        // An open first weighing with zero gross and net and product 21, the only row that "sand"
        // finds.
        weighing(312, "Erstwiegung", 12, "A", QStringLiteral("2026-03-31 18:30:00"), 0, 700, 0, 21);
        // Midnight starting 6 March, the first second outside the range for 5 March.
        weighing(5, "Einzelwiegung", 12, "E", QStringLiteral("2026-03-06 00:00:00"));
        weighing(7, "Einzelwiegung", 13, "E", QStringLiteral("2026-03-05 10:00:00")); // company without a kind
        // Midnight starting 1 April, just after a span that ends on 31 March.
        weighing(99, "Zweitwiegung", 10, "E", QStringLiteral("2026-04-01 00:00:00"));
    }
    // Runs the statement for f and returns column 0 of each row, the weigh number, in the result's
    // order. For an empty filter and the standard rows this gives 312, 120, 99, 12, 5.
    QList<qint64> numbers(const EvaluationFilter& f)
    {
        EvaluationResult r(db);
        r.run(EvaluationStatement(f));
        QList<qint64> out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.row(i).values[0].toLongLong();
        return out;
    }
};

// Runs pdftotext on one page (first and last page both set to page), keeping the layout and
// writing to standard output ("-"). It returns whatever the tool printed within 60 s.
QString pdfText(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the count from pdfinfo's "Pages:" line: the text after those six characters up to the line
// end, trimmed. For example, "Pages:          3" gives 3. It returns 0 when the line is missing or
// the tool printed nothing.
int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const int at = info.indexOf(QLatin1String("Pages:"));
    return at < 0 ? 0 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

// LibreOffice converts a file to PDF without complaint; the PDF's path, or empty when it failed.
QString soffice(const QString& file, const QString& outDir)
{
    QProcess p;
    // Standard output and errors are read as one stream, so an "Error" on either one fails the
    // conversion.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile folder inside outDir keeps the conversion away from the user's own LibreOffice
    // profile.
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/lo-profile"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
             QStringLiteral("--outdir"), outDir, file});
    // Allows up to three minutes for the conversion. A timeout is treated as failure.
    if (!p.waitForFinished(180000))
        return {};
    const QString out = QString::fromUtf8(p.readAll());
    // LibreOffice names the PDF after the input's complete base name, so "liste.doc" becomes
    // "liste.pdf" in outDir.
    const QString pdf = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
    // All three checks must pass. A zero exit code alone is not trusted while the output mentions
    // an error or the file is missing.
    if (p.exitCode() != 0 || out.contains(QLatin1String("Error"), Qt::CaseInsensitive) || !QFileInfo::exists(pdf)) {
        qWarning("%s", qPrintable(out));
        return {};
    }
    return pdf;
}

// The evaluation window over the standard archive. Members are destroyed in reverse order, so w
// goes first, while druck, log and the archive's database it was given still exist.
struct Window
{
    // Scripted answers for the window's questions. The tests read its questions and messages and
    // queue reasons for deletions.
    ScriptedPrompt prompt;
    Archive archive;
    MessageLog log;
    // Every line the log appends, in order. Each query adds exactly one line.
    QStringList logged;
    TAuswertungsdruck druck;
    // Weigh numbers, as text, for which the window asked for a weighing ticket.
    QStringList tickets;
    std::unique_ptr<TAuswertung> w;

    Window()
    {
        // Connected before the window is built, so no logged line is missed.
        QObject::connect(&log, &MessageLog::lineAppended, [this](const QString& l) { logged << l; });
        archive.standard();
        // The window gets the station's Dokumentation folder for photos, and a callback that
        // records each ticket request.
        w = std::make_unique<TAuswertung>(archive.db, log, archive.st.dir.filePath(QStringLiteral("Dokumentation")),
                                          druck, [this](const QString& n) { tickets << n; });
    }
    // The save dialog and preview hooks are global. Clearing them here keeps one test's scripted
    // answers out of the next test.
    ~Window()
    {
        SaveDialog::setHook(nullptr);
        TAuswertungsdruck::setPreviewHook(nullptr);
    }
    // Finds a child of the window by the given name, typed as W.
    template <typename W = QWidget> W* control(const char* name) { return child<W>(w.get(), name); }
    QTableView* grid() { return control<QTableView>("cxGrid1"); }
    // The query button ("Abfragen"). Until it is clicked, the grid holds no rows.
    void ask() { control<QPushButton>("Button1")->click(); }
};

// A station folder as installed, and the user's export folder with links into the station.
struct Installed
{
    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir station;
    // The real user export folder, not a temporary one. That is why the destructor removes the
    // links by hand.
    QString exports = ExportPlace::folder();
    QTemporaryDir other;
    // Each file holds "kostbar " plus its own path, so snapshot detects any overwrite as a changed
    // value.
    Installed()
    {
        for (const char* d : {"Data", "Dokumentation", "designer/bilder"})
            QDir(station.path()).mkpath(QLatin1String(d));
        for (const char* f :
             {"Data/daten.db", "Data/datenbank.conf", "Data/daten.key", "pondamir", "designer/pondadesign"})
            write(station.filePath(QLatin1String(f)), QByteArray("kostbar ") + f);
        // Tells ExportPlace which folder to guard. The destructor clears it again.
        ExportPlace::setStationFolder(station.path());
        // Links the operator (or anyone) may have left in the export folder.
        link(station.filePath(QStringLiteral("Data/daten.db")), QStringLiteral("tabelle.xlsx"));
        link(station.filePath(QStringLiteral("Data/neu.pdf")), QStringLiteral("neu.pdf")); // dangling
        link(station.filePath(QStringLiteral("Data")), QStringLiteral("ablage"));
        link(station.filePath(QStringLiteral("designer/bilder")), QStringLiteral("bilder"));
        // The relative target is resolved from the export folder. It reaches Data/daten.db only by
        // going through the "ablage" link.
        link(QStringLiteral("ablage/daten.db"), QStringLiteral("relativ.doc")); // relative, through a link
    }
    ~Installed()
    {
        // Only the links are removed. The targets belong to the station, which QTemporaryDir
        // deletes.
        for (const char* l : {"tabelle.xlsx", "neu.pdf", "ablage", "bilder", "relativ.doc"})
            QFile::remove(QDir(exports).filePath(QLatin1String(l)));
        ExportPlace::setStationFolder(QString());
    }
    // QVERIFY in a void helper returns from the helper only. The failure is still recorded for the
    // running test.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void link(const QString& target, const QString& name)
    {
        QVERIFY(QFile::link(target, QDir(exports).filePath(name)));
    }
    // The station's files as they are, to see that nothing was written.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(station.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            QFile file(f);
            file.open(QIODevice::ReadOnly);
            out[f] = file.readAll();
        }
        return out;
    }
};

} // namespace

class EvaluationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statementWithAllFiltersEmpty()
    {
        // An empty filter: no text, date or choice conditions.
        const EvaluationStatement s{EvaluationFilter{}};
        // The "id>0" line is always present, so every later condition can begin with "and". With
        // no kind chosen, all three kinds are listed, and an empty kind matches none.
        QCOMPARE(s.lines(), (QStringList{QStringLiteral("SELECT * from wiegung_gesamt  "), QStringLiteral(" where id>0"),
                                         QStringLiteral(" and ((Kunde_lieferant='A') or (Kunde_lieferant='K') or "
                                                        "(Kunde_lieferant='L') )"),
                                         QStringLiteral(" order by wiegenummer desc ")}));
        // An empty filter binds no values.
        QCOMPARE(s.values(), QVariantList());
        Archive a;
        a.standard();
        // Newest weigh number first; the company without a kind never appears.
        QCOMPARE(a.numbers({}), (QList<qint64>{312, 120, 99, 12, 5}));
    }

    // Each row fills one text field. line is the expected lines()[2], and numbers is what the
    // standard archive yields. For example, plz "80" matches 801 (company 10: 99, 12) and 180
    // (company 11: 120). Company 13's 800 drops out through its empty kind.
    void filters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<qint64>>("numbers");
        using L = QList<qint64>;
        // Matching ignores letter case for the umlaut as well.
        QTest::newRow("müller finds MÜLLER and Müller") << "firma"
                                                        << "müller"
                                                        << " and (Firmagesamt like ?)" << L{120, 99, 12};
        // The quote goes in as part of a bound value, matching company 12's weighings 312 and 5.
        QTest::newRow("a quote is a character") << "firma"
                                                << "o'brien"
                                                << " and (Firmagesamt like ?)" << L{312, 5};
        QTest::newRow("address") << "adresse"
                                 << "BAHN"
                                 << " and (adresse like ?)" << L{99, 12};
        QTest::newRow("postcode 80 in 801 and 180") << "plz"
                                                    << "80"
                                                    << " and ((plz) like ?)" << L{120, 99, 12};
        QTest::newRow("town") << "ort"
                              << "wien"
                              << " and (ort like ?)" << L{120};
        QTest::newRow("product") << "produkt"
                                 << "sand"
                                 << " and (produktgesamt like ?)" << L{312};
        // All weighings share vehicle 30, so every row with a kind is found.
        QTest::newRow("vehicle") << "fahrzeug"
                                 << "lkw"
                                 << " and (fahrzeuggesamt like ?)" << L{312, 120, 99, 12, 5};
        // The number is matched as text containing "12", so 12, 120 and 312 are all found.
        QTest::newRow("weigh number 12 in 12, 120 and 312") << "wiegenummer"
                                                            << "12"
                                                            << " and (wiegenummer like ?)" << L{312, 120, 12};
    }

    void filters()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, line);
        QFETCH(QList<qint64>, numbers);
        EvaluationFilter f;
        // Parallel arrays map each field name to its filter member. A name matching none would
        // leave the filter empty.
        QString* fields[] = {&f.firma, &f.adresse, &f.plz, &f.ort, &f.produkt, &f.fahrzeug, &f.wiegenummer};
        const char* names[] = {"firma", "adresse", "plz", "ort", "produkt", "fahrzeug", "wiegenummer"};
        for (int i = 0; i < 7; ++i) {
            if (field == QLatin1String(names[i]))
                *fields[i] = value;
        }
        const EvaluationStatement s(f);
        QCOMPARE(s.lines()[2], line);
        // The single bound value wraps the text in percent signs for a contains match. For
        // example, "12" becomes "%12%".
        QCOMPARE(s.values(), QVariantList{QLatin1Char('%') + value + QLatin1Char('%')});
        Archive a;
        a.standard();
        QCOMPARE(a.numbers(f), numbers);
    }

    void choices_data()
    {
        // item 0 is the default and leaves the group unrestricted. Items 1 and 2 select one side.
        QTest::addColumn<int>("group"); // firmenart, verwiegeart, einoderausgang
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<qint64>>("numbers");
        using L = QList<qint64>;
        // Customers also take kind 'A' companies. That gives companies 12 and 10, so 312, 99, 12
        // and 5.
        QTest::newRow("Kunde") << 0 << 1 << " and ((Kunde_lieferant='A') or (Kunde_lieferant='K') )"
                               << L{312, 99, 12, 5};
        // Suppliers with kind 'A': companies 12 and 11, so 312, 120 and 5.
        QTest::newRow("Lieferant") << 0 << 2 << " and ((Kunde_lieferant='A') or (Kunde_lieferant='L') )"
                                   << L{312, 120, 5};
        // Anything not a single weighing, so both first and second weighings.
        QTest::newRow("Erst/Zweitwiegungen") << 1 << 1 << " and ((wiegeart<>'Einzelwiegung'))" << L{312, 120, 99};
        QTest::newRow("Einzelwiegungen") << 1 << 2 << " and ((wiegeart='Einzelwiegung'))" << L{12, 5};
        QTest::newRow("Eingang") << 2 << 1 << " and ((ein_oder_aus='E'))" << L{99, 12, 5};
        QTest::newRow("Ausgang") << 2 << 2 << " and ((ein_oder_aus='A'))" << L{312, 120};
    }

    void choices()
    {
        QFETCH(int, group);
        QFETCH(int, item);
        QFETCH(QString, line);
        QFETCH(QList<qint64>, numbers);
        EvaluationFilter f;
        // Pointers in the same order as the group column's numbering.
        int* groups[] = {&f.firmenart, &f.verwiegeart, &f.einoderausgang};
        *groups[group] = item;
        const QStringList lines = EvaluationStatement(f).lines();
        // Checks membership, not position, since the choice lines' places depend on which groups
        // are set. On failure, all lines are shown joined by '|'.
        QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('|'))));
        Archive a;
        a.standard();
        QCOMPARE(a.numbers(f), numbers);
    }

    // The rows and sums come from the base tables; they are the rows of the view the statement names,
    // quick entries, missing master rows and empty keys included.
    void baseTablesGiveTheViewsRows()
    {
        Archive a;
        a.standard();
        // Three extra rows. 700 points at master rows 1, which have no name, and carries quick
        // names. 701 has a missing product 999 and no vehicle id. 702 has a missing company 999.
        // Some quick names are NULL.
        Query q(a.db);
        // Quick entries point at the master rows without a name (1 in each table of a new database).
        q.setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, Firma_id, schnellfirma, Material_id,"
                                " schnellmaterial, Fahrzeug_id, schnellfahrzeug, ein_oder_aus, datum, netto, brutto, Tara)"
                                " values (700, 'Einzelwiegung', 1, 'Müller Hand', 1, 'Sandhand', 1, 'LKW Hand', 'E',"
                                " '2026-03-05 12:00:00', 5, 6, 1),"
                                " (701, 'Einzelwiegung', 10, NULL, 999, 'Sand lose', NULL, 'LKW lose', 'A',"
                                " '2026-03-05 13:00:00', 7, 8, 1),"
                                " (702, 'Einzelwiegung', 999, 'Müller weg', 20, NULL, 30, NULL, 'A',"
                                " '2026-03-05 14:00:00', 9, 10, 1)"))
            .execute();
        // The empty text adds no text condition. "hand" only matches quick names. "7" matches
        // numbers such as 7, 700, 701 and 702.
        const QStringList texts = {QString(), QStringLiteral("müller"), QStringLiteral("sand"), QStringLiteral("lkw"),
                                   QStringLiteral("hand"), QStringLiteral("7")};
        int compared = 0;
        for (const QString& text : texts) {
            // Every text in every field, with every kind: 6 × 7 × 3 = 126 statements.
            for (int field = 0; field < 7; ++field) {
                for (int kind = 0; kind < 3; ++kind) {
                    EvaluationFilter f;
                    QString* fields[] = {&f.firma, &f.adresse, &f.plz, &f.ort, &f.produkt, &f.fahrzeug, &f.wiegenummer};
                    *fields[field] = text;
                    f.firmenart = kind;
                    // These formulas vary the other two choices so that they take every value in
                    // differing pairs. For example, field 2 with kind 1 gives verwiegeart 0 and
                    // einoderausgang 2.
                    f.verwiegeart = (field + kind) % 3;
                    f.einoderausgang = (field * 2 + kind) % 3;
                    const EvaluationStatement s(f);
                    // The ids in order and the sum of the net weights.
                    auto read = [&](const QString& sql, const QVariantList& values) {
                        Query q(a.db);
                        q.setSql(sql, values);
                        QStringList ids;
                        double sum = 0;
                        q.each([&](const Query& r) {
                            ids << r.field(0, 0).asText();
                            sum += r.field(0, 1).asDouble();
                            return true;
                        });
                        return std::make_pair(ids.join(QLatin1Char(',')), sum);
                    };
                    // The server compares a number with a pattern only as a text.
                    const QString where = QString(s.where()).replace(
                        QStringLiteral("(wiegenummer like ?)"), QStringLiteral("(CAST(wiegenummer AS TEXT) like ?)"));
                    // Both reads order by id, so the id lists compare row for row.
                    const auto view = read(
                        QStringLiteral("select id, netto from wiegung_gesamt where %1 order by id").arg(where), s.values());
                    // The same filter expressed on the base table wiegung with its own bound
                    // values. It must give exactly the view's ids and net sum.
                    const auto base = read(
                        QStringLiteral("select w.id, w.netto from wiegung w where %1 order by w.id").arg(s.baseWhere()),
                        s.baseValues());
                    QCOMPARE(base.first, view.first);
                    QCOMPARE(base.second, view.second);
                    ++compared;
                }
            }
        }
        // Proves that no combination was skipped.
        QCOMPARE(compared, 6 * 7 * 3);
    }

    // An archive of 100,000 weighings over three years, copied from its file to a server, is evaluated
    // there with the same rows, in the same order, and the same sums.
    void copiedToAServerEvaluatesAlike()
    {
        // Skipped unless a test server is configured.
        if (!TestServer::active())
            QSKIP("needs the test server");
        QTemporaryDir dir;
        Database file;
        // A new database file under Data, filled directly with generated rows.
        file.open(dir.filePath(QStringLiteral("Data/daten.db")), true);
        // 400 companies, ids 101 to 500, with names that vary in case and umlauts, three towns and
        // 97 postcodes. The kind cycles K, L, A in runs of three i: i = 1–2 give K, 3–5 give L,
        // 6–8 give A, 9–11 give K.
        file.exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 400)"
            " insert into firmenstamm (id, Firmenname, Adresse, plz, ort, Kunde_Lieferant)"
            " select 100 + i, case i % 4 when 0 then 'Müller ' when 1 then 'MÜLLER Bau ' when 2 then 'Huber ' else"
            " 'Öztürk ' end || i, 'Weg ' || i, 1000 + i % 97, case i % 3 when 0 then 'Graz' when 1 then 'Wien' else"
            " 'Linz' end, substr('KLA', 1 + (i / 3) % 3, 1) from n"));
        file.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 30)"
                                 " insert into produktstamm (id, Artikelbezeichnung) select 100 + i, 'Kies ' || i from n"));
        // 100,000 weighings 15 minutes apart from 1 January 2023, 06:00, so the last one is
        // 1,500,000 minutes later, a little under three years. Every 50th uses company 1 with the
        // quick name "Schnell " plus i % 7. Every 5th goes out. Gross and net end in .5, so the
        // sums carry decimals.
        file.exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
            " insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id, Fahrzeug_id, schnellfirma,"
            " brutto, Tara, netto, brutto_alibi, tara_alibi, ein_oder_aus)"
            " select i, case i % 3 when 0 then 'Einzelwiegung' when 1 then 'Zweitwiegung' else 'Erstwiegung' end,"
            " datetime('2023-01-01 06:00:00', '+' || (i * 15) || ' minutes'), case when i % 50 = 0 then 1 else"
            " 101 + i % 400 end, 101 + i % 30, null, case when i % 50 = 0 then 'Schnell ' || (i % 7) end,"
            " 20000 + i % 977 + 0.5, 9000 + i % 301, 11000 + i % 977 - i % 301 + 0.5, 'B-' || i, 'T-' || i,"
            " case when i % 5 = 0 then 'A' else 'E' end from n"));
        Database server;
        const QString address = TestServer::newWholeDatabase();
        // Opened through the owner's address to receive the copy and the grants.
        server.openServer(TestServer::ownerAddress(address), false, true);
        const ServerCopy::Counts counts = ServerCopy::run(file, server);
        // Checks that all 100,000 weighings arrived before anything is compared.
        QVERIFY(counts.contains({QStringLiteral("wiegung"), 100000}));
        ServerSetup::grant(server, QStringLiteral("pondamir_station"));
        // Reopened on the plain address after the grant, so the evaluation runs with the station
        // role's rights.
        server.openServer(address, false);

        // Runs one filter on both databases. It requires at least one row so the comparison cannot
        // pass on two empty results. It then compares row counts, all three sums, and the first,
        // second, middle and last rows by id, by the display text of all ten columns, and by date.
        const auto same = [&](const EvaluationFilter& f, const char* what) {
            EvaluationResult onFile(file), onServer(server);
            onFile.run(EvaluationStatement(f));
            onServer.run(EvaluationStatement(f));
            QVERIFY2(onFile.rowCount() > 0, what);
            QCOMPARE(onServer.rowCount(), onFile.rowCount());
            QCOMPARE(onServer.sums().brutto, onFile.sums().brutto);
            QCOMPARE(onServer.sums().tara, onFile.sums().tara);
            QCOMPARE(onServer.sums().netto, onFile.sums().netto);
            for (int row : {0, 1, onFile.rowCount() / 2, onFile.rowCount() - 1}) {
                QCOMPARE(onServer.row(row).id, onFile.row(row).id);
                for (int c = 0; c < 10; ++c)
                    QCOMPARE(EvaluationResult::cellText(onServer.row(row).values[c]),
                             EvaluationResult::cellText(onFile.row(row).values[c]));
                QCOMPARE(onServer.row(row).datum, onFile.row(row).datum);
            }
        };
        same({}, "all");
        EvaluationFilter f;
        f.firma = QStringLiteral("müller");
        same(f, "company, any letter case");
        f = {};
        // Quick names only: the every-50th weighings with i % 7 equal to 3.
        f.firma = QStringLiteral("schnell 3");
        same(f, "quick entry");
        f = {};
        f.ort = QStringLiteral("WIEN");
        f.firmenart = EvaluationFilter::Kunde;
        f.einoderausgang = EvaluationFilter::Ausgang;
        same(f, "town, customers, out");
        f = {};
        // A span given by its first and last day, both inclusive.
        f.zeitleiste = EvaluationFilter::Zeitspanne;
        f.datumvon = QDate(2024, 2, 1);
        f.datumbis = QDate(2024, 3, 31);
        f.verwiegeart = EvaluationFilter::Einzelwiegungen;
        same(f, "two months of single weighings");
        f = {};
        f.wiegenummer = QStringLiteral("777");
        f.produkt = QStringLiteral("kies 1");
        same(f, "number and product");
    }

    void wholeDays()
    {
        Archive a;
        a.standard();
        EvaluationFilter f;
        f.zeitleiste = EvaluationFilter::Einzeltag;
        f.datumvon = QDate(2026, 3, 5);
        const EvaluationStatement day(f);
        // A half-open range: from the day's midnight, up to but not including the next one.
        QCOMPARE(day.lines()[3], QStringLiteral(" and ( datum >= ? and datum < ?)"));
        // Bound as text timestamps. The end is the following midnight.
        QCOMPARE(day.values(),
                 (QVariantList{QStringLiteral("2026-03-05 00:00:00"), QStringLiteral("2026-03-06 00:00:00")}));
        // The whole day, from midnight to the last second; not the midnight after it.
        QCOMPARE(a.numbers(f), (QList<qint64>{120, 12}));
        // Ending on 31 March covers that whole day, so 312 at 18:30 is included and 99 at 1 April
        // midnight is not.
        f.zeitleiste = EvaluationFilter::Zeitspanne;
        f.datumvon = QDate(2026, 3, 1);
        f.datumbis = QDate(2026, 3, 31);
        QCOMPARE(a.numbers(f), (QList<qint64>{312, 120, 12, 5})); // 31 March at 18:30 included
        // The range is not swapped when the end precedes the start, so nothing is found.
        f.datumbis = QDate(2026, 2, 28); // the end before the start
        QCOMPARE(a.numbers(f), QList<qint64>());
    }

    // Expected texts use a dot for thousands and a comma for decimals, with two decimals and the
    // unit after a space.
    void weightTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("300,5") << 300.5 << "300,50 Kg";
        QTest::newRow("thousands") << 12345.5 << "12.345,50 Kg";
        QTest::newRow("millions") << 1234567.891 << "1.234.567,89 Kg";
        // No digit is written before the comma when the integer part is zero.
        QTest::newRow("zero") << 0.0 << ",00 Kg";
        QTest::newRow("below one") << 0.5 << ",50 Kg";
        QTest::newRow("negative") << -1234.5 << "-1.234,50 Kg";
        // In binary floating point 0.1 + 0.2 is slightly above 0.3. The text must still show
        // exactly ",30".
        QTest::newRow("no float noise") << 0.1 + 0.2 << ",30 Kg";
        // 2.675 is stored as slightly less than 2.675 in binary, yet the expected text rounds up
        // to 2,68.
        QTest::newRow("rounding") << 2.675 << "2,68 Kg";
    }

    void weightTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(WeightFormat::grouped(value, QStringLiteral("Kg")), text);
    }

    void windowQueriesSumsAndLogs()
    {
        Window t;
        QCOMPARE(t.grid()->model()->rowCount(), 0); // closed until the first "Abfragen"
        auto* firma = t.control<QLineEdit>("Firma");
        // Shown and exposed so that the key click reaches the line edit.
        t.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.w.get()));
        firma->setText(QStringLiteral("müller"));
        QTest::keyClick(firma, Qt::Key_Return); // Enter in a filter searches, once
        // "müller" finds 120 (company 11) and 99 and 12 (company 10).
        QCOMPARE(t.grid()->model()->rowCount(), 3);
        QCOMPARE(t.logged.size(), 1);
        // The logged statement has its lines joined by newlines and the bound value written in
        // quotes.
        QVERIFY(t.logged[0].startsWith(QStringLiteral("SELECT * from wiegung_gesamt  \n where id>0\n and (Firmagesamt"
                                                      " like '%müller%')")));
        // Three rows of net weight 600 each.
        QCOMPARE(t.control<QLabel>("summe_netto")->text(), QStringLiteral("1.800,00 Kg"));
        QCOMPARE(t.control<QLabel>("summe_netto")->accessibleName(), QStringLiteral("Summe Netto 1.800,00 Kg"));
        // Columns, captions, widths and alignment as the grid shows them.
        QAbstractItemModel* m = t.grid()->model();
        QStringList captions;
        for (int c = 0; c < 10; ++c)
            captions << m->headerData(c, Qt::Horizontal).toString();
        // The captions show column names as the grid presents them, lower case included.
        QCOMPARE(captions, (QStringList{"WNr.", "Firmenname", "Adresse", "plz", "Ort", "Produkt", "fahrzeuggesamt",
                                        "Brutto", "Tara", "netto"}));
        QCOMPARE(t.grid()->columnWidth(1), 200);
        QCOMPARE(t.grid()->columnWidth(7), 107);
        QCOMPARE(m->headerData(7, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
        QCOMPARE(m->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(219, 227, 230));
        QCOMPARE(m->index(0, 6).data(Qt::BackgroundRole).value<QColor>(), QColor(248, 226, 194));
        // Rows are ordered newest number first, so 120 heads the three.
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("120"));

        // The footer of 100 + 200,5 + 0.
        Query(t.archive.db).setSql(QStringLiteral("update wiegung set brutto=100 where wiegenummer=120")).execute();
        Query(t.archive.db).setSql(QStringLiteral("update wiegung set brutto=200.5 where wiegenummer=99")).execute();
        Query(t.archive.db).setSql(QStringLiteral("update wiegung set brutto=0 where wiegenummer=12")).execute();
        t.ask();
        QCOMPARE(t.control<QLabel>("summe_brutto")->text(), QStringLiteral("300,50 Kg"));
        // One more log line per query.
        QCOMPARE(t.logged.size(), 2);
        // A weighing stored after "Abfragen" appears with the next one only.
        t.archive.weighing(500, "Einzelwiegung", 10, "E", QStringLiteral("2026-05-01 10:00:00"));
        // The grid keeps the earlier result until the next query.
        QCOMPARE(t.grid()->model()->rowCount(), 3);
        t.ask();
        QCOMPARE(t.grid()->model()->rowCount(), 4);

        // Filters and result stay between openings.
        Modal::setHook([](QDialog*) {});
        Modal::run(t.w.get());
        Modal::setHook(nullptr);
        // The filter text and the four rows survive the window being opened again.
        QCOMPARE(firma->text(), QStringLiteral("müller"));
        QCOMPARE(t.grid()->model()->rowCount(), 4);
    }

    void rowActions()
    {
        Window t;
        t.ask();
        // The unfiltered rows are 312, 120, 99, 12, 5, so row 1 is 120.
        t.grid()->setCurrentIndex(t.grid()->model()->index(1, 0)); // 120
        // The ticket request carries the current row's weigh number.
        child<QAction>(t.w.get(), "Wiegeschein1")->trigger();
        QCOMPARE(t.tickets, QStringList{QStringLiteral("120")});
        const QString photos = t.archive.st.dir.filePath(QStringLiteral("Dokumentation"));
        QDir().mkpath(photos);
        // Photo files are named as the weigh number, an underscore and a running number. They are
        // created empty and in reverse order, and must be opened sorted.
        for (const char* f : {"120_4.bmp", "120_1.bmp"}) {
            QFile file(QDir(photos).filePath(QString::fromLatin1(f)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        g_opened.clear();
        PhotoViewer::setOpener(recordOpen);
        child<QAction>(t.w.get(), "Verwiegefotos1")->trigger();
        PhotoViewer::setOpener(nullptr);
        QCOMPARE(g_opened, (QStringList{QStringLiteral("120_1.bmp"), QStringLiteral("120_4.bmp")}));

        // Delete: Cancel keeps it, OK deletes any kind (here an open first weighing) and keeps the photos.
        t.grid()->setCurrentIndex(t.grid()->model()->index(0, 0)); // 312, a first weighing
        // The prompt has no reason queued, so the deletion is cancelled.
        child<QAction>(t.w.get(), "Wiegunglschen1")->trigger(); // cancelled: no reason given
        // The question names the weighing that goes.
        QVERIFY2(t.prompt.questions.last().startsWith(
                     QStringLiteral("Möchten Sie die Wiegung wirklich unwiederruflich löschen?\n\nWiegenummer 312, "
                                    "O'Brien & Co, 31.03.2026 18:30:00, Erstgewicht ")),
                 qPrintable(t.prompt.questions.last()));
        // All five rows remain after the cancel.
        QCOMPARE(t.grid()->model()->rowCount(), 5);
        // One reason is queued for the next deletion question.
        t.prompt.reasons = {QStringLiteral("Fehlwiegung")};
        child<QAction>(t.w.get(), "Wiegunglschen1")->trigger();
        QCOMPARE(t.grid()->model()->rowCount(), 4);
        QCOMPARE(t.grid()->model()->index(0, 0).data().toString(), QStringLiteral("120"));
        // Deletes 120 as well. The remaining rows 99, 12 and 5 sum to 3 × 600, shown in the
        // footer.
        t.grid()->setCurrentIndex(t.grid()->model()->index(0, 0));
        t.prompt.reasons = {QStringLiteral("Fehlwiegung")};
        child<QAction>(t.w.get(), "Wiegunglschen1")->trigger();
        // Deleting the weighing leaves its photo files in place.
        QVERIFY(QFileInfo::exists(QDir(photos).filePath(QStringLiteral("120_1.bmp"))));
        QCOMPARE(t.control<QLabel>("summe_netto")->text(), QStringLiteral("1.800,00 Kg"));
    }

    void spreadsheetReadBack()
    {
        Archive a;
        // 120 single weighings of company 10. Weighing n has gross 1000 + n and net 600 + n.
        for (int n = 1; n <= 120; ++n)
            a.weighing(n, "Einzelwiegung", 10, "E", QStringLiteral("2026-03-05 10:00:00"), 1000 + n, 400, 600 + n);
        EvaluationResult r(a.db);
        r.run(EvaluationStatement{{}});
        QTemporaryDir dir;
        // A name typed as .txt is written as .xlsx.
        const QString file = SpreadsheetExport::fileName(dir.filePath(QStringLiteral("auswertung.txt")));
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("auswertung.xlsx"));
        QString error;
        QVERIFY2(SpreadsheetExport::write(file, r, error), qPrintable(error));
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        // One header row, 120 data rows and one footer row.
        QCOMPARE(xml.count(QStringLiteral("<row ")), 1 + 120 + 1);
        QVERIFY(xml.contains(QStringLiteral("Firmenname")));
        // Numbers as numbers: the newest weighing's gross 1120 in H2, the footer's net sum in J122.
        QVERIFY(xml.contains(QRegularExpression(QStringLiteral("<c r=\"H2\"[^>]*><v>1120</v></c>"))));
        // 600 × 120 + (1 + … + 120) = 72000 + 7260 = 79260. The integer division is exact because
        // 120 × 121 is even.
        const double netSum = 600 * 120 + 120 * 121 / 2;
        QVERIFY2(xml.contains(QRegularExpression(QStringLiteral("<c r=\"J122\"[^>]*><v>%1</v></c>").arg(netSum))),
                 qPrintable(xml.right(600)));
        // The ".teil" working file is gone after a successful write.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".teil")));

        // Cancelled halfway: nothing left under the name, an older file kept.
        QString again;
        // The progress callback returns false, which cancels. The error text stays empty because a
        // cancel is not an error, and the earlier file survives.
        QVERIFY(!SpreadsheetExport::write(file, r, again, [](qint64) { return false; }) && again.isEmpty());
        QVERIFY(QFileInfo(file).size() > 0);
        const QString fresh = dir.filePath(QStringLiteral("neu.xlsx"));
        QVERIFY(!SpreadsheetExport::write(fresh, r, again, [](qint64) { return false; }));
        QVERIFY(!QFileInfo::exists(fresh));
        // Neither the cancelled new file nor any working file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("auswertung.xlsx")});

        // The rest needs LibreOffice to render the workbook.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            QSKIP("LibreOffice is not installed");
        const QString pdf = soffice(file, dir.path());
        QVERIFY(!pdf.isEmpty());
        // When PONDA_KEEP names a folder, the PDF is copied there to be looked at.
        if (qEnvironmentVariableIsSet("PONDA_KEEP"))
            QFile::copy(pdf, qEnvironmentVariable("PONDA_KEEP") + QStringLiteral("/tabelle.pdf"));
        const QString text = pdfText(pdf, 1);
        QVERIFY2(text.contains(QStringLiteral("Firmenname")) && text.contains(QStringLiteral("MÜLLER Erdbau")),
                 qPrintable(text.left(400)));
    }

    void summaryListPdfAndRtf()
    {
        Archive a;
        for (int n = 1; n <= 50; ++n) // 18 rows on the first page, 21 on the next: three pages
            a.weighing(n, "Zweitwiegung", 10, "A", QStringLiteral("2026-03-05 10:00:00"), 1234.5, 0.5, 1234);
        EvaluationResult r(a.db);
        r.run(EvaluationStatement{{}});
        QTemporaryDir dir;
        QString error;
        const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
        // The date passed in appears in the title band.
        QVERIFY2(SummaryList::writePdf(pdf, r, QDate(2026, 12, 12), error), qPrintable(error));
        QCOMPARE(pdfPages(pdf), 3);
        if (qEnvironmentVariableIsSet("PONDA_KEEP"))
            QFile::copy(pdf, qEnvironmentVariable("PONDA_KEEP") + QStringLiteral("/liste.pdf"));
        const QString first = pdfText(pdf, 1);
        QVERIFY2(first.contains(QStringLiteral("Zusammenfassung")) && first.contains(QStringLiteral("Seite:")) &&
                     first.contains(QStringLiteral("12.12.2026")) && first.contains(QStringLiteral("Alibi Brutto")),
                 qPrintable(first));
        // Gross 1234.5 is printed as "1.234,50 kg" and tara 0.5 as ",50 kg".
        QVERIFY(first.contains(QStringLiteral("1.234,50 kg")) && first.contains(QStringLiteral(",50 kg")));
        // Pages after the first carry rows only, without the title band.
        for (int page : {2, 3}) {
            const QString text = pdfText(pdf, page);
            QVERIFY(!text.contains(QStringLiteral("Zusammenfassung")) && !text.contains(QStringLiteral("Seite:")) &&
                    !text.contains(QStringLiteral("Alibi Brutto")));
            QVERIFY(text.contains(QStringLiteral("MÜLLER Erdbau")));
        }
        // Our addition: the sums on the last page.
        QVERIFY(pdfText(pdf, 3).contains(QStringLiteral("61.725,00 kg")));

        // Rich Text under the name as typed, whatever its extension.
        const QString rtf = dir.filePath(QStringLiteral("liste.txt"));
        QVERIFY2(SummaryList::writeRtf(rtf, r, QDate(2026, 12, 12), error), qPrintable(error));
        QFile f(rtf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The file begins with the RTF header even though it is named .txt.
        QVERIFY(content.startsWith("{\\rtf1"));
        // The title appears once, not once per page.
        QCOMPARE(content.count("Zusammenfassung"), 1);
        // Ü is written as an RTF Unicode escape, code 220, with "?" as the fallback character.
        QVERIFY(content.contains("M\\u220?LLER Erdbau"));
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            QSKIP("LibreOffice is not installed");
        // Under the dialog's default extension, as the operator would open it.
        const QString doc = dir.filePath(QStringLiteral("liste.doc"));
        // Copied, not renamed, so the .txt file keeps its contents.
        QVERIFY(QFile::copy(rtf, doc));
        const QString converted = soffice(doc, dir.path());
        QVERIFY(!converted.isEmpty());
        if (qEnvironmentVariableIsSet("PONDA_KEEP"))
            QFile::copy(converted, qEnvironmentVariable("PONDA_KEEP") + QStringLiteral("/liste-rtf.pdf"));
        QProcess all;
        all.start(QStringLiteral("pdftotext"), {converted, QStringLiteral("-")});
        all.waitForFinished(60000);
        const QString text = QString::fromUtf8(all.readAllStandardOutput());
        QCOMPARE(text.count(QStringLiteral("Zusammenfassung")), 1);
        // Each of the 50 rows shows up once after conversion.
        QCOMPARE(text.count(QStringLiteral("MÜLLER Erdbau")), 50);
        QVERIFY(text.contains(QStringLiteral("61.725,00 kg")));
    }

    void saveGuard_data()
    {
        QTest::addColumn<QString>("where");  // S: the station folder, E: the export folder, O: elsewhere
        QTest::addColumn<QString>("path");   // below that
        // In the code, "-" means accepted. Any other value is a folder under the station whose
        // resolved path the refusal names, and an empty value names the station folder itself.
        QTest::addColumn<QString>("folder"); // the station's folder the message names; empty: accepted
        QTest::newRow("the database") << "S"
                                      << "Data/daten.db"
                                      << "Data";
        QTest::newRow("its connection file") << "S"
                                             << "Data/datenbank.conf"
                                             << "Data";
        QTest::newRow("a new file in Data") << "S"
                                            << "Data/auswertung.xlsx"
                                            << "Data";
        QTest::newRow("the program") << "S"
                                     << "pondamir"
                                     << "";
        QTest::newRow("the program folder") << "S"
                                            << "liste.pdf"
                                            << "";
        QTest::newRow("Dokumentation") << "S"
                                       << "Dokumentation/x.pdf"
                                       << "Dokumentation";
        QTest::newRow("designer") << "S"
                                  << "designer/x"
                                  << "designer";
        // A folder that does not exist yet is still refused by where it would lie.
        QTest::newRow("below designer, not yet there") << "S"
                                                       << "designer/neu/x.pdf"
                                                       << "designer";
        // The ".." is resolved, so the path lands in Data.
        QTest::newRow("dots from Dokumentation into Data") << "S"
                                                           << "Dokumentation/../Data/daten.db"
                                                           << "Data";
        QTest::newRow("a link in the export folder onto the database") << "E"
                                                                       << "tabelle.xlsx"
                                                                       << "Data";
        // A dangling link is judged by its target, which would lie in Data.
        QTest::newRow("a link to a file not yet in Data") << "E"
                                                          << "neu.pdf"
                                                          << "Data";
        QTest::newRow("a linked folder") << "E"
                                         << "ablage/daten.key"
                                         << "Data";
        QTest::newRow("a relative link through a linked folder") << "E"
                                                                 << "relativ.doc"
                                                                 << "Data";
        // Read as text, "bilder/../../Data" would leave the station; the file system goes up from
        // designer/bilder.
        QTest::newRow("dots after a linked folder") << "E"
                                                    << "bilder/../../Data/daten.db"
                                                    << "Data";
        QTest::newRow("the export folder") << "E"
                                           << "Auswertung 2026-12-12.xlsx"
                                           << "-";
        // A temporary folder outside both the station and the export folder.
        QTest::newRow("a folder of its own") << "O"
                                             << "liste.doc"
                                             << "-";
        QTest::newRow("dots that leave the export folder") << "E"
                                                           << "../Pondamir/liste.doc"
                                                           << "-";
    }

    void saveGuard()
    {
        QFETCH(QString, where);
        QFETCH(QString, path);
        QFETCH(QString, folder);
        Window t;
        Installed in;
        // S, E or O picks the base folder the path is appended to.
        const QString base = where == QLatin1String("S")   ? in.station.path()
                             : where == QLatin1String("E") ? in.exports
                                                           : in.other.path();
        const QString target = base + QLatin1Char('/') + path;
        // Empty when the target is accepted. Otherwise the message the window shows.
        const QString refused = ExportPlace::refusal(target);
        // Taken before any button is clicked, to prove afterwards that no station file changed.
        const auto before = in.snapshot();
        if (folder == QLatin1String("-")) {
            QCOMPARE(refused, QString());
        } else {
            // The message names the folder resolved through links, cleaned, and in native
            // separators.
            const QString named = ExportPlace::resolved(QDir(in.station.path()).filePath(folder));
            QVERIFY2(refused.startsWith(QStringLiteral("Im Ordner %1 wird nichts gespeichert")
                                            .arg(QDir::toNativeSeparators(QDir::cleanPath(named)))),
                     qPrintable(refused));
        }
        // Through the window: the dialog answered with the name, then, when refused, cancelled.
        for (const char* button : {"SpeedButton7", "SpeedButton8", "SpeedButton9"}) {
            t.prompt.messages.clear();
            QStringList answers{target};
            // The first dialog answer is the target and any later one is empty. A refused save is
            // therefore followed by a cancelled dialog, not a loop.
            SaveDialog::setHook(
                [&](const QString&, const QString&) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
            t.control<QToolButton>(button)->click();
            if (folder == QLatin1String("-")) {
                QCOMPARE(t.prompt.messages, QStringList());
                // The workbook button writes under the .xlsx name that fileName derives. The other
                // two keep the name as typed.
                const QString written = QLatin1String(button) == QLatin1String("SpeedButton7")
                                            ? SpreadsheetExport::fileName(target)
                                            : target;
                QVERIFY2(QFileInfo(written).size() > 0, qPrintable(written));
                // Accepted exports are readable and writable by the owner only.
                QCOMPARE(fileMode(written), 0600);
                QFile::remove(written);
            } else {
                // Exactly one message per refused save: the same text that refusal returned.
                QCOMPARE(t.prompt.messages, QStringList{refused});
            }
        }
        QCOMPARE(in.snapshot(), before);
        // The links are still links: nothing was put in their place either.
        for (const char* l : {"tabelle.xlsx", "neu.pdf", "ablage", "bilder", "relativ.doc"})
            QVERIFY(QFileInfo(QDir(in.exports).filePath(QLatin1String(l))).isSymLink());
    }

    void exportsStartInTheUsersFolderWithADatedName()
    {
        // The tests run in a home of their own.
        QVERIFY(QDir::homePath().startsWith(QDir::tempPath()));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The documents folder sits under the test's own home.
        QCOMPARE(documents, QDir::homePath() + QStringLiteral("/Documents"));
        // Removed first so that the folder's creation and its 0700 mode are checked fresh.
        QDir(documents + QStringLiteral("/Pondamir")).removeRecursively();
        Window t;
        // The clock is fixed at 23:59:58 on 12 December, so every offered name carries that date.
        Clock::set(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 58)));
        QStringList offered;
        // Records the suffix and the offered name, then accepts the offer unchanged.
        SaveDialog::setHook([&](const QString& suffix, const QString& offer) {
            offered << suffix + QLatin1Char('|') + offer;
            return offer;
        });
        const QString folder = documents + QStringLiteral("/Pondamir");
        QCOMPARE(ExportPlace::folder(), folder); // made on first use, for the user alone
        QCOMPARE(fileMode(folder), 0700);
        // An older export of the same name that others could read is replaced by one that they cannot.
        Installed::write(folder + QStringLiteral("/Zusammenfassung 2026-12-12.pdf"), "alt");
        // The older file can be read by group and others. It must end up replaced at mode 0600.
        QFile::setPermissions(folder + QStringLiteral("/Zusammenfassung 2026-12-12.pdf"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
        t.ask();
        // In the order workbook, Rich Text, PDF, matching the expected offers below.
        for (const char* button : {"SpeedButton7", "SpeedButton8", "SpeedButton9"})
            t.control<QToolButton>(button)->click();
        Clock::reset();
        QCOMPARE(offered,
                 (QStringList{QStringLiteral("xlsx|") + folder + QStringLiteral("/Auswertung 2026-12-12.xlsx"),
                              QStringLiteral("doc|") + folder + QStringLiteral("/Zusammenfassung 2026-12-12.doc"),
                              QStringLiteral("pdf|") + folder + QStringLiteral("/Zusammenfassung 2026-12-12.pdf")}));
        QCOMPARE(t.prompt.messages, QStringList());
        // Exactly the three exports. No working or stray file is left in the folder.
        QCOMPARE(
            QDir(folder).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("Auswertung 2026-12-12.xlsx"), QStringLiteral("Zusammenfassung 2026-12-12.doc"),
                         QStringLiteral("Zusammenfassung 2026-12-12.pdf")}));
        for (const QString& f : QDir(folder).entryList(QDir::Files)) {
            QVERIFY2(QFileInfo(QDir(folder).filePath(f)).size() > 100, qPrintable(f));
            // The replaced PDF is owner-only now, like the new files.
            QCOMPARE(fileMode(QDir(folder).filePath(f)), 0600);
        }
        QVERIFY(
            pdfText(folder + QStringLiteral("/Zusammenfassung 2026-12-12.pdf"), 1).contains(QStringLiteral("MÜLLER")));

        // The file in the making is the owner's alone from its creation on, whatever the umask allows.
        ExportTarget target(folder + QStringLiteral("/x.pdf"));
        QString error;
        // writable prepares the working file, whose mode is checked before anything is written
        // into it.
        QVERIFY(target.writable(error));
        QCOMPARE(fileMode(target.temporaryPath()), 0600);
    }

    void emptyResultAndUnwritableTarget()
    {
        Window t;
        QTemporaryDir dir;
        // Before the first "Abfragen": an empty list with its title band, no error.
        SaveDialog::setHook([&](const QString&, const QString&) { return dir.filePath(QStringLiteral("leer")); });
        t.control<QToolButton>("SpeedButton9")->click();
        QCOMPARE(t.prompt.messages, QStringList());
        QVERIFY(pdfText(dir.filePath(QStringLiteral("leer.pdf")), 1).contains(QStringLiteral("Zusammenfassung")));
        t.control<QToolButton>("SpeedButton8")->click();
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("leer.doc"))).size() > 0);
        t.control<QToolButton>("SpeedButton7")->click();
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("leer.xlsx"))).size() > 0);
        int previews = 0;
        TAuswertungsdruck::setPreviewHook([&](const EvaluationResult& r) {
            ++previews;
            QCOMPARE(r.rowCount(), 0);
        });
        // The print preview receives the empty result, not nothing.
        t.control<QToolButton>("SpeedButton6")->click();
        QCOMPARE(previews, 1);

        // A folder that cannot be written: a message, and no file.
        t.ask();
        const QString blocked = dir.filePath(QStringLiteral("gesperrt"));
        QDir().mkpath(blocked);
        // Read and execute only, for the owner.
        QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // When permissions do not stop writing, as with a privileged user, a path under folders
        // that do not exist is used instead.
        const bool root = QFileInfo(blocked).isWritable();
        const QString target = root ? dir.filePath(QStringLiteral("fehlt/ordner/x")) : blocked + QStringLiteral("/x");
        SaveDialog::setHook([&](const QString&, const QString&) { return target; });
        for (const char* button : {"SpeedButton7", "SpeedButton8", "SpeedButton9"}) {
            t.prompt.messages.clear();
            t.control<QToolButton>(button)->click();
            QCOMPARE(t.prompt.messages.size(), 1);
            QVERIFY2(t.prompt.messages[0].contains(QStringLiteral("kann nicht geschrieben werden")),
                     qPrintable(t.prompt.messages[0]));
        }
        // Restored so the folder can be listed and the temporary directory removed.
        QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QDir(blocked).entryList(QDir::Files | QDir::Hidden), QStringList());
        // A name typed as .txt: the workbook becomes .xlsx, the Rich Text keeps the name.
        SaveDialog::setHook([&](const QString&, const QString&) { return dir.filePath(QStringLiteral("liste.txt")); });
        t.control<QToolButton>("SpeedButton7")->click();
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("liste.xlsx"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("liste.txt"))));
        t.control<QToolButton>("SpeedButton8")->click();
        QFile typed(dir.filePath(QStringLiteral("liste.txt")));
        QVERIFY(typed.open(QIODevice::ReadOnly));
        QVERIFY(typed.read(6) == "{\\rtf1");
        // Cancelled dialogs export nothing.
        SaveDialog::setHook([](const QString&, const QString&) { return QString(); });
        t.prompt.messages.clear();
        t.control<QToolButton>("SpeedButton7")->click();
        QCOMPARE(t.prompt.messages, QStringList());
    }
};

// Creates the application and runs the private slots in declaration order.
QTEST_MAIN(EvaluationTest)
#include "tst_evaluation.moc"
