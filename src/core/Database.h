#pragma once

#include <functional>
#include <memory>
#include <QString>

class DatabaseEngine;
class DatabaseError;

// The one connection of a program to the shared database: the encrypted file Data/daten.db with its
// key in Data/daten.key, or a PostgreSQL server when the connection file Data/datenbank.conf beside
// it names one. Callers write their statements once; the engine behind takes care of what differs.
class Database
{
public:
    // How long a statement waits for another program's write lock before it fails; tests shorten it.
    static int busyTimeoutMs;
    // How long any call to a server may go without an answer, connecting included, before the
    // connection is given up and the call fails with DatabaseError::Reason::Unreachable. The
    // connection file may set its own with antwortfrist=<seconds> in the address; tests shorten it.
    static int serverDeadlineMs;

    // Where the data lives. Only the schema and the copy to a server need to know.
    enum class Kind
    {
        File,
        Server
    };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The connection file beside a database file, and the server address it holds (empty when the
    // file is missing or names no server).
    // A connection file that holds a password and that other users of the machine may read is
    // refused (DatabaseError), as libpq refuses such a password file.
    static QString connectionFileFor(const QString& path);
    static QString serverAddressFor(const QString& path);
    // Whether a connection URI carries a password.
    static bool holdsPassword(const QString& address);

    // Opens the database of path: the server its connection file names, else the file. With
    // createIfMissing a missing file, or a server database without tables, is given the full
    // default content of a new database. A file with content is never overwritten; one without any
    // table (left by a start that was killed) counts as missing. Throws DatabaseError.
    void open(const QString& path, bool createIfMissing);
    // Opens the file at path and never a server (the copy to a server reads the file).
    void openFile(const QString& path);
    // The same, making the file with the default content when it is missing.
    void openOrMakeFile(const QString& path);
    // Connects to a server; bare leaves the schema as it finds it (the copy to a server makes it).
    void openServer(const QString& address, bool createIfMissing, bool bare = false);
    // Opens what other has open: a second connection to the same database.
    void openSame(const Database& other);
    void close();
    bool isOpen() const { return m_engine != nullptr || m_diverted != nullptr; }
    // The database file asked for (a second connection opens the same).
    QString path() const { return m_path; }
    // Where the data is, for messages; and the same for the operator ("Datenbankserver …" or the file).
    QString location() const;
    QString description() const;
    Kind kind() const { return m_diverted ? Kind::File : m_kind; }
    // On a server: what the role the program logged in with may do that a station's must not (own
    // the tables, change the journal), as a warning in words; empty when nothing, and on the file.
    QString roleWarning() const { return m_roleWarning; }
    // With a server the photos of the weighings are kept in the database too, for every station.
    bool keepsPhotos() const { return kind() == Kind::Server; }

    // While the server cannot be reached a station works on its outbox, a file of its own: its
    // statements go there until the diversion ends. A transaction stays with the connection it
    // began on.
    void divertTo(Database& local);
    // A station whose server cannot be reached at start works on its outbox from the first moment:
    // the server's address is kept without a connection, and connectServer() makes one later.
    void keepServer(const QString& address, const QString& path);
    // Connects to the server kept or last opened, if there is no connection. Throws DatabaseError.
    void connectServer();
    bool connected() const { return m_engine != nullptr; }
    void endDiversion();
    bool diverted() const { return m_diverted != nullptr; }
    // The connection URI of the server this database was opened on; empty on the file.
    QString serverAddress() const { return m_kind == Kind::Server ? m_address : QString(); }
    // Told of a statement that failed because the server is out of reach, before the error goes on
    // to its caller. Not while diverted.
    std::function<void()> onUnreachable;
    // Called by whatever ran a statement on this database and saw it fail.
    void noteFailure(const DatabaseError& e) const;

    // Runs statements without results (schema). Throws DatabaseError.
    void exec(const QString& sql);
    // On a server: whether it can be reached now. A connection given up earlier is tried again,
    // within the deadline; never throws. The file is always reachable.
    bool serverReachable();
    // Connects again where the connection was given up; throws DatabaseError (Reason::Unreachable
    // when the server still cannot be reached). Outside a transaction, every call does so by itself.
    void reconnect();
    // Work that may keep a server busy for longer than the deadline (checking or adopting a whole
    // journal, bulk statements): while it lives, calls on db wait up to ms for their answer.
    class Patience
    {
    public:
        Patience(Database& db, int ms);
        ~Patience();
        Patience(const Patience&) = delete;
        Patience& operator=(const Patience&) = delete;

    private:
        Database& m_db;
        int m_before = -1;
    };
    qint64 lastInsertId() const;
    int changes() const;

    DatabaseEngine& engine() const;

    // Work that must not be half done and that writes: it waits for the writers of the other
    // programs and keeps them waiting until it ends. Rolls back unless committed.
    class Transaction
    {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        void commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Database& m_db;
        DatabaseEngine* m_engine;
        bool m_done = false;
    };

private:
    void createFile(const QString& path);

    std::unique_ptr<DatabaseEngine> m_engine;
    Database* m_diverted = nullptr;
    Kind m_kind = Kind::File;
    QString m_path;
    QString m_address;
    QString m_roleWarning;
};
