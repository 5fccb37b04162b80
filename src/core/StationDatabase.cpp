/*
 * Decides at start which database the station opens, and keeps a record file beside the program so
 * that a later start can tell a first start from a database that has gone. open looks for a
 * connection file first and goes to the server it names, otherwise to Data/daten.db. It throws
 * Missing when the record or earlier weigh photos show this installation has worked before but the
 * database is empty or absent; it creates one only when neither exists. createNew is the path
 * after a Superuser confirms newDatabaseQuestion, and it ends in remember, which writes the record
 * with the Superusers' password hashes. touch moves only the last-use time, and the two Superuser
 * checks read those hashes back without the database.
 */
#include "StationDatabase.h"

#include "Database.h"
#include "DatabaseEngine.h"
#include "OwnerOnly.h"
#include "PasswordHash.h"
#include "Query.h"
#include "SqlCipherEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace StationDatabase {

namespace {

QString databasePath(const QString& appDir)
{
    // Resolved against the program folder, so the file always lies in its Data subfolder; the
    // connection file is also found from this path through Database::connectionFileFor.
    return QDir(appDir).filePath(QStringLiteral("Data/daten.db"));
}

QString shown(const QString& path)
{
    // Absolute and with the platform's separators, because these paths appear in messages the user
    // reads.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The server's address from the connection file; throws when the file is there but says nothing a
// station can use.
QString serverAddress(const QString& path)
{
    const QString conf = Database::connectionFileFor(path);
    QFile f(conf);
    // Opening the file only proves it is readable; the address itself comes from
    // Database::serverAddressFor, and an unreadable file throws instead of letting the caller fall
    // back to daten.db.
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Die Verbindungsdatei %1 kann nicht gelesen werden (%2). Die Station bleibt "
                                           "gesperrt, bis sie lesbar ist; auf die Datei daten.db wird nicht "
                                           "ausgewichen.")
                                .arg(shown(conf), f.errorString()));
    const QString address = Database::serverAddressFor(path);
    // An empty address means no usable server line; throwing here keeps open from treating the
    // station as one without a server.
    if (address.isEmpty())
        throw DatabaseError(QStringLiteral("Die Verbindungsdatei %1 nennt keinen Datenbankserver (eine Zeile "
                                           "postgresql://…). Die Station bleibt gesperrt, bis sie in Ordnung ist; auf "
                                           "die Datei daten.db wird nicht ausgewichen.")
                                .arg(shown(conf)));
    return address;
}

// Photos of weighings beside the program: this installation has weighed before.
bool hasWeighed(const QString& appDir)
{
    // True as soon as Dokumentation holds any .bmp file; a missing folder gives an empty list and
    // so false.
    return !QDir(QDir(appDir).filePath(QStringLiteral("Dokumentation")))
                .entryList({QStringLiteral("*.bmp")}, QDir::Files)
                .isEmpty();
}

// When the station last worked with its database, and where that was when it is not said already.
QString lastUse(const QString& appDir, const QString& said)
{
    const QSettings record(recordFile(appDir), QSettings::IniFormat);
    // zuletzt is written in ISO form by remember and touch; an absent or unparsable value gives an
    // invalid date, and then the whole sentence is left out.
    const QDateTime at = QDateTime::fromString(record.value(QStringLiteral("Datenbank/zuletzt")).toString(), Qt::ISODate);
    const QString where = record.value(QStringLiteral("Datenbank/ort")).toString();
    if (!at.isValid())
        return {};
    // The place is added in parentheses only when it differs from said: an ort equal to the path
    // the message already shows yields just the date sentence.
    return QStringLiteral(" Diese Station hat zuletzt am %1 mit ihr gearbeitet%2.")
        .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
             where.isEmpty() || where == said ? QString() : QStringLiteral(" (%1)").arg(where));
}

} // namespace

QString recordFile(const QString& appDir)
{
    return QDir(appDir).filePath(QStringLiteral("installation.ini"));
}

