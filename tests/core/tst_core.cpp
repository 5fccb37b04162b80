#include "Clock.h"
#include "Configuration.h"
#include "Database.h"
#include "DatabaseEngine.h"
#include "DatabaseError.h"
#include "DatabaseKey.h"
#include "GermanText.h"
#include "Journal.h"
#include "OwnerOnly.h"
#include "PasswordHash.h"
#include "PhotoCapture.h"
#include "Query.h"
#include "Schema.h"
#include "ServerCopy.h"
#include "ServerSetup.h"
#include "StationDatabase.h"
#include "StationIdentity.h"
#include "TestSupport.h"
#include "WeighNumbers.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QtTest>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

namespace {

// A PostgreSQL server on another machine as far as libpq can tell: it listens on every IPv4 address
// of this one, answers the request for TLS with "S" and shakes hands with its certificate. A startup
// message that comes through TLS is answered with an error that says it arrived; what comes without
// TLS is not answered. On a thread of its own, for libpq connects blocking.
class FakeTlsServer : public QThread
{
public:
    FakeTlsServer(const QSslCertificate& certificate, const QSslKey& key) : m_certificate(certificate), m_key(key)
    {
        start();
        m_ready.acquire();
    }
    ~FakeTlsServer() override
    {
        requestInterruption();
        wait();
    }
    quint16 port() const { return m_port; }
    std::atomic<int> connections{0}, handshakes{0}, startups{0};

protected:
    void run() override
    {
        Listener server;
        server.listen(QHostAddress::AnyIPv4);
        m_port = server.serverPort();
        m_ready.release();
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QSslSocket> socket(static_cast<QSslSocket*>(server.nextPendingConnection()));
            ++connections;
            serve(*socket);
        }
    }

private:
    class Listener : public QTcpServer
    {
    protected:
        void incomingConnection(qintptr descriptor) override
        {
            auto* socket = new QSslSocket;
            socket->setSocketDescriptor(descriptor);
            addPendingConnection(socket);
        }
    };

    void serve(QSslSocket& s)
    {
        QByteArray request;
        while (request.size() < 8 && (s.bytesAvailable() > 0 || s.waitForReadyRead(3000)))
            request += s.read(8 - request.size());
        // SSLRequest: the length 8 and the code 1234 5679.
        if (request != QByteArray::fromHex("0000000804d2162f"))
            return;
        s.write("S");
        s.waitForBytesWritten(3000);
        s.setLocalCertificate(m_certificate);
        s.setPrivateKey(m_key);
        s.setPeerVerifyMode(QSslSocket::VerifyNone);
        s.startServerEncryption();
        if (!s.waitForEncrypted(5000))
            return;
        ++handshakes;
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(3000))
            return;
        s.readAll();
        ++startups;
        // Refused as pg_hba.conf refuses: the station says the server turned it away, with its words.
        static const char refusal[] = "SFATAL\0VFATAL\0C28000\0MTestserver erreicht, pg_hba.conf\0\0";
        const QByteArray fields(refusal, sizeof refusal - 1);
        QByteArray reply("E");
        const quint32 length = quint32(fields.size() + 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            reply += char((length >> shift) & 0xff);
        s.write(reply + fields);
        s.waitForBytesWritten(3000);
        s.disconnectFromHost();
        if (s.state() != QAbstractSocket::UnconnectedState)
            s.waitForDisconnected(1000);
    }

    QSslCertificate m_certificate;
    QSslKey m_key;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// An address of this machine that is not loopback, else its name: to the station another machine.
QString otherHost()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    }
    return QHostInfo::localHostName();
}

// A self-signed certificate and its key for host, made by openssl into dir as <name>.crt and .key.
bool makeCertificate(const QString& dir, const QString& name, const QString& host)
{
    QHostAddress ip;
    const QString san = ip.setAddress(host) ? QStringLiteral("IP:") + host : QStringLiteral("DNS:") + host;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + san, QStringLiteral("-keyout"),
                   QDir(dir).filePath(name + QStringLiteral(".key")), QStringLiteral("-out"),
                   QDir(dir).filePath(name + QStringLiteral(".crt"))});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class CoreTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_n = 0;

    QString freshPath()
    {
        const QString path = m_dir.filePath(QStringLiteral("db%1/Data/daten.db").arg(++m_n));
        TestServer::useFor(path);
        return path;
    }

    // Opens the database that a connection file with address names (readable by its owner only,
    // unless said otherwise): "geöffnet: " and where, or the message.
    QString openWith(const QString& address, bool create = true,
                     QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        const QString path = m_dir.filePath(QStringLiteral("db%1/Data/daten.db").arg(++m_n));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile conf(Database::connectionFileFor(path));
        if (!conf.open(QIODevice::WriteOnly))
            return QStringLiteral("no connection file");
        conf.write(("# Datenbankserver der Waage\n\n" + address + "\n").toUtf8());
        conf.close();
        conf.setPermissions(permissions);
        Database db;
        try {
            db.open(path, create);
        } catch (const DatabaseError& e) {
            // Nothing of a message may hold more than the message itself.
            return e.text();
        }
        return QStringLiteral("geöffnet: ") + db.location();
    }

    static qint64 count(Database& db, const QString& sql)
    {
        Query q(db);
        q.setSql(sql);
        q.open();
        return q.field(0, 0).asInt();
    }

    // Permission bits of a file or folder, as the system has them.
    static int mode(const QString& path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // How the file answers a key: SQLITE_OK, or SQLITE_NOTADB for a wrong one. Reads only.
    static int tryKey(const QString& path, const QByteArray& key)
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_key(raw, key.constData(), int(key.size()));
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close_v2(raw);
        return rc;
    }

    static QByteArray keyOf(const QString& path) { return DatabaseKey::read(DatabaseKey::fileFor(path)).key; }

    // A file of an older version at path, encrypted with the fixed password, with rows weighings.
    QString oldFile(int rows)
    {
        const QString path = m_dir.filePath(QStringLiteral("alt%1/Data/daten.db").arg(++m_n));
        {
            Database db;
            db.open(path, true);
            db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                                   " insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, brutto, Tara, netto,"
                                   " brutto_alibi, ein_oder_aus) select i, 'Einzelwiegung', '2025-03-01 08:00:00', 1,"
                                   " 20000 + i, 9000, 11000 + i, 'A-' || i, 'E' from n")
                        .arg(rows));
        }
        makeOldKeyed(path);
        return path;
    }

    static QString helper() { return QCoreApplication::applicationDirPath() + QStringLiteral("/createdb"); }

    // Opens the file as the next start does and checks that it holds all its rows and its own key.
    void opensWithAllRows(const QString& path, int rows, const QString& what)
    {
        Database db;
        try {
            db.open(path, false);
        } catch (const DatabaseError& e) {
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(what, e.text())));
        }
        QVERIFY2(count(db, QStringLiteral("select count(*) from wiegung")) == rows, qPrintable(what));
        Query check(db);
        check.setSql(QStringLiteral("PRAGMA quick_check"));
        check.open();
        QVERIFY2(check.field(0, 0).asText() == QLatin1String("ok"), qPrintable(what));
        db.close();
        QVERIFY2(tryKey(path, keyOf(path)) == SQLITE_OK, qPrintable(what));
        QVERIFY2(tryKey(path, DatabaseKey::Legacy) == SQLITE_NOTADB, qPrintable(what));
    }

