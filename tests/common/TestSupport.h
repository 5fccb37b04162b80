#pragma once

#include "Prompt.h"

class Database;

#include <functional>
#include <optional>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

// Answers message boxes and confirmations without showing them, and remembers what was asked.
class ScriptedPrompt : public Prompt
{
public:
    ScriptedPrompt() { Prompt::install(this); }
    ~ScriptedPrompt() override { Prompt::install(nullptr); }

    void message(const QString& text) override { messages << text; }
    void error(const QString& text) override { errors << text; }
    bool confirm(const QString& text) override
    {
        questions << text;
        // What may happen while a real dialog waits for its answer.
        if (onConfirm)
            onConfirm();
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    std::function<void()> onConfirm;
    std::optional<QString> reason(const QString& question, const QString&) override
    {
        questions << question;
        if (onConfirm)
            onConfirm();
        if (reasons.isEmpty())
            return std::nullopt;
        return reasons.takeFirst();
    }

    std::optional<QString> text(const QString& question, const QString&, const QString& proposal) override
    {
        questions << question;
        proposals << proposal;
        if (onConfirm)
            onConfirm();
        if (texts.isEmpty())
            return std::nullopt;
        return texts.takeFirst();
    }

    QStringList messages;
    QStringList errors;
    QStringList questions;
    QList<bool> answers;                 // answers to the next confirmations; Cancel when none is left
    QStringList reasons;                 // reasons given to the next questions that need one; Cancel when none is left
    QList<std::optional<QString>> texts; // answers to the next questions for a text; Cancel when none is left
    QStringList proposals;               // what those questions proposed
};

// The tests that work on the database run twice: on the file, and on a PostgreSQL server when
// PONDAMIR_TEST_SERVER_FILE names a file holding the address of the test server's database. The
// programs log in there as the stations' role, which owns nothing; the schemas and tables are the
// owner's (its address in owner-uri beside that file), set up as `pondamir --setup-server` does.
namespace TestServer {
bool active();
// The stations' address of a database of its own for one test: a new schema on the test server, set
// up by its owner through ServerSetup.
QString newDatabase();
// The same, left empty: the stations may enter it and find no tables.
QString newEmptyDatabase();
// A whole database of its own on the test server, the owner's, empty in every schema (what a copy to
// a server must find), where the others are schemas beside those of the other tests. The stations'
// address of it.
QString newWholeDatabase();
// The owner's address of the same database, for what only the owner may (triggers, older schemas).
QString ownerAddress(const QString& stationAddress);
QString ownerAddress(Database& db);
// Statements that only the owner may run, on the database db has open (on the file: on db).
void execAsOwner(Database& db, const QString& sql);
// Makes the database at path (…/Data/daten.db) one of its own on the test server, through the
// connection file beside it, set up or empty; does nothing on the file.
void useFor(const QString& databasePath, bool setUp = true);
// A table of the test's own (columns as "n integer, t text") that the stations may read and write.
void addTable(Database& db, const QString& name, const QString& columns);
// A row trigger in the engine's own words: when is "BEFORE INSERT", "AFTER UPDATE" and the like, body
// one statement that both engines take (old. and new. name the row). Made by the owner.
void addTrigger(Database& db, const QString& name, const QString& when, const QString& table, const QString& body);
// One that makes every `event` (INSERT, UPDATE, DELETE) on table fail with message.
void addFailingTrigger(Database& db, const QString& name, const QString& event, const QString& table,
                       const QString& message);
void dropTrigger(Database& db, const QString& name, const QString& table);
inline void dropFailingTrigger(Database& db, const QString& name, const QString& table)
{
    dropTrigger(db, name, table);
}
} // namespace TestServer

// Skips what only the file has (its bytes on disk, its permissions) when the test runs on a server.
#define SKIP_ON_SERVER(why)                                                                                           \
    if (TestServer::active())                                                                                          \
    QSKIP(why)

// Skips what needs several stations at one database, which only a server has.
#define SKIP_ON_FILE(why)                                                                                              \
    if (!TestServer::active())                                                                                         \
    QSKIP(why)

// Makes the closed database file at path one of an older version: encrypted with the fixed password
// that all files had before key files, and without a key file.
void makeOldKeyed(const QString& databasePath);

// A station folder in a temporary directory, removed afterwards; on the test server its database
// is a schema of its own.
struct TempStation
{
    // The station's name is kept beside its database from the start, so that a station on the test
    // server is not asked for it; a test of the asking removes it.
    static constexpr const char* Name = "Teststation";
    TempStation();
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QString databasePath() const { return dir.filePath(QStringLiteral("Data/daten.db")); }
    // Creates the database with its default content and runs statements on it.
    void prepare(const QStringList& statements = {}) const;
};

// A device on loopback: accepts connections, records what it receives and can answer each line.
class FakeTcpDevice : public QObject
{
    Q_OBJECT
public:
    // Another loopback address (127.0.0.2) lets two devices share a port, as two stations' readers do.
    explicit FakeTcpDevice(quint16 port = 0, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const { return m_server.serverPort(); }
    QByteArray received() const { return m_received; }
    QList<QByteArray> lines() const;
    void clearReceived() { m_received.clear(); }
    int connectionCount() const { return m_connections; }
    bool hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& data);
    void dropClient();
    void close() { m_server.close(); }
    // Called with each complete line received (line feed included); returns the answer to send.
    std::function<QByteArray(const QByteArray&)> answer;
    // Called when a client connects (a new connection replaces the old one).
    std::function<void()> connected;

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_received;
    QByteArray m_pending;
    int m_connections = 0;
};

// A scale on TCP that works through its requests one after the other, as a real one does: "READ"
// takes readMs, "PID" pidMs (a scale waits for standstill before it answers). A negative time drops
// such requests unanswered. It counts the requests waiting at it.
class FakeScale : public QObject
{
    Q_OBJECT
public:
    FakeScale();
    quint16 port() const { return m_device.port(); }
    QList<QByteArray> lines() const { return m_device.lines(); }
    int connectionCount() const { return m_device.connectionCount(); }
    // Sends a line of its own accord.
    void send(const QByteArray& data) { m_device.send(data); }

