/*
 * Shared test support. A temporary HOME is made before main. Helpers work on a PostgreSQL test
 * server: schemas, whole databases, owner connections, tables and triggers that also fall back to
 * a file database. One helper gives an SQLCipher file the legacy key, and TempStation sets up a
 * station. There are fakes for devices (a line-based TCP device with a scale on top, an HTTP
 * camera and a pseudo-terminal) and two proxies that can stall or cut connections. The server
 * helpers take the station's address from the file named by PONDAMIR_TEST_SERVER_FILE and the
 * owner's from owner-uri beside it. Without that variable active() is false and useFor does
 * nothing. The fakes run on the test's event loop, which waitFor spins. TcpProxy and ServerProxy
 * each run their sockets on a thread of their own.
 */
#include "TestSupport.h"

#include "Database.h"
#include "DatabaseError.h"
#include "DatabaseKey.h"
#include "Outbox.h"
#include "Query.h"
#include "ServerSetup.h"
#include "StationIdentity.h"

#include <cstdlib>
#include <fcntl.h>
#include <libpq-fe.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// No test touches the home of whoever runs it: the exports start in the user's documents folder, and
// that lies in a home of the test's own, made before main() and removed after it.
struct TemporaryHome
{
    // The XXXXXX is replaced with a unique suffix. The folder is removed when this object is
    // destroyed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/pondamir-home-XXXXXX")};
    TemporaryHome()
    {
        if (!dir.isValid())
            qFatal("no temporary home");
        // HOME has to be set before anything reads it. This is why the object is a global that is
        // constructed before main.
        qputenv("HOME", QFile::encodeName(dir.path()));
        // Where the documents folder is looked up (user-dirs.dirs).
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral(".config"))));
    }
};
// Constructed during static initialisation before main, and destroyed, together with its folder,
// after main returns.
const TemporaryHome g_home;

} // namespace

