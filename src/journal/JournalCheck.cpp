#include "JournalCheck.h"

#include "Database.h"
#include "DatabaseError.h"
#include "Query.h"
#include "SoftwareIdentity.h"

#include <array>
#include <cstring>
#include <optional>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTextDocument>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace JournalCheck {

namespace {

using Digest = std::array<char, 16>;

Digest digest(const QString& text)
{
    const QByteArray h = Journal::sha256(text.toUtf8());
    Digest d;
    std::memcpy(d.data(), h.constData(), d.size());
    return d;
}

struct LastEntry
{
    qint64 entryId = 0;
    bool deleted = false;
    bool seen = false;
    Digest digest{};
};


// "name=tvalue" lines into their values as shown to a person.
QMap<QString, QString> fields(const QString& rowText)
{
    QMap<QString, QString> out;
    for (const QString& line : rowText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        QString v = line.mid(eq + 2); // after the type letter
        v.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        out.insert(line.left(eq), v);
    }
    return out;
}

QString shown(const QMap<QString, QString>& f)
{
    QStringList parts;
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QStringLiteral("; "));
}

// The columns where two texts differ, stored against expected.
std::pair<QString, QString> difference(const QString& storedText, const QString& expectedText)
{
    const QMap<QString, QString> s = fields(storedText), e = fields(expectedText);
    QStringList names = s.keys() + e.keys();
    names.removeDuplicates();
    names.sort();
    QStringList stored, expected;
    for (const QString& n : names) {
        const QString a = s.value(n, QStringLiteral("(leer)")), b = e.value(n, QStringLiteral("(leer)"));
        if (a != b) {
            stored << n + QLatin1Char('=') + a;
            expected << n + QLatin1Char('=') + b;
        }
    }
    return {stored.join(QStringLiteral("; ")), expected.join(QStringLiteral("; "))};
}

QString number(const QVariant& n)
{
    return n.isNull() ? QStringLiteral("(ohne)") : n.toString();
}

} // namespace

QString Finding::text() const
{
    switch (kind) {
    case Kind::LinkBroken:
        return QStringLiteral("Eintrag %1 (Wiegenummer %2): die Verkettung ist unterbrochen, er folgt nicht auf den "
                              "Eintrag davor.")
            .arg(entryId)
            .arg(number(weighNumber));
    case Kind::EntryChanged:
        return QStringLiteral("Eintrag %1 (Wiegenummer %2) wurde nachträglich verändert.")
            .arg(entryId)
            .arg(number(weighNumber));
    case Kind::EntriesMissing:
        return QStringLiteral("Vor Eintrag %1 fehlen Einträge (%2).").arg(entryId).arg(expected);
    case Kind::RowChanged:
        return QStringLiteral("Wiegenummer %1: die Wiegung wurde außerhalb der Programme verändert.")
            .arg(number(weighNumber));
    case Kind::RowAdded:
        return QStringLiteral("Wiegenummer %1: die Wiegung wurde außerhalb der Programme hinzugefügt.")
            .arg(number(weighNumber));
    case Kind::RowDeleted:
        return QStringLiteral("Wiegenummer %1: die Wiegung wurde außerhalb der Programme gelöscht.")
            .arg(number(weighNumber));
    case Kind::TimeBackwards:
        return QStringLiteral("Eintrag %1 (Wiegenummer %2): seine Zeit %3 liegt vor der des Eintrags davor (%4); "
                              "er wurde zurückdatiert oder die Uhr ging falsch.")
            .arg(entryId)
            .arg(number(weighNumber), Journal::shownTime(stored), Journal::shownTime(expected));
    case Kind::TimeInvalid:
        return QStringLiteral("Eintrag %1 (Wiegenummer %2): seine Zeit \"%3\" %4.")
            .arg(entryId)
            .arg(number(weighNumber), stored, expected);
    case Kind::AnchorsMissing:
        return QStringLiteral("Die Ankerdatei %1 fehlt oder nennt keinen Anker, obwohl das Protokoll %2 Einträge hat. "
                              "Die Station legt bei jedem Start einen Anker an; fehlt die Datei danach, wurde sie "
                              "entfernt.")
            .arg(QDir::toNativeSeparators(expected), stored);
    case Kind::AnchorUnreadable:
        return QStringLiteral("%1 Zeilen der Ankerdatei %2 sind keine Anker: sie wurde von Hand verändert.")
            .arg(stored, QDir::toNativeSeparators(expected));
    case Kind::AnchorMismatch:
        if (stored.isEmpty())
            return QStringLiteral("Der Anker vom %1 nennt %2 Einträge, das Protokoll hat heute keinen Eintrag %2: "
                                  "Einträge wurden entfernt.")
                .arg(Journal::shownTime(expected.section(QLatin1Char(';'), 0, 0)))
                .arg(entryId);
        return QStringLiteral("Der Anker vom %1 passt nicht mehr: Eintrag %2 hatte damals den Hash %3, heute %4. "
                              "Das Protokoll wurde danach umgeschrieben.")
            .arg(Journal::shownTime(expected.section(QLatin1Char(';'), 0, 0)))
            .arg(entryId)
            .arg(expected.section(QLatin1Char(';'), 2, 2), stored);
    }
    return {};
}

