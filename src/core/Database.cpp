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
#include <QStringList>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

int Database::busyTimeoutMs = 5000;
int Database::serverDeadlineMs = 3000;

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

// In words, for the start of a station: what its role may do that a station's must not.
QString roleWarningFor(const PostgresEngine::Standing& s)
{
    QStringList what;
    if (s.superuser)
        what << QStringLiteral("ist Superuser");
    if (s.ownsJournal)
        what << QStringLiteral("besitzt die Tabellen");
    if (s.ownsSchema)
        what << QStringLiteral("besitzt ihr Schema");
    if (s.ownsDatabase)
        what << QStringLiteral("besitzt die Datenbank");
    if (s.mayChangeJournal && what.isEmpty())
        what << QStringLiteral("darf das Wiegeprotokoll ändern oder leeren");
    if (what.isEmpty())
        return {};
    return QStringLiteral("Warnung: Die Station meldet sich am Datenbankserver als %1 an, und diese Rolle %2. Wer die "
                          "Verbindungsdatei dieser Station liest, kann damit die Sperren des Wiegeprotokolls "
                          "abschalten oder Tabellen löschen. Bitte die Datenbank vom Eigentümer mit \"pondamir "
                          "--setup-server\" einrichten lassen und die Stationen in Data/datenbank.conf mit der "
                          "Stationsrolle anmelden (siehe README).")
        .arg(s.role, what.join(QStringLiteral(", ")));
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
        if (!line.startsWith(QLatin1String("postgresql://")) && !line.startsWith(QLatin1String("postgres://")))
            return {};
#ifndef Q_OS_WIN
        // As libpq treats its password file: a password that others may read is no secret.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        if ((file.permissions() & others) && holdsPassword(line))
            throw DatabaseError(
                QStringLiteral("Die Verbindungsdatei %1 enthält ein Kennwort und ist auch für andere Benutzer dieses "
                               "Rechners lesbar; so wird sie nicht verwendet. Bitte die Rechte auf ihren Eigentümer "
                               "beschränken (chmod 600 %1) oder das Kennwort aus ihr nehmen und in die "
                               "Kennwortdatei ~/.pgpass schreiben.")
                    .arg(QDir::toNativeSeparators(QFileInfo(file.fileName()).absoluteFilePath())));
#endif
        return line;
    }
    return {};
}

