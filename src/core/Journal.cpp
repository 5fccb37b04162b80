/*
 * Writes the weighing journal as a hash chain. Each append builds on the newest entry's id and
 * hash: the new entry is numbered one higher, stamped with the time and current user unless it
 * brings its own, hashed over the previous hash and its fields, and inserted. Row contents become
 * a fixed text with one name=typed-value line per non-NULL column, sorted by lower-case name, and
 * rowValues reads that text back. The user set by setUser goes into every entry that does not
 * carry its own. Callers hold the transaction, except for recordRefusal and deleteRow, which open
 * their own.
 */
#include "Journal.h"

#include "Database.h"
#include "Query.h"

#include <algorithm>
#include <memory>
#include <openssl/evp.h>
#include <QDateTime>
#include <QLocale>

namespace Journal {

namespace {

// Used by every append that does not keep its own user. It is "-" until setUser gives a non-empty
// name, and "-" again after an empty one.
QString g_user = QStringLiteral("-");

// Prefixes the value with one letter for its storage type, so an integer 5, a real 5 and a text
// "5" give different lines: "i5", "r5", "t5". Byte arrays become hex after "b". In text,
// backslashes are doubled and newlines are written as \n, so a value can never break the
// one-line-per-column layout; rowValues undoes exactly this escaping.
QString typed(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QStringLiteral("i") + QString::number(v.toLongLong());
    case QMetaType::Double:
        // The shortest text that reads back as the same double: one text per stored value.
        return QStringLiteral("r") + QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return QStringLiteral("b") + QString::fromLatin1(v.toByteArray().toHex());
    default: {
        QString t = v.toString();
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return QStringLiteral("t") + t;
    }
    }
}

// The newest entry's id and hash, which the next append builds on. append advances it, so a loop
// can append many entries after a single lookup.
struct Last
{
    qint64 id = 0;
    QString hash;
};

// On an empty journal the chain starts from id 0 and the genesis hash, so the first entry gets id
// 1.
Last last(Database& db)
{
    Query q(db);
    q.setSql(QStringLiteral("select id, hash from wiegeprotokoll order by id desc limit 1"));
    q.open();
    if (!q.hasCurrentRow())
        return {0, genesis()};
    return {q.field(0, 0).asInt(), q.field(0, 1).asText()};
}

// The id is the previous id plus one, not a value the database assigns, so two appends that read
// the same Last produce the same id. The hash is computed only after zeit, benutzer and
// vorherigerHash are set, because all three are part of it. With ownTimeAndUser the entry keeps
// the zeit and benutzer it came with.
void append(Database& db, Entry e, Last& previous, bool ownTimeAndUser = false)
{
    e.id = previous.id + 1;
    if (!ownTimeAndUser) {
        e.zeit = timeNow(db);
        e.benutzer = g_user;
    }
    e.vorherigerHash = previous.hash;
    e.hash = hashOf(e);
    Query(db)
        .setSql(QStringLiteral("insert into wiegeprotokoll (id, zeit, benutzer, aktion, wiegung_id, wiegenummer, zeile,"
                               " vorheriger_hash, hash) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {e.id, e.zeit, e.benutzer, e.aktion, e.wiegungId, e.wiegenummer, e.zeile, e.vorherigerHash, e.hash})
        .execute();
    // Advanced only after the insert has run, so the next append links to this entry.
    previous = {e.id, e.hash};
}

} // namespace

QString genesis()
{
    return QString(64, QLatin1Char('0'));
}

QString timeNow(Database& db)
{
    if (db.kind() == Database::Kind::Server) {
        // The time the entry is written, under the journal's lock: in the order of the entries.
        Query q(db);
        q.setSql(QStringLiteral("SELECT to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')"));
        q.open();
        return q.field(0, 0).asText();
    }
    // Without a server, the station's own clock is used, in the same UTC text form as the server
    // query gives.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QDateTime timeOf(const QString& zeit)
{
    // Handles both stored forms: the UTC form ending in Z, and the older local form without it,
    // which is converted to UTC. Any other text gives an invalid QDateTime.
    if (zeit.endsWith(QLatin1Char('Z'))) {
        QDateTime t = QDateTime::fromString(zeit, QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        // Marks the parsed fields as UTC rather than local time.
        t.setTimeSpec(Qt::UTC);
        return t;
    }
    return QDateTime::fromString(zeit, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUTC();
}

QString shownTime(const QString& zeit)
{
    const QDateTime t = timeOf(zeit);
    // A time that cannot be read is shown as stored rather than as an empty text.
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : zeit;
}

QString withReason(const QString& action, const QString& reason)
{
    // simplified() trims and collapses blanks, so a reason of only spaces adds nothing:
    // withReason("Löschung", "  ") gives "Löschung".
    const QString r = reason.simplified();
    return r.isEmpty() ? action : QStringLiteral("%1 (Grund: %2)").arg(action, r);
}

void setUser(const QString& user)
{
    g_user = user.isEmpty() ? QStringLiteral("-") : user;
}

QString user()
{
    return g_user;
}

// Pairs each lower-case column name with its index and sorts the pairs, so text() emits the
// columns by name whatever order the statement selected them in.
RowFormatter::RowFormatter(const QStringList& columnNames)
{
    for (int c = 0; c < columnNames.size(); ++c)
        m_order.append({columnNames[c].toLower(), c});
    std::sort(m_order.begin(), m_order.end());
}

QString RowFormatter::text(const Query& row) const
{
    QString text;
    text.reserve(512);
    const int r = row.currentRow();
    for (const auto& [name, column] : m_order) {
        const QVariant v = row.field(r, column).value();
        // NULL columns are left out entirely, so a NULL column and an absent column give the same
        // text.
        if (v.isNull())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += name;
        text += QLatin1Char('=');
        text += typed(v);
    }
    return text;
}

QString rowText(const Query& row)
{
    return RowFormatter(row.columnNames()).text(row);
}

// Reads the query's current row by position, in the order EntryColumns selects the columns.
Entry entryOf(const Query& q)
{
    const int r = q.currentRow();
    auto v = [&](int c) { return q.field(r, c).value(); };
    Entry e;
    e.id = v(0).toLongLong();
    e.zeit = v(1).toString();
    e.benutzer = v(2).toString();
    e.aktion = v(3).toString();
    e.wiegungId = v(4).toLongLong();
    // Kept as a QVariant so that a NULL weigh number stays apart from a number.
    e.wiegenummer = v(5);
    e.zeile = v(6).toString();
    e.vorherigerHash = v(7).toString();
    e.hash = v(8).toString();
    return e;
}

QString rowText(Database& db, qint64 id)
{
    Query q(db);
    q.setSql(QStringLiteral("select * from wiegung where id=?"), {id});
    q.open();
    return q.hasCurrentRow() ? rowText(q) : QString();
}

QByteArray sha256(const QByteArray& bytes)
{
    // OpenSSL's digest uses the processor's SHA instructions: a full check of a large journal
    // hashes every entry twice.
    // The algorithm is looked up once and the context kept: a lookup per call costs more than
    // hashing a row.
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // One context per thread, reinitialized by EVP_DigestInit_ex2 on every call, so calls from
    // several threads do not share state.
    thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Sized for the largest digest, then cut to the size the final step reports: 32 bytes for
    // SHA-256.
    QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    EVP_DigestInit_ex2(ctx.get(), md, nullptr);
    EVP_DigestUpdate(ctx.get(), bytes.constData(), size_t(bytes.size()));
    EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size);
    out.resize(int(size));
    return out;
}

QString hashOf(const Entry& e)
{
    const QString number = e.wiegenummer.isNull() ? QString() : e.wiegenummer.toString();
    // The fields are joined with newlines in a fixed order, starting with the previous hash, and
    // hashed as UTF-8. A NULL weigh number gives an empty field. Any change to this order or
    // separator changes every hash, and stored entries would no longer match.
    const QString fields = e.vorherigerHash + QLatin1Char('\n') + QString::number(e.id) + QLatin1Char('\n') + e.zeit +
                           QLatin1Char('\n') + e.benutzer + QLatin1Char('\n') + e.aktion + QLatin1Char('\n') +
                           QString::number(e.wiegungId) + QLatin1Char('\n') + number + QLatin1Char('\n') + e.zeile;
    return QString::fromLatin1(sha256(fields.toUtf8()).toHex());
}

void recordRow(Database& db, const QString& action, qint64 id)
{
    // The row is read as it stands now, inside the caller's transaction, so the entry shows the
    // state after the change. A missing row gives an empty zeile, the mark of a deletion.
    Query q(db);
    q.setSql(QStringLiteral("select * from wiegung where id=?"), {id});
    q.open();
    Entry e;
    e.aktion = action;
    e.wiegungId = id;
    e.wiegenummer = q.field(QStringLiteral("wiegenummer")).value();
    e.zeile = q.hasCurrentRow() ? rowText(q) : QString();
    Last previous = last(db);
    append(db, e, previous);
}

void recordDeleted(Database& db, const QString& action, qint64 id, const QVariant& number)
{
    Entry e;
    e.aktion = action;
    e.wiegungId = id;
    e.wiegenummer = number;
    Last previous = last(db);
    append(db, e, previous);
}

void recordRefusal(Database& db, const QList<std::pair<QString, QVariant>>& values)
{
    // The values are sorted by name and written in the same name=typed form as rows, with NULLs
    // left out, so rowValues can read them back.
    QList<std::pair<QString, QVariant>> sorted = values;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines;
    for (const auto& [name, value] : sorted) {
        if (!value.isNull())
            lines << name.toLower() + QLatin1Char('=') + typed(value);
    }
    Database::Transaction tx(db);
    Entry e;
    e.aktion = QString::fromUtf8(RefusedAction);
    e.wiegungId = 0;
    e.zeile = lines.join(QLatin1Char('\n'));
    Last previous = last(db);
    append(db, e, previous);
    tx.commit();
}

void recordLayoutChange(Database& db, const QString& layout, const QString& change)
{
    Entry e;
    e.aktion = QString::fromUtf8(LayoutAction);
    e.wiegungId = 0;
    QString name = layout;
    // The layout name is escaped like a text value, so a newline in it cannot split it over two
    // lines of zeile. change follows as given.
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    e.zeile = QStringLiteral("layout=") + name + QLatin1Char('\n') + change;
    Last previous = last(db);
    append(db, e, previous);
}

void recordNote(Database& db, const QString& action, const QString& zeile)
{
    Entry e;
    e.aktion = action;
    e.wiegungId = 0;
    e.zeile = zeile;
    Last previous = last(db);
    append(db, e, previous);
}

void recordHandedOver(Database& db, const Entry& made, qint64 rowId, const QString& action)
{
    Entry e;
    // Keeps made's zeit and benutzer and appends with ownTimeAndUser, so the entry records when
    // and by whom it was made rather than when it was handed over.
    e.zeit = made.zeit;
    e.benutzer = made.benutzer;
    e.aktion = action;
    e.wiegungId = rowId;
    e.wiegenummer = made.wiegenummer;
    // With a row id, the row's current text is used, which is empty when the row no longer exists.
    // With 0, the entry keeps its own text.
    e.zeile = rowId != 0 ? rowText(db, rowId) : made.zeile;
    Last previous = last(db);
    append(db, e, previous, true);
}

bool isHandedOver(const QString& action)
{
    return action.contains(QLatin1String(HandedOverMark));
}

QList<std::pair<QString, QVariant>> rowValues(const QString& zeile)
{
    QList<std::pair<QString, QVariant>> out;
    // Each line is split at its first "=": the name comes before it, the type letter right after
    // it, and the value after that. Lines without "=", or with nothing after it, are skipped.
    // Example: "netto=r401.8" gives ("netto", 401.8).
    for (const QString& line : zeile.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || eq + 1 >= line.size())
            continue;
        const QChar type = line.at(eq + 1);
        const QString text = line.mid(eq + 2);
        QVariant v;
        if (type == u'i') {
            v = text.toLongLong();
        } else if (type == u'r') {
            v = text.toDouble();
        } else if (type == u'b') {
            v = QByteArray::fromHex(text.toLatin1());
        } else if (type == u't') {
            QString t;
            t.reserve(text.size());
            // Undoes the escaping of typed(): a backslash takes the next character literally,
            // except "\n", which becomes a newline. A lone backslash at the end stays as it is.
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == u'\\' && i + 1 < text.size()) {
                    t += text[i + 1] == u'n' ? QChar(u'\n') : text[i + 1];
                    ++i;
                } else {
                    t += text[i];
                }
            }
            v = t;
        } else {
            // An unknown type letter gives a NULL string value.
            v = QVariant(QMetaType(QMetaType::QString)); // NULL
        }
        out.append({line.left(eq), v});
    }
    return out;
}

bool deleteRow(Database& db, const QString& action, qint64 id)
{
    Database::Transaction tx(db);
    Query q(db);
    q.setSql(QStringLiteral("select wiegenummer from wiegung where id=?"), {id});
    q.open();
    // Returns without committing, so nothing is deleted or recorded.
    if (!q.hasCurrentRow())
        return false;
    // Read before the delete, because the entry for a deleted row keeps only the weigh number.
    const QVariant number = q.field(0, 0).value();
    q.setSql(QStringLiteral("Delete from Wiegung where id=?"), {id}).execute();
    recordDeleted(db, action, id, number);
    tx.commit();
    return true;
}

int adoptUnrecorded(Database& db, const QString& action)
{
    // A whole archive at once: a server may be busy with a part for longer than a call may wait.
    Database::Patience patience(db, 120000);
    // Read once and advanced by each append, so the whole run needs no further lookups of the
    // newest entry.
    Last previous = last(db);
    Query rows(db);
    int count = 0;
    qint64 after = -1;
    // A few thousand rows at a time along the ids, so that a large archive never sits in memory.
    for (;;) {
        // Pages of 5000 rows, ordered by id and starting after the last id done. The not-exists
        // condition also excludes rows that already have an entry. The loop ends on the first
        // empty page.
        rows.setSql(QStringLiteral("select * from wiegung w where id > ? and not exists (select 1 from wiegeprotokoll p"
                                   " where p.wiegung_id = w.id) order by id limit 5000"),
                    {after});
        rows.open();
        if (rows.rowCount() == 0)
            return count;
        for (int r = 0; r < rows.rowCount(); ++r) {
            rows.seek(r);
            Entry e;
            e.aktion = action;
            e.wiegungId = rows.field(QStringLiteral("id")).asInt();
            e.wiegenummer = rows.field(QStringLiteral("wiegenummer")).value();
            e.zeile = rowText(rows);
            append(db, e, previous);
            after = e.wiegungId;
            ++count;
        }
    }
}

} // namespace Journal
