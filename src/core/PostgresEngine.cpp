#include "PostgresEngine.h"

#include "DatabaseError.h"
#include "GermanText.h"

#include <algorithm>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>
#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <vector>

namespace {

// Type numbers of the server's built-in types that need more than a text.
constexpr Oid BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26, Float4Oid = 700,
              Float8Oid = 701, DateOid = 1082, TimestampOid = 1114, TimestampTzOid = 1184, NumericOid = 1700;

// Writers of all stations queue at this lock, as they queue for the write lock of the file: the
// weigh numbers and the journal's chain are continued by one station at a time. One lock per schema
// (advisory locks belong to their database already).
constexpr int WriteLock = 0x506f6e64;

DatabaseError::Reason reasonOf(const QByteArray& s)
{
    // lock_not_available, deadlock_detected, serialization_failure
    if (s == "55P03" || s == "40P01" || s == "40001")
        return DatabaseError::Reason::Locked;
    if (s == "53100")
        return DatabaseError::Reason::Full;
    return DatabaseError::Reason::Other;
}

// libpq's message on one line (it indents its hints on lines of their own).
QString text(const char* s)
{
    return QString::fromUtf8(s).simplified();
}


QVariant valueOf(const PGresult* r, int row, int column)
{
    if (PQgetisnull(r, row, column))
        return {};
    const char* v = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (PQftype(r, column)) {
    case Int8Oid:
    case Int4Oid:
    case Int2Oid:
    case OidOid:
        return QVariant(qint64(QByteArray::fromRawData(v, length).toLongLong()));
    case Float4Oid:
    case Float8Oid:
        return QVariant(QByteArray::fromRawData(v, length).toDouble());
    case NumericOid: {
        // Sums of integers are numeric on the server and integers on the file.
        const QByteArray n = QByteArray::fromRawData(v, length);
        bool ok = false;
        if (!n.contains('.')) {
            const qint64 i = n.toLongLong(&ok);
            if (ok)
                return QVariant(i);
        }
        return QVariant(n.toDouble());
    }
    case BoolOid:
        return QVariant(qint64(v[0] == 't' ? 1 : 0));
    case ByteaOid: {
        size_t size = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &size);
        QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(size));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    case TimestampOid:
    case TimestampTzOid:
        // To the second, without a zone, as the file keeps it.
        return QVariant(QString::fromUtf8(v, qMin(length, 19)));
    default:
        return QVariant(QString::fromUtf8(v, length));
    }
}

QByteArray valueText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return GermanText::sqlDateTime(v.toDateTime()).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

// One value in COPY's text format.
void appendCopyValue(QByteArray& line, const QVariant& v)
{
    if (v.isNull()) {
        line += "\\N";
        return;
    }
    QByteArray t;
    if (v.typeId() == QMetaType::QByteArray)
        t = "\\x" + v.toByteArray().toHex();
    else
        t = valueText(v);
    for (char c : t) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

// The parts of a connection URI that the checks before connecting need.
struct Address
{
    QString user, host, hostaddr, port, dbname, sslmode, password, service;
};

// Where the server is, for messages: never the password. Several hosts (one of them the one to
// write to) each with their port: "h1:5432,h2:5433/db".
QString describe(const Address& a)
{
    const QString hosts = a.host.isEmpty() ? (a.hostaddr.isEmpty() ? QStringLiteral("localhost") : a.hostaddr) : a.host;
    const QStringList names = hosts.split(QLatin1Char(','));
    const QStringList ports = a.port.split(QLatin1Char(','));
    QStringList each;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString port = ports.size() == 1 ? ports[0] : ports.value(i);
        each << (port.isEmpty() ? names[i] : names[i] + QLatin1Char(':') + port);
    }
    QString where = each.join(QLatin1Char(','));
    if (!a.dbname.isEmpty())
        where += QLatin1Char('/') + a.dbname;
    if (!a.user.isEmpty())
        where = a.user + QLatin1Char('@') + where;
    return where;
}

// A character of the user name or password that ends it in the URI is taken for the next part of
// the address: the password would end up in the host or database name, and so in messages. Such a
// URI is refused before libpq reads it. (Whatever stands before the last "@" is taken for user and
// password; an "@" elsewhere, in a parameter, is written %40 as well.)
void requireReadable(const QString& uri)
{
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    const QString rest = scheme < 0 ? uri : uri.mid(scheme + 3);
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    const QString credentials = at < 0 ? QString() : rest.left(at);
    static const QRegularExpression badPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (credentials.contains(QLatin1Char('@')) || credentials.contains(QLatin1Char('/')) ||
        credentials.contains(badPercent))
        throw DatabaseError(QStringLiteral("Benutzername oder Kennwort in der Verbindungsdatei enthalten ein Zeichen, "
                                           "das in der Adresse anders geschrieben werden muss: %25 für %, %40 für @, "
                                           "%2F für /. Die Adresse wird so nicht verwendet."));
}

