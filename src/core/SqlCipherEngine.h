#pragma once

#include "DatabaseEngine.h"

struct sqlite3;

// The encrypted database file. Opening sets WAL and a busy timeout so that the station and the
// designer can work on the file at the same time, and registers the functions that our statements
// use (now(), a LIKE and upper()/lower() that fold all letters, not only ASCII).
class SqlCipherEngine : public DatabaseEngine
{
public:
    static const char* const Key;

    ~SqlCipherEngine() override;

    // Opens the file; create makes an empty one where there is none. Throws DatabaseError.
    static std::unique_ptr<SqlCipherEngine> open(const QString& path, bool create, int busyTimeoutMs);
    // Nothing at all, or a file with no table (left by a start that was killed while creating it).
    static bool holdsNoTables(const QString& path);
    // Removes the file and its journal files.
    static void remove(const QString& path);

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
    SqlCipherEngine() = default;
    void registerFunctions();
    [[noreturn]] void fail(const QString& what, int rc);

    sqlite3* m_db = nullptr;
    QString m_path;
};
