// The cost of the weighing journal: a single weighing stored with its journal entry against the same
// insert without one, and a full check of the journal against merely reading what it reads, in an
// archive of a million weighings.
//   journal [rows]   (default 1,000,000); PONDA_ARCHIVE=<file> keeps the archive for the next run.
#include "Archive.h"
#include "Journal.h"
#include "JournalCheck.h"
#include "WeighNumbers.h"
#include "WeighingRecorder.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& fn)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QString kept = qEnvironmentVariable("PONDA_ARCHIVE");
    const bool reuse = !kept.isEmpty() && QFileInfo::exists(kept);
    Database db;
    db.open(kept.isEmpty() ? dir.filePath(QStringLiteral("Data/daten.db")) : kept, true);
    if (!reuse) {
        Archive::build(db, rows);
        QElapsedTimer t;
        t.start();
        Database::Transaction tx(db);
        const int adopted = Journal::adoptUnrecorded(db, QStringLiteral("Übernahme"));
        tx.commit();
        std::printf("journal started with %d entries in %.1f s (the upgrade of an existing archive)\n", adopted,
                    t.elapsed() / 1000.0);
    }
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));

    WeighingRecorder::Inputs in;
    in.weight = QStringLiteral("24480");
    in.tare = QStringLiteral("9800");
    in.alibi = QStringLiteral("00000-000017");
    in.companyId = QStringLiteral("1001");
    in.productId = QStringLiteral("100");
    in.vehicleId = QStringLiteral("1");
    const int runs = 101;
    int reading = 0;
    const double withJournal = medianMs(runs, [&] {
        // Every reading of the scale carries an alibi number of its own.
        in.alibi = QStringLiteral("B%1").arg(++reading);
        WeighingRecorder(db).storeSingle(in);
    });
    const double bare = medianMs(runs, [&] {
        Database::Transaction tx(db);
        const qint64 n = WeighNumbers::draw(db);
        Query(db)
            .setSql(QStringLiteral("Insert into wiegung (Firma_id, Material_id, Fahrzeug_id, brutto, tara, netto,"
                                   " brutto_alibi, tara_alibi, netto_alibi, datum, wiegeart, wiegenummer,"
                                   " ein_oder_aus) values(1001, 100, 1, 24480, 9800, 14680, 'ohne Protokoll', 'Hand',"
                                   " 'Berechnet', now(), 'Einzelwiegung', ?, 'E')"),
                    {n})
            .execute();
        tx.commit();
    });
    // The baseline's rows have no entries; they go again, so that the check below finds nothing.
    db.exec(QStringLiteral("delete from wiegung where brutto_alibi='ohne Protokoll'"));
    std::printf("\nA single weighing committed (median of %d) with %lld weighings in the archive:\n", runs,
                static_cast<long long>(rows));
    std::printf("  with its journal entry %7.2f ms   bare insert %7.2f ms   added %5.2f ms (goal: under 5 ms)\n",
                withJournal, bare, withJournal - bare);

    // The bare baseline reads what the check reads, without hashing or comparing anything.
    Query q(db);
    QElapsedTimer t;
    t.start();
    qint64 seen = 0;
    q.setSql(QStringLiteral("select id, zeit, benutzer, aktion, wiegung_id, wiegenummer, zeile, vorheriger_hash,"
                            " hash from wiegeprotokoll order by id"));
    q.each([&](const Query&) { return ++seen, true; });
    q.setSql(QStringLiteral("select * from wiegung order by id"));
    q.each([&](const Query&) { return ++seen, true; });
    const double read = t.elapsed() / 1000.0;
    t.restart();
    const JournalCheck::Report r = JournalCheck::run(db);
    const double check = t.elapsed() / 1000.0;
    std::printf("\nFull check of %lld entries and %lld weighings (%s):\n", static_cast<long long>(r.entries),
                static_cast<long long>(r.rows), r.clean() ? "clean" : "FINDINGS");
    std::printf("  check %6.1f s   bare read %6.1f s   ratio %.1fx (goal: under 10 s)\n", check, read, check / read);
    return r.clean() ? 0 : 1;
}