QStringList Report::lines() const
{
    QStringList out;
    if (findings.isEmpty()) {
        out << QStringLiteral("Keine Abweichungen: %1 Protokolleinträge und %2 Wiegungen geprüft.")
                   .arg(entries)
                   .arg(rows);
    } else {
        out << QStringLiteral("%1 Abweichungen (%2 Protokolleinträge und %3 Wiegungen geprüft):")
                   .arg(findings.size())
                   .arg(entries)
                   .arg(rows);
        for (const Finding& f : findings) {
            out << QString() << f.text();
            if (f.kind == Finding::Kind::RowChanged || f.kind == Finding::Kind::RowAdded)
                out << QStringLiteral("    gespeichert: ") + f.stored;
            if (f.kind == Finding::Kind::RowChanged || f.kind == Finding::Kind::RowDeleted)
                out << QStringLiteral("    erwartet: ") + f.expected;
        }
    }
    if (!simulated.isEmpty()) {
        QStringList numbers;
        for (qint64 n : simulated)
            numbers << QString::number(n);
        out << QString()
            << QStringLiteral("Simulierte Wägungen (kein Messwert der Waage, mit den Testwerkzeugen der Station "
                              "gespeichert): Wiegenummer %1.")
                   .arg(numbers.join(QStringLiteral(", ")));
    }
    if (refusals > 0)
        out << QString()
            << QStringLiteral("Abgewiesene Wägungen (eigene Protokolleinträge, nichts gespeichert): %1.").arg(refusals);
    out << QString()
        << QStringLiteral("Kopf des Protokolls am %1: %2 Einträge, Hash %3.")
               .arg(Journal::shownTime(head.zeit))
               .arg(head.count)
               .arg(head.hash);
    if (!anchorFile.isEmpty()) {
        const QString file = QDir::toNativeSeparators(anchorFile);
        if (anchors.isEmpty()) {
            out << QStringLiteral("Keine Anker in %1.").arg(file);
        } else {
            out << QStringLiteral("%1 Anker aus %2 verglichen; der letzte: %3")
                       .arg(anchors.size())
                       .arg(file, anchors.last().line());
        }
    }
    return out;
}