Address parse(const QString& uri)
{
    requireReadable(uri);
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = QString::fromUtf8(error ? error : "");
        PQfreemem(error);
        QString hint;
        if (reason.contains(QLatin1String("percent")))
            hint = QStringLiteral(" Ein % wird in der Adresse als %25 geschrieben.");
        else if (reason.contains(QLatin1String("spaces")))
            hint = QStringLiteral(" Ein Leerzeichen wird in der Adresse als %20 geschrieben.");
        throw DatabaseError(QStringLiteral("Die Verbindungsdatei enthält keine gültige Adresse eines Datenbankservers "
                                           "(postgresql://benutzer@server:5432/datenbank).%1")
                                .arg(hint));
    }
    Address a;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QByteArray k(o->keyword);
        const QString v = o->val ? QString::fromUtf8(o->val) : QString();
        if (k == "host")
            a.host = v;
        else if (k == "hostaddr")
            a.hostaddr = v;
        else if (k == "port")
            a.port = v;
        else if (k == "dbname")
            a.dbname = v;
        else if (k == "user")
            a.user = v;
        else if (k == "sslmode")
            a.sslmode = v;
        else if (k == "password")
            a.password = v;
        else if (k == "service")
            a.service = v;
    }
    PQconninfoFree(options);
    return a;
}

// This machine: libpq's socket (no host, or a socket folder), "localhost", 127.0.0.0/8 and ::1. Other
// names are not looked up: a name that leads here today may be pointed elsewhere tomorrow.
bool sameMachine(const QString& host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')) ||
        host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// Where libpq will connect: the numeric addresses where given, else the names, else its environment.
// A service of libpq's service file may lead anywhere.
bool onThisMachine(const Address& a)
{
    if (!a.service.isEmpty() || !qEnvironmentVariableIsEmpty("PGSERVICE"))
        return false;
    QString targets = a.hostaddr.isEmpty() ? qEnvironmentVariable("PGHOSTADDR") : a.hostaddr;
    if (targets.isEmpty())
        targets = a.host.isEmpty() ? qEnvironmentVariable("PGHOST") : a.host;
    const QStringList list = targets.split(QLatin1Char(','));
    return std::all_of(list.cbegin(), list.cend(), [](const QString& h) { return sameMachine(h.trimmed()); });
}

// libpq's words with the password taken out, should any of them ever quote it.
QString withoutSecret(QString text, const QString& password)
{
    if (password.size() >= 3) {
        text.replace(password, QStringLiteral("***"));
        text.replace(QString::fromUtf8(QUrl::toPercentEncoding(password)), QStringLiteral("***"));
    }
    return text;
}

const char* const CertificateSteps =
    "Das Wurzelzertifikat, mit dem das Zertifikat des Servers ausgestellt ist, gehört auf dieser Station nach "
    "~/.postgresql/root.crt des Benutzers, unter dem die Station läuft, oder wird in der Verbindungsdatei mit "
    "sslrootcert=… genannt; der Name im Zertifikat des Servers muss der Servername der Verbindungsdatei sein "
    "(siehe README).";

// Waits until the socket is ready for events or the deadline passes: what it is ready for, 0 at the
// deadline. A fault of the socket counts as ready: libpq then finds out what it is.
short waitFor(int socket, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return 0;
        pollfd p{};
        p.fd = socket;
        p.events = events;
        const int n = ::poll(&p, 1, left < 0 ? 60000 : int(qMin<qint64>(left, 60000)));
        if (n > 0)
            return p.revents ? p.revents : events;
        if (n < 0 && errno != EINTR)
            return events;
    }
}

// "3 Sekunden", "1 Sekunde", "2,5 Sekunden".
QString seconds(int ms)
{
    if (ms == 1000)
        return QStringLiteral("1 Sekunde");
    return QStringLiteral("%1 Sekunden").arg(GermanText::number(ms / 1000.0));
}

} // namespace

PostgresEngine::~PostgresEngine()
{
    drop();
}

