#include "SqlCipherEngine.h"

#include "Clock.h"
#include "DatabaseError.h"
#include "DatabaseKey.h"
#include "GermanText.h"
#include "OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

void (*SqlCipherEngine::giveOwnKeyStep)(int step) = nullptr;
int SqlCipherEngine::openWaitMs = 60000;

namespace {

// The key does not open the file (or it is no database at all).
class WrongKey : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// A bare connection for a look at a file and for giving it its key; closed when it goes.
struct RawConnection
{
    sqlite3* db = nullptr;
    ~RawConnection() { sqlite3_close_v2(db); }

    bool open(const QString& path, int flags, const QByteArray& key)
    {
        return sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) == SQLITE_OK &&
               sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK;
    }
    // The first column of the first row (empty for none); rc tells how it went.
    QByteArray value(const char* sql, int* rc = nullptr)
    {
        sqlite3_stmt* stmt = nullptr;
        QByteArray out;
        int r = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (r == SQLITE_OK) {
            while ((r = sqlite3_step(stmt)) == SQLITE_ROW) {
                if (out.isNull() && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                    out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            }
        }
        sqlite3_finalize(stmt);
        if (rc)
            *rc = r == SQLITE_DONE ? SQLITE_OK : r;
        return out;
    }
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Why neither the key file's key nor the old password opens the file.
QString wrongKeyText(const DatabaseKey::Content& key, const QString& keyFile)
{
    switch (key.state) {
    case DatabaseKey::Content::State::Missing:
        return QStringLiteral("Die Datei ist verschlüsselt oder keine Datenbank; ihre Schlüsseldatei %1 fehlt.")
            .arg(shown(keyFile));
    case DatabaseKey::Content::State::Damaged:
        return QStringLiteral("Die Schlüsseldatei %1 enthält keinen Schlüssel der Form x'…' (64 Hexadezimalziffern).")
            .arg(shown(keyFile));
    case DatabaseKey::Content::State::Found:
        break;
    }
    return QStringLiteral("Die Datei ist verschlüsselt oder keine Datenbank: der Schlüssel aus %1 öffnet sie nicht.")
        .arg(shown(keyFile));
}

// What the operator can do about a failed statement, from the engine's result code.
DatabaseError::Reason reasonOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError::Reason::Locked;
    case SQLITE_FULL:
        return DatabaseError::Reason::Full;
    default:
        return DatabaseError::Reason::Other;
    }
}

QString fromUtf8(const unsigned char* text)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

bool isAscii(const unsigned char* s)
{
    for (; *s; ++s) {
        if (*s >= 0x80)
            return false;
    }
    return true;
}

// Wildcard match of SQL LIKE on case-folded texts: % any run, _ one character, esc escapes the next.
bool likeMatch(const QString& pattern, const QString& text, QChar esc)
{
    qsizetype p = 0, t = 0, starP = -1, starT = -1;
    while (t < text.size()) {
        if (p < pattern.size()) {
            QChar c = pattern[p];
            if (!esc.isNull() && c == esc && p + 1 < pattern.size()) {
                if (pattern[p + 1] == text[t]) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (c == QLatin1Char('%')) {
                starP = p++;
                starT = t;
                continue;
            } else if (c == QLatin1Char('_') || c == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const unsigned char* pattern = sqlite3_value_text(argv[0]);
    const unsigned char* text = sqlite3_value_text(argv[1]);
    if (!pattern || !text) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar esc;
    unsigned int escAscii = 0;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        QString escText = e ? fromUtf8(e) : QString();
        if (escText.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = escText[0];
        escAscii = esc.unicode();
    }
    if (isAscii(pattern) && isAscii(text) && escAscii < 0x80) {
        sqlite3_result_int(ctx, sqlite3_strlike(reinterpret_cast<const char*>(pattern),
                                                reinterpret_cast<const char*>(text), escAscii) == 0);
        return;
    }
    sqlite3_result_int(ctx, likeMatch(fromUtf8(pattern).toCaseFolded(), fromUtf8(text).toCaseFolded(),
                                      esc.isNull() ? esc : esc.toCaseFolded()));
}

template <bool Upper> void caseFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const unsigned char* text = sqlite3_value_text(argv[0]);
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    QByteArray out = (Upper ? fromUtf8(text).toUpper() : fromUtf8(text).toLower()).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void nowFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    QByteArray out = GermanText::sqlDateTime(Clock::now()).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

bool isDateType(const char* decl)
{
    if (!decl)
        return false;
    QByteArray d = QByteArray(decl).toUpper();
    return d.contains("DATE") || d.contains("TIME");
}

// The database and its journal files are for the station's own user only; files made by an older
// version are tightened when they are opened.
void ownerOnly(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString f = path + QString::fromLatin1(suffix);
        if (QFileInfo::exists(f))
            QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

struct Statement
{
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

std::vector<QVariant> readRow(sqlite3_stmt* stmt, int n)
{
    std::vector<QVariant> row(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            row[size_t(c)] = QVariant(qint64(sqlite3_column_int64(stmt, c)));
            break;
        case SQLITE_FLOAT:
            row[size_t(c)] = QVariant(sqlite3_column_double(stmt, c));
            break;
        case SQLITE_TEXT:
            row[size_t(c)] = QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                        sqlite3_column_bytes(stmt, c)));
            break;
        case SQLITE_BLOB:
            row[size_t(c)] = QVariant(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c)));
            break;
        default:
            break;
        }
    }
    return row;
}

} // namespace