namespace {

struct RowDigest
{
    qint64 id;
    Digest digest;
};

// Every row of wiegung by id with the digest of its text, read over a connection of its own; and the
// weigh numbers of the simulated ones.
void digestRows(Database& db, std::vector<RowDigest>& out, QList<qint64>& simulated)
{
    Query rows(db);
    rows.setSql(QStringLiteral("select * from wiegung order by id"));
    std::optional<Journal::RowFormatter> format;
    int idColumn = -1, simulationColumn = -1, numberColumn = -1;
    rows.each([&](const Query& q) {
        if (!format) {
            format.emplace(q.columnNames());
            idColumn = q.columnIndex(QStringLiteral("id"));
            simulationColumn = q.columnIndex(QStringLiteral("simulation"));
            numberColumn = q.columnIndex(QStringLiteral("wiegenummer"));
        }
        const int r = q.currentRow();
        out.push_back({q.field(r, idColumn).asInt(), digest(format->text(q))});
        if (simulationColumn >= 0 && q.field(r, simulationColumn).asInt() != 0)
            simulated << q.field(r, numberColumn).asInt();
        return true;
    });
}

// A row that did not match, looked at again: the row and its last entry read together, so that a
// weighing stored by a station while the check ran is not taken for a change from outside.
std::optional<Finding> recheck(Database& db, qint64 id)
{
    const QString text = Journal::rowText(db, id);
    Query q(db);
    q.setSql(QStringLiteral("select id, zeile from wiegeprotokoll where wiegung_id=? order by id desc limit 1"), {id});
    q.open();
    const bool recorded = q.hasCurrentRow() && !q.field(0, 1).value().toString().isEmpty();
    const qint64 entryId = q.field(0, 0).asInt();
    const QString expected = q.field(0, 1).value().toString();
    if (text.isEmpty()) {
        if (!recorded)
            return std::nullopt;
        return Finding{Finding::Kind::RowDeleted,
                       entryId,
                       fields(expected).value(QStringLiteral("wiegenummer")),
                       {},
                       shown(fields(expected))};
    }
    if (!recorded)
        return Finding{
            Finding::Kind::RowAdded, 0, fields(text).value(QStringLiteral("wiegenummer")), shown(fields(text)), {}};
    if (text == expected)
        return std::nullopt;
    const auto [s, e] = difference(text, expected);
    return Finding{Finding::Kind::RowChanged, entryId, fields(text).value(QStringLiteral("wiegenummer")), s, e};
}

// Whether a time has this version's form, "2026-12-12T22:35:00Z", and is a real moment. Checked by
// hand: a full check looks at every entry.
bool isUtcTime(const QString& t)
{
    if (t.size() != 20 || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' || t[16] != u':' ||
        t[19] != u'Z')
        return false;
    auto part = [&](int from, int length) {
        int v = 0;
        for (int i = from; i < from + length; ++i) {
            if (t[i] < u'0' || t[i] > u'9')
                return -1;
            v = v * 10 + (t[i].unicode() - u'0');
        }
        return v;
    };
    const int y = part(0, 4), mo = part(5, 2), d = part(8, 2), h = part(11, 2), mi = part(14, 2), s = part(17, 2);
    return y >= 0 && QDate::isValid(y, mo, d) && h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60;
}

// What is wrong with an entry's time by itself, as the rest of a sentence; empty when nothing. A time
// later than now (beyond what clocks differ) is a forged one, and an entry in the older programs'
// form after entries of this version is not one this version wrote.
QString timeProblem(const QString& zeit, bool afterUtc, const QString& latestPossible)
{
    if (isUtcTime(zeit))
        return zeit > latestPossible ? QStringLiteral("liegt in der Zukunft") : QString();
    if (zeit.endsWith(QLatin1Char('Z')) || !Journal::timeOf(zeit).isValid())
        return QStringLiteral("ist keine gültige Zeit");
    if (afterUtc)
        return QStringLiteral("hat die Form älterer Programmversionen, steht aber nach Einträgen dieser Version");
    return {};
}

// Whether the later of two consecutive entries has a time before the earlier one (both valid). Times
// of this version are UTC in one form and compare as text; those of older versions were local time,
// where the hour that repeats when summer time ends is no step back.
bool goesBack(const QString& earlier, const QString& later)
{
    if (earlier.size() == later.size() && earlier.endsWith(QLatin1Char('Z')) && later.endsWith(QLatin1Char('Z')))
        return later < earlier;
    const QDateTime a = Journal::timeOf(earlier), b = Journal::timeOf(later);
    if (b >= a)
        return false;
    if (!earlier.endsWith(QLatin1Char('Z')) && !later.endsWith(QLatin1Char('Z')) && b.secsTo(a) <= 3600) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QTimeZone::OffsetData t = zone.nextTransition(a.addSecs(-7200));
        if (t.atUtc.isValid() && t.atUtc <= a.addSecs(7200))
            return false;
    }
    return true;
}

} // namespace

