/*
 * Maps the stored Berechtigung text to a role, exactly and case-sensitively, and a role to the
 * page buttons it may use.
 */
#include "Roles.h"

namespace Roles {

Role parse(const QString& text)
{
    if (text == QLatin1String("Benutzer"))
        return Role::Benutzer;
    if (text == QLatin1String("Admin") || text == QLatin1String("Administrator"))
        return Role::Admin;
    if (text == QLatin1String("Superuser"))
        return Role::Superuser;
    return Role::Unknown;
}

const QStringList& names()
{
    static const QStringList all{QStringLiteral("Benutzer"), QStringLiteral("Admin"), QStringLiteral("Superuser")};
    return all;
}

Pages pages(Role role)
{
    Pages p;
    // Admin and Superuser get Konfiguration, only Superuser gets Administration; every role,
    // Unknown included, keeps Videoansicht.
    p.konfiguration = role == Role::Admin || role == Role::Superuser;
    p.administration = role == Role::Superuser;
    return p;
}

} // namespace Roles
