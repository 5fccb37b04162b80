#pragma once

#include "Database.h"
#include "ServerSetup.h"

#include <cstdio>
#include <libpq-fe.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// A PostgreSQL server of the benchmark's own, started and stopped with the script the tests use,
// durable as a site runs it (fsync on). Each database() is a new, empty one (a schema of its own).
class BenchServer
{
public:
    BenchServer()
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PONDA_DURABLE"), QStringLiteral("1"));
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {QStringLiteral(PONDA_SOURCE_DIR "/scripts/test-server.sh"),
                                              QStringLiteral("start"), m_dir.filePath(QStringLiteral("server"))});
        script.waitForFinished(120000);
        QFile uri(m_dir.filePath(QStringLiteral("server/owner-uri")));
        QFile station(m_dir.filePath(QStringLiteral("server/uri")));
        if (script.exitCode() != 0 || !uri.open(QIODevice::ReadOnly) || !station.open(QIODevice::ReadOnly)) {
            std::printf("no PostgreSQL server: %s\n", script.readAllStandardError().constData());
            return;
        }
        m_address = QString::fromUtf8(uri.readAll()).trimmed();
        m_stationAddress = QString::fromUtf8(station.readAll()).trimmed();
    }
    ~BenchServer()
    {
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(PONDA_SOURCE_DIR "/scripts/test-server.sh"),
                                                   QStringLiteral("stop"), m_dir.filePath(QStringLiteral("server"))});
    }
    bool running() const { return !m_address.isEmpty(); }
    // Its owner's address; the tables are made there (a copy) before the stations come.
    QString database()
    {
        const QString schema = QStringLiteral("bench%1").arg(++m_n);
        PGconn* conn = PQconnectdb(m_address.toUtf8().constData());
        PQclear(PQexec(conn, QStringLiteral("CREATE SCHEMA %1").arg(schema).toUtf8().constData()));
        PQfinish(conn);
        return m_address + QStringLiteral("?options=-csearch_path%3D") + schema + QStringLiteral("%2Cpublic");
    }
    // The stations' address of a database of the owner's, once they have their rights on its tables.
    QString stationAddress(const QString& ownerAddress)
    {
        Database owner;
        owner.openServer(ownerAddress, false, true);
        ServerSetup::grant(owner, QString::fromLatin1(ServerSetup::DefaultStationRole));
        return m_stationAddress + ownerAddress.mid(m_address.size());
    }
    // A station folder whose connection file names a new database of this server.
    void station(const QString& folder, const QString& address)
    {
        QDir().mkpath(QDir(folder).filePath(QStringLiteral("Data")));
        QFile conf(Database::connectionFileFor(QDir(folder).filePath(QStringLiteral("Data/daten.db"))));
        conf.open(QIODevice::WriteOnly);
        conf.write(address.toUtf8() + '\n');
    }

private:
    QTemporaryDir m_dir;
    QString m_address;
    QString m_stationAddress;
    int m_n = 0;
};
