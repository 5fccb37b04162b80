#pragma once

#include <QString>
#include <QStringList>
#include <utility>

class Database;

// A site's database on a PostgreSQL server has two roles. Its owner makes the tables and brings them
// forward (`pondamir --setup-server`, `pondamir --copy-to-server`); the stations log in with a role
// of their own that owns nothing, reads and writes what the stations change and only appends to the
// journal. Whoever reads a station's connection file can then neither switch off the journal's
// guards nor drop a table.
namespace ServerSetup {

// The stations' role when neither the command line nor the connection file names another.
extern const char* const DefaultStationRole;

// What the command line says after --setup-server or --copy-to-server.
struct Request
{
    QString ownerAddress; // empty: the address in the connection file
    QString stationRole;  // empty: the connection file's role unless it is the owner, else the default
    bool help = false;
};
// Throws DatabaseError (with the usage) for what it does not know.
Request parse(const QStringList& arguments);
QString usage();

// On the owner's connection: checks that it may make the tables, and that the stations' role is one
// of its own, neither the owner nor a member of the owner's role nor a superuser; makes the role
// where it is missing and the owner may. Tables, schema or database that the stations' role still
// owns (a station once set the database up itself) go to the owner. Returns the statements that
// changed something. Throws DatabaseError.
QStringList prepare(Database& owner, const QString& stationRole);
// Takes back what the stations' role had on the tables and grants what a station needs; then checks
// that the role can change nothing of the journal but append to it. Returns the statements.
QStringList grant(Database& owner, const QString& stationRole);

// The stations' role: the one asked for, else the one the connection file names unless that is the
// owner's, else the default.
QString stationRoleFor(const QString& asked, const QString& connectionFileAddress, const QString& owner);

struct Outcome
{
    QString where;         // the database, for the report
    QString owner;         // the role that owns the tables
    QString role;          // the stations' role
    int versionBefore = 0; // 0: the tables were made
    QStringList statements;
};
// All of it on the database at ownerAddress: prepares, makes the tables with the content of a new
// database (as a station did on an empty one) or brings them forward, grants. stationRole as for
// stationRoleFor. Throws DatabaseError.
Outcome setUp(const QString& ownerAddress, const QString& stationRole, const QString& connectionFileAddress = {});
// The outcome in words, every statement included.
QString report(const Outcome& outcome);
// The lines after a report that say what the stations' role still needs (a password of its own).
QStringList notes(const QString& role, const QStringList& statements);

// `pondamir --setup-server` for the station in stationDir: the report or the error, and whether it
// worked.
std::pair<bool, QString> command(const QString& stationDir, const QStringList& arguments);

} // namespace ServerSetup
