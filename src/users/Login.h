#pragma once

#include <functional>
#include <optional>
#include <QHash>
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

// Wrong passwords make the next attempt with the same user name wait, longer after each: 2 s after
// the first, doubling up to 5 minutes; a successful login forgets them. Unknown names count alike.
class Throttle
{
public:
    // What a name that must still wait is told: "… für "anna" erst in 4 Sekunden möglich."
    static QString waitText(const QString& name, int seconds);
    // Seconds the name must still wait; 0 when it may try.
    int waitFor(const QString& name) const;
    void failed(const QString& name);
    void succeeded(const QString& name);
    // Milliseconds of a steady clock; tests turn it by hand.
    static std::function<qint64()> clock;

private:
    struct Failures
    {
        int count = 0;
        qint64 until = 0;
    };
    QHash<QString, Failures> m_failures;
};

// New passwords have at least this many characters.
constexpr int MinimumLength = 8;

enum class Change
{
    Changed,
    OldWrong,    // the old password does not open the account
    TooShort,    // the new one is empty or shorter than MinimumLength
    NotRepeated  // the repetition differs from the new one
};
// The words for a refused change, naming the field that is wrong.
QString refusal(Change result);

// The logged-in user's own password: the old one checked against the stored hash, the new one long
// enough and typed twice alike. Nothing is written unless Changed; a failing statement throws.
Change changePassword(Database& db, qint64 userId, const QString& oldPassword, const QString& newPassword,
                      const QString& repeated);

} // namespace Login
