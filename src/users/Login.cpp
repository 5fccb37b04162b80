/*
 * Checks logins against the benutzer table, slows down repeated wrong passwords per user name, and
 * changes a user's own password. attempt and changePassword both test a password with matches,
 * which accepts a hash or a plain text. A successful login replaces an outdated or plain stored
 * value with a new hash. Throttle keeps one failure record per folded name and measures every wait
 * on the shared static clock, so failed, succeeded and waitFor must be given the same name.
 */
#include "Login.h"

#include "Database.h"
#include "PasswordHash.h"
#include "Query.h"

#include <QElapsedTimer>

namespace Login {

namespace {

// Always stores a fresh hash, never the plain text; used both to upgrade a stored value after a
// login and to set a new password.
void storeHash(Database& db, qint64 id, const QString& password)
{
    Query(db)
        .setSql(QStringLiteral("Update benutzer set kennwort=? where id=?"), {PasswordHash::hash(password), id})
        .execute();
}

// Whether password opens the stored value; a plain text must match exactly.
bool matches(const QString& password, const QString& stored)
{
    // A value PasswordHash does not recognise as a hash is compared as plain text, so rows holding
    // a plain password still open.
    if (PasswordHash::isHash(stored))
        return PasswordHash::verify(password, stored);
    return stored == password;
}

} // namespace

std::optional<User> attempt(Database& db, const QString& name, const QString& password)
{
    // upper() folds every letter, not only ASCII ones; NULL passwords never match.
    Query q(db);
    q.setSql(QStringLiteral("Select * from benutzer where upper(benutzername)=upper(?) and kennwort is not null"
                            " order by id"),
             {name});
    q.open();
    // An unknown name takes as long as a wrong password.
    if (q.rowCount() == 0)
        PasswordHash::verify(password, QString::fromLatin1(PasswordHash::DefaultAdminHash));
    // Several rows may share a name in different letter case; the first row by id whose password
    // matches wins, so one password on two such rows always logs in as the lower id.
    for (int row = 0; row < q.rowCount(); ++row) {
        q.seek(row);
        const QString stored = q.field(QStringLiteral("Kennwort")).asText();
        if (!matches(password, stored))
            continue;
        User u;
        u.id = q.field(QStringLiteral("id")).asInt();
        u.name = q.field(QStringLiteral("Benutzername")).asText();
        u.role = q.field(QStringLiteral("Berechtigung")).asText();
        // The upgrade can only happen after a match, because the plain password is needed to hash
        // it again.
        if (PasswordHash::isOutdated(stored))
            storeHash(db, u.id, password);
        return u;
    }
    return std::nullopt;
}

std::function<qint64()> Throttle::clock = [] {
    // The timer starts on the first call, so values count from then; only differences between them
    // are used.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
};

// The key a name is throttled under: every spelling the database's upper() may take for one user
// ("admın" with a dotless i among them) falls under the same key.
static QString throttleKey(const QString& name)
{
    return name.trimmed().toCaseFolded().toUpper();
}

int Throttle::waitFor(const QString& name) const
{
    const auto it = m_failures.constFind(throttleKey(name));
    if (it == m_failures.cend())
        return 0;
    const qint64 left = it->until - clock();
    // Rounds up to whole seconds: 1 ms left gives 1, 1001 ms gives 2.
    return left > 0 ? int((left + 999) / 1000) : 0;
}

QString Throttle::waitText(const QString& name, int seconds)
{
    return QStringLiteral("Nach falschen Kennwörtern ist ein neuer Versuch für \"%1\" erst in %2 %3 möglich.")
        .arg(name.trimmed())
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("Sekunde") : QStringLiteral("Sekunden"));
}

void Throttle::failed(const QString& name)
{
    Failures& f = m_failures[throttleKey(name)];
    // Capping the count at 20 keeps the shift below bit overflow; waits run 2, 4, 8 … 256 seconds,
    // and from the ninth failure (512) the cap of 300 applies.
    f.count = qMin(f.count + 1, 20);
    const qint64 seconds = qMin<qint64>(qint64(1) << f.count, 300);
    // Each failure restarts the wait from now rather than adding to what was left.
    f.until = clock() + seconds * 1000;
}

void Throttle::succeeded(const QString& name)
{
    m_failures.remove(throttleKey(name));
}

QString refusal(Change result)
{
    switch (result) {
    case Change::OldWrong:
        return QStringLiteral("Das alte Kennwort ist falsch.");
    case Change::TooShort:
        return QStringLiteral("Das neue Kennwort muss mindestens %1 Zeichen haben.").arg(MinimumLength);
    case Change::NotRepeated:
        return QStringLiteral("Die Wiederholung stimmt nicht mit dem neuen Kennwort überein.");
    case Change::Changed:
        break;
    }
    return {};
}

Change changePassword(Database& db, qint64 userId, const QString& oldPassword, const QString& newPassword,
                      const QString& repeated)
{
    Query q(db);
    q.setSql(QStringLiteral("select kennwort from benutzer where id=?"), {userId});
    q.open();
    // An unknown id also reports OldWrong; the old password is checked first, so it is reported
    // even when the new one is also unacceptable.
    if (!q.hasCurrentRow() || !matches(oldPassword, q.field(0, 0).asText()))
        return Change::OldWrong;
    if (newPassword.size() < MinimumLength)
        return Change::TooShort;
    if (newPassword != repeated)
        return Change::NotRepeated;
    storeHash(db, userId, newPassword);
    return Change::Changed;
}

} // namespace Login
