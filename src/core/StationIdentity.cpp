/*
 * Gives a station the name under which its settings are kept in the database, stored in
 * Data/station.ini. establish reads the stored name; when there is none it asks the operator for a
 * server database, or takes the host name for a file database, stores it, and then has
 * Configuration add the station. store writes and reads the name back, so a failed write throws
 * rather than leaving the station nameless at the next start.
 */
#include "StationIdentity.h"

#include "Database.h"
#include "DatabaseError.h"
#include "OwnerOnly.h"
#include "Prompt.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

namespace StationIdentity {

namespace {

const char* const Key = "Station/name";
constexpr int NameLength = 60;

QString ask(Database& db)
{
    // Read once before the loop, so the list shown and checked for duplicates stays the same while
    // the operator answers.
    const QStringList taken = Configuration::stations(db);
    QString proposed = proposal();
    for (;;) {
        QString question =
            QStringLiteral("Diese Station arbeitet zum ersten Mal mit dem %1. Jede Station dort hat ihre eigenen "
                           "Geräte (Waage, Zusatzanzeige, RFID-Leser, Kameras) und Druckeinstellungen; der Name der "
                           "Station ordnet sie ihr zu.")
                .arg(db.description());
        if (!taken.isEmpty())
            question += QStringLiteral("\n\nStationen an diesem Server: %1.").arg(taken.join(QStringLiteral(", ")));
        const std::optional<QString> answer =
            Prompt::instance().text(question, QStringLiteral("Name dieser Station:"), proposed);
        // Cancel throws before store is reached, so nothing is kept and establish asks again at
        // the next open.
        if (!answer)
            throw DatabaseError(QStringLiteral(
                "Ohne Namen arbeitet diese Station nicht mit dem Datenbankserver: ihre Geräte wären nicht von denen "
                "der anderen Stationen zu unterscheiden. Der Name wird beim nächsten Öffnen wieder erfragt."));
        // simplified trims and collapses inner spaces: " Waage  2 " is checked and returned as
        // "Waage 2".
        const QString name = answer->simplified();
        // The cleaned answer becomes the next proposal, so after an error the operator edits what
        // was typed.
        proposed = name;
        if (name.isEmpty() || name.size() > NameLength) {
            Prompt::instance().message(
                QStringLiteral("Bitte einen Namen mit 1 bis %1 Zeichen eingeben.").arg(NameLength));
            continue;
        }
        // Comparison ignores case: "waage 2" matches a taken "Waage 2".
        const auto same = std::find_if(taken.cbegin(), taken.cend(),
                                       [&](const QString& t) { return t.compare(name, Qt::CaseInsensitive) == 0; });
        if (same == taken.cend())
            return name;
        // On confirmation the existing spelling is returned, so this station takes over exactly
        // that entry; on refusal the loop asks again.
        if (Prompt::instance().confirm(
                QStringLiteral("Den Namen \"%1\" trägt schon eine andere Station an diesem Server. Ersetzt dieser "
                               "Rechner jene Station, arbeitet er mit ihren Geräten und Einstellungen; die andere "
                               "Station darf dann nicht mehr unter diesem Namen arbeiten, sonst bedienen beide "
                               "dieselben Geräte.\n\nOK: dieser Rechner ersetzt die Station \"%1\". Abbrechen: einen "
                               "anderen Namen wählen.")
                    .arg(*same)))
            return *same;
    }
}

} // namespace

QString file(const QString& appDir)
{
    return QDir(appDir).filePath(QStringLiteral("Data/station.ini"));
}

QString stored(const QString& appDir)
{
    if (!QFileInfo::exists(file(appDir)))
        return {};
    const QSettings s(file(appDir), QSettings::IniFormat);
    return s.value(QLatin1String(Key)).toString().simplified();
}

void store(const QString& appDir, const QString& name)
{
    const QString path = file(appDir);
    OwnerOnly::makeFolder(QFileInfo(path).absolutePath());
    // Owner-only before anything is in it: a rewrite keeps the permissions of the file it replaces.
    if (!QFileInfo::exists(path)) {
        QFile made(path);
        OwnerOnly::openNew(made);
    }
    QSettings s(path, QSettings::IniFormat);
    s.setValue(QLatin1String(Key), name);
    s.sync();
    OwnerOnly::restrictFile(path);
    // The name is read back after sync; one that did not reach the file throws.
    if (s.status() != QSettings::NoError || stored(appDir) != name)
        throw DatabaseError(QStringLiteral("Der Name der Station kann nicht in %1 gespeichert werden.")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

QString proposal()
{
    // Only the part before the first dot: host waage1.lan gives waage1, cut to 60 characters.
    const QString host = QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).simplified();
    return host.isEmpty() ? QStringLiteral("Station") : host.left(NameLength);
}

Established establish(Database& db, const QString& appDir)
{
    Established e;
    e.name = stored(appDir);
    if (e.name.isEmpty()) {
        // A file database has only this station, so it takes the host name without a prompt.
        e.name = db.kind() == Database::Kind::Server ? ask(db) : proposal();
        store(appDir, e.name);
    }
    // Runs on every call, also when the name was already stored.
    e.added = Configuration::addStation(db, e.name);
    return e;
}

} // namespace StationIdentity
