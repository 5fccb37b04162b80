#pragma once

#include "DatabaseError.h"

#include <QList>
#include <QString>

class Database;

// The station's database at start: the server its connection file names, or Data/daten.db. A new
// database is made only at the installation's very first start. A database that has gone (a file
// moved away, a share not mounted, an empty database on the server) is never replaced silently: a new
// one would start the weigh numbers again at 1 and repeat numbers already printed on tickets. A
// connection file that cannot be read, or a server that cannot be reached, never falls back to a file.
//
// What makes a start the first one is kept in installation.ini beside the program, outside Data/:
// where the database lies, and the Superusers' password hashes, so that a Superuser can still be
// asked when the database itself is gone.
namespace StationDatabase {

// The database is missing where the station looked; a Superuser may create a new one.
class Missing : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// Opens the station's database into db. Throws Missing, or DatabaseError for anything else (an
// unreadable connection file, an unreachable server, a damaged file).
void open(Database& db, const QString& appDir);

// A Superuser confirmed it: a new database with its default content where the old one is missing.
void createNew(Database& db, const QString& appDir);

// The words a Superuser confirms before a new database is made.
QString newDatabaseQuestion(const QString& appDir);

// Remembers the open database and its Superusers for the next start.
void remember(Database& db, const QString& appDir);
// Notes that the station worked with its database just now (after a weighing, at the end).
void touch(const QString& appDir);

// Whether name and password are those of a Superuser as remembered (the database may be gone).
bool isRememberedSuperuser(const QString& appDir, const QString& name, const QString& password);
bool hasRememberedSuperuser(const QString& appDir);

// The file beside the program that says this installation has had a database.
QString recordFile(const QString& appDir);

} // namespace StationDatabase