private Q_SLOTS:
    void newDatabaseHoldsItsDefaultContent()
    {
        Database db;
        db.open(freshPath(), true);
        QCOMPARE(count(db, QStringLiteral("select count(*) from konfiguration")), 1);
        QCOMPARE(Configuration::addStation(db, QStringLiteral("Waage 1")), Configuration::Added::TookOver);
        const Configuration c = Configuration::load(db, QStringLiteral("Waage 1"));
        QVERIFY(!c.waage && !c.zusatzanzeige && !c.rfid && !c.video && !c.benutzersteuerung && !c.neu);
        QCOMPARE(c.wiegenummer, 0);

        // One quick-entry row with a NULL name in each master table.
        QCOMPARE(count(db, QStringLiteral("select count(*) from firmenstamm where firmenname is null")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from produktstamm where artikelbezeichnung is null")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from fahrzeugstamm where fahrzeugbeschreibung is null")), 1);

        QCOMPARE(count(db, QStringLiteral("select count(*) from ausdrucke where bezeichnung in"
                                          " ('Erstwiegung','Zweitwiegung','Einzelwiegung')")),
                 3);

        // Every field of the field list names a column of wiegung_gesamt, but for the program's own
        // identification.
        Query view(db);
        view.setSql(QStringLiteral("select * from wiegung_gesamt"));
        view.open();
        Query fields(db);
        fields.setSql(QStringLiteral("select feldname, tabelle, spalte from ausdrucke_dbfelder"));
        fields.open();
        QVERIFY(fields.rowCount() >= 15);
        for (int r = 0; r < fields.rowCount(); ++r) {
            fields.seek(r);
            if (fields.field(QStringLiteral("tabelle")).asText() == QLatin1String("programm")) {
                QCOMPARE(fields.field(QStringLiteral("spalte")).asText(), QStringLiteral("softwarekennung"));
                continue;
            }
            QCOMPARE(fields.field(QStringLiteral("tabelle")).asText(), QStringLiteral("wiegung_gesamt"));
            QVERIFY2(view.hasField(fields.field(QStringLiteral("spalte")).asText()),
                     qPrintable(fields.field(QStringLiteral("spalte")).asText()));
        }

        Query user(db);
        user.setSql(QStringLiteral("select * from benutzer"));
        user.open();
        QCOMPARE(user.rowCount(), 1);
        QCOMPARE(user.field(QStringLiteral("Berechtigung")).asText(), QStringLiteral("Superuser"));
        QVERIFY(PasswordHash::verify(QStringLiteral("admin"), user.field(QStringLiteral("Kennwort")).asText()));
        QVERIFY(!PasswordHash::verify(QStringLiteral("Admin"), user.field(QStringLiteral("Kennwort")).asText()));
    }

    void existingFileIsKeptAndBadFilesAreRefused()
    {
        SKIP_ON_SERVER("the bytes of the file");
        const QString path = freshPath();
        {
            Database db;
            db.open(path, true);
            Query(db).setSql(QStringLiteral("insert into produktstamm (Artikelbezeichnung) values ('Kies')")).execute();
        }
        {
            Database db;
            db.open(path, true);
            QCOMPARE(count(db, QStringLiteral("select count(*) from produktstamm where artikelbezeichnung='Kies'")), 1);
        }
        // The file is encrypted: its header is not SQLite's plain text.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.read(16).startsWith("SQLite format 3"));
        f.close();

        Database missing;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, missing.open(m_dir.filePath(QStringLiteral("none/daten.db")), false));

        const QString junk = m_dir.filePath(QStringLiteral("junk.db"));
        QFile j(junk);
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(QByteArray(8192, 'x'));
        j.close();
        Database bad;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, bad.open(junk, true));
        QVERIFY(!bad.isOpen());
        QCOMPARE(QFileInfo(junk).size(), 8192); // never overwritten
    }

    // What a start killed while creating the file may leave behind holds no tables: it counts as
    // missing, and the next start creates the database in its place.
    void filesWithoutTablesCountAsMissing()
    {
        SKIP_ON_SERVER("files on disk");
        const QString empty = freshPath();
        QDir().mkpath(QFileInfo(empty).absolutePath());
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        const QString header = freshPath();
        QDir().mkpath(QFileInfo(header).absolutePath());
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(header).constData(), &raw,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                     SQLITE_OK);
            sqlite3_key(raw, DatabaseKey::Legacy, int(qstrlen(DatabaseKey::Legacy)));
            QCOMPARE(sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close_v2(raw);
        }
        QVERIFY(QFileInfo(header).size() > 0);
        for (const QString& path : {empty, header}) {
            Database db;
            db.open(path, true);
            QCOMPARE(Configuration::loadSite(db).wiegenummer, 0);
            QCOMPARE(count(db, QStringLiteral("select count(*) from ausdrucke")), 3);
            // Nothing of the making is left beside it.
            QCOMPARE(QFileInfo(path).dir().entryList({QStringLiteral("*.neu-*")}, QDir::Files), QStringList());
        }
        // The designer never creates one: for it such a file is no database.
        Database designer;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, designer.open(freshPath(), false));
    }

    void stationKilledDuringItsFirstStartStartsNormally()
    {
        SKIP_ON_SERVER("the temporary file of a creation");
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/createdb");
        QVERIFY(QFileInfo::exists(helper));
        // How long a whole creation takes, so that the kills fall all over it.
        QElapsedTimer whole;
        whole.start();
        QCOMPARE(QProcess::execute(helper, {freshPath()}), 0);
        const int span = int(whole.elapsed()) + 5;
        QRandomGenerator random(20261212);
        int interrupted = 0;
        for (int i = 0; i < 100; ++i) {
            const QString path = freshPath();
            QProcess start;
            start.start(helper, {path});
            QVERIFY(start.waitForStarted());
            QThread::msleep(random.bounded(span));
            if (start.state() == QProcess::Running) {
                start.kill();
                ++interrupted;
            }
            QVERIFY(start.waitForFinished());
            // The next start: the database opens, complete.
            Database db;
            try {
                db.open(path, true);
            } catch (const DatabaseError& e) {
                QFAIL(qPrintable(QStringLiteral("start %1 after a kill: %2").arg(i).arg(e.text())));
            }
            QCOMPARE(count(db, QStringLiteral("select count(*) from konfiguration")), 1);
            QCOMPARE(count(db, QStringLiteral("select count(*) from benutzer")), 1);
        }
        QVERIFY2(interrupted > 30, qPrintable(QString::number(interrupted)));
    }

    // Every new database has a random key of its own in daten.key beside it: one line in the form
    // PRAGMA key takes for a raw key, for the station's user only. The old fixed password does not
    // open it, and the sqlcipher command line does with that line, as the README shows.
    void newDatabaseHasAKeyOfItsOwn()
    {
        SKIP_ON_SERVER("the key of the file");
        QList<QByteArray> keys;
        for (int i = 0; i < 2; ++i) {
            const QString path = freshPath();
            {
                Database db;
                db.open(path, true);
            }
            const QString keyFile = QFileInfo(path).dir().filePath(QStringLiteral("daten.key"));
            QCOMPARE(DatabaseKey::fileFor(path), keyFile);
            QFile f(keyFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray content = f.readAll();
            QVERIFY2(QRegularExpression(QStringLiteral("^x'[0-9A-F]{64}'\n$"))
                         .match(QString::fromLatin1(content))
                         .hasMatch(),
                     content.constData());
            QCOMPARE(mode(keyFile), 0600);
            const QByteArray key = content.trimmed();
            keys << key;
            QCOMPARE(tryKey(path, key), SQLITE_OK);
            QCOMPARE(tryKey(path, DatabaseKey::Legacy), SQLITE_NOTADB);

            // The inspector, in the station's folder: typed, and in one line.
            const QString station = QFileInfo(path).dir().filePath(QStringLiteral(".."));
            QProcess typed;
            typed.setWorkingDirectory(station);
            typed.start(QStringLiteral("sqlcipher"), {QStringLiteral("Data/daten.db")});
            QVERIFY(typed.waitForStarted());
            typed.write("PRAGMA key = \"" + key + "\";\nselect Benutzername from benutzer;\n");
            typed.closeWriteChannel();
            QVERIFY(typed.waitForFinished(30000));
            QCOMPARE(typed.readAllStandardOutput(), QByteArray("admin\n"));
            QProcess oneLine;
            oneLine.setWorkingDirectory(station);
            oneLine.start(
                QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("sqlcipher -cmd \"PRAGMA key = \\\"$(cat Data/daten.key)\\\";\" "
                                                      "Data/daten.db 'select count(*) from ausdrucke;'")});
            QVERIFY(oneLine.waitForFinished(30000));
            QCOMPARE(oneLine.readAllStandardOutput(), QByteArray("3\n"));
        }
        QVERIFY(keys[0] != keys[1]);

        // Without its key file the file does not open, and nothing is made in its place.
        const QString path = freshPath();
        {
            Database db;
            db.open(path, true);
        }
        QVERIFY(QFile::remove(DatabaseKey::fileFor(path)));
        const qint64 size = QFileInfo(path).size();
        Database db;
        try {
            db.open(path, true);
            QFAIL("opened without its key");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Schlüsseldatei")), qPrintable(e.message()));
        }
        QCOMPARE(QFileInfo(path).size(), size);
        QVERIFY(!QFile::exists(DatabaseKey::fileFor(path)));
    }

    // The database with its key and journal files, and the station's folders, are the station user's
    // alone from the moment they are made, whatever the umask; those of older versions are tightened
    // when the station opens them.
    void filesAndFoldersAreTheOwnersOnly()
    {
        SKIP_ON_SERVER("files on disk");
        const mode_t umaskBefore = ::umask(0);
        QTemporaryDir station;
        const QString data = station.filePath(QStringLiteral("Data"));
        const QString path = station.filePath(QStringLiteral("Data/daten.db"));
        {
            Database db;
            StationDatabase::open(db, station.path());
            StationDatabase::remember(db, station.path());
            db.exec(QStringLiteral("insert into produktstamm (Artikelbezeichnung) values ('Kies')"));
            QCOMPARE(mode(data), 0700);
            for (const QString& f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
                                     DatabaseKey::fileFor(path), StationDatabase::recordFile(station.path())})
                QVERIFY2(mode(f) == 0600, qPrintable(QStringLiteral("%1: %2").arg(f).arg(mode(f), 0, 8)));
            // Nothing else is left in the folder.
            QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{QStringLiteral("daten.db"), QStringLiteral("daten.db-shm"),
                                  QStringLiteral("daten.db-wal"), QStringLiteral("daten.key")}));
            // The photo folder, made at the first photo.
            const QString photos = station.filePath(QStringLiteral("Dokumentation"));
            PhotoCapture::take({}, photos, {});
            QCOMPARE(mode(photos), 0700);
        }
        // An installation of an older version, open to everyone.
        for (const QString& f : {data, station.filePath(QStringLiteral("Dokumentation"))})
            QFile::setPermissions(f, QFileDevice::Permissions(0x7755));
        for (const QString& f : {path, DatabaseKey::fileFor(path)})
            QFile::setPermissions(f, QFileDevice::Permissions(0x6644));
        QCOMPARE(mode(data), 0755);
        QCOMPARE(mode(path), 0644);
        {
            Database db;
            StationDatabase::open(db, station.path());
            QCOMPARE(mode(data), 0700);
            QCOMPARE(mode(station.filePath(QStringLiteral("Dokumentation"))), 0700);
            QCOMPARE(mode(path), 0600);
        }
        ::umask(umaskBefore);
    }

    // The helper the programs write their files with.
    void ownerOnlyFilesFromTheStart()
    {
        const mode_t umaskBefore = ::umask(0);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("a/b"));
        QVERIFY(OwnerOnly::makeFolder(folder));
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(dir.filePath(QStringLiteral("a"))), 0777); // parents as usual
        QFile fresh(folder + QStringLiteral("/neu.txt"));
        QVERIFY(OwnerOnly::openNew(fresh));
        QCOMPARE(mode(fresh.fileName()), 0600);
        fresh.write("eins\n");
        fresh.close();
        QFile again(fresh.fileName());
        QVERIFY(!OwnerOnly::openNew(again)); // never an existing one
        // An existing file is tightened before anything is written into it; appended to, or emptied.
        QFile::setPermissions(fresh.fileName(), QFileDevice::Permissions(0x6644));
        QFile log(fresh.fileName());
        QVERIFY(OwnerOnly::openForWriting(log, QIODevice::Append));
        QCOMPARE(mode(log.fileName()), 0600);
        log.write("zwei\n");
        log.close();
        QFile read(fresh.fileName());
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("eins\nzwei\n"));
        // Written whole: replaced, or left alone when it is there and must not be replaced.
        const QString whole = folder + QStringLiteral("/ganz.txt");
        QVERIFY(OwnerOnly::writeWhole(whole, "alt", false));
        QCOMPARE(mode(whole), 0600);
        QVERIFY(!OwnerOnly::writeWhole(whole, "neu", false));
        QVERIFY(OwnerOnly::writeWhole(whole, "neu", true));
        QFile w(whole);
        QVERIFY(w.open(QIODevice::ReadOnly));
        QCOMPARE(w.readAll(), QByteArray("neu"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("ganz.txt"), QStringLiteral("neu.txt")}));
        {
            // For libraries that create their files themselves.
            OwnerOnly::StrictUmask strict;
            QFile plain(folder + QStringLiteral("/bibliothek.txt"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            QCOMPARE(mode(plain.fileName()), 0600);
        }
        QFile plain(folder + QStringLiteral("/danach.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QCOMPARE(mode(plain.fileName()), 0666);
        ::umask(umaskBefore);
    }

    // A file of an older version still opens with the fixed password: in the same start it is given a
    // key of its own (its key file written first), keeps every row, and from then on opens with its
    // key file only.
    void olderFileIsGivenItsOwnKey()
    {
        SKIP_ON_SERVER("the key of the file");
        const QString path = oldFile(50);
        QVERIFY(!QFile::exists(DatabaseKey::fileFor(path)));
        QCOMPARE(tryKey(path, DatabaseKey::Legacy), SQLITE_OK);
        opensWithAllRows(path, 50, QStringLiteral("first start"));
        const QByteArray key = keyOf(path);
        QVERIFY(DatabaseKey::isKey(key));
        QCOMPARE(mode(DatabaseKey::fileFor(path)), 0600);
        {
            Database db;
            db.open(path, false);
            QCOMPARE(count(db, QStringLiteral("PRAGMA user_version")), Schema::CurrentVersion);
            Query journal(db);
            journal.setSql(QStringLiteral("PRAGMA journal_mode"));
            journal.open();
            QCOMPARE(journal.field(0, 0).asText(), QStringLiteral("wal"));
        }
        QCOMPARE(keyOf(path), key);
        // Nothing of the work is left beside it.
        QCOMPARE(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("daten.db"), QStringLiteral("daten.key")}));

        // Interrupted after its key file was written, before the file itself changed key: it opens
        // with the old password and is given the key that is in the file.
        const QString half = oldFile(7);
        const QByteArray written = DatabaseKey::generate();
        DatabaseKey::write(DatabaseKey::fileFor(half), written);
        opensWithAllRows(half, 7, QStringLiteral("key file written"));
        QCOMPARE(keyOf(half), written);
    }

    // While another program has the older file open, it keeps its fixed password, and both work on
    // it; the first start without the other gives it its key.
    void olderFileOpenElsewhereKeepsItsPasswordForNow()
    {
        SKIP_ON_SERVER("the key of the file");
        const QString path = oldFile(5);
        sqlite3* other = nullptr; // an older station, working in WAL mode as all do
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        sqlite3_key(other, DatabaseKey::Legacy, int(qstrlen(DatabaseKey::Legacy)));
        QCOMPARE(
            sqlite3_exec(other, "PRAGMA journal_mode=WAL; select count(*) from wiegung", nullptr, nullptr, nullptr),
            SQLITE_OK);
        {
            Database db;
            db.open(path, false);
            QCOMPARE(count(db, QStringLiteral("select count(*) from wiegung")), 5);
            db.exec(QStringLiteral("update wiegung set netto=1 where wiegenummer=1"));
        }
        QVERIFY(!QFile::exists(DatabaseKey::fileFor(path)));
        QCOMPARE(sqlite3_exec(other, "update wiegung set netto=2 where wiegenummer=2", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close_v2(other);
        opensWithAllRows(path, 5, QStringLiteral("alone"));
        Database db;
        db.open(path, false);
        QCOMPARE(count(db, QStringLiteral("select sum(netto) from wiegung where wiegenummer<=2")), 3);
    }

    // Giving the file its key is killed at any moment: at each of its steps, anywhere in the start,
    // and in the middle of the change of key. After every kill the next start opens the file with
    // all its rows, and gives it its key.
    void givingTheKeyKilledAtAnyMomentLosesNothing()
    {
        SKIP_ON_SERVER("the key of the file");
        QVERIFY(QFileInfo::exists(helper()));
        const int rows = 4000;
        const QString original = oldFile(rows);
        const QByteArray bytes = [&] {
            QFile f(original);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        auto copy = [&] {
            const QString path = m_dir.filePath(QStringLiteral("kill%1/Data/daten.db").arg(++m_n));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return path;
        };
        // How long a whole start takes, and the change of key in it.
        QElapsedTimer whole;
        whole.start();
        QProcess timed;
        timed.start(helper(), {copy(), QStringLiteral("--pause-at"), QStringLiteral("2"), QStringLiteral("0")});
        QVERIFY(timed.waitForReadyRead(30000));
        QElapsedTimer rekey;
        rekey.start();
        QVERIFY(timed.waitForFinished(30000));
        QCOMPARE(timed.exitCode(), 0);
        const int span = int(whole.elapsed()) + 5;
        const int rekeySpan = int(rekey.elapsed()) + 2;

        QRandomGenerator random(20261213);
        int killed = 0, hotJournals = 0;
        for (int i = 0; i < 45; ++i) {
            const QString path = copy();
            QStringList args{path};
            const int kind = i % 3;
            if (kind == 0)
                args << QStringLiteral("--kill-at") << QString::number(1 + i / 3 % 3);
            else if (kind == 2)
                args << QStringLiteral("--pause-at") << QStringLiteral("2") << QStringLiteral("0");
            QProcess start;
            start.start(helper(), args);
            QVERIFY(start.waitForStarted());
            if (kind == 1) {
                QThread::msleep(random.bounded(span));
            } else if (kind == 2) {
                QVERIFY(start.waitForReadyRead(30000));
                QThread::msleep(random.bounded(rekeySpan));
            }
            if (start.state() == QProcess::Running) {
                start.kill();
                ++killed;
            }
            QVERIFY(start.waitForFinished(30000));
            if (kind == 2 && QFileInfo::exists(path + QStringLiteral("-journal")))
                ++hotJournals;
            opensWithAllRows(path, rows,
                             QStringLiteral("start %1 after a kill (%2)").arg(i).arg(args.join(QLatin1Char(' '))));
        }
        QVERIFY2(killed > 25, qPrintable(QString::number(killed)));
        // Some kills fell into the change of key itself, and its journal was played back.
        QVERIFY2(hotJournals > 0, qPrintable(QStringLiteral("%1 ms").arg(rekeySpan)));
    }

    // A second program that opens the file while another gives it its key waits for it and then works
    // with the new key: it neither fails nor makes a database of its own.
    void openingWhileTheKeyIsGiven_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("file held") << 1;
        QTest::newRow("key file in place") << 2;
    }

    void openingWhileTheKeyIsGiven()
    {
        SKIP_ON_SERVER("the key of the file");
        QFETCH(int, step);
        const QString path = oldFile(300);
        QProcess first;
        first.start(helper(), {path, QStringLiteral("--pause-at"), QString::number(step), QStringLiteral("1500")});
        QVERIFY(first.waitForReadyRead(30000));
        QCOMPARE(first.readAllStandardOutput(), QStringLiteral("pause %1\n").arg(step).toLatin1());
        QElapsedTimer waited;
        waited.start();
        Database second;
        second.open(path, true);
        QVERIFY2(waited.elapsed() > 300, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(count(second, QStringLiteral("select count(*) from wiegung")), 300);
        second.exec(QStringLiteral("update wiegung set netto=0 where wiegenummer=1"));
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
        second.close();
        opensWithAllRows(path, 300, QStringLiteral("after both"));
    }

    // The copy to a server goes only into a database that holds no table in any schema: not into one
    // whose tables lie beside the schema the connection looks at.
    void copyToServerOnlyIntoAnEmptyDatabase()
    {
        if (!TestServer::active())
            QSKIP("needs the test server");
        QTemporaryDir station;
        const QString path = station.filePath(QStringLiteral("Data/daten.db"));
        {
            Database file;
            file.open(path, true);
            file.exec(QStringLiteral("insert into produktstamm (Artikelbezeichnung) values ('Kies')"));
        }
        const QString address = TestServer::newWholeDatabase();
        const QString owner = TestServer::ownerAddress(address);
        {
            Database server;
            server.openServer(owner, false, true);
            server.exec(QStringLiteral("CREATE SCHEMA anderswo; CREATE TABLE anderswo.wiegung (id integer)"));
        }
        QFile conf(Database::connectionFileFor(path));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(address.toUtf8() + '\n');
        conf.close();
        const auto refused = ServerCopy::copyStation(station.path(), {owner});
        QVERIFY(!refused.first);
        QVERIFY2(refused.second.contains(QStringLiteral("ist nicht leer (anderswo.wiegung)")),
                 qPrintable(refused.second));
        {
            Database server;
            server.openServer(owner, false, true);
            QVERIFY(!server.engine().hasTables()); // nothing was written
            server.exec(QStringLiteral("DROP SCHEMA anderswo CASCADE"));
        }
        // Emptied, it takes the copy, read from the file with its key file.
        const auto copied = ServerCopy::copyStation(station.path(), {owner});
        QVERIFY2(copied.first, qPrintable(copied.second));
        Database server;
        server.openServer(address, false);
        QCOMPARE(count(server, QStringLiteral("select count(*) from produktstamm where artikelbezeichnung='Kies'")), 1);
    }

    // A file of the previous schema opens, is brought up to date, and keeps every row.
    void previousSchemaIsUpgraded()
    {
        SKIP_ON_SERVER("files of older versions");
        const QString path = freshPath();
        {
            Database db;
            db.open(path, true);
            Query q(db);
            for (int n = 1; n <= 3; ++n)
                q.setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, brutto, Tara,"
                                        " netto, brutto_alibi, ein_oder_aus) values (?, 'Zweitwiegung',"
                                        " '2025-03-0%1 08:00:00', 1, 940, 310, 630, ?, 'e')")
                             .arg(n),
                         {n, QStringLiteral("A-%1").arg(n)})
                    .execute();
            // Back to schema 1: wiegung without datum_zweitwiegung, the view and field list without it.
            q.setSql(QStringLiteral("select sql from sqlite_master where name='wiegung_gesamt'"));
            q.open();
            QString view = q.field(0, 0).asText()
                               .remove(QStringLiteral(", w.datum_zweitwiegung AS datum_zweitwiegung"))
                               .remove(QStringLiteral(",\n       w.simulation AS simulation, w.tara_art AS tara_art,\n"
                                                      "       COALESCE(w.tara_art, CASE WHEN w.tara_alibi = 'Hand' THEN"
                                                      " 'Handtara' END) AS taraart"));
            QVERIFY2(!view.contains(QStringLiteral("simulation")), qPrintable(view));
            // ... and without the journal.
            view = view.left(view.indexOf(QStringLiteral(",\n       (SELECT substr(j.hash"))) +
                   view.mid(view.indexOf(QStringLiteral("\nFROM wiegung w")));
            QVERIFY2(!view.contains(QStringLiteral("pruefcode")), qPrintable(view));
            q.setSql(QStringLiteral("select sql from sqlite_master where name='wiegung'"));
            q.open();
            const QString table = q.field(0, 0)
                                      .asText()
                                      .remove(QStringLiteral(",\n    simulation INTEGER,\n    tara_art TEXT COLLATE NOCASE"))
                                      .remove(QStringLiteral(",\n    datum_zweitwiegung DATETIME"));
            QVERIFY(!table.contains(QStringLiteral("zweit")) && !table.contains(QStringLiteral("simulation")));
            Database::Transaction tx(db);
            db.exec(QStringLiteral("DROP VIEW wiegung_gesamt"));
            db.exec(QStringLiteral("ALTER TABLE wiegung RENAME TO wiegung_alt"));
            db.exec(table);
            db.exec(QStringLiteral("INSERT INTO wiegung SELECT id, wiegenummer, wiegeart, datum, Firma_id, Material_id,"
                                   " Fahrzeug_id, schnellfirma, schnellmaterial, schnellfahrzeug, RFID, brutto, Tara,"
                                   " netto, brutto_alibi, tara_alibi, netto_alibi, ein_oder_aus FROM wiegung_alt"));
            db.exec(QStringLiteral("DROP TABLE wiegung_alt"));
            db.exec(QStringLiteral("DROP TABLE wiegeprotokoll"));
            db.exec(QStringLiteral("DROP TABLE wiegebilder"));
            db.exec(QStringLiteral("DROP TABLE station_konfiguration"));
            db.exec(QStringLiteral("DELETE FROM ausdrucke_dbfelder WHERE spalte IN ('pruefcode', 'softwarekennung')"));
            db.exec(view);
            // Schema 1 added up the archive in its views and had no totals.
            db.exec(QStringLiteral("DROP TABLE stammsummen"));
            db.exec(QStringLiteral("CREATE INDEX wiegung_firma ON wiegung (Firma_id, ein_oder_aus, netto)"));
            db.exec(QStringLiteral("DELETE FROM ausdrucke_dbfelder WHERE spalte='datum_zweitwiegung'"));
            // ... and no device name for the scale.
            q.setSql(QStringLiteral("select sql from sqlite_master where name='konfiguration'"));
            q.open();
            const QString config =
                q.field(0, 0)
                    .asText()
                    .remove(QStringLiteral(",\n    eichwert REAL NOT NULL DEFAULT 10,\n    mindestlast REAL,\n"
                                           "    hoechstlast REAL NOT NULL DEFAULT 60000,\n    leerlast REAL,\n"
                                           "    standbild1_url TEXT NOT NULL DEFAULT '',\n"
                                           "    standbild2_url TEXT NOT NULL DEFAULT ''"))
                    .remove(QStringLiteral(",\n    geraet_waage TEXT NOT NULL DEFAULT ''"));
            QVERIFY(!config.contains(QStringLiteral("geraet")) && !config.contains(QStringLiteral("eichwert")));
            db.exec(QStringLiteral("ALTER TABLE konfiguration RENAME TO konfiguration_alt"));
            db.exec(config);
            db.exec(QStringLiteral("INSERT INTO konfiguration SELECT wiegenummer, waage, schnittstelle_waage, ip_waage,"
                                   " port_waage, zusatzanzeige, ip_zusatzanzeige, port_zusatzanzeige, rfid, rfid_ip,"
                                   " video, url_webcam, bild1_hoehe, bild1_breite, bild1_x, bild1_y, bild2_hoehe,"
                                   " bild2_breite, bild2_x, bild2_y, erstwiegungsdruck, erstwiegungsdruck_vorschau,"
                                   " summendruck_vorschau, einzelwiegung_vorschau, serverfenster, benutzersteuerung"
                                   " FROM konfiguration_alt"));
            db.exec(QStringLiteral("DROP TABLE konfiguration_alt"));
            // ... no field for the tare's kind, and one tag could belong to several companies.
            db.exec(QStringLiteral("DELETE FROM ausdrucke_dbfelder WHERE spalte='taraart'"));
            db.exec(QStringLiteral("DROP INDEX firmenstamm_rfid_einmal"));
            db.exec(QStringLiteral("INSERT INTO firmenstamm (id, Firmenname, rfid, Kunde_Lieferant) VALUES"
                                   " (71, 'Erste', 'E2 00 34 12', 'K'), (72, 'Zweite', 'e2 00 34 12', 'K'),"
                                   " (73, 'Dritte', 'E2 00 34 12', 'K'), (74, 'Eigene', 'E2 00 56 78', 'K')"));
            db.exec(QStringLiteral("PRAGMA user_version=1"));
            tx.commit();
        }
        Database db;
        db.open(path, false);
        QCOMPARE(count(db, QStringLiteral("PRAGMA user_version")), Schema::CurrentVersion);
        // The journal starts with the rows there were.
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegeprotokoll where aktion='Übernahme'")), 3);
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegung_gesamt where length(pruefcode)=10")), 3);
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegebilder")), 0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from konfiguration where geraet_waage=''")), 1);
        // The scale's limits at their defaults, the new columns empty in the rows there were.
        QCOMPARE(count(db, QStringLiteral("select count(*) from konfiguration where eichwert=10 and hoechstlast=60000"
                                          " and mindestlast is null and standbild1_url=''")),
                 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegung where simulation is null and tara_art is null")), 3);
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegung_gesamt where taraart is null")), 3);
        // A tag held by several companies stays with the first; the others keep it marked, and the
        // database takes no second owner from now on.
        Query tags(db);
        tags.setSql(QStringLiteral("select rfid from firmenstamm where id between 71 and 74 order by id"));
        tags.open();
        QStringList held;
        for (int r = 0; r < tags.rowCount(); ++r)
            held << tags.field(r, 0).asText();
        QCOMPARE(held, (QStringList{QStringLiteral("E2 00 34 12"), QStringLiteral("e2 00 34 12 (doppelt, Firma 72)"),
                                    QStringLiteral("E2 00 34 12 (doppelt, Firma 73)"), QStringLiteral("E2 00 56 78")}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 db.exec(QStringLiteral("update firmenstamm set rfid='E2 00 34 12' where id=74")));
        // The totals are built from the rows there are, and follow every change from then on.
        Query shown(db);
        shown.setSql(QStringLiteral("select netto_ein from Firmenanzeige where id=1"));
        shown.open();
        QCOMPARE(shown.field(0, 0).asText(), QStringLiteral("1890"));
        db.exec(QStringLiteral("update wiegung set netto=631.5 where wiegenummer=1"));
        shown.open();
        QCOMPARE(shown.field(0, 0).asText(), QStringLiteral("1891,5"));
        db.exec(QStringLiteral("update wiegung set netto=630 where wiegenummer=1"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegung")), 3);
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegung_gesamt where datum_zweitwiegung is null"
                                          " and netto=630 and brutto_alibi like 'A-_'")),
                 3);
        QCOMPARE(count(db, QStringLiteral("select count(*) from ausdrucke_dbfelder where spalte='datum_zweitwiegung'")),
                 1);
        // Opened again: nothing more to do.
        db.close();
        db.open(path, false);
        QCOMPARE(count(db, QStringLiteral("select count(*) from ausdrucke_dbfelder where spalte='datum_zweitwiegung'")),
                 1);
    }

    // A server database of the schema before is brought forward by its owner as a file is at its next
    // start: the scale's limits, the marks of simulated weighings and of tares, one company per tag.
    // The stations' role may not: it says who must.
    void serverSchemaIsBroughtForward()
    {
        if (!TestServer::active())
            QSKIP("the file's upgrades are shown above");
        const QString path = freshPath();
        Database db;
        db.open(path, true);
        const QString owner = TestServer::ownerAddress(db);
        TestServer::execAsOwner(
            db,
            QStringLiteral(
                "DROP VIEW wiegung_gesamt; ALTER TABLE wiegung DROP COLUMN simulation, DROP COLUMN tara_art;"
                " ALTER TABLE konfiguration DROP COLUMN eichwert, DROP COLUMN mindestlast, DROP COLUMN hoechstlast,"
                " DROP COLUMN leerlast, DROP COLUMN standbild1_url, DROP COLUMN standbild2_url;"
                " DROP INDEX firmenstamm_rfid_einmal; DROP INDEX wiegung_brutto_alibi; DROP INDEX wiegung_tara_alibi;"
                " DROP TABLE station_konfiguration;"
                " DELETE FROM ausdrucke_dbfelder WHERE spalte='taraart';"
                " CREATE VIEW wiegung_gesamt AS SELECT id FROM wiegung;"
                " INSERT INTO firmenstamm (id, Firmenname, rfid, Kunde_Lieferant) VALUES (71, 'Erste', 'E2 00 34 12',"
                " 'K'), (72, 'Zweite', 'e2 00 34 12', 'K');"
                " INSERT INTO wiegung (wiegenummer, wiegeart, datum, Firma_id, brutto, Tara, netto, tara_alibi)"
                " VALUES (1, 'Einzelwiegung', now(), 71, 980, 250, 730, 'Hand');"
                " UPDATE schemaversion SET version=6"));
        db.close();
        try {
            db.open(path, false);
            QFAIL("the stations' role brought the schema forward");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("älteren Programmversion (6)")) &&
                         e.message().contains(QStringLiteral("pondamir --setup-server")),
                     qPrintable(e.message()));
        }
        const ServerSetup::Outcome done = ServerSetup::setUp(owner, QStringLiteral("pondamir_station"));
        QCOMPARE(done.versionBefore, 6);
        QVERIFY(ServerSetup::report(done).contains(
            QStringLiteral("von Version 6 auf Version %1").arg(Schema::CurrentVersion)));
        db.open(path, false);
        QCOMPARE(db.engine().schemaVersion(), Schema::CurrentVersion);
        QCOMPARE(count(db, QStringLiteral("select count(*) from konfiguration where eichwert=10 and hoechstlast=60000")),
                 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegung_gesamt where taraart='Handtara' and simulation"
                                          " is null")),
                 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from firmenstamm where rfid='e2 00 34 12 (doppelt, Firma 72)'")),
                 1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 db.exec(QStringLiteral("update firmenstamm set rfid='E2 00 34 12' where id=72")));
        QCOMPARE(count(db, QStringLiteral("select count(*) from ausdrucke_dbfelder where spalte='taraart'")), 1);
    }

    // The search windows' totals are kept by triggers; whatever happens to the weighings, they are the
    // sums a fresh count over the archive gives.
    void totalsFollowEveryChange()
    {
        Database db;
        db.open(freshPath(), true);
        QRandomGenerator random(7);
        Query q(db);
        for (int i = 0; i < 400; ++i) {
            const int op = random.bounded(10);
            const QVariant direction =
                QStringList{"E", "A", "e", "", "X"}[random.bounded(5)].isEmpty()
                    ? QVariant()
                    : QVariant(QStringList{"E", "A", "e", "", "X"}[random.bounded(5)]);
            const QVariant netto = random.bounded(10) == 0 ? QVariant() : QVariant(random.bounded(100000) / 4.0 - 100);
            const QVariant company = random.bounded(8) == 0 ? QVariant() : QVariant(random.bounded(1, 6));
            if (op < 6) {
                q.setSql(QStringLiteral("insert into wiegung (wiegenummer, Firma_id, Material_id, Fahrzeug_id, netto,"
                                        " ein_oder_aus) values (?, ?, ?, ?, ?, ?)"),
                         {i, company, random.bounded(1, 4), random.bounded(1, 4), netto, direction})
                    .execute();
            } else if (op < 9) {
                q.setSql(QStringLiteral("update wiegung set netto=?, ein_oder_aus=?, Firma_id=? where id=?"),
                         {netto, direction, company, random.bounded(1, i + 2)})
                    .execute();
            } else {
                q.setSql(QStringLiteral("delete from wiegung where id=?"), {random.bounded(1, i + 2)}).execute();
            }
        }
        for (const char* table : {"firmenstamm", "produktstamm", "fahrzeugstamm"})
            for (int id = 1; id <= 6; ++id)
                Query(db)
                    .setSql(QStringLiteral("insert into %1 (id) select ? where not exists (select 1 from %1 where id=?)")
                                .arg(QString::fromLatin1(table)),
                            {id, id})
                    .execute();
        const char* views[][3] = {{"Firmenanzeige", "Firma_id", ""},
                                  {"produktanzeige", "Material_id", ""},
                                  {"fahrzeuganzeige", "Fahrzeug_id", ""}};
        for (const auto& v : views) {
            for (const char* direction : {"E", "A"}) {
                Query shown(db);
                shown.setSql(QStringLiteral("select id, netto_%1 from %2 order by id")
                                 .arg(QString::fromLatin1(direction).toLower() == QLatin1String("e") ? "ein" : "aus",
                                      QString::fromLatin1(v[0])));
                shown.open();
                for (int r = 0; r < shown.rowCount(); ++r) {
                    const qint64 id = shown.field(r, 0).asInt();
                    const double fresh = [&] {
                        Query sum(db);
                        sum.setSql(QStringLiteral("select coalesce(sum(netto), 0) from wiegung where %1=? and ein_oder_aus=?")
                                       .arg(QString::fromLatin1(v[1])),
                                   {id, QString::fromLatin1(direction)});
                        sum.open();
                        return sum.field(0, 0).asDouble();
                    }();
                    QVERIFY2(qAbs(shown.field(r, 1).asDouble() - fresh) < 1e-6,
                             qPrintable(QStringLiteral("%1 %2 %3: %4 against %5")
                                            .arg(QString::fromLatin1(v[0]))
                                            .arg(id)
                                            .arg(QString::fromLatin1(direction))
                                            .arg(shown.field(r, 1).asDouble())
                                            .arg(fresh)));
                }
            }
        }
    }

    void viewsNameQuickEntriesAndCompaniesWithoutWeighings()
    {
        Database db;
        db.open(freshPath(), true);
        Query q(db);
        q.setSql(QStringLiteral("insert into firmenstamm (Firmenname, Adresse, plz, ort, Kunde_Lieferant)"
                                " values ('Kieswerk Nord', 'Weg 1', '1234', 'Au', 'K')"))
            .execute();
        const qint64 company = db.lastInsertId();
        q.setSql(QStringLiteral("insert into produktstamm (Artikelbezeichnung) values ('Schotter')")).execute();
        const qint64 product = db.lastInsertId();
        q.setSql(QStringLiteral("insert into fahrzeugstamm (Fahrzeugbeschreibung, Tara) values ('LKW 7', 7500)"))
            .execute();
        const qint64 vehicle = db.lastInsertId();

        // The company without weighings is listed with zero totals.
        Query shown(db);
        shown.setSql(QStringLiteral("select * from Firmenanzeige where id=?"), {company});
        shown.open();
        QCOMPARE(shown.rowCount(), 1);
        QCOMPARE(shown.field(QStringLiteral("netto_ein")).asText(), QStringLiteral("0"));

        // A quick-entry weighing against the NULL rows with typed names, and one from master data.
        q.setSql(QStringLiteral(
                     "insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id, Fahrzeug_id,"
                     " schnellfirma, schnellmaterial, schnellfahrzeug, brutto, Tara, netto, ein_oder_aus)"
                     " select 1, 'Einzelwiegung', now(), f.id, p.id, v.id, 'Hand & Co', 'Erde', 'Traktor', 900, 100,"
                     " 800, 'E' from firmenstamm f, produktstamm p, fahrzeugstamm v where f.firmenname is null and"
                     " p.artikelbezeichnung is null and v.fahrzeugbeschreibung is null"))
            .execute();
        q.setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, Firma_id, Material_id,"
                                " Fahrzeug_id, brutto, Tara, netto, ein_oder_aus) values (2, 'Einzelwiegung', now(),"
                                " ?, ?, ?, 10000, 7500, 2500.5, 'A')"),
                 {company, product, vehicle})
            .execute();

        Query all(db);
        all.setSql(QStringLiteral("select * from wiegung_gesamt order by wiegenummer"));
        all.open();
        QCOMPARE(all.rowCount(), 2);
        for (const char* col : {"namegesamt", "Firmagesamt"})
            QCOMPARE(all.field(QString::fromLatin1(col)).asText(), QStringLiteral("Hand & Co"));
        QCOMPARE(all.field(QStringLiteral("produktgesamt")).asText(), QStringLiteral("Erde"));
        QCOMPARE(all.field(QStringLiteral("fahrzeuggesamt")).asText(), QStringLiteral("Traktor"));
        all.next();
        QCOMPARE(all.field(QStringLiteral("namegesamt")).asText(), QStringLiteral("Kieswerk Nord"));
        QCOMPARE(all.field(QStringLiteral("fahrzeuggesamt")).asText(), QStringLiteral("LKW 7"));
        QCOMPARE(all.field(QStringLiteral("wiegung.Tara")).asText(), QStringLiteral("7500"));
        QCOMPARE(all.field(QStringLiteral("Fahrzeugstamm.Tara")).asText(), QStringLiteral("7500"));
        QCOMPARE(all.field(QStringLiteral("ORT")).asText(), QStringLiteral("Au"));

        shown.open();
        QCOMPARE(shown.field(QStringLiteral("netto_aus")).asText(), QStringLiteral("2500,5"));
        QCOMPARE(shown.field(QStringLiteral("netto_ein")).asText(), QStringLiteral("0"));
    }

    void namesAndComparisonsIgnoreLetterCase()
    {
        Database db;
        db.open(freshPath(), true);
        Query q(db);
        q.setSql(QStringLiteral("insert into firmenstamm (Firmenname) values ('MÜLLER Transporte')")).execute();
        const qint64 id = db.lastInsertId();
        auto matches = [&](const QString& where, const QVariant& value) {
            Query s(db);
            s.setSql(QStringLiteral("select count(*) from FIRMENSTAMM where ") + where, {value});
            s.open();
            return s.field(0, 0).asInt();
        };
        QCOMPARE(matches(QStringLiteral("firmenname like ?"), QStringLiteral("%müller%")), 1);
        QCOMPARE(matches(QStringLiteral("Firmenname LIKE ?"), QStringLiteral("%transp%")), 1);
        QCOMPARE(matches(QStringLiteral("firmenname = ?"), QStringLiteral("MÜLLER TRANSPORTE")), 1);
        QCOMPARE(matches(QStringLiteral("upper(firmenname) = ?"), QStringLiteral("MÜLLER TRANSPORTE")), 1);
        QCOMPARE(matches(QStringLiteral("firmenname like ?"), QStringLiteral("M_LLER%")), 1);
        QCOMPARE(matches(QStringLiteral("firmenname like ?"), QStringLiteral("%Meier%")), 0);
        q.setSql(QStringLiteral("Delete from FirmenStamm where ID=?"), {id}).execute();
        QCOMPARE(matches(QStringLiteral("id = ?"), id), 0);
    }

    void fieldTexts_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("text");
        QTest::newRow("number with fraction") << "1234.5"
                                              << "1234,5";
        QTest::newRow("whole number stored as real") << "730.0"
                                                     << "730";
        QTest::newRow("integer") << "42"
                                 << "42";
        QTest::newRow("null") << "NULL"
                              << "";
        QTest::newRow("text") << "'Kies'"
                              << "Kies";
    }

    void fieldTexts()
    {
        QFETCH(QString, expression);
        QFETCH(QString, text);
        Database db;
        db.open(freshPath(), true);
        Query q(db);
        q.setSql(QStringLiteral("select ") + expression + QStringLiteral(" as v"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("V")).asText(), text);
    }

    void datesReadAsGermanTextAndNullNotZero()
    {
        Database db;
        db.open(freshPath(), true);
        Query q(db);
        q.setSql(QStringLiteral("insert into firmenstamm (Firmenname, RFID_Material) values ('A', NULL)")).execute();
        q.setSql(QStringLiteral("insert into wiegung (wiegenummer, datum) values (1, '2026-12-11 13:45:07'),"
                                " (2, '2026-12-11 00:00:00')"))
            .execute();
        q.setSql(QStringLiteral("select datum from wiegung_gesamt order by wiegenummer"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("datum")).asText(), QStringLiteral("11.12.2026 13:45:07"));
        q.next();
        QCOMPARE(q.field(QStringLiteral("datum")).asText(), QStringLiteral("11.12.2026"));
        q.setSql(QStringLiteral("select RFID_Material from firmenstamm where firmenname='A'"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("rfid_material")).asText(), QString());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.field(QStringLiteral("nicht_da")));
    }

    void numberTexts()
    {
        QCOMPARE(GermanText::generalNumber(730.5), QStringLiteral("730.5"));
        QCOMPARE(GermanText::generalNumber(730), QStringLiteral("730"));
        QCOMPARE(GermanText::generalNumber(-20), QStringLiteral("-20"));
        QCOMPARE(GermanText::generalNumber(0.1 + 0.2), QStringLiteral("0.3"));
        QCOMPARE(GermanText::number(1234.5), QStringLiteral("1234,5"));
        QCOMPARE(GermanText::parseNumber(QStringLiteral("1234,5")).value(), 1234.5);
        QCOMPARE(GermanText::parseNumber(QStringLiteral("12.5")).value(), 12.5);
        QCOMPARE(GermanText::parseNumber(QStringLiteral("  -980 ")).value(), -980.0);
        QVERIFY(!GermanText::parseNumber(QStringLiteral("")).has_value());
        QVERIFY(!GermanText::parseNumber(QStringLiteral("12a")).has_value());
        QVERIFY(!GermanText::parseNumber(QStringLiteral("1.2.3")).has_value());
    }

    void weighNumberIsAdvancedAndReadBack()
    {
        Database db;
        db.open(freshPath(), true);
        Query(db).setSql(QStringLiteral("update konfiguration set wiegenummer=41")).execute();
        QCOMPARE(WeighNumbers::draw(db), 42);
        QCOMPARE(WeighNumbers::draw(db), 43);
        QCOMPARE(Configuration::loadSite(db).wiegenummer, 43);
    }

    void textsWithQuotesAreStoredAndFound()
    {
        Database db;
        db.open(freshPath(), true);
        const QString name = QStringLiteral("O'Brien's \"Kies\"'); drop table wiegung; --");
        Query q(db);
        q.setSql(QStringLiteral("insert into firmenstamm (Firmenname) values (?)"), {name}).execute();
        q.setSql(QStringLiteral("select * from firmenstamm where firmenname like ?"), {QStringLiteral("%'Brien's%")});
        q.open();
        QCOMPARE(q.rowCount(), 1);
        QCOMPARE(q.field(QStringLiteral("firmenname")).asText(), name);
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegung")), 0);
        QCOMPARE(q.statementText(), QStringLiteral("select * from firmenstamm where firmenname like '%'Brien's%'"));
    }

    void failingStatementReportsMessageAndText()
    {
        Database db;
        db.open(freshPath(), true);
        Query q(db);
        q.add(QStringLiteral("select nix")).add(QStringLiteral("from nirgends where id=?")).bind(7);
        try {
            q.open();
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QVERIFY(e.message().contains(QStringLiteral("nirgends")));
            QCOMPARE(e.statement(), QStringLiteral("select nix\nfrom nirgends where id=7"));
        }
    }

    void transactionRollsBackUnlessCommitted()
    {
        Database db;
        db.open(freshPath(), true);
        {
            Database::Transaction tx(db);
            WeighNumbers::draw(db);
        }
        QCOMPARE(Configuration::loadSite(db).wiegenummer, 0);
        {
            Database::Transaction tx(db);
            WeighNumbers::draw(db);
            tx.commit();
        }
        QCOMPARE(Configuration::loadSite(db).wiegenummer, 1);
    }

    // What the operator reads when the server named in the connection file cannot be used. The
    // messages name the server, never the password.
    void serverProblemsAreNamed()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const QString gone = openWith(QStringLiteral("postgresql://waage:geheim@127.0.0.1:%1/waage").arg(port));
        QVERIFY2(gone.startsWith(QStringLiteral("Der Datenbankserver waage@127.0.0.1:%1/waage ist nicht erreichbar").arg(port)),
                 qPrintable(gone));
        QVERIFY(!gone.contains(QStringLiteral("geheim")));
        QVERIFY(openWith(QStringLiteral("postgresql://[::1")).contains(QStringLiteral("keine gültige Adresse")));
        if (!TestServer::active())
            return;

        const QString own = TestServer::newDatabase();
        const QString as = own;
        const QString station = QStringLiteral("//pondamir_station@");
        const QString refused = openWith(QString(own).replace(station, QStringLiteral("//pruefer:falsch@")));
        QVERIFY2(refused.contains(QStringLiteral("hat die Anmeldung abgewiesen")), qPrintable(refused));
        QVERIFY(!refused.contains(QStringLiteral("falsch")));
        const QString noPassword = openWith(QString(own).replace(station, QStringLiteral("//pruefer@")));
        QVERIFY2(noPassword.contains(QStringLiteral("verlangt ein Kennwort")), qPrintable(noPassword));
        // The password from libpq's password file.
        QTemporaryDir home;
        const QString passfile = home.filePath(QStringLiteral("pgpass"));
        QFile pass(passfile);
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write("127.0.0.1:*:pondamir:pruefer:geheim\n");
        pass.close();
        pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(passfile));
        const QString withFile = openWith(TestServer::newDatabase().replace(station, QStringLiteral("//pruefer@")));
        qunsetenv("PGPASSFILE");
        QVERIFY2(withFile.startsWith(QStringLiteral("geöffnet: pruefer@")), qPrintable(withFile));

        // Texts compare ignoring case only where the server folds all letters.
        try {
            ServerSetup::setUp(TestServer::ownerAddress(own).section(QLatin1Char('?'), 0, 0) + QStringLiteral("_c"),
                               QStringLiteral("pondamir_station"));
            QFAIL("a database that does not fold umlauts was set up");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("vergleicht Umlaute nicht")), qPrintable(e.message()));
        }

        // The designer does not create; nor do the stations, whose role may not: the owner sets it up.
        for (const bool create : {false, true}) {
            const QString empty = openWith(TestServer::newEmptyDatabase(), create);
            QVERIFY2(empty.contains(QStringLiteral("enthält keine Tabellen")) &&
                         empty.contains(QStringLiteral("pondamir --setup-server")),
                     qPrintable(empty));
        }
        // A database of a newer version is left alone.
        {
            Database owner;
            owner.openServer(TestServer::ownerAddress(as), false, true);
            owner.exec(QStringLiteral("update schemaversion set version=99"));
        }
        const QString newer = openWith(as);
        QVERIFY2(newer.contains(QStringLiteral("neueren Programmversion (99)")), qPrintable(newer));
    }

    // The stations log in with a role that owns nothing: whatever someone does with a station's
    // connection file, the journal can only be appended to, and nothing can be dropped or switched
    // off. The station works all the same.
    void stationRoleCannotChangeTheJournal_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("update") << "update wiegeprotokoll set benutzer='x'";
        QTest::newRow("delete") << "delete from wiegeprotokoll";
        QTest::newRow("truncate") << "truncate wiegeprotokoll";
        QTest::newRow("disable triggers") << "alter table wiegeprotokoll disable trigger all";
        QTest::newRow("disable a trigger") << "alter table wiegeprotokoll disable trigger wiegeprotokoll_unveraendert";
        QTest::newRow("drop a trigger") << "drop trigger wiegeprotokoll_vollstaendig on wiegeprotokoll";
        QTest::newRow("add a trigger") << "create trigger anders before insert on wiegeprotokoll for each row"
                                          " execute function wiegeprotokoll_fortschreiben()";
        QTest::newRow("replace the guard") << "create or replace function wiegeprotokoll_fortschreiben() returns"
                                              " trigger language plpgsql as $$ begin return new; end $$";
        QTest::newRow("drop the guard") << "drop function wiegeprotokoll_fortschreiben() cascade";
        QTest::newRow("triggers off for the session") << "set session_replication_role = replica";
        QTest::newRow("rename") << "alter table wiegeprotokoll rename to alt";
        QTest::newRow("take it over") << "alter table wiegeprotokoll owner to pondamir_station";
        QTest::newRow("drop the journal") << "drop table wiegeprotokoll";
        QTest::newRow("drop the weighings") << "drop table wiegung cascade";
        QTest::newRow("drop the configuration") << "drop table konfiguration";
        QTest::newRow("drop a view") << "drop view wiegung_gesamt";
        QTest::newRow("drop the schema") << "drop schema %1 cascade";
        QTest::newRow("a table of its own") << "create table %1.eigene (x integer)";
    }

    void stationRoleCannotChangeTheJournal()
    {
        QFETCH(QString, statement);
        if (!TestServer::active())
            QSKIP("the file has no roles; its key is the guard");
        Database db;
        db.open(freshPath(), true);
        QCOMPARE(db.roleWarning(), QString());
        // A weighing with its entry, as the station makes them.
        {
            Database::Transaction tx(db);
            Query(db)
                .setSql(QStringLiteral("insert into wiegung (wiegenummer, wiegeart, datum, netto) values (1,"
                                       " 'Einzelwiegung', '2026-03-01 08:00:00', 730)"))
                .execute();
            Journal::recordRow(db, QStringLiteral("Einzelwiegung"), db.lastInsertId());
            tx.commit();
        }
        Query current(db);
        current.setSql(QStringLiteral("select current_schema()"));
        current.open();
        const QString schema = current.field(0, 0).asText();
        try {
            db.exec(QString(statement).replace(QStringLiteral("%1"), schema));
            QFAIL("the stations' role was let through");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QLatin1String("permission denied")) ||
                         e.message().contains(QLatin1String("must be owner")),
                     qPrintable(e.message()));
        }
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegeprotokoll where benutzer <> 'x'")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from pg_trigger where tgrelid = 'wiegeprotokoll'::regclass"
                                          " and tgenabled = 'O' and not tgisinternal")),
                 3);
        QCOMPARE(count(db, QStringLiteral("select count(*) from pg_class c join pg_roles r on r.oid = c.relowner"
                                          " where r.rolname = current_user")),
                 0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from (values ('UPDATE'), ('DELETE'), ('TRUNCATE'),"
                                          " ('TRIGGER')) p(r) where has_table_privilege('wiegeprotokoll', p.r)")),
                 0);
        // The station's own work goes on: appending, and changing what it may change.
        {
            Database::Transaction tx(db);
            Query(db).setSql(QStringLiteral("update wiegung set netto=740 where wiegenummer=1")).execute();
            Journal::recordRow(db, QStringLiteral("Zweitwiegung"),
                               count(db, QStringLiteral("select id from wiegung where wiegenummer=1")));
            tx.commit();
        }
        QCOMPARE(count(db, QStringLiteral("select count(*) from wiegeprotokoll")), 2);
    }

    // A program that logs in with a role owning the tables, or sharing their owner's rights, works but
    // says so.
    void ownerRoleIsNamedAtOpening()
    {
        if (!TestServer::active())
            QSKIP("roles of the server");
        const QString station = TestServer::newDatabase();
        const QString owner = TestServer::ownerAddress(station);
        for (const QString& address :
             {owner, QString(owner).replace(QStringLiteral("//pondamir@"), QStringLiteral("//pondamir_helfer@"))}) {
            Database db;
            db.openServer(address, false);
            QVERIFY2(db.roleWarning().contains(QStringLiteral("besitzt die Tabellen")), qPrintable(db.roleWarning()));
            QVERIFY(db.roleWarning().contains(QStringLiteral("pondamir --setup-server")));
        }
        Database db;
        db.openServer(station, false);
        QCOMPARE(db.roleWarning(), QString());
    }

    // `pondamir --setup-server`: the owner makes the tables with the content of a new database and
    // grants the stations' role what a station needs, saying every statement; again later, it finds
    // them made and grants the same. A role that is the owner, shares its rights or is missing is
    // refused before anything is changed.
    void setupServerGrantsWhatAStationNeeds()
    {
        if (!TestServer::active())
            QSKIP("roles of the server");
        const QString station = TestServer::newEmptyDatabase();
        const QString owner = TestServer::ownerAddress(station);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Data")));

        const auto refused = [&](const QStringList& arguments, const QString& said) {
            const auto [ok, report] = ServerSetup::command(dir.path(), arguments);
            QVERIFY2(!ok && report.contains(said), qPrintable(report));
        };
        refused({owner, QStringLiteral("--station-role"), QStringLiteral("pondamir")},
                QStringLiteral("Rolle für sich"));
        refused({owner, QStringLiteral("--station-role=pondamir_helfer")},
                QStringLiteral("Mitglied der Rolle pondamir"));
        refused({owner, QStringLiteral("--station-role"), QStringLiteral("waage_neu")},
                QStringLiteral("gibt es auf dem Server nicht"));
        refused({}, QStringLiteral("nennt keinen Datenbankserver"));
        refused({QString(owner).replace(QStringLiteral("%3Dt"), QStringLiteral("%3Dfehlt_t"))},
                QStringLiteral("Das Schema fehlt_t"));
        // Never an argument itself in the answer: it may be an address with its password.
        refused({QStringLiteral("--kennwort=geheim")}, QStringLiteral("Aufruf: pondamir --setup-server"));
        QVERIFY(!ServerSetup::command(dir.path(), {QStringLiteral("--kennwort=geheim")}).second.contains("geheim"));
        QCOMPARE(openWith(station, false).contains(QStringLiteral("enthält keine Tabellen")), true);

        // The role from the station's connection file, the owner on the command line.
        QFile conf(Database::connectionFileFor(QDir(dir.path()).filePath(QStringLiteral("Data/daten.db"))));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(station.toUtf8() + '\n');
        conf.close();
        const auto [ok, report] = ServerSetup::command(dir.path(), {owner});
        QVERIFY2(ok, qPrintable(report));
        const QString schema = station.section(QStringLiteral("%3D"), 1).section(QStringLiteral("%2C"), 0, 0);
        QVERIFY2(report.contains(QStringLiteral("mit dem Inhalt einer neuen Datenbank angelegt")), qPrintable(report));
        QVERIFY(report.contains(
            QStringLiteral("Eigentümer der Tabellen: pondamir; Rolle der Stationen: pondamir_station")));
        for (const QString& line :
             {QStringLiteral("GRANT USAGE ON SCHEMA %1 TO pondamir_station;"),
              QStringLiteral("GRANT SELECT, INSERT ON TABLE %1.wiegeprotokoll TO pondamir_station;"),
              QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %1.wiegung TO pondamir_station;"),
              QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %1.stammsummen TO pondamir_station;"),
              QStringLiteral("GRANT SELECT ON TABLE %1.schemaversion TO pondamir_station;"),
              QStringLiteral("GRANT SELECT ON TABLE %1.wiegung_gesamt TO pondamir_station;"),
              QStringLiteral("GRANT USAGE, SELECT ON SEQUENCE %1.wiegung_id_seq TO pondamir_station;")})
            QVERIFY2(report.contains(line.arg(schema)), qPrintable(line.arg(schema) + QLatin1Char('\n') + report));
        QVERIFY(!report.contains(QStringLiteral("UPDATE, DELETE ON TABLE %1.wiegeprotokoll").arg(schema)));
        // What it says it granted is what the role has, and all it has.
        QSet<QString> said, has;
        static const QRegularExpression grant(QStringLiteral("GRANT ([A-Z, ]+) ON TABLE (\\S+) TO pondamir_station;"));
        for (auto m = grant.globalMatch(report); m.hasNext();) {
            const auto g = m.next();
            for (const QString& privilege : g.captured(1).split(QStringLiteral(", ")))
                said << privilege + QLatin1Char(' ') + g.captured(2);
        }
        {
            Database db;
            db.openServer(owner, false, true);
            Query q(db);
            q.setSql(QStringLiteral("select privilege_type || ' ' || table_schema || '.' || table_name from"
                                    " information_schema.role_table_grants where grantee = 'pondamir_station'"
                                    " and table_schema = current_schema()"));
            q.open();
            for (int row = 0; row < q.rowCount(); ++row)
                has << q.field(row, 0).asText();
        }
        QCOMPARE(has, said);
        QVERIFY(said.contains(QStringLiteral("INSERT %1.wiegeprotokoll").arg(schema)));
        QVERIFY2(openWith(station, false).startsWith(QStringLiteral("geöffnet: pondamir_station@")),
                 qPrintable(openWith(station, false)));

        const auto again = ServerSetup::command(
            dir.path(), {owner, QStringLiteral("--station-role"), QStringLiteral("pondamir_station")});
        QVERIFY2(again.first, qPrintable(again.second));
        QVERIFY(again.second.contains(QStringLiteral("auf dem Stand (Version %1)").arg(Schema::CurrentVersion)));
        QCOMPARE(again.second.count(QStringLiteral("GRANT ")), report.count(QStringLiteral("GRANT ")));
        QCOMPARE(ServerSetup::command(dir.path(), {QStringLiteral("--help")}).second, ServerSetup::usage());
    }

    // A database that a station set up itself, as stations did before they had a role of their own:
    // its role owns everything and is warned. Set up once by a superuser, the tables are the
    // superuser's and the same role is a station's like any other.
    void setupTakesTheTablesFromAStationThatOwnedThem()
    {
        if (!TestServer::active())
            QSKIP("roles of the server");
        const QString owner = TestServer::ownerAddress(TestServer::newEmptyDatabase());
        const QString schema = owner.section(QStringLiteral("%3D"), 1).section(QStringLiteral("%2C"), 0, 0);
        const QString superuser = QString(owner).replace(QStringLiteral("//pondamir@"), QStringLiteral("//postgres@"));
        {
            Database admin;
            admin.openServer(superuser, false, true);
            admin.exec(QStringLiteral("ALTER SCHEMA %1 OWNER TO pondamir_station; GRANT USAGE ON SCHEMA %1 TO pondamir")
                           .arg(schema));
        }
        const QString station =
            QString(owner).replace(QStringLiteral("//pondamir@"), QStringLiteral("//pondamir_station@"));
        {
            // The station's first start of old: it could, so it made the tables.
            Database old;
            old.openServer(station, true);
            QVERIFY2(old.roleWarning().contains(QStringLiteral("besitzt die Tabellen")), qPrintable(old.roleWarning()));
        }
        const auto [refused, why] = ServerSetup::command(QDir::tempPath(), {owner});
        QVERIFY(!refused);
        QVERIFY2(why.contains(QStringLiteral("gehören nicht der Rolle pondamir, sondern pondamir_station")),
                 qPrintable(why));

        const auto [ok, report] =
            ServerSetup::command(QDir::tempPath(), {superuser, QStringLiteral("--station-role=pondamir_station")});
        QVERIFY2(ok, qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("REASSIGN OWNED BY pondamir_station TO CURRENT_USER;")),
                 qPrintable(report));
        Database db;
        db.openServer(station, false);
        QCOMPARE(db.roleWarning(), QString());
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 db.exec(QStringLiteral("alter table wiegeprotokoll disable trigger all")));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.exec(QStringLiteral("drop schema %1 cascade").arg(schema)));
        QCOMPARE(count(db, QStringLiteral("select count(*) from konfiguration")), 1);
    }

    // To another machine the station talks TLS only, and only to a server whose certificate it
    // trusts (sslmode=verify-full unless the connection file says otherwise): plain text is refused
    // before anything is sent, an untrusted certificate ends the handshake before the password goes.
    // This machine (its socket, localhost, 127.0.0.0/8, ::1) may be reached without TLS; any other
    // name counts as another machine, even one that leads here.
    void serversElsewhereOnlyOverVerifiedTls_data()
    {
        QTest::addColumn<QString>("host"); // other, name, loopback
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("rootCertificate"); // server, other, none
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("startups");
        QTest::newRow("plain text") << "other"
                                    << "sslmode=disable"
                                    << "none"
                                    << "nicht verschlüsselt" << 0 << 0;
        QTest::newRow("TLS only if offered") << "other"
                                             << "sslmode=prefer"
                                             << "none"
                                             << "nicht verschlüsselt" << 0 << 0;
        QTest::newRow("by a name that leads here") << "name"
                                                   << "sslmode=disable"
                                                   << "none"
                                                   << "nicht verschlüsselt" << 0 << 0;
        QTest::newRow("self-signed, not trusted") << "other"
                                                  << ""
                                                  << "other"
                                                  << "nicht als den richtigen Server" << 1 << 0;
        QTest::newRow("no root certificate") << "other"
                                             << ""
                                             << "none"
                                             << "~/.postgresql/root.crt" << 1 << 0;
        QTest::newRow("trusted") << "other"
                                 << ""
                                 << "server"
                                 << "Testserver erreicht" << 1 << 1;
        QTest::newRow("the file says otherwise") << "other"
                                                 << "sslmode=require"
                                                 << "none"
                                                 << "Testserver erreicht" << 1 << 1;
        QTest::newRow("this machine, plain text") << "loopback"
                                                  << "sslmode=disable"
                                                  << "none"
                                                  << "nicht erreichbar" << 1 << 0;
    }

    void serversElsewhereOnlyOverVerifiedTls()
    {
        QFETCH(QString, host);
        QFETCH(QString, parameters);
        QFETCH(QString, rootCertificate);
        QFETCH(QString, said);
        QFETCH(int, connections);
        QFETCH(int, startups);
        QString target = host == QLatin1String("loopback") ? QStringLiteral("127.0.0.1")
                         : host == QLatin1String("name")   ? QHostInfo::localHostName()
                                                           : otherHost();
        if (target.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            QSKIP("this machine has no other name");
        QTemporaryDir certificates;
        QVERIFY(makeCertificate(certificates.path(), QStringLiteral("server"), target));
        QVERIFY(makeCertificate(certificates.path(), QStringLiteral("other"), target));
        const QSslCertificate certificate(readAll(certificates.filePath(QStringLiteral("server.crt"))));
        const QSslKey key(readAll(certificates.filePath(QStringLiteral("server.key"))), QSsl::Ec);
        QVERIFY(!certificate.isNull() && !key.isNull());
        FakeTlsServer server(certificate, key);

        QStringList query{QStringLiteral("gssencmode=disable")};
        if (!parameters.isEmpty())
            query << parameters;
        if (rootCertificate != QLatin1String("none"))
            query << QStringLiteral("sslrootcert=") + certificates.filePath(rootCertificate + QStringLiteral(".crt"));
        // Never the root certificate of whoever runs the tests.
        qputenv("PGSSLROOTCERT", QFile::encodeName(certificates.filePath(QStringLiteral("fehlt.crt"))));
        const QString message = openWith(QStringLiteral("postgresql://waage:geheim@%1:%2/waage?%3")
                                             .arg(target)
                                             .arg(server.port())
                                             .arg(query.join(QLatin1Char('&'))));
        qunsetenv("PGSSLROOTCERT");
        QVERIFY2(message.contains(said), qPrintable(message));
        QVERIFY(!message.contains(QStringLiteral("geheim")));
        QCOMPARE(server.connections.load(), connections);
        QCOMPARE(server.startups.load(), startups);
    }

    // The password is never shown, whatever is wrong with the address around it.
    void passwordNeverInMessages_data()
    {
        QTest::addColumn<QString>("address"); // %1: a port where nothing listens
        QTest::addColumn<QString>("said");
        QTest::newRow("% not written as %25") << "postgresql://waage:ge%heim@127.0.0.1:%1/waage"
                                              << "%25 für %";
        QTest::newRow("% written, server gone") << "postgresql://waage:ge%25heim@127.0.0.1:%1/waage"
                                                << "nicht erreichbar";
        QTest::newRow("@ not written as %40") << "postgresql://waage:ge@heim@127.0.0.1:%1/waage"
                                              << "%40 für @";
        QTest::newRow("/ not written as %2F") << "postgresql://waage:ge/heim@127.0.0.1:%1/waage"
                                              << "%2F für /";
        QTest::newRow("a space") << "postgresql://waage:ge heim@127.0.0.1:%1/waage"
                                 << "nicht erreichbar";
        QTest::newRow("broken address") << "postgresql://waage:geheim@[::1:%1/waage"
                                        << "keine gültige Adresse";
        QTest::newRow("unknown parameter") << "postgresql://waage:geheim@127.0.0.1:%1/waage?kennwort=geheim"
                                           << "keine gültige Adresse";
        QTest::newRow("wrong mode") << "postgresql://waage:geheim@127.0.0.1:%1/waage?sslmode=geheim"
                                    << "nicht erreichbar";
        QTest::newRow("plain text elsewhere") << "postgresql://waage:ge%25heim@192.0.2.77:%1/waage?sslmode=disable"
                                              << "nicht verschlüsselt";
        QTest::newRow("several hosts, all gone")
            << "postgresql://waage:geheim@127.0.0.1:%1,localhost:%1/waage?target_session_attrs=read-write"
            << "Der Datenbankserver waage@127.0.0.1:%1,localhost:%1/waage ist nicht erreichbar.";
        QTest::newRow("several hosts, one elsewhere in plain text")
            << "postgresql://waage:geheim@127.0.0.1:%1,192.0.2.77:%1/waage?sslmode=disable"
            << "nicht verschlüsselt";
        QTest::newRow("a time that is none") << "postgresql://waage:geheim@127.0.0.1:%1/waage?antwortfrist=bald"
                                             << "keine Zahl von Sekunden";
    }

    void passwordNeverInMessages()
    {
        QFETCH(QString, address);
        QFETCH(QString, said);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const QString message = openWith(address.arg(port));
        QVERIFY2(message.contains(said.contains(QLatin1String("%1")) ? said.arg(port) : said), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("heim")), qPrintable(message));
    }

    // As libpq treats its password file: a connection file holding a password that other users of the
    // machine may read is not used. Without a password, or for its owner only, it is.
    void readableConnectionFileWithPasswordIsRefused_data()
    {
        QTest::addColumn<QString>("credentials");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("refused");
        const int owner = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTest::newRow("others read it") << "waage:geheim@" << (owner | int(QFileDevice::ReadOther)) << true;
        QTest::newRow("the group reads it") << "waage:geheim@" << (owner | int(QFileDevice::ReadGroup)) << true;
        QTest::newRow("the owner only") << "waage:geheim@" << owner << false;
        QTest::newRow("no password") << "waage@" << (owner | int(QFileDevice::ReadGroup | QFileDevice::ReadOther))
                                     << false;
    }

    void readableConnectionFileWithPasswordIsRefused()
    {
        QFETCH(QString, credentials);
        QFETCH(int, permissions);
        QFETCH(bool, refused);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const QString message =
            openWith(QStringLiteral("postgresql://") + credentials + QStringLiteral("127.0.0.1:%1/waage").arg(port),
                     true, QFileDevice::Permissions(permissions));
        QCOMPARE(message.contains(QStringLiteral("auch für andere Benutzer dieses Rechners lesbar")), refused);
        QCOMPARE(message.contains(QStringLiteral("nicht erreichbar")), !refused);
        QVERIFY(!message.contains(QStringLiteral("geheim")));
    }

    // A result read only in part leaves the connection ready for the next statement; a connection the
    // server dropped between statements is opened again for the next one, one dropped within a
    // transaction fails it (out of reach) and is there again after.
    void connectionStaysUsable()
    {
        Database db;
        db.open(freshPath(), true);
        Query q(db);
        q.setSql(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 200000)"
                                " select i from n"));
        int seen = 0;
        q.each([&](const Query&) { return ++seen < 10; });
        QCOMPARE(seen, 10);
        QCOMPARE(count(db, QStringLiteral("select count(*) from konfiguration")), 1);
        {
            Database::Transaction tx(db);
            Query(db).setSql(QStringLiteral("update konfiguration set wiegenummer=5")).execute();
            QVERIFY_THROWS_EXCEPTION(DatabaseError, db.exec(QStringLiteral("select * from nirgends")));
        }
        QCOMPARE(Configuration::loadSite(db).wiegenummer, 0);
        QCOMPARE(WeighNumbers::draw(db), 1);
        if (!TestServer::active())
            return;
        Database other;
        other.openSame(db);
        auto terminate = [&] {
            const qint64 backend = count(db, QStringLiteral("select pg_backend_pid()"));
            Query(other).setSql(QStringLiteral("select pg_terminate_backend(?)"), {backend}).open();
            return waitFor([&] {
                return count(other, QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(backend)) ==
                       0;
            });
        };
        // Between transactions the statement goes on a new connection, once.
        QVERIFY(terminate());
        QCOMPARE(count(db, QStringLiteral("select count(*) from konfiguration")), 1);
        QCOMPARE(WeighNumbers::draw(db), 2);
        // Within one the transaction is gone with its connection: nothing of it is kept.
        try {
            Database::Transaction tx(db);
            Query(db).setSql(QStringLiteral("update konfiguration set wiegenummer=7")).execute();
            QVERIFY(terminate());
            Query(db).setSql(QStringLiteral("update konfiguration set wiegenummer=8")).execute();
            tx.commit();
            QFAIL("a dropped connection went unnoticed");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.reason(), DatabaseError::Reason::Unreachable);
            QVERIFY2(e.text().startsWith(QStringLiteral("Der Datenbankserver pondamir_station@127.0.0.1:")), qPrintable(e.text()));
            QVERIFY2(e.text().endsWith(QStringLiteral(" ist nicht erreichbar.")), qPrintable(e.text()));
        }
        QCOMPARE(Configuration::loadSite(db).wiegenummer, 2);
        QCOMPARE(WeighNumbers::draw(db), 3);
    }

    // A server that takes the connection and then says nothing costs a call no more than the deadline,
    // wherever it stops: at connecting, after a pause, in the middle of a statement. The message names
    // the server and nothing else; the next call tries again, within the same time, and finds the
    // server when it is back. A server that restarted between statements is found again at once.
    void serverDeadline_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("at connect") << "connect";
        QTest::newRow("idle, then a call") << "idle";
        QTest::newRow("in the middle of a call") << "call";
        QTest::newRow("restart between statements") << "restart";
        QTest::newRow("restart within a transaction") << "transaction";
    }

    void serverDeadline()
    {
        QFETCH(QString, when);
        if (when != QLatin1String("connect") && !TestServer::active())
            QSKIP("needs the test server behind the proxy");
        const int deadline = 1000;
        struct Restore
        {
            int ms = Database::serverDeadlineMs;
            ~Restore() { Database::serverDeadlineMs = ms; }
        } restore;
        Database::serverDeadlineMs = deadline;
        QString address = TestServer::active() ? TestServer::newDatabase()
                                               : QStringLiteral("postgresql://waage@127.0.0.1:1/waage");
        const quint16 serverPort = quint16(QUrl(address).port());
        TcpProxy proxy(serverPort);
        // With a password, which no message may show.
        address.replace(QStringLiteral("@127.0.0.1:%1/").arg(serverPort),
                        QStringLiteral(":geheim@127.0.0.1:%1/").arg(proxy.port()));
        const QString server = QStringLiteral("127.0.0.1:%1/").arg(proxy.port());
        Database db;
        QElapsedTimer clock;
        // The call fails as out of reach within the deadline and a little more; what it says.
        auto fails = [&](const std::function<void()>& call, bool hangs) -> QString {
            clock.start();
            try {
                call();
            } catch (const DatabaseError& e) {
                const qint64 took = clock.elapsed();
                if (took > deadline + 250 || (hangs && took < deadline - 50))
                    return QStringLiteral("took %1 ms").arg(took);
                if (e.reason() != DatabaseError::Reason::Unreachable)
                    return QStringLiteral("not out of reach: ") + e.text();
                if (!e.text().contains(server) || e.text().contains(QStringLiteral("geheim")) ||
                    e.explained() != e.text())
                    return QStringLiteral("badly named: ") + e.text();
                return e.text().endsWith(QStringLiteral("antwortet nicht (seit 1 Sekunde)."))
                           ? QStringLiteral("antwortet nicht")
                           : e.text().endsWith(QStringLiteral("ist nicht erreichbar.")) ? QStringLiteral("erreicht nicht")
                                                                                         : e.text();
            }
            return QStringLiteral("no failure");
        };
        auto rows = [&] { return count(db, QStringLiteral("select count(*) from probe")); };
        auto insert = [&] { Query(db).setSql(QStringLiteral("insert into probe (n) values (?)"), {1}).execute(); };

        if (when == QLatin1String("connect")) {
            proxy.setMode(TcpProxy::Mode::Hang);
            QCOMPARE(fails([&] { db.openServer(address, false); }, true), QStringLiteral("antwortet nicht"));
            QVERIFY(proxy.connections() >= 1);
            // The connection file's own time.
            clock.start();
            try {
                db.openServer(address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                                  QStringLiteral("antwortfrist=0,5"),
                              false);
                QFAIL("opened a server that does not answer");
            } catch (const DatabaseError& e) {
                QVERIFY2(clock.elapsed() >= 450 && clock.elapsed() <= 750, qPrintable(QString::number(clock.elapsed())));
                QVERIFY2(e.text().endsWith(QStringLiteral("antwortet nicht (seit 0,5 Sekunden).")), qPrintable(e.text()));
            }
            return;
        }
        db.openServer(address, false);
        TestServer::addTable(db, QStringLiteral("probe"), QStringLiteral("n integer"));
        QCOMPARE(rows(), 0);
        if (when == QLatin1String("idle") || when == QLatin1String("call")) {
            if (when == QLatin1String("idle")) {
                proxy.setMode(TcpProxy::Mode::Hang);
                QCOMPARE(fails(insert, true), QStringLiteral("antwortet nicht"));
            } else {
                proxy.hangAfter(200);
                QCOMPARE(fails([&] { count(db, QStringLiteral("select count(*) from probe, pg_sleep(0.5)")); }, true),
                         QStringLiteral("antwortet nicht"));
            }
            // Given up: the next call connects again, and waits no longer.
            const int before = proxy.connections();
            QCOMPARE(fails(rows, true), QStringLiteral("antwortet nicht"));
            QCOMPARE(proxy.connections(), before + 1);
            clock.start();
            QVERIFY(!db.serverReachable());
            QVERIFY(clock.elapsed() <= deadline + 250);
            proxy.setMode(TcpProxy::Mode::Pass);
            QVERIFY(db.serverReachable());
            QCOMPARE(rows(), 0);
            insert();
            QCOMPARE(rows(), 1);
            return;
        }
        const int before = proxy.connections();
        if (when == QLatin1String("restart")) {
            proxy.cutAll();
            insert();
            QCOMPARE(proxy.connections(), before + 1);
            QCOMPARE(rows(), 1);
            return;
        }
        // Within a transaction the connection is not replaced: the transaction is gone.
        QCOMPARE(fails(
                     [&] {
                         Database::Transaction tx(db);
                         insert();
                         proxy.cutAll();
                         insert();
                         tx.commit();
                     },
                     false),
                 QStringLiteral("erreicht nicht"));
        QCOMPARE(proxy.connections(), before);
        QCOMPARE(rows(), 0);
        QCOMPARE(proxy.connections(), before + 1);
    }

    // Several hosts in the address, one of them the primary: when it dies and the standby is
    // promoted, the station writes on without a restart. A write reported done is there, once; a
    // write reported failed is not written again by the station.
    void failover()
    {
        const QString standby = qEnvironmentVariable("PONDAMIR_TEST_STANDBY_DIR");
        if (standby.isEmpty())
            QSKIP("needs a primary and a standby (scripts/test-standby.sh)");
        struct Restore
        {
            int ms = Database::serverDeadlineMs;
            ~Restore() { Database::serverDeadlineMs = ms; }
        } restore;
        Database::serverDeadlineMs = 2000;
        const QString address = TestServer::newDatabase();
        QVERIFY(address.contains(QLatin1Char(',')));
        Database db;
        db.openServer(address, false);
        TestServer::addTable(db, QStringLiteral("probe"), QStringLiteral("n integer, art text"));
        const QString primary = db.location();

        QProcess failover;
        QList<int> done, failed;
        QElapsedTimer clock;
        clock.start();
        int afterPromotion = 0;
        for (int n = 1; afterPromotion < 40 && clock.elapsed() < 60000; ++n) {
            if (n == 30)
                failover.start(QStringLiteral("bash"), {QStringLiteral(PONDA_SOURCE_DIR "/scripts/test-standby.sh"),
                                                        QStringLiteral("failover"), standby});
            try {
                // Single statements and transactions, as the station writes.
                if (n % 2) {
                    Query(db).setSql(QStringLiteral("insert into probe (n, art) values (?, 'einzeln')"), {n}).execute();
                } else {
                    Database::Transaction tx(db);
                    Query(db).setSql(QStringLiteral("insert into probe (n, art) values (?, 'transaktion')"), {n}).execute();
                    tx.commit();
                }
                done << n;
                if (failover.state() == QProcess::NotRunning && n > 30)
                    ++afterPromotion;
            } catch (const DatabaseError& e) {
                QVERIFY2(e.reason() == DatabaseError::Reason::Unreachable,
                         qPrintable(QStringLiteral("%1 after %2 ms: %3").arg(n).arg(clock.elapsed()).arg(e.text())));
                QVERIFY2(!e.text().contains(QStringLiteral("insert")), qPrintable(e.text()));
                failed << n;
                QTest::qWait(100);
            }
            QCoreApplication::processEvents();
        }
        QVERIFY(failover.state() == QProcess::NotRunning || failover.waitForFinished(30000));
        QCOMPARE(failover.exitStatus(), QProcess::NormalExit);
        QCOMPARE(failover.exitCode(), 0);
        QCOMPARE(afterPromotion, 40);
        QVERIFY2(db.location() != primary, qPrintable(db.location()));
        QHash<int, int> stored;
        Query q(db);
        q.setSql(QStringLiteral("select n from probe"));
        q.open();
        for (int row = 0; row < q.rowCount(); ++row)
            ++stored[int(q.field(row, 0).asInt())];
        for (int n : done)
            QVERIFY2(stored.value(n) == 1, qPrintable(QStringLiteral("%1 stored %2 times").arg(n).arg(stored.value(n))));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1 stored %2 times").arg(it.key()).arg(it.value())));
        qInfo("%lld written, %lld failed during the failover", qint64(done.size()), qint64(failed.size()));
    }

    void nowFollowsTheClock()
    {
        SKIP_ON_SERVER("the file's own now(); the programs bind the station's clock");
        Database db;
        db.open(freshPath(), true);
        Clock::set(QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
        Query q(db);
        q.setSql(QStringLiteral("select now() as n, datetime(now(), '-1 day') as gestern"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("n")).value().toString(), QStringLiteral("2026-03-01 08:00:00"));
        QCOMPARE(q.field(QStringLiteral("gestern")).value().toString(), QStringLiteral("2026-02-28 08:00:00"));
        Clock::reset();
    }

    // A database of the version before: its one row becomes the site's settings and the devices of the
    // first station to start; a later station starts with its devices switched off; what each station
    // saves stays its own, what the site has is shared.
    void stationSettingsAfterUpgrade()
    {
        const QString path = freshPath();
        Database db;
        db.open(path, true);
        db.exec(QStringLiteral("update konfiguration set waage=1, schnittstelle_waage='TCP-IP', ip_waage='10.0.0.5',"
                               " port_waage=4001, rfid=1, rfid_ip='10.0.0.6', zusatzanzeige=1, video=1,"
                               " url_webcam='http://kamera', standbild1_url='http://kamera/1.jpg', serverfenster=1,"
                               " erstwiegungsdruck=1, wiegenummer=41, eichwert=20, benutzersteuerung=1"));
        if (db.kind() == Database::Kind::Server) {
            const QString owner = TestServer::ownerAddress(db);
            TestServer::execAsOwner(
                db, QStringLiteral("DROP TABLE station_konfiguration; UPDATE schemaversion SET version=7"));
            db.close();
            // Brought forward by the owner; the stations' role may only use the new table.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, db.open(path, false));
            const ServerSetup::Outcome done = ServerSetup::setUp(owner, QStringLiteral("pondamir_station"));
            QCOMPARE(done.versionBefore, 7);
            QVERIFY2(done.statements.filter(QRegularExpression(QStringLiteral(
                         "^GRANT SELECT, INSERT, UPDATE(, DELETE)? ON TABLE \\S+\\.station_konfiguration TO")))
                             .size() == 1,
                     qPrintable(done.statements.join(QLatin1Char('\n'))));
        } else {
            db.exec(QStringLiteral("DROP TABLE station_konfiguration; PRAGMA user_version=7"));
            db.close();
        }
        db.open(path, false);
        QCOMPARE(db.engine().schemaVersion(), Schema::CurrentVersion);
        QCOMPARE(Configuration::stations(db), QStringList());

        const QString north = QStringLiteral("Waage Nord"), south = QStringLiteral("Waage Süd");
        QCOMPARE(Configuration::addStation(db, north), Configuration::Added::TookOver);
        Configuration n = Configuration::load(db, north);
        QVERIFY(n.waage && n.isTcp() && n.rfid && n.zusatzanzeige && n.video && n.serverfenster &&
                n.erstwiegungsdruck && !n.neu);
        QCOMPARE(n.ip_waage, QStringLiteral("10.0.0.5"));
        QCOMPARE(n.port_waage, 4001);
        QCOMPARE(n.rfid_ip, QStringLiteral("10.0.0.6"));
        QCOMPARE(n.standbild1_url, QStringLiteral("http://kamera/1.jpg"));
        QCOMPARE(n.wiegenummer, 41);
        QCOMPARE(n.eichwert, 20.0);
        QVERIFY(n.benutzersteuerung);

        // The second station, on a connection of its own.
        Database other;
        other.open(path, false);
        QCOMPARE(Configuration::addStation(other, south), Configuration::Added::DevicesOff);
        Configuration s = Configuration::load(other, south);
        QVERIFY(!s.waage && !s.rfid && !s.zusatzanzeige && !s.video && s.neu);
        QCOMPARE(s.standbild1_url, QString());
        // The rest as a pattern to start from.
        QCOMPARE(s.ip_waage, QStringLiteral("10.0.0.5"));
        QVERIFY(s.serverfenster && s.erstwiegungsdruck);
        QCOMPARE(s.wiegenummer, 41);

        s.waage = s.rfid = true;
        s.ip_waage = QStringLiteral("10.0.0.7");
        s.rfid_ip = QStringLiteral("10.0.0.8");
        s.eichwert = 10;
        s.save(other, south, false);
        n = Configuration::load(db, north);
        QCOMPARE(n.ip_waage, QStringLiteral("10.0.0.5"));
        QCOMPARE(n.rfid_ip, QStringLiteral("10.0.0.6"));
        QCOMPARE(n.eichwert, 10.0); // one bridge, one set of limits
        s = Configuration::load(db, south);
        QVERIFY(s.waage && s.rfid && !s.neu);
        QCOMPARE(s.ip_waage, QStringLiteral("10.0.0.7"));
        QCOMPARE(s.rfid_ip, QStringLiteral("10.0.0.8"));

        QCOMPARE(Configuration::addStation(db, QStringLiteral("waage nord")), Configuration::Added::Known);
        QCOMPARE(Configuration::stations(db), (QStringList{north, south}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Configuration::load(db, QStringLiteral("Waage West")));
    }

    // The station's name is kept owner-only beside its database. On the file it is the machine's,
    // without a question; on a server it is asked for at the first start, and a name that another
    // station has is taken only when this machine replaces that station.
    void stationIdentity()
    {
        ScriptedPrompt prompt;
        QTemporaryDir first;
        const QString path = first.filePath(QStringLiteral("Data/daten.db"));
        TestServer::useFor(path);
        Database db;
        db.open(path, true);
        QCOMPARE(StationIdentity::stored(first.path()), QString());
        if (db.kind() == Database::Kind::File) {
            const StationIdentity::Established e = StationIdentity::establish(db, first.path());
            QCOMPARE(e.name, StationIdentity::proposal());
            QCOMPARE(e.added, Configuration::Added::TookOver);
            QCOMPARE(prompt.questions, QStringList());
        } else {
            QCOMPARE(Configuration::addStation(db, QStringLiteral("Waage Nord")), Configuration::Added::TookOver);
            prompt.texts = {QStringLiteral(" waage  nord "), QStringLiteral("Waage Süd")};
            prompt.answers = {false};
            const StationIdentity::Established e = StationIdentity::establish(db, first.path());
            QCOMPARE(e.name, QStringLiteral("Waage Süd"));
            QCOMPARE(e.added, Configuration::Added::DevicesOff);
            QCOMPARE(prompt.proposals, (QStringList{StationIdentity::proposal(), QStringLiteral("waage nord")}));
            QCOMPARE(prompt.questions.size(), 3);
            QVERIFY2(prompt.questions[0].contains(QStringLiteral("Stationen an diesem Server: Waage Nord.")),
                     qPrintable(prompt.questions[0]));
            QVERIFY2(prompt.questions[1].contains(QStringLiteral("\"Waage Nord\" trägt schon eine andere Station")),
                     qPrintable(prompt.questions[1]));
        }
        const QString name = StationIdentity::stored(first.path());
        QVERIFY(!name.isEmpty());
        QCOMPARE(fileMode(StationIdentity::file(first.path())), 0600);
        // Known from then on: nothing asked.
        prompt.questions.clear();
        QCOMPARE(StationIdentity::establish(db, first.path()).name, name);
        QCOMPARE(prompt.questions, QStringList());
        if (db.kind() == Database::Kind::File)
            return;

        // Another machine at the same server: this one replaces the station "Waage Nord" ...
        const auto sameServer = [&](const QTemporaryDir& dir) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Data"))));
            QVERIFY(QFile::copy(Database::connectionFileFor(path),
                                Database::connectionFileFor(dir.filePath(QStringLiteral("Data/daten.db")))));
        };
        QTemporaryDir replacing;
        sameServer(replacing);
        prompt.texts = {QStringLiteral("WAAGE NORD")};
        prompt.answers = {true};
        const StationIdentity::Established r = StationIdentity::establish(db, replacing.path());
        QCOMPARE(r.name, QStringLiteral("Waage Nord"));
        QCOMPARE(r.added, Configuration::Added::Known);
        QCOMPARE(StationIdentity::stored(replacing.path()), QStringLiteral("Waage Nord"));

        // ... and one that gives no name does not work with the server, and is asked again next time.
        QTemporaryDir unnamed;
        sameServer(unnamed);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, StationIdentity::establish(db, unnamed.path()));
        QVERIFY(!QFileInfo::exists(StationIdentity::file(unnamed.path())));
        QCOMPARE(Configuration::stations(db).size(), 2);
    }

    void configurationRoundTrip()
    {
        Database db;
        db.open(freshPath(), true);
        Configuration c = Configuration::loadSite(db);
        c.waage = true;
        c.schnittstelle_waage = QStringLiteral("SERIELL");
        c.port_waage = 3;
        c.url_webcam = QStringLiteral("http://cam/'x'");
        c.wiegenummer = 99;
        c.save(db, QStringLiteral("Waage 1"), false);
        Configuration back = Configuration::load(db, QStringLiteral("Waage 1"));
        QVERIFY(back.waage && back.isSerial() && !back.isTcp());
        QCOMPARE(back.port_waage, 3);
        QCOMPARE(back.url_webcam, c.url_webcam);
        QCOMPARE(back.wiegenummer, 0); // the counter is written only when asked
        c.save(db, QStringLiteral("Waage 1"), true);
        QCOMPARE(Configuration::loadSite(db).wiegenummer, 99);
        c.schnittstelle_waage = QStringLiteral("seriell");
        QVERIFY(!c.isSerial() && !c.isTcp());
    }
};

QTEST_GUILESS_MAIN(CoreTest)
#include "tst_core.moc"