SqlCipherEngine::~SqlCipherEngine()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool SqlCipherEngine::holdsNoTables(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    // A database with tables spans several pages; only a bare first page needs a look inside.
    const qint64 size = QFileInfo(path).size();
    if (size == 0)
        return true;
    if (size > 4096)
        return false;
    QList<QByteArray> keys;
    if (const DatabaseKey::Content k = DatabaseKey::read(DatabaseKey::fileFor(path));
        k.state == DatabaseKey::Content::State::Found)
        keys << k.key;
    keys << QByteArray(DatabaseKey::Legacy);
    for (const QByteArray& key : keys) {
        RawConnection c;
        int rc = SQLITE_ERROR;
        if (!c.open(path, SQLITE_OPEN_READONLY, key))
            continue;
        const QByteArray n = c.value("SELECT count(*) FROM sqlite_master", &rc);
        if (rc == SQLITE_OK)
            return n == "0";
    }
    return false;
}

void SqlCipherEngine::remove(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

std::unique_ptr<SqlCipherEngine> SqlCipherEngine::open(const QString& path, const QByteArray& key, bool create,
                                                       int busyTimeoutMs)
{
    std::unique_ptr<SqlCipherEngine> e(new SqlCipherEngine);
    if (create && !QFileInfo::exists(path)) {
        // SQLite would make the file readable for everyone the umask lets; an empty file is a new
        // database to it, and its journal files take the file's permissions.
        QFile made(path);
        OwnerOnly::openNew(made);
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &e->m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        e->fail(QStringLiteral("Die Datei kann nicht geöffnet werden"), rc);
    e->m_path = path;
    ownerOnly(path);
    rc = sqlite3_key(e->m_db, key.constData(), int(key.size()));
    if (rc != SQLITE_OK)
        e->fail(QStringLiteral("Der Schlüssel der Datenbank kann nicht gesetzt werden"), rc);
    // Another program giving an older file its key holds it longer than a statement waits.
    sqlite3_busy_timeout(e->m_db, qMax(busyTimeoutMs, openWaitMs));
    // Reading the schema is the first access that needs the key: a wrong key or a file that is no
    // database fails here.
    e->opening("SELECT count(*) FROM sqlite_master");
    // A file in the making keeps the default journal, so that it is one file when it is moved.
    if (!create)
        e->opening("PRAGMA journal_mode=WAL");
    sqlite3_busy_timeout(e->m_db, busyTimeoutMs);
    ownerOnly(path);
    e->exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    e->registerFunctions();
    return e;
}

std::unique_ptr<SqlCipherEngine> SqlCipherEngine::openWithKeyFile(const QString& path, int busyTimeoutMs)
{
    const QString keyFile = DatabaseKey::fileFor(path);
    bool keyGiven = false;
    for (int round = 0;; ++round) {
        const DatabaseKey::Content key = DatabaseKey::read(keyFile);
        if (key.state == DatabaseKey::Content::State::Found) {
            try {
                return open(path, key.key, false, busyTimeoutMs);
            } catch (const WrongKey&) {
                // Not yet re-keyed, or re-keying was interrupted: the old password opens it.
            }
        }
        // A file from before key files; or none at all, which giveOwnKey leaves alone.
        if (!keyGiven) {
            keyGiven = true;
            if (giveOwnKey(path))
                continue;
        }
        try {
            // Another program has the file open: it is given its key at a later start.
            return open(path, DatabaseKey::Legacy, false, busyTimeoutMs);
        } catch (const WrongKey& e) {
            // Another program may have given the file its key between the two tries.
            if (round < 5 && !(DatabaseKey::read(keyFile) == key))
                continue;
            throw DatabaseError(wrongKeyText(key, keyFile), {}, e.reason());
        }
    }
}

bool SqlCipherEngine::giveOwnKey(const QString& path)
{
    auto step = [](int n) {
        if (giveOwnKeyStep)
            giveOwnKeyStep(n);
    };
    RawConnection c;
    if (!c.open(path, SQLITE_OPEN_READWRITE, DatabaseKey::Legacy))
        return false;
    // Only a moment for a program that is just opening it: one that has the file open works in WAL
    // mode and holds a shared lock for as long, and then the file stays as it is.
    sqlite3_busy_timeout(c.db, 100);
    // Out of WAL mode (which needs every other connection gone) and held for this connection alone
    // until it closes: the change of key is one transaction with a rollback journal, which a
    // reader after a crash plays back whatever key it tries, and nobody reads meanwhile.
    int rc = SQLITE_ERROR;
    if (!c.exec("PRAGMA locking_mode=EXCLUSIVE") || c.value("PRAGMA journal_mode=DELETE", &rc) != "delete" ||
        rc != SQLITE_OK || !c.exec("BEGIN EXCLUSIVE") || !c.exec("COMMIT"))
        return false;
    // An empty file is no database yet; it gets its key when it is made.
    if (c.value("PRAGMA page_count", &rc).toLongLong() == 0 || rc != SQLITE_OK)
        return false;
    step(1);
    // The key file first: until the file changes key, the old password still opens it.
    const QString keyFile = DatabaseKey::fileFor(path);
    const DatabaseKey::Content existing = DatabaseKey::read(keyFile);
    QByteArray key = existing.key;
    if (existing.state != DatabaseKey::Content::State::Found) {
        try {
            key = DatabaseKey::generate();
            DatabaseKey::write(keyFile, key);
        } catch (const DatabaseError&) {
            return false;
        }
    }
    step(2);
    if (sqlite3_rekey(c.db, key.constData(), int(key.size())) != SQLITE_OK)
        return false;
    c.value("SELECT count(*) FROM sqlite_master", &rc);
    if (rc != SQLITE_OK)
        return false;
    step(3);
    return true;
}

void SqlCipherEngine::opening(const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (rc == SQLITE_OK)
        return;
    const QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(err);
    if ((rc & 0xff) == SQLITE_NOTADB)
        throw WrongKey(message, QString::fromLatin1(sql));
    throw DatabaseError(message, QString::fromLatin1(sql), reasonOf(rc));
}

void SqlCipherEngine::exec(const QString& sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DatabaseError(message, sql, reasonOf(rc));
    }
}

void SqlCipherEngine::run(const QString& sql, const QVariantList& values, ResultSink* sink)
{
    auto failed = [this](int rc) { throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)), {}, reasonOf(rc)); };
    Statement p;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &p.stmt, nullptr);
    if (rc != SQLITE_OK)
        failed(rc);
    if (sqlite3_bind_parameter_count(p.stmt) != values.size())
        throw DatabaseError(QStringLiteral("Anzahl der Werte passt nicht zur Anweisung."));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int idx = i + 1;
        if (v.isNull()) {
            rc = sqlite3_bind_null(p.stmt, idx);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(p.stmt, idx, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(p.stmt, idx, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(p.stmt, idx, v.toDouble());
            break;
        case QMetaType::QDateTime: {
            const QByteArray t = GermanText::sqlDateTime(v.toDateTime()).toUtf8();
            rc = sqlite3_bind_text(p.stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(p.stmt, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(p.stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            failed(rc);
    }
    const int n = sqlite3_column_count(p.stmt);
    if (sink) {
        QStringList names;
        std::vector<bool> isDate(size_t(n), false);
        for (int c = 0; c < n; ++c) {
            names.append(QString::fromUtf8(sqlite3_column_name(p.stmt, c)));
            isDate[size_t(c)] = isDateType(sqlite3_column_decltype(p.stmt, c));
        }
        sink->columns(names, isDate);
    }
    while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW) {
        if (sink && !sink->row(readRow(p.stmt, n)))
            return;
    }
    if (rc != SQLITE_DONE)
        failed(rc);
}

qint64 SqlCipherEngine::lastInsertId()
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqlCipherEngine::changes() const
{
    return sqlite3_changes(m_db);
}

void SqlCipherEngine::beginWrite()
{
    // BEGIN IMMEDIATE takes the write lock at once, so two programs on one file serialise here
    // instead of failing later.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqlCipherEngine::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void SqlCipherEngine::rollback()
{
    // The engine may already have rolled back on the error that brought us here.
    if (!sqlite3_get_autocommit(m_db))
        exec(QStringLiteral("ROLLBACK"));
}

bool SqlCipherEngine::hasTables()
{
    FirstValue n;
    run(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &n);
    return n.value.toLongLong() > 0;
}

int SqlCipherEngine::schemaVersion()
{
    FirstValue v;
    run(QStringLiteral("PRAGMA user_version"), {}, &v);
    return v.value.toInt();
}

void SqlCipherEngine::setSchemaVersion(int version)
{
    exec(QStringLiteral("PRAGMA user_version=%1").arg(version));
}

QString SqlCipherEngine::location() const
{
    return QDir::toNativeSeparators(m_path);
}

void SqlCipherEngine::insertRows(const QString& table, const QStringList& columns,
                                 const std::function<void(const RowPut& put)>& produce)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    produce([&](const QVariantList& row) { run(sql, row, nullptr); });
}

void SqlCipherEngine::registerFunctions()
{
    const int utf8 = SQLITE_UTF8;
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(m_db, "like", 2, det, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(m_db, "like", 3, det, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(m_db, "upper", 1, det, nullptr, caseFunction<true>, nullptr, nullptr);
    sqlite3_create_function(m_db, "lower", 1, det, nullptr, caseFunction<false>, nullptr, nullptr);
    sqlite3_create_function(m_db, "now", 0, utf8, nullptr, nowFunction, nullptr, nullptr);
}

void SqlCipherEngine::fail(const QString& what, int rc)
{
    QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DatabaseError(what + QStringLiteral(": ") + message, {}, reasonOf(rc));
}
