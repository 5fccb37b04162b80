#pragma once

#include <QString>

class Database;

// Stored passwords: PBKDF2-HMAC-SHA256 with a random salt, kept as
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
namespace PasswordHash {

// New hashes take this many iterations; fewer make a hash due for renewal.
constexpr int Iterations = 600000;

QString hash(const QString& password);
// The password against a stored hash; letter case counts.
bool verify(const QString& password, const QString& stored);
// Whether stored is one of our hashes at all (a plain text is not).
bool isHash(const QString& stored);
// A hash of fewer iterations than new ones get, to be replaced at the next successful login.
bool isOutdated(const QString& stored);

// Replaces every plain-text password in benutzer (left by an older version, an import or a hand
// edit) by its hash; run whenever a database is opened. Returns how many there were.
int hashPlainTexts(Database& db);

// "admin" as the new database's only user gets it: computed once, so that creating a database costs
// no key derivation. The password is known to everybody anyway until it is changed.
extern const char* const DefaultAdminHash;

} // namespace PasswordHash
