#pragma once

class Database;
#include <QString>

// What a new database holds: the configuration row (no devices, no user control), the three
// quick-entry rows, the three ticket layouts, the field list and one Superuser.
namespace NewDatabaseContent {

void write(Database& db);
// Offers a column of wiegung_gesamt in the designer's field list under name.
// tabelle "programm": a value of the running program (its identification), not of the weighing.
void addField(Database& db, const QString& name, const QString& column,
              const QString& tabelle = QStringLiteral("wiegung_gesamt"));

} // namespace NewDatabaseContent