namespace TestServer {

namespace {
// The content is trimmed so that a trailing newline does not become part of the address. An
// unreadable file ends the test run.
QString readAddress(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("test server address %s not readable", qPrintable(file));
    return QString::fromUtf8(f.readAll()).trimmed();
}

// The stations' address of the test database, and its owner's (a file beside it).
QString baseAddress()
{
    // Read once and cached. An unset variable gives an empty address, which makes active() false.
    static const QString address = [] {
        const QByteArray file = qgetenv("PONDAMIR_TEST_SERVER_FILE");
        return file.isEmpty() ? QString() : readAddress(QString::fromLocal8Bit(file));
    }();
    return address;
}

QString ownerBaseAddress()
{
    static const QString address = [] {
        // owner-uri lies in the same folder as the file with the station's address.
        const QFileInfo station(QString::fromLocal8Bit(qgetenv("PONDAMIR_TEST_SERVER_FILE")));
        return readAddress(station.dir().filePath(QStringLiteral("owner-uri")));
    }();
    return address;
}

QString inSchema(const QString& base, const QString& schema)
{
    // The address may have parameters already (several hosts: target_session_attrs).
    return base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("options=-csearch_path%3D") + schema + QStringLiteral("%2Cpublic");
}

// A new schema of the owner's, which the stations may enter and nothing more.
QString newSchema()
{
    // The name joins the process id, the clock's milliseconds modulo 10^8 and a counter for this
    // process, as in "t4242_<ms>_1". This keeps parallel test processes and repeated calls apart.
    static int n = 0;
    const QString schema = QStringLiteral("t%1_%2_%3")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                               .arg(++n);
    // Each new schema gets its own owner connection, which is closed again below.
    PGconn* conn = PQconnectdb(ownerBaseAddress().toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        qFatal("test server: %s", PQerrorMessage(conn));
    // Both statements go in one PQexec, and the status checked is that of the last one. The
    // station role only gets USAGE; its rights on tables come from ServerSetup::setUp or addTable.
    const QString sql = QStringLiteral("CREATE SCHEMA %1; GRANT USAGE ON SCHEMA %1 TO %2")
                            .arg(schema, QString::fromLatin1(ServerSetup::DefaultStationRole));
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        qFatal("test server: %s", PQresultErrorMessage(r));
    PQclear(r);
    PQfinish(conn);
    return schema;
}
} // namespace

bool active()
{
    return !baseAddress().isEmpty();
}

QString newDatabase()
{
    const QString schema = newSchema();
    try {
        // The owner sets up the tables in the new schema. A DatabaseError ends the test run with
        // its text.
        ServerSetup::setUp(inSchema(ownerBaseAddress(), schema), QString::fromLatin1(ServerSetup::DefaultStationRole));
    } catch (const DatabaseError& e) {
        qFatal("test server: %s", qPrintable(e.text()));
    }
    // The address handed out is the station's, so tests connect with the station role in that
    // schema.
    return inSchema(baseAddress(), schema);
}

QString newEmptyDatabase()
{
    // The schema stays empty: nothing is set up in it.
    return inSchema(baseAddress(), newSchema());
}

QString newWholeDatabase()
{
    // This counter is separate from newSchema's. The "leer" prefix keeps these names apart from
    // the schemas' "t" names.
    static int n = 0;
    const QString name = QStringLiteral("leer%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                             .arg(++n);
    QUrl address(baseAddress());
    const QString owner = QUrl(ownerBaseAddress()).userName();
    // Made by the cluster's superuser (the test cluster trusts loopback), owned by the tests' owner role.
    const QByteArray base = baseAddress().toUtf8();
    const char* keys[] = {"dbname", "user", nullptr};
    const char* values[] = {base.constData(), "postgres", nullptr};
    // With expand_dbname set to 1, the station address given as dbname is expanded into host, port
    // and the other settings. The "user" entry after it overrides the user from that address, so
    // the connection runs as postgres.
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn) != CONNECTION_OK)
        qFatal("test server: %s", PQerrorMessage(conn));
    PGresult* r = PQexec(conn, QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, owner).toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        qFatal("test server: %s", PQresultErrorMessage(r));
    PQclear(r);
    PQfinish(conn);
    // The new database's address is the station's address with its path replaced by the database
    // name. The user stays the station's.
    address.setPath(QLatin1Char('/') + name);
    return address.toString();
}

QString ownerAddress(const QString& stationAddress)
{
    // Schema addresses are the station base plus appended parameters. The owner's address gets the
    // same suffix: base + "?options=..." becomes owner base + "?options=...".
    if (stationAddress.startsWith(baseAddress()))
        return ownerBaseAddress() + stationAddress.mid(baseAddress().size());
    // A whole database of its own: the same address with the owner's name.
    QUrl address(stationAddress);
    // Any other address must point at the same host as the test server. Otherwise the test run
    // ends.
    if (address.host() != QUrl(baseAddress()).host())
        qFatal("not an address of the test server: %s", qPrintable(stationAddress));
    // Only the user name is taken from the owner's address; the rest of the station address is
    // kept.
    address.setUserName(QUrl(ownerBaseAddress()).userName());
    return address.toString();
}

QString ownerAddress(Database& db)
{
    // current_schema() returns the schema that the station connection's search_path selected, so
    // the owner works in the same one.
    Query q(db);
    q.setSql(QStringLiteral("select current_schema()"));
    q.open();
    return inSchema(ownerBaseAddress(), q.field(0, 0).asText());
}

void execAsOwner(Database& db, const QString& sql)
{
    // A file database has no separate owner, so the statement runs on the connection it was given.
    if (db.kind() != Database::Kind::Server) {
        db.exec(sql);
        return;
    }
    Database owner;
    owner.openServer(ownerAddress(db), false, true);
    owner.exec(sql);
}

void useFor(const QString& databasePath, bool setUp)
{
    if (!active())
        return;
    // A station on a server reserves weigh numbers for its outbox at start; the tests that are not
    // about the outbox keep the numbers they expect (a test of it asks for a block).
    Outbox::blockSize = 0;
    // The folder is made first so that the connection file beside the database can be written.
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    QFile conf(Database::connectionFileFor(databasePath));
    const QString address = setUp ? newDatabase() : newEmptyDatabase();
    // The file holds the address on one line, ending with a newline. A failed open or write ends
    // the test run.
    if (!conf.open(QIODevice::WriteOnly) || conf.write((address + QLatin1Char('\n')).toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(conf.fileName()));
}

void addTable(Database& db, const QString& name, const QString& columns)
{
    const QString create = QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns);
    if (db.kind() != Database::Kind::Server) {
        db.exec(create);
        return;
    }
    // The owner creates the table and then grants the station role read and write rights on it,
    // because the station itself only has USAGE on the schema.
    execAsOwner(db, create + QStringLiteral("; GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2")
                                 .arg(name, QString::fromLatin1(ServerSetup::DefaultStationRole)));
}

namespace {
// PostgreSQL needs a trigger function, and here the function has the same name as its trigger.
// After the body comes RETURN NULL. PostgreSQL ignores that value for AFTER row triggers and skips
// the row's operation for BEFORE ones. SQLite takes the body inline.
void createTrigger(Database& db, const QString& name, const QString& when, const QString& table,
                   const QString& fileBody, const QString& serverBody)
{
    if (db.kind() == Database::Kind::Server) {
        execAsOwner(db,
                    QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %2; RETURN NULL; "
                                   "END $$; CREATE TRIGGER %1 %3 ON %4 FOR EACH ROW EXECUTE FUNCTION %1()")
                        .arg(name, serverBody, when, table));
    } else {
        // when is placed between the trigger's name and ON, as in "AFTER INSERT".
        db.exec(QStringLiteral("CREATE TRIGGER %1 %2 ON %3 BEGIN %4; END").arg(name, when, table, fileBody));
    }
}
} // namespace

