// The evaluation over an archive of years: "Abfragen" until the first rows and the sums are shown,
// side by side with a bare sum over the same rows on the same connection, on the file and on a server; the spreadsheet export of
// every row; the PDF summary of 10,000 rows; and the opening of the master-data search windows.
//   evaluation [weighings] [more weighings for the search windows]   (default 1,000,000 and 5,000,000)
#include "Archive.h"
#include "Server.h"
#include "ServerCopy.h"
#include "DatabaseError.h"
#include "EvaluationResult.h"
#include "MessageLog.h"
#include "Modal.h"
#include "Prompt.h"
#include "SearchWindows.h"
#include "Selection.h"
#include "SpreadsheetExport.h"
#include "SummaryList.h"
#include "TAuswertung.h"
#include "TAuswertungsdruck.h"
#include "Tfirmaanlegen.h"
#include "ItemWindows.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <vector>

namespace {

// Takes the vector by value so that sorting leaves the caller's copy alone. For an even count it
// returns the upper of the two middle values, and it needs at least one value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs f the given number of times, timed in nanoseconds, and returns the median in milliseconds.
// With the default of 5 runs that is the third-fastest run, so one slow outlier does not move it.
template <typename F> double timeMs(F&& f, int runs = 5)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

// ru_maxrss is the process's highest resident size so far, in kilobytes on Linux. It never falls,
// so a later reading only shows growth beyond every earlier peak.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Prints messages and errors instead of showing them, and declines every confirmation and input,
// so no call in the benchmark stops to wait for a dialog.
struct Silent : Prompt
{
    void message(const QString& t) override { std::printf("message: %s\n", qPrintable(t)); }
    void error(const QString& t) override { std::printf("error: %s\n", qPrintable(t)); }
    bool confirm(const QString&) override { return false; }
    std::optional<QString> reason(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> text(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

// "Abfragen" in the shown window until the grid has painted its first rows and the footer its sums.
double abfragen(TAuswertung& w, const QString& company)
{
    // The company text is set once, outside the timed runs, so each of the five runs repeats the
    // same query.
    w.findChild<QLineEdit*>(QStringLiteral("Firma"))->setText(company);
    auto* grid = w.findChild<QTableView*>(QStringLiteral("cxGrid1"));
    // Each run covers the button's query, a forced synchronous repaint of the grid and the pending
    // events, so painting counts toward the time.
    return timeMs([&] {
        w.Button1Click();
        grid->viewport()->repaint();
        QApplication::processEvents();
    });
}

// Each dialog is shown, given one pass of events and hidden, five times, and the median is
// printed. The editors and the shared Selection are declared first, so they outlive the dialogs
// built on them: locals are destroyed in reverse order.
void searchWindows(Database& db, const char* label)
{
    Selection selection;
    Tfirmaanlegen editor(db, QString());
    Tproduktanlegen productNew(db);
    Tproduktanpassen productEdit(db);
    Tfahrzeuganlegen vehicleNew(db);
    Tfahrzeuganpassen vehicleEdit(db);
    TFirmenauswahlmaske companies(db, selection, editor);
    Tproduktauswahlmaske products(db, selection, productNew, productEdit);
    TFahrzeugauswahlmaske vehicles(db, selection, vehicleNew, vehicleEdit);
    const std::pair<QDialog*, const char*> windows[] = {
        {&companies, "company search"}, {&products, "product search"}, {&vehicles, "vehicle search"}};
    for (const auto& [window, name] : windows) {
        const double ms = timeMs([&] {
            window->show();
            QApplication::processEvents();
            window->hide();
        });
        std::printf("  %-16s opens in %8.1f ms, %s (goal: under 50 ms)\n", name, ms, label);
    }
}

// All values are milliseconds. all and company are the window's Abfragen, the bare fields their
// plain-SQL counterparts, and sums and firstPage the parts of the company query measured without
// the window.
struct Abfragen
{
    double all = 0, bareAll = 0, company = 0, bareCompany = 0, sums = 0, firstPage = 0;
};

Abfragen measure(Database& db, TAuswertung& window)
{
    Abfragen a;
    Query bare(db);
    // The bare baseline runs first, on the same Database the window uses, so both sides go through
    // the same connection.
    a.bareAll = timeMs([&] {
        bare.setSql(QStringLiteral("SELECT count(*), sum(brutto), sum(Tara), sum(netto) FROM wiegung"));
        bare.open();
    });
    a.all = abfragen(window, QString());
    a.bareCompany = timeMs([&] {
        // Restricts the sums to companies whose name contains "huber", the same text the window
        // gets below through its Firma field.
        bare.setSql(QStringLiteral("SELECT count(*), sum(brutto), sum(Tara), sum(netto) FROM wiegung WHERE Firma_id"
                                   " IN (SELECT id FROM firmenstamm WHERE Firmenname LIKE '%huber%')"));
        bare.open();
    });
    a.company = abfragen(window, QStringLiteral("huber"));
    // Where the time goes: the sums, the first page, the rest (painting).
    EvaluationFilter f;
    f.firma = QStringLiteral("huber");
    EvaluationResult r(db);
    // sums times the statement run alone; firstPage times a rerun followed by fetching row 0.
    a.sums = timeMs([&] { r.run(EvaluationStatement(f)); });
    a.firstPage = timeMs([&] {
        r.rerun();
        r.row(0);
    });
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Silent prompt;
    Prompt::install(&prompt);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const qint64 more = argc > 2 ? QByteArray(argv[2]).toLongLong() : 5000000;
    QTemporaryDir dir;
    Database db;
    // PONDA_ARCHIVE=<file> keeps the archive there and uses it again on the next run.
    const QString kept = qEnvironmentVariable("PONDA_ARCHIVE");
    // The archive is reused only when the variable names an existing file. A named file that does
    // not exist yet is built and then stays for the next run.
    const bool reuse = !kept.isEmpty() && QFileInfo::exists(kept);
    db.open(kept.isEmpty() ? dir.filePath(QStringLiteral("Data/daten.db")) : kept, true);
    if (!reuse)
        Archive::build(db, rows);
    // TRUNCATE copies the write-ahead log into the database file and empties the log, so timing
    // starts from the same state whether the archive was just built or reused.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));

    MessageLog log;
    TAuswertungsdruck druck;
    // The window is shown and given one event pass before measure(), so its first showing falls
    // outside the timed runs.
    TAuswertung window(db, log, dir.path(), druck, [](const QString&) {});
    window.show();
    QApplication::processEvents();
    const Abfragen onFile = measure(db, window);

    // The same archive on a server, copied there as a site moves to one.
    BenchServer server;
    Database serverDb;
    Abfragen onServer;
    // Without a server, onServer stays all zero, and line() then leaves out the server columns
    // because shownServer is not above 0.
    if (server.running()) {
        const QString address = server.database();
        QElapsedTimer copy;
        copy.start();
        serverDb.openServer(address, false, true);
        // The copy runs through one opening; the same address is then opened again, with the third
        // argument left at its default, for the measurement.
        ServerCopy::run(db, serverDb);
        serverDb.openServer(address, false);
        std::printf("archive copied to the server in %.1f s\n", copy.elapsed() / 1000.0);
        TAuswertung serverWindow(serverDb, log, dir.path(), druck, [](const QString&) {});
        serverWindow.show();
        QApplication::processEvents();
        onServer = measure(serverDb, serverWindow);
    }

    std::printf("\n\"Abfragen\" until rows and sums are shown, against a bare sum over the same rows on the same"
                " connection (median of 5):\n");
    std::printf("  %-20s %36s   %36s\n", "", "file: shown / bare sum / ratio", "server: shown / bare sum / ratio");
    // The ratio is shown over bare: for example, 120 ms shown against 40 ms bare prints 3.0x.
    const auto line = [](const char* what, double shown, double bare, double shownServer, double bareServer,
                         const char* goal) {
        std::printf("  %-20s %10.1f ms %10.1f ms %6.1fx", what, shown, bare, shown / bare);
        if (shownServer > 0)
            std::printf("   %10.1f ms %10.1f ms %6.1fx", shownServer, bareServer, shownServer / bareServer);
        std::printf("   (goal: %s)\n", goal);
    };
    line("all filters empty", onFile.all, onFile.bareAll, onServer.all, onServer.bareAll, "within 3x, under 500 ms");
    line("company \"huber\"", onFile.company, onFile.bareCompany, onServer.company, onServer.bareCompany,
         "within 3x");
    std::printf("    of which the sums %.1f / %.1f ms, with the first page %.1f / %.1f ms (file / server)\n",
                onFile.sums, onServer.sums, onFile.firstPage, onServer.firstPage);

    std::printf("\nExports:\n");
    // The last Abfragen filtered on "huber"; running it again unfiltered makes window.result()
    // hold every row before the export.
    abfragen(window, QString());
    // Taken before the export, so the two peaks printed together show how far the export raised
    // the process's highest memory use.
    const long before = peakKb();
    QString error;
    QElapsedTimer t;
    t.start();
    const QString xlsx = dir.filePath(QStringLiteral("alles.xlsx"));
    SpreadsheetExport::write(xlsx, window.result(), error);
    std::printf("  spreadsheet of %lld rows: %.1f s, %.0f MB, peak memory %ld MB (before %ld MB) (goal: under 30 s,"
                " under 300 MB)\n",
                static_cast<long long>(window.result().sums().rows), t.elapsed() / 1000.0,
                QFileInfo(xlsx).size() / 1e6, peakKb() / 1024, before / 1024);
    window.findChild<QLineEdit*>(QStringLiteral("wiegenummer"))->setText(QString());
    EvaluationFilter tenThousand;
    tenThousand.zeitleiste = EvaluationFilter::Zeitspanne;
    // The newest 10,000 weighings: the archive has a weighing every 157680000 / rows seconds.
    const QDateTime now = QDateTime::currentDateTime();
    // With 1,000,000 rows a weighing falls every 157.68 s, so 10,000 of them span 1,576,800 s,
    // about 18.25 days. The span starts on the day after that moment and ends today.
    tenThousand.datumvon = now.addSecs(-qint64(10000.0 * 157680000.0 / double(rows))).date().addDays(1);
    tenThousand.datumbis = now.date();
    // A result of its own on the file database, so the window's full result stays untouched.
    EvaluationResult result(db);
    result.run(EvaluationStatement(tenThousand));
    t.restart();
    SummaryList::writePdf(dir.filePath(QStringLiteral("liste.pdf")), result, now.date(), error);
    std::printf("  PDF summary of %lld rows: %.1f s (goal: under 15 s)\n", static_cast<long long>(result.sums().rows),
                t.elapsed() / 1000.0);

    std::printf("\nSearch windows:\n");
    searchWindows(db, "file of 1,000,000 weighings");
    if (serverDb.isOpen())
        searchWindows(serverDb, "server with 1,000,000 weighings");
    // Only rows with id up to rows are copied, k times, with k running from 1 to (more - rows) /
    // rows. Each copy's number is shifted by rows * k so that the numbers stay apart: 1,000,000
    // and 5,000,000 give k = 1 to 4 and 4,000,000 new rows. Only the file grows; the server copy
    // keeps its size.
    if (more > rows) {
        QElapsedTimer grow;
        grow.start();
        db.exec(QStringLiteral("INSERT INTO wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id, Fahrzeug_id,"
                               " brutto, Tara, netto, ein_oder_aus) SELECT wiegenummer + %1 * k, wiegeart, datum,"
                               " Firma_id, Material_id, Fahrzeug_id, brutto, Tara, netto, ein_oder_aus FROM wiegung,"
                               " (WITH RECURSIVE m(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM m WHERE k < %2)"
                               " SELECT k FROM m) WHERE id <= %1")
                    .arg(rows)
                    .arg((more - rows) / rows));
        std::printf("  (%lld more weighings added in %.1f s)\n", static_cast<long long>(more - rows),
                    grow.elapsed() / 1000.0);
        searchWindows(db, "file of 5,000,000 weighings");
    }
    // Uninstalls the prompt before the Silent object on main's stack is destroyed.
    Prompt::install(nullptr);
    return 0;
}
