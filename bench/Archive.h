/*
 * Fills an open database with a reproducible benchmark archive inside one transaction. Companies,
 * products and vehicles are inserted row by row from a fixed-seed generator. A single recursive
 * SQL statement then writes all weighings, spread evenly over the 1,825 days before now, each
 * pointing at master data through modular arithmetic on its row number n. Every 50th row is an
 * open Erstwiegung with brutto and netto 0, every other 5th row a Zweitwiegung with its second
 * date set, the rest Einzelwiegung. Brutto runs from 16000 to 39999, plus 0.5 on odd n, and tara
 * from 7000 to 15999; the weighing counter is then set and everything commits once.
 */
#pragma once

#include "Database.h"
#include "Query.h"

#include <cstdio>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

// A realistic archive for the benchmarks: 500 companies, 40 products, 2,000 vehicles and the given
// number of weighings spread over five years, most of them single weighings, a fifth completed
// pairs, a few open first weighings.
namespace Archive {

inline void build(Database& db, qint64 weighings)
{
    QElapsedTimer t;
    // Timed from here to the commit, so the printed seconds cover master data, weighings and the
    // commit together.
    t.start();
    // A fixed seed makes every build draw the same names, addresses, plates and tares, so runs on
    // freshly built archives compare like with like.
    QRandomGenerator random(20261212);
    const QStringList trades = {"Kieswerk", "Bau", "Transporte", "Recycling", "Landwirtschaft", "Erdbau",
                                "Entsorgung", "Baustoffe", "Holzhandel", "Agrar"};
    const QStringList names = {"Huber", "Mayr", "Gruber", "Müller", "Wagner", "Pichler", "Steiner", "Moser",
                               "Hofer", "Leitner", "Berger", "Fuchs", "Eder", "Fischer", "Schmid", "Winkler",
                               "Weber", "Schwarz", "Maier", "Schneider", "Reiter", "Mayer", "Baumgartner",
                               "Brunner", "Aigner", "Lang", "Wimmer", "Egger", "Wolf", "Haas"};
    const QStringList forms = {"GmbH", "KG", "GmbH & Co KG", "e.U.", "OG", "AG"};
    const QStringList towns = {"Linz", "Wels", "Steyr", "Enns", "Eferding", "Graz", "Wien", "Salzburg", "Ried",
                               "Braunau", "Gmunden", "Vöcklabruck", "Freistadt", "Perg", "Schärding"};
    const QStringList streets = {"Hauptstraße", "Industriezeile", "Bahnhofstraße", "Gewerbepark", "Am Hafen",
                                 "Dorfplatz", "Kirchengasse", "Feldweg", "Au", "Lagerhausstraße"};
    // Every insert below, the weighing statement included, joins this transaction; nothing is
    // committed until tx.commit() at the end.
    Database::Transaction tx(db);
    Query q(db);
    // Company ids run from 1001 to 1500, exactly the range that the weighings' Firma_id formula
    // 1001 + (n * 7919) % 500 produces.
    for (int i = 1; i <= 500; ++i) {
        const QString name = trades[random.bounded(int(trades.size()))] + QLatin1Char(' ') +
                             names[random.bounded(int(names.size()))] + QLatin1Char(' ') +
                             forms[random.bounded(int(forms.size()))];
        const char* kinds[] = {"K", "L", "A"};
        // bounded(a, b) excludes b, so house numbers are 1 to 119 and postal codes 1000 to 9998;
        // both rfid columns get empty text.
        q.setSql(QStringLiteral("insert into firmenstamm (id, Firmenname, Adresse, plz, ort, Kunde_Lieferant,"
                                " rfid, rfid_ausloeser) values (?, ?, ?, ?, ?, ?, '', '')"),
                 {1000 + i, name,
                  streets[random.bounded(int(streets.size()))] + QLatin1Char(' ') +
                      QString::number(random.bounded(1, 120)),
                  QString::number(random.bounded(1000, 9999)), towns[random.bounded(int(towns.size()))],
                  QString::fromLatin1(kinds[random.bounded(3)])})
            .execute();
    }
    const QStringList products = {"Kies 0/4", "Kies 4/8", "Kies 8/16", "Kies 16/32", "Sand 0/2", "Schotter 32/63",
                                  "Bauschutt", "Erdaushub", "Humus", "Asphalt", "Beton", "Holz",
                                  "Altmetall", "Grünschnitt", "Weizen", "Gerste", "Mais", "Raps", "Zuckerrüben",
                                  "Kartoffeln", "Splitt 2/4", "Splitt 4/8", "Frostschutz", "Mineralgemisch",
                                  "Recyclingschotter", "Ziegelbruch", "Glas", "Papier", "Kunststoff", "Sperrmüll",
                                  "Strauchschnitt", "Wurzelstöcke", "Lehm", "Ton", "Mutterboden", "Rindenmulch",
                                  "Hackschnitzel", "Sägespäne", "Gips", "Kalk"};
    // Product ids 100 to 139 match Material_id 100 + (n * 31) % 40 in the weighing statement.
    for (int i = 0; i < products.size(); ++i)
        q.setSql(QStringLiteral("insert into produktstamm (id, Artikelbezeichnung) values (?, ?)"),
                 {100 + i, products[i]})
            .execute();
    const QStringList districts = {"LI", "WE", "SR", "GM", "VB", "FR", "PE", "RI", "BR", "SD", "EF", "UU", "L", "W"};
    // Vehicle ids 10001 to 12000 match Fahrzeug_id 10001 + (n * 104729) % 2000; tares are drawn
    // from 7000 to 15999.
    for (int i = 1; i <= 2000; ++i) {
        // A plate looks like "LI-123 AB": a district, a number from 1 to 998 and two letters from
        // A to Z.
        const QString plate = districts[random.bounded(int(districts.size()))] + QLatin1Char('-') +
                              QString::number(random.bounded(1, 999)) + QLatin1Char(' ') +
                              QChar(u'A' + random.bounded(26)) + QChar(u'A' + random.bounded(26));
        q.setSql(QStringLiteral("insert into fahrzeugstamm (id, Fahrzeugbeschreibung, Tara) values (?, ?, ?)"),
                 {10000 + i, plate, 7000 + random.bounded(9000)})
            .execute();
    }
    // Five years before now, in order; weights and kinds drawn in SQL from the row number.
    db.exec(QStringLiteral(
                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n < %1)"
                " INSERT INTO wiegung (wiegenummer, wiegeart, datum, datum_zweitwiegung, Firma_id, Material_id,"
                " Fahrzeug_id, brutto, Tara, netto, brutto_alibi, tara_alibi, netto_alibi, ein_oder_aus)"
                " SELECT n, k, d, CASE WHEN k = 'Zweitwiegung' THEN d END, 1001 + (n * 7919) % 500,"
                " 100 + (n * 31) % 40, 10001 + (n * 104729) % 2000,"
                " CASE WHEN k = 'Erstwiegung' THEN 0 ELSE b END, t, CASE WHEN k = 'Erstwiegung' THEN 0 ELSE b - t END,"
                " printf('%05d-%06d', n / 1000000, n % 1000000), 'Hand', 'Berechnet',"
                " CASE WHEN n % 3 = 0 THEN 'A' ELSE 'E' END"
                " FROM (SELECT n,"
                "  CASE WHEN n % 50 = 0 THEN 'Erstwiegung' WHEN n % 5 = 0 THEN 'Zweitwiegung' ELSE 'Einzelwiegung' END"
                "  AS k, datetime('%2', '+' || (n * 157680000 / %1) || ' seconds') AS d,"
                "  16000 + (n * 7727) % 24000 + (n % 2) * 0.5 AS b, 7000 + (n * 613) % 9000 AS t FROM c)")
                .arg(weighings)
                .arg(QDateTime::currentDateTime().addDays(-1825).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    // The weighings were numbered 1 to weighings, so the stored counter equals the highest
    // wiegenummer in the archive.
    db.exec(QStringLiteral("update konfiguration set wiegenummer=%1").arg(weighings));
    tx.commit();
    std::printf("archive of %lld weighings built in %.1f s\n", static_cast<long long>(weighings), t.elapsed() / 1000.0);
}

} // namespace Archive