void open(Database& db, const QString& appDir)
{
    const QString path = databasePath(appDir);
    // The station's folders are its user's alone; those of older versions are tightened here.
    for (const QString& folder :
         {QFileInfo(path).absolutePath(), QDir(appDir).filePath(QStringLiteral("Dokumentation"))}) {
        // Only folders that already exist are restricted; a fresh installation may have neither
        // yet.
        if (QFileInfo(folder).isDir())
            OwnerOnly::restrictFolder(folder);
    }
    // The record exists once remember has run, so known means this installation has had a database
    // before.
    const bool known = QFileInfo::exists(recordFile(appDir));
    const QSettings record(recordFile(appDir), QSettings::IniFormat);
    // A connection file takes precedence even when daten.db exists; serverAddress throws if the
    // file is unreadable or names no server.
    if (QFileInfo::exists(Database::connectionFileFor(path))) {
        const QString address = serverAddress(path);
        // An empty database on the server is made ready only at the installation's first start;
        // later it is the wrong database, or the right one emptied.
        db.openServer(address, false, true);
        // This first connection only probes for tables and is closed before the real open below.
        const bool empty = !db.engine().hasTables();
        const QString where = db.location();
        db.close();
        // Empty and unknown is a first start and goes on; empty and known throws Missing, with the
        // last use and location taken from the record.
        if (empty && known)
            throw Missing(QStringLiteral("Die Datenbank auf dem Server %1 enthält keine Tabellen.%2 Ist die "
                                         "Verbindungsdatei %3 die richtige?")
                              .arg(where, lastUse(appDir, QStringLiteral("Datenbankserver ") + where),
                                   shown(Database::connectionFileFor(path))));
        // The second argument is the probe's result, true only on that first start.
        db.openServer(address, empty);
        return;
    }
    // Without a connection file, a record saying Server means the file was lost; throwing here
    // keeps the station from opening or creating daten.db instead.
    if (record.value(QStringLiteral("Datenbank/art")).toString() == QLatin1String("Server"))
        throw Missing(QStringLiteral("Die Verbindungsdatei %1 fehlt. Diese Station arbeitete mit dem %2; auf die Datei "
                                     "daten.db wird nicht ausgewichen.")
                          .arg(shown(Database::connectionFileFor(path)),
                               record.value(QStringLiteral("Datenbank/ort")).toString()));
    // A daten.db that exists but holds no tables is treated like an absent one and falls through
    // to the checks below.
    if (QFileInfo::exists(path) && !SqlCipherEngine::holdsNoTables(path)) {
        db.open(path, false);
        return;
    }
    // Either a record or earlier weigh photos proves this is not a first start, so no new file is
    // made and the user is asked to restore the old one.
    if (known || hasWeighed(appDir))
        throw Missing(QStringLiteral("Die Datenbank %1 fehlt.%2 Ist das Laufwerk nicht verbunden oder die Datei "
                                     "verschoben, bitte sie wieder bereitstellen und \"Erneut versuchen\".")
                          .arg(shown(path), lastUse(appDir, shown(path))));
    db.open(path, true); // the very first start
}

void createNew(Database& db, const QString& appDir)
{
    const QString path = databasePath(appDir);
    // The same choice of place as open, but always with true, the argument open uses only for a
    // first start.
    if (QFileInfo::exists(Database::connectionFileFor(path)))
        db.openServer(serverAddress(path), true);
    else
        db.open(path, true);
    // Recording at once makes the next start a known one, so another empty database there is
    // refused rather than set up again.
    remember(db, appDir);
}

QString newDatabaseQuestion(const QString& appDir)
{
    const QString path = databasePath(appDir);
    // Names the place createNew will use, so the confirmation matches what is then created.
    const QString where = QFileInfo::exists(Database::connectionFileFor(path))
                              ? QStringLiteral("in der Datenbank des Servers der Verbindungsdatei %1")
                                    .arg(shown(Database::connectionFileFor(path)))
                              : QStringLiteral("als %1").arg(shown(path));
    return QStringLiteral("Eine neue, leere Datenbank wird %1 angelegt.\n\n"
                          "Darin fehlen alle bisherigen Wiegungen mit ihrem Wiegeprotokoll, die Firmen, Fahrzeuge, "
                          "Produkte und Tags, die Benutzer und die Wiegescheinvorlagen. Die Wiegenummern beginnen "
                          "wieder bei 1: Nummern auf schon gedruckten Wiegescheinen können sich wiederholen.\n\n"
                          "Nur wenn die bisherige Datenbank endgültig verloren ist: wirklich neu anlegen?")
        .arg(where);
}

