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
const char* const Tables[] = {"konfiguration",      "benutzer",         "firmenstamm",        "fahrzeugstamm",
                              "produktstamm",       "fahrzeug_zu_firma", "ausdrucke",          "ausdrucke_fixtexte",
                              "ausdrucke_bilder",   "ausdrucke_shapes", "ausdrucke_dbfelder", "wiegung",
                              "wiegeprotokoll",     "wiegebilder"};

} // namespace

Counts run(Database& file, Database& server, const std::function<void(const QString& table)>& progress)
{
    // The file stands still while it is read, and the server shows nothing until all is there.
    Database::Transaction reading(file);
    Database::Transaction tx(server);
    if (server.engine().hasTables())
        throw DatabaseError(QStringLiteral("Die Datenbank auf dem Server %1 ist nicht leer; kopiert wird nur in eine "
                                           "leere Datenbank.")
                                .arg(server.location()));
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
        const QString owner = static_cast<PostgresEngine&>(server.engine()).standing().role;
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
