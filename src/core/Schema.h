#pragma once

class Database;

// The tables, views and indexes of the shared database, and the content of a new file.
namespace Schema {

// 2: wiegung.datum_zweitwiegung
// 3: totals per company, product and vehicle (stammsummen); indexes for dates and sums
// 4: konfiguration.geraet_waage
// 5: the weighing journal wiegeprotokoll; Prüfcode and Softwarekennung in the field list
constexpr int CurrentVersion = 5;

// Creates every table, view and index and writes the default content, in one transaction.
void createNew(Database& db);
// Brings an older file up to the current version; does nothing for a current one.
void upgrade(Database& db);

} // namespace Schema
