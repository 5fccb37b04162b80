/*
 * Decides where exports may be written. folder() gives the default export folder under the user's
 * documents and creates it owner-only when it is missing. resolved() follows a path through its
 * links part by part, as the file system would. refusal() compares that resolved target with
 * protectedFolders(): the program folder and, once setStationFolder has given one, the station
 * folder and three of its subfolders. It returns a message when the target lies inside one of them
 * and an empty string otherwise. Paths are compared without case on Windows and with case
 * elsewhere.
 */
#include "ExportPlace.h"

#include <filesystem>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <system_error>

namespace ExportPlace {

namespace {

QString g_station;

#ifdef Q_OS_WIN
// On Windows two spellings of a path that differ only in case name the same place, so matches
// ignore case.
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
std::filesystem::path fsPath(const QString& p)
{
    return std::filesystem::path(p.toStdWString());
}
QString qPath(const std::filesystem::path& p)
{
    return QString::fromStdWString(p.native());
}
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
std::filesystem::path fsPath(const QString& p)
{
    // Outside Windows the path goes through Qt's file-name encoding to the bytes the system
    // expects, and decodeName below turns them back.
    return std::filesystem::path(QFile::encodeName(p).toStdString());
}
QString qPath(const std::filesystem::path& p)
{
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
}
#endif

// The root an absolute path starts with ("/", "C:/", "//server/share/"), and the rest of it.
QString splitRoot(const QString& path, QString& rest)
{
    // "C:/x/y" gives root "C:/" and rest "x/y"; "//srv/share/a" gives "//srv/share/" and "a";
    // "/usr/a" gives "/" and "usr/a".
    QString root = QStringLiteral("/");
    if (path.size() >= 3 && path.at(1) == QLatin1Char(':'))
        root = path.left(3);
    else if (path.startsWith(QLatin1String("//"))) {
        const QStringList parts = path.mid(2).split(QLatin1Char('/'));
        root = QStringLiteral("//") + parts.value(0) + QLatin1Char('/') + parts.value(1) + QLatin1Char('/');
    }
    rest = path.mid(qMin(root.size(), path.size()));
    return root;
}

QString parentOf(const QString& path, const QString& root)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The parent never climbs above the root: "/a" gives "/", "C:/x/y" gives "C:/x", and ".." at
    // the root stays there.
    return slash < root.size() ? root : path.left(slash);
}

QString joined(const QString& dir, const QString& name)
{
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

bool inside(const QString& path, const QString& folder)
{
    // An empty folder contains nothing, so a missing station folder protects no path.
    if (folder.isEmpty())
        return false;
    if (path.compare(folder, PathCase) == 0)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // The trailing slash keeps "/data2" from counting as inside "/data".
    return path.startsWith(prefix, PathCase);
}

} // namespace

void setStationFolder(const QString& folder)
{
    g_station = folder;
}

QStringList protectedFolders()
{
    // Every folder is resolved the same way as the target; one whose path runs in a circle
    // resolves to empty and is dropped, and duplicates are removed under the platform's case rule.
    QStringList given{QCoreApplication::applicationDirPath()};
    if (!g_station.isEmpty()) {
        given << g_station;
        // Each on its own too: one of them may be a link to a folder elsewhere.
        for (const char* sub : {"Data", "Dokumentation", "designer"})
            given << QDir(g_station).filePath(QLatin1String(sub));
    }
    QStringList out;
    for (const QString& f : given) {
        const QString r = resolved(f);
        if (!r.isEmpty() && !out.contains(r, PathCase))
            out << r;
    }
    return out;
}

QString resolved(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString input = QDir::fromNativeSeparators(path);
    // A relative path is taken from the current directory, as the system would open it.
    if (QDir::isRelativePath(input))
        input = joined(QDir::fromNativeSeparators(QDir::currentPath()), input);
    QString rest;
    const QString root = splitRoot(input, rest);
    QStringList todo = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString done = root;
    bool missing = false;
    // After 40 links the path is taken to run in a circle, and the empty result is what refusal()
    // reports as such.
    int links = 0;
    // As the system resolves a path: part by part, a link's target put in its place, ".." from where
    // the links have led. Taking ".." from the text would miss "export/link/../daten.db".
    while (!todo.isEmpty()) {
        const QString part = todo.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            done = parentOf(done, root);
            continue;
        }
        const QString next = joined(done, part);
        // Once a part does not exist, nothing after it can be a link, so the remaining parts are
        // joined as text, with "." skipped and ".." still applied.
        if (!missing) {
            std::error_code ec;
            const std::filesystem::file_status st = std::filesystem::symlink_status(fsPath(next), ec);
            if (std::filesystem::is_symlink(st)) {
                if (++links > 40)
                    return {};
                const QString target =
                    QDir::fromNativeSeparators(qPath(std::filesystem::read_symlink(fsPath(next), ec)));
                if (ec)
                    return {};
                QString targetRest;
                // An absolute target starts again from its own root; a relative one continues from
                // the folder that holds the link, as done has not moved onto the link yet. Either
                // way, the target's parts go in front of the parts still to do.
                if (QDir::isAbsolutePath(target))
                    done = splitRoot(target, targetRest);
                else
                    targetRest = target;
                todo = targetRest.split(QLatin1Char('/'), Qt::SkipEmptyParts) + todo;
                continue;
            }
            // A part whose status cannot be read is treated as missing.
            if (ec || !std::filesystem::exists(st))
                missing = true;
        }
        done = next;
    }
    return done;
}

QString refusal(const QString& path)
{
    const QString target = resolved(path);
    if (target.isEmpty())
        return QStringLiteral("Die Datei %1 kann nicht gespeichert werden: ihr Pfad führt im Kreis (Verknüpfungen, "
                              "die aufeinander zeigen). Bitte einen anderen Namen oder Ordner wählen.")
            .arg(QDir::toNativeSeparators(path));
    // The innermost folder it lies in: "Data" says more than the program folder.
    QString hit;
    for (const QString& f : protectedFolders()) {
        // The longest matching folder is the innermost one, e.g. the Data subfolder rather than
        // the station folder that contains it.
        if (inside(target, f) && f.size() > hit.size())
            hit = f;
    }
    if (hit.isEmpty())
        return {};
    const QString given = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The given path is named as well only when links or ".." lead it somewhere other than where
    // it reads.
    const QString via = given.compare(target, PathCase) == 0
                            ? QString()
                            : QStringLiteral(" (%1 führt dorthin)").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("Im Ordner %1 wird nichts gespeichert%2: er gehört zum Programm der Waage, dort liegen "
                          "die Datenbank, ihre Einstellungen und die Wiegefotos. Bitte einen anderen Ordner wählen, "
                          "zum Beispiel %3.")
        .arg(QDir::toNativeSeparators(hit), via, QDir::toNativeSeparators(folder()));
}

QString folder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents location, the home folder takes its place.
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString dir = QDir(documents).filePath(QStringLiteral("Pondamir"));
    // The owner-only permissions are set only when the folder is created; a folder that already
    // exists keeps its own.
    if (!QFileInfo(dir).isDir()) {
        QDir().mkpath(documents);
        // Exports hold the weighings of customers: for the user alone.
        QDir(documents).mkdir(QStringLiteral("Pondamir"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return dir;
}

QString fileName(const QString& what, const QDate& date, const QString& suffix)
{
    // The name, a blank and the date as year-month-day joined by dashes; ".suffix" is added only
    // for a non-empty suffix.
    QString name = what + QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM-dd"));
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

} // namespace ExportPlace