void addTrigger(Database& db, const QString& name, const QString& when, const QString& table, const QString& body)
{
    // The same body goes to both engines, so it has to be a statement that SQLite and PL/pgSQL
    // both accept.
    createTrigger(db, name, when, table, body, body);
}

void addFailingTrigger(Database& db, const QString& name, const QString& event, const QString& table,
                       const QString& message)
{
    // The trigger fires BEFORE the event, such as "UPDATE". SQLite's RAISE(ABORT, ...) and
    // PostgreSQL's RAISE EXCEPTION both make the statement fail with the message. The message is
    // inserted between single quotes.
    createTrigger(db, name, QStringLiteral("BEFORE ") + event, table,
                  QStringLiteral("SELECT RAISE(ABORT, '%1')").arg(message),
                  QStringLiteral("RAISE EXCEPTION '%1'").arg(message));
}

void dropTrigger(Database& db, const QString& name, const QString& table)
{
    // On the server the trigger's function is dropped along with it. SQLite drops the trigger by
    // its name alone.
    if (db.kind() == Database::Kind::Server)
        execAsOwner(db, QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION IF EXISTS %1()").arg(name, table));
    else
        db.exec(QStringLiteral("DROP TRIGGER %1").arg(name));
}

} // namespace TestServer

// Opens the file with the key from the key file beside it, switches the journal to DELETE mode and
// rekeys it to DatabaseKey::Legacy. The key file is then removed.
void makeOldKeyed(const QString& databasePath)
{
    const QString keyFile = DatabaseKey::fileFor(databasePath);
    const DatabaseKey::Content key = DatabaseKey::read(keyFile);
    if (key.state != DatabaseKey::Content::State::Found)
        qFatal("no key file beside %s", qPrintable(databasePath));
    sqlite3* db = nullptr;
    // The || chain stops at the first failing step, and that step's SQLite message ends the test
    // run.
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_key(db, key.key.constData(), int(key.key.size())) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_rekey(db, DatabaseKey::Legacy, int(qstrlen(DatabaseKey::Legacy))) != SQLITE_OK)
        qFatal("cannot give %s the old key: %s", qPrintable(databasePath), sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    // The key file is removed only after the connection is closed.
    QFile::remove(keyFile);
}

TempStation::TempStation()
{
    // On a test server the connection file is written before the station's name is stored.
    TestServer::useFor(databasePath());
    StationIdentity::store(path(), QString::fromLatin1(Name));
}

