#pragma once

#include <QHash>
#include <QString>

class Database;

// The tables, views and indexes of the shared database, and the content of a new file.
namespace Schema {

// 2: wiegung.datum_zweitwiegung
// 3: totals per company, product and vehicle (stammsummen); indexes for dates and sums
// 4: konfiguration.geraet_waage
// 5: the weighing journal wiegeprotokoll; Prüfcode and Softwarekennung in the field list
// 6: the photos of the weighings, wiegebilder (filled with a server)
// 7: the scale's limits and the cameras' still images in konfiguration; wiegung.simulation and
//    wiegung.tara_art; one company per tag; alibi numbers indexed
// 8: the settings of each station, station_konfiguration
constexpr int CurrentVersion = 8;

// The names of the columns as the schema writes them, by their lower-case form: a server reports
// names in lower case, the file as declared, and both are to show them alike.
QHash<QString, QString> declaredNames();
// The same per table and view (by lower-case name): for the columns a server can trace to one.
QHash<QString, QHash<QString, QString>> declaredColumns();

// Creates every table, view and index and, withContent, writes the default content, in one
// transaction; does nothing where there are tables already.
void createNew(Database& db, bool withContent);
// The same inside the caller's transaction, without looking first.
void createTables(Database& db, bool withContent);
// Brings an older file up to the current version; does nothing for a current one.
void upgrade(Database& db);

} // namespace Schema