QString PostgresEngine::forLibpq(const QString& uri, int* deadlineMs)
{
    const qsizetype mark = uri.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return uri;
    QStringList kept;
    for (const QString& part : uri.mid(mark + 1).split(QLatin1Char('&'))) {
        if (!part.startsWith(QLatin1String("antwortfrist="), Qt::CaseInsensitive)) {
            kept << part;
            continue;
        }
        QString value = part.mid(13);
        value.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double s = value.toDouble(&ok);
        if (!ok || s < 0.1 || s > 3600)
            throw DatabaseError(QStringLiteral("Die Antwortfrist in der Verbindungsdatei (antwortfrist=%1) ist keine "
                                               "Zahl von Sekunden zwischen 0,1 und 3600.")
                                    .arg(part.mid(13)));
        if (deadlineMs)
            *deadlineMs = int(s * 1000 + 0.5);
    }
    return kept.isEmpty() ? uri.left(mark) : uri.left(mark + 1) + kept.join(QLatin1Char('&'));
}

std::unique_ptr<PostgresEngine> PostgresEngine::connect(const QString& uri, int lockTimeoutMs, int deadlineMs)
{
    int deadline = deadlineMs;
    const QString target = forLibpq(uri, &deadline);
    const Address address = parse(target);
    const QString where = describe(address);
    // To another machine only encrypted, and only to the server whose certificate this station
    // trusts: otherwise whoever redirects the traffic reads the password and the weighings.
    const bool local = onThisMachine(address);
    if (!local && (address.sslmode == QLatin1String("disable") || address.sslmode == QLatin1String("allow") ||
                   address.sslmode == QLatin1String("prefer")))
        throw DatabaseError(
            QStringLiteral("Die Verbindung zum Datenbankserver %1 auf einem anderen Rechner wäre nicht verschlüsselt "
                           "(sslmode=%2); so verbindet sich die Station nicht, denn Kennwort und Wiegungen wären im "
                           "Netz mitzulesen. Auf dem Server TLS einschalten (ssl = on mit Zertifikat und Schlüssel "
                           "des Servers) und sslmode aus der Verbindungsdatei nehmen: dann prüft die Station das "
                           "Zertifikat (sslmode=verify-full). %3")
                .arg(where, address.sslmode, QLatin1String(CertificateSteps)));

    std::unique_ptr<PostgresEngine> e(new PostgresEngine);
    e->m_lockTimeoutMs = lockTimeoutMs;
    e->m_deadlineMs = deadline;
    e->m_uri = target.toUtf8();
    e->m_local = local;
    e->m_where = where;
    e->m_password = address.password;
    e->open(QDeadlineTimer(e->m_deadlineMs));
    return e;
}

