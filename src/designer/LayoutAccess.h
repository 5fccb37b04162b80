#pragma once

#include "Login.h"

#include <optional>
#include <QString>

class Database;

namespace Designer {

// Who may change the ticket layouts. With user control on (konfiguration.benutzersteuerung) only a
// user of the role "Admin" or "Superuser", logged in with name and password; without it anyone, as
// the designer always was.
namespace LayoutAccess {

bool loginRequired(Database& db);

// The user when admitted; else empty with the message for the operator (an unknown name or a wrong
// password, or a role that may not change layouts).
std::optional<Login::User> attempt(Database& db, const QString& name, const QString& password, QString& message);

} // namespace LayoutAccess

} // namespace Designer
