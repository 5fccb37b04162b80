/*
 * Reports the program's version and a SHA-256 of its own program file, and joins both into the
 * text printed on tickets; programHash reads the file once and keeps the result for every later
 * call.
 */
#include "SoftwareIdentity.h"

#include <memory>
#include <openssl/evp.h>
#include <QCoreApplication>
#include <QFile>

namespace SoftwareIdentity {

QString version()
{
    return QStringLiteral("18.011");
}

QString programHash()
{
    // The lambda runs only on the first call, so a failed read leaves the hash empty for the rest
    // of the run.
    static const QString hash = [] {
        QFile f(QCoreApplication::applicationFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        // OpenSSL's digest, with the processor's SHA instructions: the program file is tens of MB.
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestInit_ex2(ctx.get(), EVP_sha256(), nullptr);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        qint64 n;
        while ((n = f.read(chunk.data(), chunk.size())) > 0)
            EVP_DigestUpdate(ctx.get(), chunk.constData(), size_t(n));
        // A negative count is a read error partway through, so no partial digest is returned.
        if (n < 0)
            return QString();
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(ctx.get(), md, &size);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(size)).toHex());
    }();
    return hash;
}

QString ticketText()
{
    // Only the first 16 of the 64 hex digits are shown; an empty hash leaves nothing after
    // "SHA-256".
    return QStringLiteral("Pondamir %1, SHA-256 %2").arg(version(), programHash().left(16));
}

} // namespace SoftwareIdentity
