/*
 * Hashes and checks passwords, stored as one text of four parts joined by "$": the scheme name,
 * the iteration count, the base64 salt and the base64 32-byte PBKDF2-HMAC-SHA256 result. hash
 * makes a new random salt and uses the current Iterations. verify and isOutdated parse a stored
 * value and use its own count, so older hashes still verify and can be found for rehashing.
 * hashPlainTexts replaces user passwords that are not in this format with their hash.
 */
#include "PasswordHash.h"

#include "Database.h"
#include "Query.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <QRandomGenerator>
#include <QStringList>

namespace {
constexpr int HashLength = 32;
// Plain characters, not a QString: hashes may be made while other static objects are set up.
constexpr QLatin1StringView Scheme("pbkdf2-sha256");

// OpenSSL's PBKDF2 (already in the process for the database's encryption): the same result as
// Qt's QPasswordDigestor in a fraction of the time, which makes the iteration count affordable.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    // On failure derive returns an empty array, which verify's size comparison rejects.
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(HashLength, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), HashLength,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

struct Parsed
{
    int iterations = 0;
    QByteArray salt, hash;
};

bool parse(const QString& stored, Parsed& p)
{
    // Accepts only exactly four parts with the right scheme, a positive count, a non-empty salt
    // and a 32-byte hash. A plain password without "$" gives one part, and so false.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    p.salt = QByteArray::fromBase64(parts[2].toLatin1());
    p.hash = QByteArray::fromBase64(parts[3].toLatin1());
    return ok && p.iterations > 0 && !p.salt.isEmpty() && p.hash.size() == HashLength;
}

} // namespace

namespace PasswordHash {

const char* const DefaultAdminHash = "pbkdf2-sha256$600000$UG9uZGFtaXIgYWRtaW4gMQ==$"
                                     "tDQySAaIrOfaSAmk4YmLhS4LOMWhCN93dIdGN7UvyiI=";

QString hash(const QString& password)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return QStringList{QString(Scheme), QString::number(Iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(password, salt, Iterations).toBase64())}
        .join(QLatin1Char('$'));
}

bool verify(const QString& password, const QString& stored)
{
    Parsed p;
    if (!parse(stored, p))
        return false;
    const QByteArray actual = derive(password, p.salt, p.iterations);
    // The size test comes first because a failed derive gives an empty result. CRYPTO_memcmp then
    // takes the same time wherever the bytes differ.
    return actual.size() == p.hash.size() && CRYPTO_memcmp(actual.constData(), p.hash.constData(), size_t(HashLength)) == 0;
}

bool isHash(const QString& stored)
{
    Parsed p;
    return parse(stored, p);
}

bool isOutdated(const QString& stored)
{
    Parsed p;
    // Any text that does not parse counts as outdated, as does a hash with fewer iterations than
    // the current count.
    return !parse(stored, p) || p.iterations < Iterations;
}

int hashPlainTexts(Database& db)
{
    Query q(db);
    q.setSql(QStringLiteral("select id, kennwort from benutzer where kennwort is not null"));
    q.open();
    QList<std::pair<qint64, QString>> plain;
    // Only non-NULL passwords are selected; NULL ones stay NULL. The plain ones are collected
    // before the transaction starts.
    for (int r = 0; r < q.rowCount(); ++r) {
        const QString stored = q.field(r, 1).asText();
        if (!isHash(stored))
            plain.append({q.field(r, 0).asInt(), stored});
    }
    if (plain.isEmpty())
        return 0;
    Database::Transaction tx(db);
    for (const auto& [id, password] : plain) {
        // Only the value read: one that another program hashed meanwhile stays as it is.
        Query(db)
            .setSql(QStringLiteral("update benutzer set kennwort=? where id=? and kennwort=?"), {hash(password), id, password})
            .execute();
    }
    tx.commit();
    // Returns how many plain passwords were found, including those whose update matched no row
    // because the stored value had changed meanwhile.
    return int(plain.size());
}

} // namespace PasswordHash