void TempStation::prepare(const QStringList& statements) const
{
    Database db;
    db.open(databasePath(), true);
    Query q(db);
    // The statements run in the given order, one after the other, on a single Query.
    for (const QString& s : statements)
        q.setSql(s).execute();
}

FakeTcpDevice::FakeTcpDevice(quint16 port, const QHostAddress& address)
{
    m_server.listen(address, port);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One client at a time: a new connection replaces the current one, which is deleted later.
        // Every connection is counted.
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            ++m_connections;
            if (m_client)
                m_client->deleteLater();
            m_client = s;
            // The connected hook runs before the new socket's data is handled.
            if (connected)
                connected();
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                // m_received keeps everything for lines(). m_pending keeps only the part of a line
                // whose newline has not arrived yet.
                const QByteArray data = s->readAll();
                m_received += data;
                m_pending += data;
                qsizetype nl;
                // Each whole line, with its newline, goes to answer. With "A\nB", answer gets
                // "A\n" and "B" waits for its newline.
                while ((nl = m_pending.indexOf('\n')) >= 0) {
                    const QByteArray line = m_pending.left(nl + 1);
                    m_pending.remove(0, nl + 1);
                    if (answer) {
                        const QByteArray reply = answer(line);
                        // An empty reply sends nothing.
                        if (!reply.isEmpty())
                            s->write(reply);
                    }
                }
            });
        }
    });
}

FakeScale::FakeScale()
{
    m_clock.start();
    // A new connection is a new conversation: what was asked on the old one is never answered, and
    // the scale is free at once.
    m_device.connected = [this] {
        if (keepsQueue)
            return;
        m_dropped += m_scheduled + m_held;
        m_scheduled = 0;
        m_held = 0;
        m_busyUntil = m_clock.elapsed();
    };
    // Returns nothing, so the device sends no immediate reply. The answers come from the timers in
    // reply().
    m_device.answer = [this](const QByteArray& line) {
        receive(line);
        return QByteArray();
    };
}

QString FakeScale::alibiText(qint64 n, const QString& prefix)
{
    // The number is padded to six digits: 42 with prefix "A" gives "A-000042".
    return QStringLiteral("%1-%2").arg(prefix).arg(n, 6, 10, QLatin1Char('0'));
}

QByteArray FakeScale::liveReply(const QString& weight)
{
    const QByteArray w = weight.toLatin1();
    // The weight is right-aligned to 8 characters: "1234" gives "ST,GS,    1234,kg\r\n". A longer
    // weight gets no padding and is kept whole.
    return "ST,GS," + QByteArray(qMax(0, 8 - int(w.size())), ' ') + w + ",kg\r\n";
}

QByteArray FakeScale::triggeredReply(const QString& weight, const QString& alibi, const QString& status)
{
    const QByteArray w = weight.toLatin1();
    // The weight is right-aligned to 10 characters and followed by a fixed second field and the
    // alibi text.
    return "PID" + status.toLatin1() + ",1," + QByteArray(qMax(0, 10 - int(w.size())), ' ') + w + "Kg,         830Kg," +
           alibi.toLatin1() + " \r\n";
}

void FakeScale::receive(const QByteArray& line)
{
    ++m_requests;
    // m_most keeps the highest waiting() value seen when a request arrives.
    m_most = qMax(m_most, waiting());
    const bool pid = line == "PID\r\n";
    if (pid)
        ++m_pids;
    // While holdReads is set, a READ is only counted. answerHeldRead answers it later.
    if (!pid && line == "READ\r\n" && holdReads) {
        ++m_held;
        return;
    }
    const int ms = pid ? pidMs : readMs;
    std::optional<Fault> fault;
    // Faults are used up one per non-PID request, in order. A PID request never takes one.
    if (!pid && !faults.isEmpty())
        fault = faults.takeFirst();
    // A negative delay, or a Drop fault, counts the request as dropped and sends no reply.
    if (ms < 0 || fault == Fault::Drop) {
        ++m_dropped;
        return;
    }
    reply(pid, ms, fault);
}

