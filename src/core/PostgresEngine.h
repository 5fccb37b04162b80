#pragma once

#include "DatabaseEngine.h"

#include <QHash>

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
    // DatabaseError that says which.
    static std::unique_ptr<PostgresEngine> connect(const QString& uri, int lockTimeoutMs);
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

private:
    PostgresEngine() = default;
    void configureSession();
    // What a failed result says, or the connection where there is no result.
    struct ServerError
    {
        QString message;
        QByteArray state;
    };
    static ServerError errorOf(const pg_result* r, const pg_conn* conn);
    [[noreturn]] void fail(const ServerError& error);
    [[noreturn]] void failFromConnection();

    pg_conn* m_conn = nullptr;
    int m_lockTimeoutMs = 5000;
    int m_changes = 0;
    QHash<QString, QString> m_names;
    QHash<QString, QHash<QString, QString>> m_namesByTable;
    QHash<unsigned int, QHash<QString, QString>> m_namesByOid;
};
