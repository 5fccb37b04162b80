#pragma once

#include "DatabaseEngine.h"

#include <QDeadlineTimer>
#include <QHash>
#include <optional>

struct pg_conn;
struct pg_result;

// A database on a PostgreSQL server, over libpq. Statements arrive as on the file: "?" placeholders
// (numbered for the server here) and SQLite's index hints, which mean nothing on the server and are
// left out. Values go as texts the server reads by the column they meet; results come back as the
// file gives them (integers, numbers, texts, blobs; dates as "YYYY-MM-DD HH:MM:SS").
class PostgresEngine : public DatabaseEngine
{
public:
    ~PostgresEngine() override;

    // Connects; an unreachable server, refused credentials or a server of another kind give a
    // DatabaseError that says which. Every call to the server, this one included, gives up after
    // deadlineMs without an answer (the address may say otherwise with antwortfrist=<seconds>): the
    // connection is dropped and DatabaseError::Reason::Unreachable thrown. The next call connects
    // again, within the same time.
    static std::unique_ptr<PostgresEngine> connect(const QString& uri, int lockTimeoutMs, int deadlineMs);
    // The time given to each call; longer for work that may take its time (schema upgrades, copies).
    int deadlineMs() const { return m_deadlineMs; }
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    // The address without what only this program reads (antwortfrist=), and the time that gives.
    static QString forLibpq(const QString& uri, int* deadlineMs = nullptr);
    // Whether a server at uri accepts connections, within timeoutMs (it may block that long: call it
    // away from the window).
    // silent, when given, tells whether no server answered at all (as against one that is there and
    // refuses, starting up or full).
    static bool answers(const QString& uri, int timeoutMs, bool* silent = nullptr);
    // The role a connection URI names; empty where it names none or cannot be read.
    static QString userOf(const QString& uri);
    // Result columns are named as the schema declares them (the server folds them to lower case).
    // Per table and view where the server traces a column to one, else by the name alone.
    void setDeclaredNames(QHash<QString, QString> names, QHash<QString, QHash<QString, QString>> byTable);
    // Learns which tables and views of the schema the server's numbers stand for.
    void readTableNumbers();
    // What the role this connection logged in with may do beyond a station's work. A station's role
    // owns nothing and may only append to the journal; whoever owns the tables, their schema or the
    // database can switch off the journal's guards or drop it.
    struct Standing
    {
        QString role;
        bool superuser = false;
        bool ownsJournal = false; // owns it, or is a member of its owner's role
        bool ownsSchema = false;
        bool ownsDatabase = false;
        bool mayChangeJournal = false; // update, delete, empty, or put triggers on it
        bool mayCreateTables = false;
        bool mayChangeSchema = false; // may bring the tables to a new version
    };
    Standing standing();
    // The statement as the server takes it.
    static QString translate(const QString& sql);

    void exec(const QString& sql) override;
    void run(const QString& sql, const QVariantList& values, ResultSink* sink) override;
    qint64 lastInsertId() override;
    int changes() const override;
    void beginWrite() override;
    void commit() override;
    void rollback() override;
    bool hasTables() override;
    int schemaVersion() override;
    void setSchemaVersion(int version) override;
    QString location() const override;
    void insertRows(const QString& table, const QStringList& columns,
                    const std::function<void(const RowPut& put)>& produce) override;
    bool connected() const override { return m_conn != nullptr; }
    void reconnect() override;

private:
    PostgresEngine() = default;
    // Opens the connection within the deadline; throws DatabaseError saying what went wrong.
    void open(const QDeadlineTimer& deadline);
    void configureSession();
    // How a call may be repeated on a new connection when the old one turns out dead before the
    // statement left: never inside a transaction, never for what belongs to the old session.
    enum class Repeat
    {
        Allowed,
        Never
    };
    // One round trip within the deadline: send puts the statement on the connection (false when that
    // fails), each result goes to handle. extraMs is added for statements that may wait for a lock.
    void call(const std::function<bool(pg_conn*)>& send, const std::function<void(pg_result*)>& handle,
              Repeat repeat, int extraMs = 0);
    // Makes sure there is a live connection, or throws. A connection that died while idle (the
    // server restarted, the peer closed it) is found here, before anything is sent on it.
    void ensureConnection(const QDeadlineTimer& deadline, Repeat repeat);
    bool diedWhileIdle();
    // Writes what libpq holds for the server; false when the connection broke, throws at the deadline.
    bool flushWithin(const QDeadlineTimer& deadline);
    // Reads until a result is complete; throws when the connection breaks or the deadline passes.
    // With spanMs the deadline starts anew whenever the server sends something.
    void awaitResult(QDeadlineTimer& deadline, int spanMs);
    void execWith(const QString& sql, Repeat repeat, int extraMs = 0);
    void runWith(const QString& sql, const QVariantList& values, ResultSink* sink, Repeat repeat);
    void drop();
    [[noreturn]] void failUnreachable();
    [[noreturn]] void failNotAnswering();
    // What a failed result says, or the connection where there is no result.
    struct ServerError
    {
        QString message;
        QByteArray state;
    };
    static ServerError errorOf(const pg_result* r, const pg_conn* conn);
    [[noreturn]] void fail(const ServerError& error);

    pg_conn* m_conn = nullptr;
    QByteArray m_uri; // what libpq is given
    bool m_local = false;
    QString m_where;    // the server(s) for messages, never with a password
    QString m_password; // only to keep it out of libpq's words
    QString m_location;
    int m_lockTimeoutMs = 5000;
    int m_deadlineMs = 3000;
    // Inside beginWrite() … commit()/rollback(): a lost connection takes the transaction with it.
    bool m_inTransaction = false;
    bool m_goodbye = false; // the server said it ends this session
    bool m_sent = false;    // the last call's statement left complete
    // While connecting: the statements that set the session up share the connection's deadline.
    std::optional<QDeadlineTimer> m_within;
    int m_changes = 0;
    QHash<QString, QString> m_names;
    QHash<QString, QHash<QString, QString>> m_namesByTable;
    QHash<unsigned int, QHash<QString, QString>> m_namesByOid;
};