void remember(Database& db, const QString& appDir)
{
    // Made owner-only before anything is in it: a rewrite keeps the permissions of the file it replaces.
    if (!QFileInfo::exists(recordFile(appDir))) {
        QFile made(recordFile(appDir));
        OwnerOnly::openNew(made);
    }
    QSettings record(recordFile(appDir), QSettings::IniFormat);
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    // angelegt is written only once and keeps the first recording time, while zuletzt moves on
    // each call.
    if (!record.contains(QStringLiteral("Datenbank/angelegt")))
        record.setValue(QStringLiteral("Datenbank/angelegt"), now);
    record.setValue(QStringLiteral("Datenbank/zuletzt"), now);
    record.setValue(QStringLiteral("Datenbank/art"),
                    db.kind() == Database::Kind::Server ? QStringLiteral("Server") : QStringLiteral("Datei"));
    // description() is what lastUse later compares against and shows in parentheses.
    record.setValue(QStringLiteral("Datenbank/ort"), db.description());
    Query q(db);
    q.setSql(QStringLiteral("select Benutzername, Kennwort, Berechtigung from benutzer order by id"));
    q.open();
    // The old array is removed first, so Superusers no longer in the database do not linger in the
    // record.
    record.remove(QStringLiteral("Superuser"));
    record.beginWriteArray(QStringLiteral("Superuser"));
    // n counts only the copied rows, so array indices stay contiguous when rows are skipped.
    int n = 0;
    for (int row = 0; row < q.rowCount(); ++row) {
        q.seek(row);
        const QString hash = q.field(QStringLiteral("Kennwort")).asText();
        // Only hashes leave the database; a plain password of an older database is not copied.
        if (q.field(QStringLiteral("Berechtigung")).asText() != QLatin1String("Superuser") || !PasswordHash::isHash(hash))
            continue;
        record.setArrayIndex(n++);
        record.setValue(QStringLiteral("name"), q.field(QStringLiteral("Benutzername")).asText());
        record.setValue(QStringLiteral("kennwort"), hash);
    }
    record.endArray();
    // Written to disk before restrictFile, so the permissions apply to the finished file.
    record.sync();
    OwnerOnly::restrictFile(recordFile(appDir));
}

void touch(const QString& appDir)
{
    // touch never creates the record; only remember does, so a station without one stays unknown.
    if (!QFileInfo::exists(recordFile(appDir)))
        return;
    QSettings record(recordFile(appDir), QSettings::IniFormat);
    record.setValue(QStringLiteral("Datenbank/zuletzt"), QDateTime::currentDateTime().toString(Qt::ISODate));
}

bool hasRememberedSuperuser(const QString& appDir)
{
    QSettings record(recordFile(appDir), QSettings::IniFormat);
    // A missing record reads as an array of size 0, giving false.
    const int n = record.beginReadArray(QStringLiteral("Superuser"));
    record.endArray();
    return n > 0;
}

bool isRememberedSuperuser(const QString& appDir, const QString& name, const QString& password)
{
    QSettings record(recordFile(appDir), QSettings::IniFormat);
    const int n = record.beginReadArray(QStringLiteral("Superuser"));
    bool found = false;
    // A matching name whose password fails leaves found false, so later entries are still tried;
    // the loop stops at the first entry that verifies.
    for (int i = 0; i < n && !found; ++i) {
        record.setArrayIndex(i);
        // The user name ignores letter case, as the login does; the password does not.
        if (record.value(QStringLiteral("name")).toString().toUpper() == name.trimmed().toUpper())
            found = PasswordHash::verify(password, record.value(QStringLiteral("kennwort")).toString());
    }
    record.endArray();
    return found;
}

} // namespace StationDatabase
