#pragma once

#include <optional>
#include <QString>

class Database;

// The users of the table benutzer: logging in and changing the own password. Passwords are stored
// as salted hashes only; the user name ignores letter case, the password does not.
namespace Login {

struct User
{
    qint64 id = 0;
    QString name;
    QString role; // Berechtigung as stored
};

// The user name (letter case ignored) with the password (letter case counts). A stored hash of
// fewer iterations than new ones get, or a plain text found in the column (an imported or
// hand-edited row), is replaced by a new hash on a successful login.
std::optional<User> attempt(Database& db, const QString& name, const QString& password);

// The message of a refused change.
inline const char* const ChangeRefused = "Kennwort alt falsch, oder die beiden Kennwörter Neu nicht ident!!";

// The logged-in user's own password: the old one checked against the stored hash, the new one typed
// twice alike. Returns false (nothing written) when refused; a failing statement throws.
bool changePassword(Database& db, qint64 userId, const QString& oldPassword, const QString& newPassword,
                    const QString& repeated);

} // namespace Login