void FakeScale::reply(bool pid, int ms, std::optional<Fault> fault)
{
    // One request after the other: this one starts when the one before is done; a "PID" weighed
    // aside keeps the polling going.
    qint64 at;
    // A PID weighed aside is answered ms after its arrival, apart from the queue. Everything else
    // queues. With the clock at 100, busy until 150 and ms 30, it is answered at 180; a second
    // request at the same moment is answered at 210.
    if (pid && pidAside) {
        at = m_clock.elapsed() + ms;
    } else {
        m_busyUntil = qMax(m_busyUntil, m_clock.elapsed()) + ms;
        at = m_busyUntil;
    }
    // The connection count is captured so that a reply scheduled before a reconnect can be
    // recognised and discarded.
    const int connection = m_device.connectionCount();
    ++m_scheduled;
    // The scale weighs what stands on it when it is asked.
    const QString weighed = pidWeight.isEmpty() ? weight : pidWeight;
    // The clock may have moved on meanwhile: a negative time would start no timer at all.
    QTimer::singleShot(int(qMax<qint64>(0, at - m_clock.elapsed())), this, [this, pid, fault, connection, weighed] {
        if (!keepsQueue && connection != m_device.connectionCount())
            return; // counted as dropped when the new connection came
        --m_scheduled;
        ++m_answered;
        if (pid) {
            ++m_pidReplies;
            // The alibi counter rises with each PID reply. With repeatAlibi set it stays where it
            // is after the first reply, which is always 1.
            if (!repeatAlibi || m_alibi == 0)
                ++m_alibi;
            m_device.send(triggeredReply(weighed, alibiText(m_alibi, alibiPrefix), pidStatus));
            return;
        }
        const QByteArray live = liveReply(weight);
        // A Drop fault never gets this far, since it was dropped at 1180. Drop here therefore
        // stands for no fault and sends a single normal reply.
        switch (fault.value_or(Fault::Drop)) {
        case Fault::Twice:
            m_device.send(live + live);
            break;
        case Fault::Unasked:
            // An unasked second reading follows the real one.
            m_device.send(live + liveReply(QStringLiteral("4711")));
            break;
        case Fault::Garbled:
            // Sends a line that is not a valid reply.
            m_device.send(QByteArray("\x02ST,G\xff#?\x7f\r\n"));
            break;
        case Fault::Drop:
            m_device.send(live);
            break;
        }
    });
}

void FakeScale::answerHeldRead()
{
    if (m_held == 0)
        return;
    --m_held;
    // The held read is answered without delay or fault, but still in its place in the queue behind
    // m_busyUntil.
    reply(false, 0);
}

FakeCamera::FakeCamera()
{
    // Listens on loopback at any free port.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                const QByteArray request = s->readAll();
                // The request is handled only once the end of its headers has arrived.
                if (!request.contains("\r\n\r\n"))
                    return;
                ++requests;
                QByteArray body, type;
                if (refuse) {
                    s->write("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
                } else {
                    // The request target is the second word of the request line. A target ending
                    // in ".html" gets page; anything else gets picture, encoded as PNG each time.
                    // A line without a second word gets the picture.
                    const bool html = request.split(' ').value(1).endsWith(".html");
                    if (html) {
                        body = page;
                        type = "text/html";
                    } else {
                        QBuffer buffer(&body);
                        buffer.open(QIODevice::WriteOnly);
                        picture.save(&buffer, "PNG");
                        type = "image/png";
                    }
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                }
                // The socket closes after its one answer and is deleted once it has disconnected.
                s->disconnectFromHost();
            });
        }
    });
}

// Each line keeps its newline, and bytes after the last newline are left out. "a\nb\nc" gives
// "a\n" and "b\n".
QList<QByteArray> splitLines(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype start = 0, nl;
    while ((nl = bytes.indexOf('\n', start)) >= 0) {
        out << bytes.mid(start, nl - start + 1);
        start = nl + 1;
    }
    return out;
}

QList<QByteArray> FakeTcpDevice::lines() const
{
    return splitLines(m_received);
}

