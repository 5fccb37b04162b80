#include "Database.h"

#include "DatabaseError.h"
#include "DatabaseKey.h"
#include "OwnerOnly.h"
#include "PostgresEngine.h"
#include "Schema.h"
#include "SqlCipherEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

int Database::busyTimeoutMs = 5000;

namespace {

bool processRuns(qint64 pid)
{
#ifdef Q_OS_UNIX
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    Q_UNUSED(pid);
    return true; // only their age tells
#endif
}

// The temporary files of creations that never finished (a start killed while it made the database):
// daten.db.neu-<process>-<time> with their journal files, and daten.key.neu-<process>-<time>. Those
// of a process that is gone, or older than a minute, are removed; one that another station is
// making right now stays.
void removeStaleTemporaries(const QString& path)
{
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
    const QString prefix = target.fileName() + QStringLiteral(".neu-");
    for (const QFileInfo& f : dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const qint64 pid = f.fileName().mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong();
        if (pid == QCoreApplication::applicationPid() && f.lastModified() >= old)
            continue;
        if (!processRuns(pid) || f.lastModified() < old)
            QFile::remove(f.absoluteFilePath());
    }
}

} // namespace

Database::Database() = default;

Database::~Database()
{
    close();
}

QString Database::connectionFileFor(const QString& path)
{
    return QFileInfo(path).dir().filePath(QStringLiteral("datenbank.conf"));
}

QString Database::serverAddressFor(const QString& path)
{
    QFile file(connectionFileFor(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first line that is neither empty nor a comment; a libpq connection URI.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("postgresql://")) || line.startsWith(QLatin1String("postgres://")))
            return line;
        return {};
    }
    return {};
}

void Database::open(const QString& path, bool createIfMissing)
{
    close();
    const QString address = serverAddressFor(path);
    if (!address.isEmpty()) {
        openServer(address, createIfMissing);
        m_path = path;
        return;
    }
    if (QFileInfo(path).absoluteDir().exists()) {
        removeStaleTemporaries(path);
        removeStaleTemporaries(DatabaseKey::fileFor(path));
    }
    if (!QFileInfo::exists(path) || (createIfMissing && SqlCipherEngine::holdsNoTables(path))) {
        if (!createIfMissing)
            throw DatabaseError(
                QStringLiteral("Die Datenbank %1 wurde nicht gefunden.").arg(QDir::toNativeSeparators(path)));
        createFile(path);
    }
    openFile(path);
}

void Database::openFile(const QString& path)
{
    close();
    try {
        m_engine = SqlCipherEngine::openWithKeyFile(path, busyTimeoutMs);
        m_kind = Kind::File;
        m_path = path;
        m_address.clear();
        Schema::upgrade(*this);
    } catch (const DatabaseError& e) {
        close();
        throw DatabaseError(QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden: %2")
                                .arg(QDir::toNativeSeparators(path), e.message()),
                            e.statement(), e.reason());
    }
}

void Database::openServer(const QString& address, bool createIfMissing, bool bare)
{
    close();
    auto server = PostgresEngine::connect(address, busyTimeoutMs);
    server->setDeclaredNames(Schema::declaredNames(), Schema::declaredColumns());
    PostgresEngine* names = server.get();
    m_engine = std::move(server);
    m_kind = Kind::Server;
    m_path.clear();
    m_address = address;
    const QString where = m_engine->location();
    if (bare)
        return;
    try {
        if (!m_engine->hasTables()) {
            if (!createIfMissing)
                throw DatabaseError(QStringLiteral("Sie enthält keine Tabellen; die Station legt sie beim ersten Start an."));
            Schema::createNew(*this, true);
        }
        Schema::upgrade(*this);
        names->readTableNumbers();
    } catch (const DatabaseError& e) {
        close();
        throw DatabaseError(
            QStringLiteral("Die Datenbank auf dem Server %1 kann nicht geöffnet werden: %2").arg(where, e.message()),
            e.statement(), e.reason());
    }
}

void Database::createFile(const QString& path)
{
    // The new file is built under a temporary name and moved into place only when it is complete,
    // so a start killed halfway leaves no half-made database behind. Its key is placed first: a
    // second program creating it at the same time takes the same one.
    const QString folder = QFileInfo(path).absolutePath();
    OwnerOnly::makeFolder(folder);
    removeStaleTemporaries(path);
    removeStaleTemporaries(DatabaseKey::fileFor(path));
    const QString temporary =
        path + QStringLiteral(".neu-%1-%2").arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch());
    try {
        const QByteArray key = DatabaseKey::forNewDatabase(DatabaseKey::fileFor(path));
        m_engine = SqlCipherEngine::open(temporary, key, true, busyTimeoutMs);
        m_kind = Kind::File;
        m_path = temporary;
        Schema::createNew(*this, true);
        close();
    } catch (const DatabaseError& e) {
        close();
        QFile::remove(temporary);
        throw DatabaseError(QStringLiteral("Die Datenbank %1 kann nicht angelegt werden: %2")
                                .arg(QDir::toNativeSeparators(path), e.message()),
                            e.statement(), e.reason());
    }
    // A file without tables (and its journal files) holds nothing and makes way.
    if (QFileInfo::exists(path) && SqlCipherEngine::holdsNoTables(path))
        SqlCipherEngine::remove(path);
    // Never over a file that another program created meanwhile: that one is used.
    if (!OwnerOnly::moveNoReplace(temporary, path))
        QFile::remove(temporary);
    OwnerOnly::syncFolder(folder);
}

void Database::openSame(const Database& other)
{
    if (other.m_kind == Kind::Server) {
        openServer(other.m_address, false);
        m_path = other.m_path;
    } else {
        openFile(other.m_path);
    }
}

void Database::close()
{
    m_engine.reset();
}

QString Database::location() const
{
    return m_engine ? m_engine->location() : QDir::toNativeSeparators(m_path);
}

QString Database::description() const
{
    return m_kind == Kind::Server ? QStringLiteral("Datenbankserver %1").arg(location()) : location();
}

DatabaseEngine& Database::engine() const
{
    if (!m_engine)
        throw DatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    return *m_engine;
}

void Database::exec(const QString& sql)
{
    if (!m_engine)
        throw DatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."), sql);
    m_engine->exec(sql);
}

qint64 Database::lastInsertId() const
{
    return m_engine ? m_engine->lastInsertId() : 0;
}

int Database::changes() const
{
    return m_engine ? m_engine->changes() : 0;
}

Database::Transaction::Transaction(Database& db) : m_db(db)
{
    m_db.engine().beginWrite();
}

Database::Transaction::~Transaction()
{
    if (!m_done && m_db.isOpen()) {
        try {
            m_db.engine().rollback();
        } catch (const DatabaseError&) {
            // The engine may already have rolled back on the error that brought us here.
        }
    }
}

void Database::Transaction::commit()
{
    m_db.engine().commit();
    m_done = true;
}
