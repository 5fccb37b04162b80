#pragma once

#include <QByteArray>
#include <QString>

// The key of a station's database file. Each database has a random 256-bit key of its own, kept in
// Data/daten.key beside it and readable by the station's user only. The file holds one line, the key
// in the form SQLCipher's PRAGMA key takes for a raw key, x'<64 hex digits>': no key derivation at
// start, and an inspector opens the file with the sqlcipher command line using that line.
namespace DatabaseKey {

// The password of the files from before key files: the same in every installation. Such a file is
// given a key of its own when it is opened.
extern const char* const Legacy;

// The key file beside a database file: daten.key for daten.db.
QString fileFor(const QString& databasePath);

// A new random key, x'…'.
QByteArray generate();
// Whether text is a key in that form.
bool isKey(const QByteArray& text);

// What a key file holds.
struct Content
{
    enum class State
    {
        Missing,
        Damaged,
        Found
    };
    State state = State::Missing;
    QByteArray key;
    bool operator==(const Content&) const = default;
};
Content read(const QString& keyFile);

// The key for a new database: the one in the key file (left by a first start that was interrupted,
// or written by another program creating the same database just now), else a new one placed there,
// never over another's. Throws DatabaseError.
QByteArray forNewDatabase(const QString& keyFile);

// Puts key into the key file, as a whole, replacing what was there. Throws DatabaseError.
void write(const QString& keyFile, const QByteArray& key);

} // namespace DatabaseKey
