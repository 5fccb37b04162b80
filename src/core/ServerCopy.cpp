#include "ServerCopy.h"

#include "Database.h"
#include "DatabaseEngine.h"
#include "DatabaseError.h"
#include "PostgresEngine.h"
#include "Query.h"
#include "Schema.h"
#include "ServerSetup.h"

#include <QDir>
#include <QFileInfo>

namespace ServerCopy {

namespace {

// Everything but the totals, which the server's triggers book from the weighings as they arrive.
const char* const Tables[] = {"konfiguration",      "station_konfiguration", "benutzer",         "firmenstamm",
                              "fahrzeugstamm",      "produktstamm",          "fahrzeug_zu_firma", "ausdrucke",
                              "ausdrucke_fixtexte", "ausdrucke_bilder",      "ausdrucke_shapes",  "ausdrucke_dbfelder",
                              "wiegung",            "wiegeprotokoll",        "wiegebilder"};

// Collects the first column of every row.
class Names : public ResultSink
{
public:
    QStringList names;
    void columns(const QStringList&, const std::vector<bool>&) override {}
    bool row(std::vector<QVariant>&& values) override
    {
        names << values.at(0).toString();
        return true;
    }
};

// The tables and views of the server database in any schema, not only those the connection's
// search path shows: a database that holds data elsewhere is another's, or this station's own under
// another schema. The system's schemas and what extensions bring with them do not count.
QStringList tablesOnServer(Database& server)
{
    Names found;
    server.engine().run(QStringLiteral("SELECT n.nspname || '.' || c.relname FROM pg_catalog.pg_class c"
                                       " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                                       " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f')"
                                       " AND n.nspname NOT IN ('pg_catalog', 'information_schema')"
                                       " AND n.nspname NOT LIKE 'pg\\_%'"
                                       " AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d"
                                       " WHERE d.classid = 'pg_catalog.pg_class'::regclass AND d.objid = c.oid"
                                       " AND d.deptype = 'e')"
                                       " ORDER BY 1"),
                        {}, &found);
    return found.names;
}

} // namespace

Counts run(Database& file, Database& server, const std::function<void(const QString& table)>& progress)
{
    // The file stands still while it is read, and the server shows nothing until all is there.
    Database::Transaction reading(file);
    Database::Transaction tx(server);
    const QStringList held = server.kind() == Database::Kind::Server ? tablesOnServer(server) : QStringList();
    if (!held.isEmpty() || server.engine().hasTables()) {
        const QString named = held.isEmpty() ? QString()
                              : held.size() > 5
                                  ? QStringLiteral(" (%1, …)").arg(held.mid(0, 5).join(QStringLiteral(", ")))
                                  : QStringLiteral(" (%1)").arg(held.join(QStringLiteral(", ")));
        throw DatabaseError(QStringLiteral("Die Datenbank auf dem Server %1 ist nicht leer%2; kopiert wird nur in eine "
                                           "leere Datenbank.")
                                .arg(server.location(), named));
    }
    Schema::createTables(server, false);
    Counts counts;
    for (const char* name : Tables) {
        const QString table = QString::fromLatin1(name);
        if (progress)
            progress(table);
        Query shape(file);
        shape.setSql(QStringLiteral("select * from %1 where 1=0").arg(table));
        shape.open();
        const QStringList columns = shape.columnNames();
        qint64 rows = 0;
        server.engine().insertRows(table, columns, [&](const DatabaseEngine::RowPut& put) {
            Query source(file);
            source.setSql(QStringLiteral("select * from %1").arg(table));
            QVariantList values;
            source.each([&](const Query& row) {
                values.clear();
                for (int c = 0; c < columns.size(); ++c)
                    values << row.field(0, c).value();
                put(values);
                ++rows;
                return true;
            });
        });
        counts.append({table, rows});
        // New rows on the server continue after the highest id of the file.
        if (columns.contains(QStringLiteral("id"), Qt::CaseInsensitive) && table != QLatin1String("wiegeprotokoll"))
            server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), COALESCE(MAX(id), 0) + 1, false)"
                                       " FROM %1")
                            .arg(table));
    }
    tx.commit();
    // The server plans its first queries with figures about the rows it has just received.
    QStringList copied;
    for (const auto& [table, rows] : counts)
        copied << table;
    server.exec(QStringLiteral("ANALYZE ") + copied.join(QStringLiteral(", ")));
    return counts;
}

std::pair<bool, QString> copyStation(const QString& stationDir, const QStringList& arguments)
{
    const QString path = QDir(stationDir).filePath(QStringLiteral("Data/daten.db"));
    try {
        const ServerSetup::Request request = ServerSetup::parse(arguments);
        if (request.help)
            return {true, ServerSetup::usage()};
        const QString connectionFile = Database::serverAddressFor(path);
        const QString address = request.ownerAddress.isEmpty() ? connectionFile : request.ownerAddress;
        if (address.isEmpty())
            return {false, QStringLiteral("Die Verbindungsdatei %1 nennt keinen Datenbankserver.")
                               .arg(QDir::toNativeSeparators(Database::connectionFileFor(path)))};
        if (!QFileInfo::exists(path))
            return {false,
                    QStringLiteral("Die Datenbank %1 wurde nicht gefunden.").arg(QDir::toNativeSeparators(path))};
        Database file;
        file.openFile(path);
        // Copied as the owner of the server's tables; the stations' role gets what a station needs.
        Database server;
        server.openServer(address, false, true);
        // The copy and the indexes over what it copied may take the server a while.
        auto& engine = static_cast<PostgresEngine&>(server.engine());
        engine.setDeadlineMs(qMax(engine.deadlineMs(), 120000));
        const QString owner = engine.standing().role;
        const QString role = ServerSetup::stationRoleFor(request.stationRole, connectionFile, owner);
        QStringList statements = ServerSetup::prepare(server, role);
        const Counts counts = run(file, server);
        try {
            statements << ServerSetup::grant(server, role);
        } catch (const DatabaseError& e) {
            return {false,
                    QStringLiteral("Die Datenbank wurde kopiert, aber die Rechte der Stationen sind nicht erteilt: "
                                   "%1\nBitte pondamir --setup-server ausführen.")
                        .arg(e.text())};
        }
        QStringList lines{QStringLiteral("Die Datenbank %1 wurde auf den Server %2 kopiert:")
                              .arg(QDir::toNativeSeparators(path), server.location())};
        for (const auto& [table, rows] : counts)
            lines << QStringLiteral("  %1: %2 %3").arg(table, -20).arg(rows).arg(rows == 1 ? QStringLiteral("Zeile")
                                                                                       : QStringLiteral("Zeilen"));
        lines << QStringLiteral("Rechte der Stationen, ausgeführt als %1:").arg(owner);
        for (const QString& s : statements)
            lines << QStringLiteral("  %1;").arg(s);
        lines << ServerSetup::notes(role, statements);
        return {true, lines.join(QLatin1Char('\n'))};
    } catch (const DatabaseError& e) {
        return {false, QStringLiteral("Nichts wurde kopiert: %1").arg(e.text())};
    }
}

} // namespace ServerCopy