    QString weight = QStringLiteral("0");
    // What the triggered reply carries: its status ("US" while the load moves) and, when set, a
    // weight of its own.
    QString pidStatus = QStringLiteral("ST");
    QString pidWeight;
    int readMs = 5;
    int pidMs = 0;
    // Faults of the line, each applied to the next "READ": the request is lost on the way, it is
    // answered twice, an unasked reply follows the answer, or the answer arrives garbled.
    enum class Fault
    {
        Drop,
        Twice,
        Unasked,
        Garbled
    };
    QList<Fault> faults;
    // The triggered replies repeat the last alibi number instead of a new one.
    bool repeatAlibi = false;
    // The first part of its alibi numbers (five characters), which tells scales apart.
    QString alibiPrefix = QStringLiteral("00000");
    // A scale that weighs for a "PID" beside its polling: "READ" is answered meanwhile.
    bool pidAside = false;
    // A scale behind a serial-to-Ethernet converter: a new connection does not empty its queue, and
    // what it still had to answer goes out on the new one.
    bool keepsQueue = false;
    // "READ" is answered only by answerHeldRead(), one at a time.
    bool holdReads = false;
    void answerHeldRead();
    // Nothing is being answered and exactly one "READ" is held: the station waits for its turn.
    bool holdingOneRead() const { return m_held == 1 && waiting() == 1; }

    int requests() const { return m_requests; }
    int pids() const { return m_pids; }
    int pidReplies() const { return m_pidReplies; }
    // Requests received, neither answered nor dropped yet; and the most there ever were.
    int waiting() const { return m_requests - m_answered - m_dropped; }
    int mostWaiting() const { return m_most; }
    QString lastAlibi() const { return alibiText(m_alibi, alibiPrefix); }