bool Database::holdsPassword(const QString& address)
{
    // user:password@ before the host; what libpq could not read counts as holding one if it looks so.
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const QString rest = scheme < 0 ? address : address.mid(scheme + 3);
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    return (at >= 0 && rest.left(at).contains(QLatin1Char(':'))) ||
           address.contains(QLatin1String("password="), Qt::CaseInsensitive);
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

void Database::openOrMakeFile(const QString& path)
{
    close();
    if (!QFileInfo::exists(path) || SqlCipherEngine::holdsNoTables(path))
        createFile(path);
    openFile(path);
}

void Database::openServer(const QString& address, bool createIfMissing, bool bare)
{
    close();
    auto server = PostgresEngine::connect(address, busyTimeoutMs, serverDeadlineMs);
    server->setDeclaredNames(Schema::declaredNames(), Schema::declaredColumns());
    PostgresEngine* names = server.get();
    m_engine = std::move(server);
    m_kind = Kind::Server;
    m_path.clear();
    m_address = address;
    const QString where = m_engine->location();
    m_roleWarning.clear();
    if (bare)
        return;
    // Making or upgrading the tables may take the server a while; the deadline holds again after.
    const int deadline = names->deadlineMs();
    names->setDeadlineMs(qMax(deadline, 120000));
    struct Restore
    {
        const std::unique_ptr<DatabaseEngine>& engine;
        int ms;
        ~Restore()
        {
            if (auto* server = dynamic_cast<PostgresEngine*>(engine.get()))
                server->setDeadlineMs(ms);
        }
    } restore{m_engine, deadline};
    try {
        // The stations log in with a role that owns nothing: the tables are made and brought forward
        // by their owner (pondamir --setup-server). A role that may still does so, as a station did.
        PostgresEngine::Standing standing = names->standing();
        if (!m_engine->hasTables()) {
            if (!createIfMissing || !standing.mayCreateTables)
                throw DatabaseError(
                    QStringLiteral("Sie enthält keine Tabellen. Eingerichtet wird sie einmal vom Eigentümer der "
                                   "Datenbank mit \"pondamir --setup-server\" (siehe README)."));
            Schema::createNew(*this, true);
            standing = names->standing();
        }
        const int version = m_engine->schemaVersion();
        if (version >= 1 && version < Schema::CurrentVersion && !standing.mayChangeSchema)
            throw DatabaseError(
                QStringLiteral("Sie stammt von einer älteren Programmversion (%1) und muss auf die neue gebracht "
                               "werden; das darf nur ihr Eigentümer, nicht die Rolle %2 der Stationen. Bitte einmal "
                               "\"pondamir --setup-server\" mit der Adresse des Eigentümers ausführen (siehe README, "
                               "Datenbankserver), dann die Station erneut starten.")
                    .arg(version)
                    .arg(standing.role));
        Schema::upgrade(*this);
        names->readTableNumbers();
        m_roleWarning = roleWarningFor(standing);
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

void Database::divertTo(Database& local)
{
    if (&local != this)
        m_diverted = &local;
}

void Database::keepServer(const QString& address, const QString& path)
{
    close();
    m_kind = Kind::Server;
    m_address = address;
    m_path = path;
}

void Database::connectServer()
{
    if (m_engine || m_kind != Kind::Server)
        return;
    const QString path = m_path;
    Database* diverted = m_diverted;
    m_diverted = nullptr; // what opening runs goes to the server
    try {
        openServer(m_address, false);
    } catch (...) {
        m_kind = Kind::Server;
        m_path = path;
        m_diverted = diverted;
        throw;
    }
    m_path = path;
    m_diverted = diverted;
}

void Database::endDiversion()
{
    m_diverted = nullptr;
}

void Database::noteFailure(const DatabaseError& e) const
{
    if (e.reason() == DatabaseError::Reason::Unreachable && !m_diverted && m_kind == Kind::Server && onUnreachable)
        onUnreachable();
}

DatabaseEngine& Database::engine() const
{
    if (m_diverted)
        return m_diverted->engine();
    if (!m_engine)
        throw DatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    return *m_engine;
}

void Database::exec(const QString& sql)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."), sql);
    try {
        engine().exec(sql);
    } catch (const DatabaseError& e) {
        noteFailure(e);
        throw;
    }
}

bool Database::serverReachable()
{
    if (!m_engine)
        return false;
    try {
        m_engine->reconnect();
        return m_engine->connected();
    } catch (const DatabaseError&) {
        return false;
    }
}

void Database::reconnect()
{
    // The server's connection, also while the statements go to the outbox.
    if (!m_engine)
        throw DatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    m_engine->reconnect();
}

Database::Patience::Patience(Database& db, int ms) : m_db(db)
{
    if (auto* server = dynamic_cast<PostgresEngine*>(db.m_engine.get())) {
        m_before = server->deadlineMs();
        server->setDeadlineMs(qMax(m_before, ms));
    }
}

Database::Patience::~Patience()
{
    if (auto* server = dynamic_cast<PostgresEngine*>(m_db.m_engine.get()); server && m_before > 0)
        server->setDeadlineMs(m_before);
}

qint64 Database::lastInsertId() const
{
    if (!isOpen())
        return 0;
    // On a server this asks the server too, and the server may be gone right after the insert.
    try {
        return engine().lastInsertId();
    } catch (const DatabaseError& e) {
        noteFailure(e);
        throw;
    }
}

int Database::changes() const
{
    return isOpen() ? engine().changes() : 0;
}

Database::Transaction::Transaction(Database& db) : m_db(db), m_engine(&db.engine())
{
    try {
        m_engine->beginWrite();
    } catch (const DatabaseError& e) {
        m_db.noteFailure(e);
        throw;
    }
}

Database::Transaction::~Transaction()
{
    // The connection it began on, even when the station has turned to its outbox meanwhile.
    if (!m_done && (m_engine == m_db.m_engine.get() || (m_db.m_diverted && m_engine == m_db.m_diverted->m_engine.get()))) {
        try {
            m_engine->rollback();
        } catch (const DatabaseError&) {
            // The engine may already have rolled back on the error that brought us here.
        }
    }
}

void Database::Transaction::commit()
{
    try {
        m_engine->commit();
    } catch (const DatabaseError& e) {
        m_db.noteFailure(e);
        throw;
    }
    m_done = true;
}