void PostgresEngine::open(const QDeadlineTimer& deadline)
{
    // Defaults first: what the connection file says overrides them. Keepalives notice a server
    // that is gone while the station is idle.
    std::vector<const char*> keys = {"keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                                     "application_name"};
    std::vector<const char*> values = {"15", "5", "3", "15000", "pondamir"};
    if (!m_local) {
        keys.push_back("sslmode");
        values.push_back("verify-full");
    }
    keys.push_back("dbname");
    values.push_back(m_uri.constData());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // libpq's own connect_timeout only holds for a blocking connect; this one is polled, so that a
    // server that takes the connection and then says nothing costs no more than the deadline.
    PGconn* conn = PQconnectStartParams(keys.data(), values.data(), 1);
    if (!conn)
        throw DatabaseError(QStringLiteral("Der Datenbankserver %1 ist nicht erreichbar.").arg(m_where), {},
                            DatabaseError::Reason::Unreachable);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (!waitFor(PQsocket(conn), state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
            PQfinish(conn);
            throw DatabaseError(
                QStringLiteral("Der Datenbankserver %1 antwortet nicht (seit %2).").arg(m_where, seconds(m_deadlineMs)),
                {}, DatabaseError::Reason::Unreachable);
        }
        state = PQconnectPoll(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString reason = withoutSecret(text(PQerrorMessage(conn)), m_password);
        const bool needsPassword = PQconnectionNeedsPassword(conn);
        PQfinish(conn);
        const QString& where = m_where;
        if (needsPassword)
            throw DatabaseError(QStringLiteral("Der Datenbankserver %1 verlangt ein Kennwort; weder die Verbindungsdatei "
                                               "noch die Kennwortdatei nennt eines.")
                                    .arg(where));
        if (reason.contains(QLatin1String("authentication failed")) || reason.contains(QLatin1String("pg_hba.conf")) ||
            reason.contains(QLatin1String("role \"")))
            throw DatabaseError(
                QStringLiteral("Der Datenbankserver %1 hat die Anmeldung abgewiesen: %2").arg(where, reason));
        if (reason.contains(QLatin1String("database \"")) && reason.contains(QLatin1String("does not exist")))
            throw DatabaseError(
                QStringLiteral("Die Datenbank auf dem Server %1 gibt es nicht: %2").arg(where, reason));
        if (reason.contains(QLatin1String("does not support SSL")))
            throw DatabaseError(
                QStringLiteral("Der Datenbankserver %1 bietet keine verschlüsselte Verbindung an: %2. Auf "
                               "dem Server TLS einschalten (ssl = on mit Zertifikat und Schlüssel des "
                               "Servers). %3")
                    .arg(where, reason, QLatin1String(CertificateSteps)));
        if (reason.contains(QLatin1String("certificate"), Qt::CaseInsensitive) || reason.contains(QLatin1String("SSL")))
            throw DatabaseError(QStringLiteral("Die Station verbindet sich nicht mit dem Datenbankserver %1, weil sie "
                                               "ihn nicht als den richtigen Server erkennen kann: %2. %3")
                                    .arg(where, reason, QLatin1String(CertificateSteps)));
        // Refused, gone, starting up, or (with several hosts) none of them the one to write to.
        throw DatabaseError(QStringLiteral("Der Datenbankserver %1 ist nicht erreichbar.").arg(where), {},
                            DatabaseError::Reason::Unreachable);
    }
    if (PQserverVersion(conn) < 130000) {
        PQfinish(conn);
        throw DatabaseError(
            QStringLiteral("Der Datenbankserver %1 ist zu alt (PostgreSQL 13 oder neuer wird gebraucht).").arg(m_where));
    }
    // Notices of the server are no news for the operator; errors come with their statements. What
    // arrives between statements is the server ending the session (a restart, a terminated backend).
    m_goodbye = false;
    PQsetNoticeReceiver(
        conn,
        [](void* engine, const PGresult* r) {
            const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
            if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
                static_cast<PostgresEngine*>(engine)->m_goodbye = true;
        },
        this);
    // Sending never blocks either: a server that stops reading fills the socket's buffer.
    PQsetnonblocking(conn, 1);
    m_conn = conn;
    QString host = QString::fromUtf8(PQhost(conn));
    if (host.startsWith(QLatin1Char('/')))
        host = QStringLiteral("localhost");
    m_location = QStringLiteral("%1@%2:%3/%4")
                     .arg(QString::fromUtf8(PQuser(conn)), host, QString::fromUtf8(PQport(conn)),
                          QString::fromUtf8(PQdb(conn)));
    // The session's settings count to the connection's time.
    m_within = deadline;
    struct Reset
    {
        std::optional<QDeadlineTimer>& within;
        ~Reset() { within.reset(); }
    } reset{m_within};
    configureSession();
}

void PostgresEngine::reconnect()
{
    ensureConnection(QDeadlineTimer(m_deadlineMs), Repeat::Allowed);
}

QString PostgresEngine::userOf(const QString& uri)
{
    try {
        return parse(forLibpq(uri)).user;
    } catch (const DatabaseError&) {
        return {};
    }
}

void PostgresEngine::configureSession()
{
    PQsetClientEncoding(m_conn, "UTF8");
    exec(QStringLiteral("SET lock_timeout = %1; SET DateStyle = 'ISO, YMD'; SET client_min_messages = warning;"
                        " SET extra_float_digits = 1; SET standard_conforming_strings = on")
             .arg(m_lockTimeoutMs));
}

void PostgresEngine::drop()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

void PostgresEngine::failUnreachable()
{
    drop();
    throw DatabaseError(QStringLiteral("Der Datenbankserver %1 ist nicht erreichbar.").arg(m_where), {},
                        DatabaseError::Reason::Unreachable);
}

void PostgresEngine::failNotAnswering()
{
    // A server that does not answer would not answer a cancel request either: the connection is
    // given up, and the server ends the statement when it notices.
    drop();
    throw DatabaseError(
        QStringLiteral("Der Datenbankserver %1 antwortet nicht (seit %2).").arg(m_where, seconds(m_deadlineMs)), {},
        DatabaseError::Reason::Unreachable);
}

bool PostgresEngine::diedWhileIdle()
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        return true;
    // An idle connection has nothing to read, except the server's goodbye (a restart, a terminated
    // session) and the end of the connection after it.
    for (int i = 0; i < 16; ++i) {
        pollfd p{};
        p.fd = PQsocket(m_conn);
        p.events = POLLIN;
        if (::poll(&p, 1, 0) <= 0)
            return false;
        // PQisBusy reads what came: a goodbye reaches the notice receiver before the end is seen.
        if (!PQconsumeInput(m_conn) || (PQisBusy(m_conn), m_goodbye) || PQstatus(m_conn) != CONNECTION_OK)
            return true;
    }
    return false;
}

void PostgresEngine::ensureConnection(const QDeadlineTimer& deadline, Repeat repeat)
{
    if (m_conn && !diedWhileIdle())
        return;
    drop();
    // A transaction, or a session's own state, does not survive its connection.
    if (m_inTransaction || repeat == Repeat::Never)
        failUnreachable();
    open(deadline);
}

bool PostgresEngine::flushWithin(const QDeadlineTimer& deadline)
{
    for (;;) {
        const int rest = PQflush(m_conn);
        if (rest == 0)
            return true;
        if (rest < 0)
            return false;
        const short ready = waitFor(PQsocket(m_conn), POLLIN | POLLOUT, deadline);
        if (!ready)
            failNotAnswering();
        if ((ready & POLLIN) && !PQconsumeInput(m_conn))
            return false;
    }
}

void PostgresEngine::awaitResult(QDeadlineTimer& deadline, int spanMs)
{
    while (PQisBusy(m_conn)) {
        if (!waitFor(PQsocket(m_conn), POLLIN, deadline))
            failNotAnswering();
        if (!PQconsumeInput(m_conn))
            failUnreachable();
        // The time runs from the server's last word: a long result that keeps coming is no hang.
        if (!m_within && spanMs > 0)
            deadline = QDeadlineTimer(spanMs);
    }
}

void PostgresEngine::call(const std::function<bool(pg_conn*)>& send, const std::function<void(pg_result*)>& handle,
                          Repeat repeat, int extraMs)
{
    const int span = m_deadlineMs + extraMs;
    QDeadlineTimer deadline = m_within ? *m_within : QDeadlineTimer(span);
    m_sent = false;
    for (int attempt = 0;; ++attempt) {
        ensureConnection(deadline, repeat);
        if (send(m_conn) && flushWithin(deadline))
            break;
        // The statement did not leave complete, so the server never ran it: it may go once more on
        // a new connection (never within a transaction, which went with the old one).
        drop();
        if (attempt > 0 || m_inTransaction || repeat == Repeat::Never)
            failUnreachable();
    }
    m_sent = true;
    std::exception_ptr failure;
    for (;;) {
        awaitResult(deadline, m_within ? 0 : span);
        std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQgetResult(m_conn), PQclear);
        if (!r)
            break;
        if (failure)
            continue;
        try {
            handle(r.get());
        } catch (...) {
            // The rest of the result is read all the same: the connection stays usable.
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QString PostgresEngine::translate(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            // "?" takes the next value, "?N" the Nth, as on the file.
            qsizetype digits = i + 1;
            while (digits < sql.size() && sql[digits].isDigit())
                ++digits;
            if (digits > i + 1) {
                const int n = sql.mid(i + 1, digits - i - 1).toInt();
                number = qMax(number, n);
                out += QLatin1Char('$') + QString::number(n);
                i = digits - 1;
            } else {
                out += QLatin1Char('$') + QString::number(++number);
            }
        } else {
            out += c;
        }
    }
    static const QRegularExpression hint(QStringLiteral("\\s+INDEXED\\s+BY\\s+\\w+"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (out.contains(QLatin1String("INDEXED"), Qt::CaseInsensitive))
        out.replace(hint, QString());
    return out;
}

void PostgresEngine::exec(const QString& sql)
{
    execWith(sql, Repeat::Allowed);
}

void PostgresEngine::execWith(const QString& sql, Repeat repeat, int extraMs)
{
    const QByteArray statement = sql.toUtf8();
    ServerError error;
    call([&](PGconn* c) { return PQsendQuery(c, statement.constData()) == 1; },
         [&](PGresult* r) {
             const ExecStatusType status = PQresultStatus(r);
             if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
                 m_changes = QByteArray(PQcmdTuples(r)).toInt();
             else if (error.message.isEmpty())
                 error = errorOf(r, m_conn);
         },
         repeat, extraMs);
    if (!error.message.isEmpty())
        fail(error);
}

void PostgresEngine::run(const QString& sql, const QVariantList& values, ResultSink* sink)
{
    runWith(sql, values, sink, Repeat::Allowed);
}

void PostgresEngine::runWith(const QString& sql, const QVariantList& values, ResultSink* sink, Repeat repeat)
{
    const QByteArray statement = translate(sql).toUtf8();
    const int n = int(values.size());
    std::vector<QByteArray> texts(static_cast<size_t>(n));
    std::vector<const char*> pointers(size_t(n), nullptr);
    std::vector<int> lengths(size_t(n), 0), formats(size_t(n), 0);
    std::vector<Oid> types(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            continue;
        if (v.typeId() == QMetaType::QByteArray) {
            texts[size_t(i)] = v.toByteArray();
            formats[size_t(i)] = 1;
            types[size_t(i)] = ByteaOid;
        } else {
            texts[size_t(i)] = valueText(v);
        }
        pointers[size_t(i)] = texts[size_t(i)].constData();
        lengths[size_t(i)] = int(texts[size_t(i)].size());
    }

    bool columnsSent = false, stopped = false;
    ServerError error;
    auto sendColumns = [&](const PGresult* r) {
        if (columnsSent || !sink)
            return;
        columnsSent = true;
        const int count = PQnfields(r);
        QStringList names;
        std::vector<bool> isDate(size_t(count), false);
        for (int c = 0; c < count; ++c) {
            const QString name = QString::fromUtf8(PQfname(r, c));
            const auto table = m_namesByOid.constFind(PQftable(r, c));
            if (table != m_namesByOid.constEnd() && table->contains(name))
                names << table->value(name);
            else
                names << m_names.value(name, name);
            const Oid t = PQftype(r, c);
            isDate[size_t(c)] = t == TimestampOid || t == TimestampTzOid || t == DateOid;
        }
        sink->columns(names, isDate);
    };
    auto send = [&](PGconn* c) {
        if (!PQsendQueryParams(c, statement.constData(), n, types.data(), pointers.data(), lengths.data(),
                               formats.data(), 0))
            return false;
        if (sink)
            PQsetSingleRowMode(c);
        return true;
    };
    auto handle = [&](PGresult* r) {
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
            if (stopped)
                break;
            sendColumns(r);
            for (int row = 0; sink && !stopped && row < PQntuples(r); ++row) {
                const int count = PQnfields(r);
                std::vector<QVariant> rowValues(static_cast<size_t>(count));
                for (int c = 0; c < count; ++c)
                    rowValues[size_t(c)] = valueOf(r, row, c);
                if (!sink->row(std::move(rowValues))) {
                    // The rest of the result is not wanted: the server stops sending it.
                    stopped = true;
                    if (PGcancel* cancel = PQgetCancel(m_conn)) {
                        char buffer[256];
                        PQcancel(cancel, buffer, sizeof buffer);
                        PQfreeCancel(cancel);
                    }
                }
            }
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                m_changes = QByteArray(PQcmdTuples(r)).toInt();
            break;
        case PGRES_COMMAND_OK:
            m_changes = QByteArray(PQcmdTuples(r)).toInt();
            break;
        default:
            if (error.message.isEmpty() && !stopped)
                error = errorOf(r, m_conn);
        }
    };
    call(send, handle, repeat);
    if (!error.message.isEmpty())
        fail(error);
}

void PostgresEngine::setDeclaredNames(QHash<QString, QString> names, QHash<QString, QHash<QString, QString>> byTable)
{
    m_names = std::move(names);
    m_namesByTable = std::move(byTable);
}

void PostgresEngine::readTableNumbers()
{
    struct Numbers : ResultSink
    {
        QHash<unsigned int, QString> oids;
        void columns(const QStringList&, const std::vector<bool>&) override {}
        bool row(std::vector<QVariant>&& v) override
        {
            oids.insert(v[0].toUInt(), v[1].toString());
            return true;
        }
    } numbers;
    run(QStringLiteral("SELECT c.oid, c.relname FROM pg_catalog.pg_class c WHERE c.relnamespace ="
                       " (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = current_schema())"
                       " AND c.relkind IN ('r', 'v')"),
        {}, &numbers);
    m_namesByOid.clear();
    for (auto it = numbers.oids.cbegin(); it != numbers.oids.cend(); ++it) {
        if (m_namesByTable.contains(it.value()))
            m_namesByOid.insert(it.key(), m_namesByTable.value(it.value()));
    }
}

PostgresEngine::Standing PostgresEngine::standing()
{
    struct Row : ResultSink
    {
        std::vector<QVariant> values;
        void columns(const QStringList&, const std::vector<bool>&) override {}
        bool row(std::vector<QVariant>&& v) override
        {
            values = std::move(v);
            return true;
        }
    } row;
    run(QStringLiteral(
            "SELECT current_user::text, (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user),"
            " COALESCE((SELECT pg_has_role(current_user, c.relowner, 'MEMBER') FROM pg_catalog.pg_class c"
            "   WHERE c.oid = to_regclass(quote_ident(current_schema()) || '.wiegeprotokoll')), false),"
            " COALESCE((SELECT pg_has_role(current_user, n.nspowner, 'MEMBER') FROM pg_catalog.pg_namespace n"
            "   WHERE n.nspname = current_schema()), false),"
            " (SELECT pg_has_role(current_user, d.datdba, 'MEMBER') FROM pg_catalog.pg_database d"
            "   WHERE d.datname = current_database()),"
            " COALESCE((SELECT has_table_privilege(c.oid, 'UPDATE') OR has_table_privilege(c.oid, 'DELETE')"
            "   OR has_table_privilege(c.oid, 'TRUNCATE') OR has_table_privilege(c.oid, 'TRIGGER')"
            "   FROM pg_catalog.pg_class c WHERE c.oid = to_regclass(quote_ident(current_schema()) || "
            "'.wiegeprotokoll')), false),"
            " COALESCE(has_schema_privilege(current_schema(), 'CREATE'), false),"
            " (SELECT pg_has_role(current_user, c.relowner, 'MEMBER') FROM pg_catalog.pg_class c"
            "   WHERE c.oid = to_regclass(quote_ident(current_schema()) || '.schemaversion'))"),
        {}, &row);
    Standing s;
    if (row.values.size() < 8)
        return s;
    s.role = row.values[0].toString();
    s.superuser = row.values[1].toBool();
    s.ownsJournal = row.values[2].toBool();
    s.ownsSchema = row.values[3].toBool();
    s.ownsDatabase = row.values[4].toBool();
    s.mayChangeJournal = row.values[5].toBool();
    s.mayCreateTables = row.values[6].toBool();
    // Without the version table there is nothing to upgrade; with it, only its owner may.
    s.mayChangeSchema = row.values[7].isNull() ? s.mayCreateTables : row.values[7].toBool();
    return s;
}

qint64 PostgresEngine::lastInsertId()
{
    // lastval() belongs to the session: on a new connection there is none.
    FirstValue id;
    runWith(QStringLiteral("SELECT lastval()"), {}, &id, Repeat::Never);
    return id.value.toLongLong();
}

int PostgresEngine::changes() const
{
    return m_changes;
}

void PostgresEngine::beginWrite()
{
    exec(QStringLiteral("BEGIN"));
    m_inTransaction = true;
    try {
        // This may wait for another station's transaction as long as the lock timeout allows: a
        // server that still answers after that says so.
        execWith(QStringLiteral("SELECT pg_advisory_xact_lock(%1, hashtext(current_schema()))").arg(WriteLock),
                 Repeat::Never, m_lockTimeoutMs);
    } catch (...) {
        rollback();
        throw;
    }
}

void PostgresEngine::commit()
{
    // Whatever happens, the transaction is over: committed, refused and rolled back by the server,
    // or gone with the connection.
    struct End
    {
        bool& open;
        ~End() { open = false; }
    } end{m_inTransaction};
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const DatabaseError& e) {
        // Sent and never answered: the server may have committed before it went silent.
        if (e.reason() != DatabaseError::Reason::Unreachable || !m_sent)
            throw;
        throw DatabaseError(e.message() + QStringLiteral(" Ob die Änderung noch gespeichert wurde, ist nicht bekannt."),
                            {}, DatabaseError::Reason::Unreachable);
    }
}

void PostgresEngine::rollback()
{
    struct End
    {
        bool& open;
        ~End() { open = false; }
    } end{m_inTransaction};
    if (!m_conn || PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return;
    if (PQstatus(m_conn) != CONNECTION_OK) {
        drop();
        return;
    }
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError& e) {
        // The server rolls back a transaction whose connection is gone.
        if (e.reason() != DatabaseError::Reason::Unreachable)
            throw;
    }
}

bool PostgresEngine::hasTables()
{
    FirstValue n;
    run(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema()"), {}, &n);
    return n.value.toLongLong() > 0;
}

int PostgresEngine::schemaVersion()
{
    FirstValue exists;
    run(QStringLiteral("SELECT to_regclass(quote_ident(current_schema()) || '.schemaversion') IS NOT NULL"), {},
        &exists);
    if (exists.value.toLongLong() == 0)
        return 0;
    FirstValue v;
    run(QStringLiteral("SELECT max(version) FROM schemaversion"), {}, &v);
    return v.value.toInt();
}

void PostgresEngine::setSchemaVersion(int version)
{
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schemaversion (version integer NOT NULL);"
                        " DELETE FROM schemaversion; INSERT INTO schemaversion (version) VALUES (%1)")
             .arg(version));
}

