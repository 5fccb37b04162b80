#pragma once

#include <QString>
#include <QStringList>

// The three roles of benutzer.Berechtigung and the page buttons each may use.
namespace Roles {

enum class Role
{
    Unknown,
    Benutzer,
    Admin,
    Superuser
};

// Exact, letter case included. "Administrator", which the user grid once offered, is "Admin".
Role parse(const QString& text);

// The roles the user grid offers.
const QStringList& names();

struct Pages
{
    bool videoansicht = true;
    bool konfiguration = false;
    bool administration = false;
};
// An unknown role gets the least: "Videoansicht" only.
Pages pages(Role role);

} // namespace Roles
