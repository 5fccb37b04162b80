#pragma once

class Database;
class QString;

// What a new database holds: the configuration row (no devices, no user control), the three
// quick-entry rows, the three ticket layouts, the field list and one Superuser.
namespace NewDatabaseContent {

void write(Database& db);
// Offers a column of wiegung_gesamt in the designer's field list under name.
void addField(Database& db, const QString& name, const QString& column);

} // namespace NewDatabaseContent