QString PostgresEngine::location() const
{
    return m_location;
}

void PostgresEngine::insertRows(const QString& table, const QStringList& columns,
                                const std::function<void(const RowPut& put)>& produce)
{
    // A copy of a whole database: the server may take its time over a large table, but a server
    // that says nothing for the deadline is still given up.
    const int span = qMax(m_deadlineMs, 60000);
    QDeadlineTimer deadline(span);
    ensureConnection(deadline, Repeat::Allowed);
    const QByteArray copy =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    if (!PQsendQuery(m_conn, copy.constData()) || !flushWithin(deadline))
        failUnreachable();
    auto collect = [&](ServerError& error) {
        for (;;) {
            awaitResult(deadline, span);
            std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQgetResult(m_conn), PQclear);
            if (!r || PQresultStatus(r.get()) == PGRES_COPY_IN)
                return;
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && error.message.isEmpty())
                error = errorOf(r.get(), m_conn);
        }
    };
    ServerError error;
    collect(error);
    if (!error.message.isEmpty())
        fail(error);
    // Waits while libpq's buffer is full, reading what the server says meanwhile.
    auto wait = [&] {
        const short ready = waitFor(PQsocket(m_conn), POLLIN | POLLOUT, deadline);
        if (!ready)
            failNotAnswering();
        if ((ready & POLLIN) && !PQconsumeInput(m_conn))
            failUnreachable();
        deadline = QDeadlineTimer(span);
    };
    QByteArray buffer;
    auto flush = [&] {
        while (!buffer.isEmpty()) {
            const int put = PQputCopyData(m_conn, buffer.constData(), int(buffer.size()));
            if (put < 0)
                failUnreachable();
            if (put == 1)
                buffer.clear();
            else
                wait();
        }
    };
    QString abandoned;
    try {
        produce([&](const QVariantList& row) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (i > 0)
                    buffer += '\t';
                appendCopyValue(buffer, row[i]);
            }
            buffer += '\n';
            if (buffer.size() > (1 << 20))
                flush();
        });
        flush();
    } catch (const std::exception& e) {
        if (!m_conn)
            throw; // the connection is gone, and the copy with it
        abandoned = QString::fromUtf8(e.what());
    }
    const QByteArray why = abandoned.toUtf8();
    for (;;) {
        const int ended = PQputCopyEnd(m_conn, abandoned.isEmpty() ? nullptr : why.constData());
        if (ended < 0)
            failUnreachable();
        if (ended == 1)
            break;
        wait();
    }
    if (!flushWithin(deadline))
        failUnreachable();
    collect(error);
    if (!abandoned.isEmpty())
        throw DatabaseError(abandoned);
    if (!error.message.isEmpty())
        fail(error);
}

PostgresEngine::ServerError PostgresEngine::errorOf(const pg_result* r, const pg_conn* conn)
{
    if (!r)
        return {text(PQerrorMessage(conn)), {}};
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return {text(PQresultErrorMessage(r)), state ? QByteArray(state) : QByteArray()};
}

void PostgresEngine::fail(const ServerError& error)
{
    // A server shutting down or restarting ends the statement with an error and then the connection.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || error.state.startsWith("57P") || error.state.startsWith("08"))
        failUnreachable();
    throw DatabaseError(error.message, {}, reasonOf(error.state));
}

bool PostgresEngine::answers(const QString& uri, int timeoutMs, bool* silent)
{
    QByteArray target;
    try {
        target = forLibpq(uri).toUtf8();
    } catch (const DatabaseError&) {
        return false;
    }
    const QByteArray seconds = QByteArray::number(qMax(2, (timeoutMs + 999) / 1000));
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {seconds.constData(), target.constData(), nullptr};
    const PGPing r = PQpingParams(keys, values, 1);
    if (silent)
        *silent = r == PQPING_NO_RESPONSE;
    return r == PQPING_OK;
}