Report run(Database& db, const QString& anchorFile)
{
    Report report;
    std::unordered_map<qint64, LastEntry> last;
    report.anchorFile = anchorFile;
    if (!anchorFile.isEmpty())
        report.anchors = JournalAnchors::read(anchorFile, &report.unreadableAnchors);
    // The hashes of the entries the anchors name, as the chain has them.
    std::unordered_map<qint64, QString> anchored;
    for (const JournalAnchors::Anchor& a : std::as_const(report.anchors))
        anchored.emplace(a.count, QString());

    // The rows are read and digested beside the chain, over a second connection: the check takes
    // half the time on a machine with two cores.
    std::vector<RowDigest> rows;
    QList<qint64> simulated;
    std::exception_ptr failed;
    std::thread rowReader([&] {
        try {
            Database other;
            other.openSame(db);
            digestRows(other, rows, simulated);
        } catch (...) {
            failed = std::current_exception();
        }
    });

    // The chain, in the order it was written.
    try {
        Query entries(db);
        entries.setSql(QString::fromLatin1(Journal::EntryColumns) + QStringLiteral(" order by id"));
        qint64 previousId = 0;
        QString previousHash = Journal::genesis();
        QString previousTime;
        bool seenUtc = false;
        // Clocks of stations and server may differ a little; more is no clock.
        const QString latestPossible =
            QDateTime::currentDateTimeUtc().addSecs(600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        report.head = JournalAnchors::Anchor{
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")), 0, previousHash};
        anchored[0] = previousHash;
        entries.each([&](const Query& q) {
            const Journal::Entry e = Journal::entryOf(q);
            ++report.entries;
            // A time that is wrong by itself is named as such, and the next entry is compared with the
            // last good one.
            if (const QString problem = timeProblem(e.zeit, seenUtc, latestPossible); !problem.isEmpty()) {
                report.findings << Finding{Finding::Kind::TimeInvalid, e.id, e.wiegenummer, e.zeit, problem};
            } else if (Journal::isHandedOver(e.aktion)) {
                // Made at a station while the server was away and handed over later: it keeps the
                // time it was made at, earlier than the entries before it.
            } else {
                if (!previousTime.isNull() && goesBack(previousTime, e.zeit))
                    report.findings << Finding{Finding::Kind::TimeBackwards, e.id, e.wiegenummer, e.zeit, previousTime};
                previousTime = e.zeit;
                seenUtc = seenUtc || e.zeit.endsWith(QLatin1Char('Z'));
            }
            if (const auto a = anchored.find(e.id); a != anchored.end())
                a->second = e.hash;
            if (e.id != previousId + 1) {
                Finding f{Finding::Kind::EntriesMissing, e.id, e.wiegenummer, {}, {}};
                f.expected = e.id - previousId - 1 == 1
                                 ? QStringLiteral("Eintrag %1").arg(previousId + 1)
                                 : QStringLiteral("Einträge %1 bis %2").arg(previousId + 1).arg(e.id - 1);
                report.findings << f;
            } else if (e.vorherigerHash != previousHash) {
                report.findings << Finding{Finding::Kind::LinkBroken, e.id, e.wiegenummer, {}, {}};
            }
            if (Journal::hashOf(e) != e.hash)
                report.findings << Finding{Finding::Kind::EntryChanged, e.id, e.wiegenummer, {}, {}};
            previousId = e.id;
            previousHash = e.hash;
            report.head.count = e.id;
            report.head.hash = e.hash;
            // A refused weighing has no row to compare, nor has a changed layout.
            if (e.wiegungId == 0) {
                if (e.aktion == QLatin1String(Journal::RefusedAction))
                    ++report.refusals;
                return true;
            }
            LastEntry& l = last[e.wiegungId];
            l.entryId = e.id;
            l.deleted = e.zeile.isEmpty();
            l.digest = l.deleted ? Digest{} : digest(e.zeile);
            return true;
        });
    } catch (...) {
        rowReader.join();
        throw;
    }
    rowReader.join();
    if (failed)
        std::rethrow_exception(failed);
    report.simulated = simulated;

    if (!anchorFile.isEmpty()) {
        if (report.unreadableAnchors > 0)
            report.findings << Finding{Finding::Kind::AnchorUnreadable, 0, {}, QString::number(report.unreadableAnchors),
                                       anchorFile};
        if (report.anchors.isEmpty() && report.entries > 0)
            report.findings << Finding{Finding::Kind::AnchorsMissing, 0, {}, QString::number(report.entries), anchorFile};
    }
    // Each anchor against the chain: the entry it names must still have the hash it noted.
    for (const JournalAnchors::Anchor& a : std::as_const(report.anchors)) {
        const QString now = anchored[a.count];
        if (now != a.hash)
            report.findings << Finding{Finding::Kind::AnchorMismatch, a.count, {}, now, a.line()};
    }

    // Every row against the last entry that names it; what does not match is looked at again.
    report.rows = qint64(rows.size());
    std::vector<qint64> suspects;
    for (const RowDigest& r : rows) {
        const auto it = last.find(r.id);
        if (it == last.end() || it->second.deleted) {
            suspects.push_back(r.id);
            continue;
        }
        it->second.seen = true;
        if (it->second.digest != r.digest)
            suspects.push_back(r.id);
    }
    for (const auto& [id, l] : last) {
        if (!l.seen && !l.deleted)
            suspects.push_back(id);
    }
    std::sort(suspects.begin(), suspects.end());
    QList<Finding> rowFindings;
    for (qint64 id : suspects) {
        if (const std::optional<Finding> f = recheck(db, id))
            rowFindings << *f;
    }
    // Changes first, then additions, then deletions, each by row.
    for (Finding::Kind kind : {Finding::Kind::RowChanged, Finding::Kind::RowAdded, Finding::Kind::RowDeleted})
        for (const Finding& f : rowFindings)
            if (f.kind == kind)
                report.findings << f;
    return report;
}

CodeResult lookupCode(Database& db, const QString& code)
{
    CodeResult r;
    const QString c = code.trimmed().toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{10}$"));
    if (!hex.match(c).hasMatch()) {
        r.text = QStringLiteral("\"%1\" ist kein Prüfcode: er hat 10 Zeichen aus 0-9 und a-f.").arg(code.trimmed());
        return r;
    }
    Query q(db);
    q.setSql(QString::fromLatin1(Journal::EntryColumns) + QStringLiteral(" where substr(hash, 1, 10)=? order by id"), {c});
    q.open();
    // A ticket printed while the server was away carries the code of the station's outbox; the entry
    // handed over names it.
    if (q.rowCount() == 0) {
        q.setSql(QString::fromLatin1(Journal::EntryColumns) + QStringLiteral(" where aktion like ? order by id"),
                 {QStringLiteral("%") + QLatin1String(Journal::HandedOverMark) + QStringLiteral("%Prüfcode ") + c +
                  QStringLiteral(")")});
        q.open();
    }
    for (int row = 0; row < q.rowCount(); ++row) {
        q.seek(row);
        const Journal::Entry e = Journal::entryOf(q);
        // Only an entry that still gives its own hash stands behind a ticket.
        if (Journal::hashOf(e) != e.hash)
            continue;
        r.found = true;
        r.entry = e;
        r.status = CodeResult::Status::Confirmed;
        // What happened to the weighing since: the entries after this one, and the row as it stands
        // against the last of them.
        if (e.wiegungId != 0) {
            QString expected = e.zeile;
            Query later(db);
            later.setSql(QString::fromLatin1(Journal::EntryColumns) + QStringLiteral(" where wiegung_id=? and id>? order by id"),
                         {e.wiegungId, e.id});
            later.each([&](const Query& l) {
                const Journal::Entry n = Journal::entryOf(l);
                r.later << QStringLiteral("%1, Benutzer %2: %3").arg(Journal::shownTime(n.zeit), n.benutzer, n.aktion);
                expected = n.zeile;
                return true;
            });
            const QString now = Journal::rowText(db, e.wiegungId);
            if (now != expected) {
                if (now.isEmpty()) {
                    r.later << QStringLiteral("außerhalb der Programme gelöscht");
                } else {
                    const auto [stored, wanted] = difference(now, expected);
                    r.later << (expected.isEmpty() ? QStringLiteral("außerhalb der Programme wieder angelegt: %1").arg(stored)
                                                   : QStringLiteral("außerhalb der Programme verändert: %1 (laut Protokoll: %2)")
                                                         .arg(stored, wanted));
                }
            }
            if (now.isEmpty())
                r.status = CodeResult::Status::Deleted;
            else if (!r.later.isEmpty() || now != e.zeile)
                r.status = CodeResult::Status::ChangedLater;
        }
        const QString what = QStringLiteral("Wiegenummer %1, %2 am %3, Benutzer %4")
                                 .arg(number(e.wiegenummer), e.aktion, Journal::shownTime(e.zeit), e.benutzer);
        switch (r.status) {
        case CodeResult::Status::Confirmed:
            r.text = QStringLiteral("Prüfcode %1 bestätigt: %2.").arg(c, what);
            break;
        case CodeResult::Status::ChangedLater:
            r.text = QStringLiteral("Prüfcode %1 später geändert: %2. Danach:").arg(c, what);
            break;
        case CodeResult::Status::Deleted:
            r.text = QStringLiteral("Prüfcode %1 gelöscht: %2. Danach:").arg(c, what);
            break;
        case CodeResult::Status::Unknown:
            break;
        }
        for (const QString& l : std::as_const(r.later))
            r.text += QStringLiteral("\n    ") + l;
        return r;
    }
    r.text = QStringLiteral("Prüfcode %1 abgelehnt: kein Eintrag des Wiegeprotokolls passt dazu.").arg(c);
    return r;
}

void toPdf(const Report& report, const QString& path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
    pdf.setTitle(QStringLiteral("Prüfung des Wiegeprotokolls"));
    pdf.setCreator(QStringLiteral("Pondamir"));
    QTextDocument doc;
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(9);
    f.setStyleStrategy(QFont::PreferNoShaping);
    doc.setDefaultFont(f);
    QString text = QStringLiteral("Prüfung des Wiegeprotokolls\n%1\n%2, SHA-256 %3\n\n")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                            QStringLiteral("Pondamir ") + SoftwareIdentity::version(), SoftwareIdentity::programHash());
    text += report.lines().join(QLatin1Char('\n'));
    doc.setPlainText(text);
    // Without a page size of its own the document is laid out on the writer's pages at its font's size.
    doc.print(&pdf);
    if (!QFileInfo(path).exists())
        throw std::runtime_error("PDF nicht geschrieben");
}

} // namespace JournalCheck
