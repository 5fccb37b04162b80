#pragma once

#include "DatabaseEngine.h"

struct sqlite3;

// The encrypted database file. Opening sets WAL and a busy timeout so that the station and the
// designer can work on the file at the same time, and registers the functions that our statements
// use (now(), a LIKE and upper()/lower() that fold all letters, not only ASCII).
class SqlCipherEngine : public DatabaseEngine
{
public:
    ~SqlCipherEngine() override;

    // Opens the file with the key of its key file (DatabaseKey). A file from before key files opens
    // with the old fixed password and is given a key of its own first, unless another program has it
    // open just now (then at a later start). Throws DatabaseError.
    static std::unique_ptr<SqlCipherEngine> openWithKeyFile(const QString& path, int busyTimeoutMs);
    // Opens the file with key (x'…' or a password); create makes an empty one, owner-only, where
    // there is none. Throws DatabaseError.
    static std::unique_ptr<SqlCipherEngine> open(const QString& path, const QByteArray& key, bool create,
                                                 int busyTimeoutMs);
    // Gives a file that opens with the old fixed password the key of its key file, writing a new key
    // there first where it holds none. Done only while no other program has the file open; they wait
    // meanwhile. At every moment the file opens either with the key file's key or with the old
    // password, however the work is interrupted. Returns whether the file has its own key now.
    static bool giveOwnKey(const QString& path);
    // Test hook: called at each step of giveOwnKey (1 the file is held, 2 the key file is in place,
    // 3 the file is re-keyed), so that a test can stop the process there.
    static void (*giveOwnKeyStep)(int step);
    // How long opening waits for another program that holds the file while it gives it its key.
    static int openWaitMs;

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
    // A statement of the opening; a wrong key throws WrongKey.
    void opening(const char* sql);
    [[noreturn]] void fail(const QString& what, int rc);

    sqlite3* m_db = nullptr;
    QString m_path;
};
