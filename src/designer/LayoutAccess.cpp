/*
 * Decides whether the layout designer asks for a login, and admits only users whose parsed role is
 * Admin or Superuser. loginRequired reads the site configuration's user-control flag. attempt
 * first checks name and password through Login::attempt, then checks the role. It fills the
 * caller's message on each refusal and clears it on success.
 */
#include "LayoutAccess.h"

#include "Configuration.h"
#include "DatabaseError.h"
#include "Roles.h"

namespace Designer::LayoutAccess {

bool loginRequired(Database& db)
{
    try {
        return Configuration::loadSite(db).benutzersteuerung;
    } catch (const DatabaseError&) {
        // A configuration that cannot be read opens nothing to everyone.
        return true;
    }
}

std::optional<Login::User> attempt(Database& db, const QString& name, const QString& password, QString& message)
{
    const std::optional<Login::User> user = Login::attempt(db, name, password);
    if (!user) {
        message = QStringLiteral("Benutzername oder Kennwort ungültig!");
        return std::nullopt;
    }
    const Roles::Role role = Roles::parse(user->role);
    if (role != Roles::Role::Admin && role != Roles::Role::Superuser) {
        message = QStringLiteral("Layouts ändern dürfen nur Benutzer mit der Berechtigung \"Admin\" oder "
                                 "\"Superuser\"; %1 hat die Berechtigung \"%2\".")
                      .arg(user->name, user->role);
        return std::nullopt;
    }
    // Cleared so that a message left from an earlier refusal does not stay with a successful
    // attempt.
    message.clear();
    return user;
}

} // namespace Designer::LayoutAccess
