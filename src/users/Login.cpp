#include "Login.h"

#include "Database.h"
#include "PasswordHash.h"
#include "Query.h"

namespace Login {

namespace {

void storeHash(Database& db, qint64 id, const QString& password)
{
    Query(db)
        .setSql(QStringLiteral("Update benutzer set kennwort=? where id=?"), {PasswordHash::hash(password), id})
        .execute();
}

// Whether password opens the stored value; a plain text must match exactly.
bool matches(const QString& password, const QString& stored)
{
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
    for (int row = 0; row < q.rowCount(); ++row) {
        q.seek(row);
        const QString stored = q.field(QStringLiteral("Kennwort")).asText();
        if (!matches(password, stored))
            continue;
        User u;
        u.id = q.field(QStringLiteral("id")).asInt();
        u.name = q.field(QStringLiteral("Benutzername")).asText();
        u.role = q.field(QStringLiteral("Berechtigung")).asText();
        if (PasswordHash::isOutdated(stored))
            storeHash(db, u.id, password);
        return u;
    }
    return std::nullopt;
}

bool changePassword(Database& db, qint64 userId, const QString& oldPassword, const QString& newPassword,
                    const QString& repeated)
{
    if (newPassword != repeated)
        return false;
    Query q(db);
    q.setSql(QStringLiteral("select kennwort from benutzer where id=?"), {userId});
    q.open();
    if (!q.hasCurrentRow() || !matches(oldPassword, q.field(0, 0).asText()))
        return false;
    storeHash(db, userId, newPassword);
    return true;
}

} // namespace Login
