#pragma once

#include "Configuration.h"

#include <QString>

class Database;

// The name under which a station keeps its own settings in the shared database. It is chosen at the
// station's first start on a server, where several stations meet, and kept in Data/station.ini beside
// the database's connection file: owner-only, and moved with the Data folder. On the file the station
// is the only one and is named after its machine without asking.
namespace StationIdentity {

// The file that holds the name.
QString file(const QString& appDir);
// The name kept there; empty when there is none.
QString stored(const QString& appDir);
// Keeps name as the station's. Throws DatabaseError when the file cannot be written.
void store(const QString& appDir, const QString& name);
// What a new station is called unless its operator says otherwise: the machine's name.
QString proposal();

struct Established
{
    QString name;
    Configuration::Added added = Configuration::Added::Known;
};
// The station's name for the open database db, asked for through Prompt at the first start on a
// server (a name another station has is taken only when the operator confirms that this machine
// replaces it), and settings for it in the database. Throws DatabaseError when the operator gives no
// name.
Established establish(Database& db, const QString& appDir);

} // namespace StationIdentity