    static QByteArray liveReply(const QString& weight);
    static QByteArray triggeredReply(const QString& weight, const QString& alibi,
                                     const QString& status = QStringLiteral("ST"));
    static QString alibiText(qint64 n, const QString& prefix = QStringLiteral("00000"));

private:
    void receive(const QByteArray& line);
    void reply(bool pid, int ms, std::optional<Fault> fault = std::nullopt);

    FakeTcpDevice m_device;
    QElapsedTimer m_clock;
    qint64 m_busyUntil = 0;
    qint64 m_alibi = 0;
    int m_requests = 0, m_answered = 0, m_dropped = 0, m_pids = 0, m_pidReplies = 0, m_most = 0, m_held = 0;
    int m_scheduled = 0; // replies on their way for the present connection
};

// A camera on loopback that serves one picture over HTTP, whatever address is asked for, or a page of
// its own for the webcam view. It can refuse (HTTP 500).
class FakeCamera : public QObject
{
    Q_OBJECT
public:
    FakeCamera();
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path = QStringLiteral("/snapshot.jpg")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    QImage picture;
    QByteArray page = "<html><body style='margin:0;background:#00a000'></body></html>";
    bool refuse = false;
    int requests = 0;

private:
    QTcpServer m_server;
};

// A serial device on a pseudo-terminal: the code under test opens slaveName(); the test reads and
// answers on the master side.
class PtyDevice : public QObject
{
    Q_OBJECT
public:
    PtyDevice();
    ~PtyDevice() override;
    QString slaveName() const { return m_slave; }
    QByteArray received() const { return m_received; }
    QList<QByteArray> lines() const;
    void clearReceived() { m_received.clear(); }
    void send(const QByteArray& data);
    std::function<QByteArray(const QByteArray&)> answer;

private:
    int m_master = -1;
    int m_keep = -1;
    QString m_slave;
    QByteArray m_received;
    QByteArray m_pending;
};

// A TCP proxy on loopback in a thread of its own (the calls it disturbs block the test's thread): it
// passes bytes through to target, or takes connections and lets nothing through ("hangs"), and can
// cut every connection at once, as a server restart does.
class TcpProxy : public QThread
{
    Q_OBJECT
public:
    explicit TcpProxy(quint16 target);
    ~TcpProxy() override;
    quint16 port() const { return m_port; }
    enum class Mode
    {
        Pass,
        Hang
    };
    // From now on, also for the connections already there: nothing more goes through while hanging.
    void setMode(Mode mode);
    // Hangs after ms, while the test's thread is busy in a call.
    void hangAfter(int ms);
    // Closes all connections, on both sides.
    void cutAll();
    // Connections taken so far.
    int connections() const { return m_connections.load(); }

protected:
    void run() override;

private:
    quint16 m_target;
    quint16 m_port = 0;
    std::atomic<int> m_mode{int(Mode::Pass)};
    std::atomic<int> m_connections{0};
    QObject* m_context = nullptr; // lives in the proxy's thread
    QSemaphore m_ready;
};

// Splits received bytes into lines, line feed included.
QList<QByteArray> splitLines(const QByteArray& bytes);

// A control of a window by its objectName; a missing one ends the test run at once.
template <typename T> T* child(QObject* parent, const char* name)
{
    T* c = parent->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The permission bits of a file (0600: its owner's alone); -1 when there is no such file.
int fileMode(const QString& path);

// Waits until cond holds or timeoutMs passes, processing events.
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 3000);

// A TCP relay to the test server on a thread of its own (the station's calls to the server block the
// test's thread): it passes everything through until cut, when it drops every connection and refuses
// new ones; restored, it relays again on the same port.
class ServerProxy
{
public:
    explicit ServerProxy(const QString& host, quint16 port);
    ~ServerProxy();
    quint16 port() const { return m_port; }
    void cut();
    void restore();

private:
    QThread* m_thread;
    QObject* m_worker;
    quint16 m_port = 0;
};