PtyDevice::PtyDevice()
{
    // The master side is non-blocking and has no controlling terminal. grantpt and unlockpt must
    // succeed before the slave can be opened.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        qFatal("no pseudo-terminal");
    m_slave = QString::fromLocal8Bit(ptsname(m_master));
    // Keeping a slave descriptor open keeps the terminal alive on its own. Raw mode, set through
    // that descriptor, turns off echo and newline translation, so bytes pass unchanged.
    m_keep = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    termios t;
    tcgetattr(m_keep, &t);
    cfmakeraw(&t);
    tcsetattr(m_keep, TCSANOW, &t);
    auto* n = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(n, &QSocketNotifier::activated, this, [this] {
        char buf[4096];
        // A read that returns nothing or fails is ignored until the next notification.
        const ssize_t got = ::read(m_master, buf, sizeof buf);
        if (got <= 0)
            return;
        m_received.append(buf, got);
        m_pending.append(buf, got);
        qsizetype nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(nl + 1);
            m_pending.remove(0, nl + 1);
            // Whatever answer returns is sent, and send() writes nothing for an empty reply.
            if (answer)
                send(answer(line));
        }
    });
}

PtyDevice::~PtyDevice()
{
    ::close(m_keep);
    ::close(m_master);
}

QList<QByteArray> PtyDevice::lines() const
{
    return splitLines(m_received);
}

void PtyDevice::send(const QByteArray& data)
{
    if (!data.isEmpty()) [[maybe_unused]]
        ssize_t w = ::write(m_master, data.constData(), size_t(data.size()));
}

void FakeTcpDevice::send(const QByteArray& data)
{
    // Without a client the data is discarded.
    if (m_client)
        m_client->write(data);
}

void FakeTcpDevice::dropClient()
{
    // abort closes at once and drops unsent data. m_client stays set until the next connection
    // replaces it.
    if (m_client)
        m_client->abort();
}

// The condition is checked before the deadline, so a condition that already holds returns true
// even with a timeout of 0.
bool waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        // Each round handles events for up to 20 ms and then sleeps 2 ms before checking the
        // condition again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

int fileMode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Only the permission bits are returned, including setuid, setgid and sticky: 0600 gives 384.
    // The result is -1 when stat fails.
    return int(st.st_mode & 07777);
}

TcpProxy::TcpProxy(quint16 target) : m_target(target)
{
    // start() runs run() on the new thread. acquire() waits until run() has set m_port and
    // m_context.
    start();
    m_ready.acquire();
}

TcpProxy::~TcpProxy()
{
    // quit() ends the thread's event loop and wait() joins the thread. The server and sockets are
    // destroyed as run() returns.
    quit();
    wait();
}

void TcpProxy::setMode(Mode mode)
{
    // Written from the test's thread and read on the proxy's thread through load.
    m_mode = int(mode);
    // Bytes that wait while hanging go on when passing again.
    if (mode == Mode::Pass)
        QMetaObject::invokeMethod(m_context, [this] {
            for (QTcpSocket* s : m_context->findChildren<QTcpSocket*>())
                if (s->bytesAvailable() > 0)
                    emit s->readyRead();
        });
}

void TcpProxy::hangAfter(int ms)
{
    QMetaObject::invokeMethod(m_context, [this, ms] {
        // The timer runs on the proxy's thread and switches to Hang once ms have passed. Only
        // setMode switches back.
        QTimer::singleShot(ms, m_context, [this] { m_mode = int(Mode::Hang); });
    });
}

void TcpProxy::cutAll()
{
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            for (QTcpSocket* s : m_context->findChildren<QTcpSocket*>()) {
                s->abort();
                s->deleteLater();
            }
        },
        Qt::BlockingQueuedConnection);
}

