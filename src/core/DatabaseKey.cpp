/*
 * Makes, checks and stores the raw key of a database file. generate draws 32 random bytes and
 * writes them as x'<64 hex digits>', isKey accepts only that shape, and read sorts a key file into
 * Missing, Damaged or Found. forNewDatabase builds on read and a write that leaves an existing
 * file alone, so programs creating the same database at once settle on one key; write replaces the
 * file outright.
 */
#include "DatabaseKey.h"

#include "DatabaseError.h"
#include "OwnerOnly.h"

#include <cctype>
#include <openssl/rand.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DatabaseKey {

const char* const Legacy = "quendal";

namespace {

// 32 bytes are 64 hex digits; with the leading x' and the closing quote, a key text is 2*32+3 = 67
// characters.
constexpr int KeyBytes = 32;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString fileFor(const QString& databasePath)
{
    const QFileInfo db(databasePath);
    return db.dir().filePath(db.completeBaseName() + QStringLiteral(".key"));
}

QByteArray generate()
{
    QByteArray raw(KeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), KeyBytes) != 1)
        throw DatabaseError(
            QStringLiteral("Für die Datenbank kann kein Schlüssel erzeugt werden (keine Zufallszahlen)."));
    return "x'" + raw.toHex().toUpper() + "'";
}

bool isKey(const QByteArray& text)
{
    // Either case is accepted for the x and for the digits, so a key written in lower case still
    // counts.
    if (text.size() != 2 * KeyBytes + 3 || (text[0] != 'x' && text[0] != 'X') || text[1] != '\'' || text.back() != '\'')
        return false;
    for (qsizetype i = 2; i < text.size() - 1; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

Content read(const QString& keyFile)
{
    QFile f(keyFile);
    if (!f.exists())
        return {};
    Content c;
    // A file that exists but cannot be opened, or holds anything but a key, counts as Damaged;
    // only a file that is not there is Missing.
    c.state = Content::State::Damaged;
    if (!f.open(QIODevice::ReadOnly))
        return c;
    // One line; a line end of any kind, or none, after it.
    const QByteArray line = f.read(4096).trimmed();
    if (isKey(line)) {
        c.state = Content::State::Found;
        c.key = line;
    }
    return c;
}

QByteArray forNewDatabase(const QString& keyFile)
{
    // Each pass either returns a key or, when the write lost to another program's, reads again;
    // three passes that find neither end in the read error below.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Content c = read(keyFile);
        if (c.state == Content::State::Found)
            return c.key;
        if (c.state == Content::State::Damaged)
            throw DatabaseError(QStringLiteral("Die Schlüsseldatei %1 enthält keinen Schlüssel der Form x'…' (64 "
                                               "Hexadezimalziffern).")
                                    .arg(shown(keyFile)));
        const QByteArray key = generate();
        QString why;
        // false here, unlike write's true, keeps an existing key file from being replaced.
        if (OwnerOnly::writeWhole(keyFile, key + '\n', false, &why))
            return key;
        // Another program placed its key first: that one is used.
        if (!QFileInfo::exists(keyFile))
            throw DatabaseError(
                QStringLiteral("Die Schlüsseldatei %1 kann nicht geschrieben werden: %2").arg(shown(keyFile), why));
    }
    throw DatabaseError(QStringLiteral("Die Schlüsseldatei %1 kann nicht gelesen werden.").arg(shown(keyFile)));
}

void write(const QString& keyFile, const QByteArray& key)
{
    QString why;
    if (!OwnerOnly::writeWhole(keyFile, key + '\n', true, &why))
        throw DatabaseError(
            QStringLiteral("Die Schlüsseldatei %1 kann nicht geschrieben werden: %2").arg(shown(keyFile), why));
}

} // namespace DatabaseKey
