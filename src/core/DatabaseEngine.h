#pragma once

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// What a statement's result is handed to: first its columns, then row after row.
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    // isDate marks the columns that hold a date and time ("YYYY-MM-DD HH:MM:SS" texts).
    virtual void columns(const QStringList& names, const std::vector<bool>& isDate) = 0;
    // Returns false to stop reading the result.
    virtual bool row(std::vector<QVariant>&& values) = 0;
};

// Keeps the first column of the first row: for statements that give one value.
class FirstValue : public ResultSink
{
public:
    QVariant value;
    void columns(const QStringList&, const std::vector<bool>&) override {}
    bool row(std::vector<QVariant>&& values) override
    {
        if (!m_seen && !values.empty())
            value = values[0];
        m_seen = true;
        return true;
    }

private:
    bool m_seen = false;
};

// One connection to one of the two kinds of database the programs work on: the encrypted file or a
// PostgreSQL server. Statements are written with "?" placeholders; values arrive as integers (qint64),
// numbers (double), texts (QString, dates as texts) and blobs (QByteArray), on both.
class DatabaseEngine
{
public:
    virtual ~DatabaseEngine() = default;

    // Runs statements without values and results (schema). Throws DatabaseError.
    virtual void exec(const QString& sql) = 0;
    // Runs one statement with its values; a sink receives the result, if any. Throws DatabaseError
    // with the engine's message (the caller adds the statement).
    virtual void run(const QString& sql, const QVariantList& values, ResultSink* sink) = 0;
    virtual qint64 lastInsertId() = 0;
    virtual int changes() const = 0;

    // A transaction that writes: it waits for the other programs' writing transactions and keeps them
    // waiting until it ends.
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Whether any table exists yet; the version the schema was brought to (0 for none).
    virtual bool hasTables() = 0;
    virtual int schemaVersion() = 0;
    virtual void setSchemaVersion(int version) = 0;

    // Where the data lives, for messages (never with a password).
    virtual QString location() const = 0;
    // Many rows into one table at once (copying a database): produce hands each row, values in
    // column order, to the function it is given.
    using RowPut = std::function<void(const QVariantList& row)>;
    virtual void insertRows(const QString& table, const QStringList& columns,
                            const std::function<void(const RowPut& put)>& produce) = 0;

    // Whether there is a connection to use right now (a file always has one), and an attempt to get
    // one back (throws DatabaseError). Both only matter for a server.
    virtual bool connected() const { return true; }
    virtual void reconnect() {}
};
