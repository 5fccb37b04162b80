#pragma once

#include <functional>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class Database;

// Moving a station from its file to a server: every row of the file goes to an empty server
// database, with its ids and weigh numbers, in one transaction; the server continues the ids and the
// weigh numbers where the file left off. Nothing is written unless everything is.
namespace ServerCopy {

// Table and number of rows copied, in the order copied.
using Counts = QList<std::pair<QString, qint64>>;

// Throws DatabaseError (the server database is not empty, a row the server refuses); progress is
// told each table before it is copied.
Counts run(Database& file, Database& server, const std::function<void(const QString& table)>& progress = {});

// The copy of the station in stationDir as `pondamir --copy-to-server [owner address] [--station-role
// role]` does it: Data/daten.db to the server, as the owner of its tables (the address given, else
// the one of Data/datenbank.conf), and the grants of ServerSetup for the stations' role. The report
// or the error as text, and whether it worked.
std::pair<bool, QString> copyStation(const QString& stationDir, const QStringList& arguments = {});

} // namespace ServerCopy