void TcpProxy::run()
{
    // All sockets are children of context, which lets setMode and cutAll find them and ends them
    // when run() returns.
    QObject context;
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    // The port is chosen by the system. Tests read m_port after the constructor's acquire.
    m_port = server.serverPort();
    m_context = &context;
    connect(&server, &QTcpServer::newConnection, &context, [&] {
        while (QTcpSocket* client = server.nextPendingConnection()) {
            ++m_connections;
            client->setParent(&context);
            auto* upstream = new QTcpSocket(&context);
            // Each side's bytes go to the other while passing; while hanging they stay unread.
            auto forward = [this](QTcpSocket* from, QTcpSocket* to) {
                connect(from, &QTcpSocket::readyRead, to, [this, from, to] {
                    // While hanging, or before the other side is connected, the bytes stay unread
                    // in from's buffer.
                    if (m_mode.load() == int(Mode::Pass) && to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                });
                connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
            };
            forward(client, upstream);
            forward(upstream, client);
            // Once upstream is connected, readyRead is emitted again so that the client bytes held
            // back by the state check are forwarded.
            connect(upstream, &QTcpSocket::connected, client, [client] { emit client->readyRead(); });
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
        }
    });
    m_ready.release();
    exec();
    // After this, m_context no longer points to a live object.
    m_context = nullptr;
}

namespace {

// Lives on ServerProxy's thread. The server and every relayed socket are its children, so cut()
// finds and deletes them.
class Relay : public QObject
{
public:
    Relay(const QString& host, quint16 target) : m_host(host), m_target(target) {}
    quint16 listen(quint16 port)
    {
        // The server is made once, and later calls reopen it. restore() passes the earlier port so
        // that the same address works again.
        if (!m_server) {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* in = m_server->nextPendingConnection())
                    relay(in);
            });
        }
        m_server->listen(QHostAddress::LocalHost, port);
        return m_server->serverPort();
    }
    void cut()
    {
        // Closing stops new connections. The open ones are aborted and deleted.
        m_server->close();
        for (QTcpSocket* s : findChildren<QTcpSocket*>())
            s->abort();
        qDeleteAll(findChildren<QTcpSocket*>());
    }

private:
    void relay(QTcpSocket* in)
    {
        in->setParent(this);
        auto* out = new QTcpSocket(this);
        // The QPointers let each lambda check that the other socket still exists, since cut()
        // deletes them.
        QPointer<QTcpSocket> a(in), b(out);
        auto pass = [](QTcpSocket* from, QPointer<QTcpSocket> to) {
            if (to && to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        // Bytes from the client that arrived before the outgoing side connected are passed on as
        // soon as it connects.
        connect(out, &QTcpSocket::connected, this, [a, b, pass] {
            if (a && b)
                pass(a, b);
        });
        connect(in, &QTcpSocket::readyRead, this, [a, b, pass] {
            if (a)
                pass(a, b);
        });
        connect(out, &QTcpSocket::readyRead, this, [a, b, pass] {
            if (b)
                pass(b, a);
        });
        connect(in, &QTcpSocket::disconnected, this, [b] {
            if (b)
                b->disconnectFromHost();
        });
        connect(out, &QTcpSocket::disconnected, this, [a] {
            if (a)
                a->disconnectFromHost();
        });
        out->connectToHost(m_host, m_target);
    }

    QString m_host;
    quint16 m_target;
    QTcpServer* m_server = nullptr;
};

} // namespace

ServerProxy::ServerProxy(const QString& host, quint16 port) : m_thread(new QThread)
{
    auto* relay = new Relay(host, port);
    m_worker = relay;
    relay->moveToThread(m_thread);
    m_thread->start();
    // The relay now lives on the new thread, so listen, which makes its server as a child, has to
    // run there. The blocking call returns only after m_port is set.
    QMetaObject::invokeMethod(relay, [this, relay] { m_port = relay->listen(0); }, Qt::BlockingQueuedConnection);
}

ServerProxy::~ServerProxy()
{
    // The relay is deleted on its own thread, and only then is that thread stopped.
    QMetaObject::invokeMethod(m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void ServerProxy::cut()
{
    QMetaObject::invokeMethod(m_worker, [this] { static_cast<Relay*>(m_worker)->cut(); }, Qt::BlockingQueuedConnection);
}

void ServerProxy::restore()
{
    // The server listens on the same port as before, so addresses built with it work again.
    // Connections that cut() ended stay ended.
    QMetaObject::invokeMethod(m_worker, [this] { static_cast<Relay*>(m_worker)->listen(m_port); },
                              Qt::BlockingQueuedConnection);
}
