/*
 * Keeps the journal's anchor file of "time;count;hash" lines. head takes the journal's last entry;
 * note appends it unless the file's last anchor has the same UTC day, count and hash; read parses
 * the file back, skipping blank and '#' lines and counting others that miss the form.
 */
#include "JournalAnchors.h"

#include "Database.h"
#include "Journal.h"
#include "Query.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace JournalAnchors {

QString Anchor::line() const
{
    return QStringLiteral("%1;%2;%3").arg(zeit).arg(count).arg(hash);
}

QString fileIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("Protokollanker.txt"));
}

QList<Anchor> read(const QString& file, int* unreadable)
{
    QList<Anchor> out;
    int bad = 0;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        // UTC time as head writes it, a count of up to 18 digits so it fits a qint64, and a
        // 64-digit lowercase hex hash.
        static const QRegularExpression form(
            QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ);(\\d{1,18});([0-9a-f]{64})$"));
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QRegularExpressionMatch m = form.match(line);
            if (!m.hasMatch()) {
                ++bad;
                continue;
            }
            out.append({m.captured(1), m.captured(2).toLongLong(), m.captured(3)});
        }
    }
    if (unreadable)
        *unreadable = bad;
    return out;
}

Anchor head(Database& db)
{
    Query q(db);
    q.setSql(QStringLiteral("select id, hash from wiegeprotokoll order by id desc limit 1"));
    q.open();
    Anchor a;
    a.zeit = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    if (q.hasCurrentRow()) {
        // The id of the last entry, not a count of rows.
        a.count = q.field(0, 0).asInt();
        a.hash = q.field(0, 1).asText();
    } else {
        // An empty journal gives count 0 and the genesis hash.
        a.hash = Journal::genesis();
    }
    return a;
}

bool note(Database& db, const QString& file, QString* error)
{
    const Anchor now = head(db);
    const QList<Anchor> before = read(file);
    if (!before.isEmpty()) {
        const Anchor& last = before.last();
        // The first ten characters are the UTC date, so an unchanged head is written at most once
        // a day.
        if (last.zeit.left(10) == now.zeit.left(10) && last.count == now.count && last.hash == now.hash)
            return true;
    }
    const QByteArray line = (now.line() + QLatin1Char('\n')).toUtf8();
#ifdef Q_OS_UNIX
    // Appended in one write, so lines of two stations sharing the folder never mix; created for the
    // owner only.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ::fchmod(fd, 0600);
        ok = ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
        ::close(fd);
    }
#else
    QFile f(file);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(line) == line.size();
#endif
    if (!ok && error)
        *error = QStringLiteral("Die Ankerdatei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(file));
    return ok;
}

} // namespace JournalAnchors
