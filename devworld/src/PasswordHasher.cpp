/*
 * Turns a secret into one self-describing text and checks a secret against such a text. Hash draws
 * a fresh salt, so hashing one secret twice gives different texts; Verify takes the salt and
 * iteration count out of the text, derives the key again and compares.
 */
#include "PasswordHasher.h"

#include "ConstantTime.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace MudWorld {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray Derive(const QString &secret, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              secret.toUtf8(),
                                              salt,
                                              iterations,
                                              kKeyBytes);
}

} // namespace

QString PasswordHasher::Hash(const QString &secret) const
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The system generator fills the 16 bytes as four 32-bit words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          kSaltBytes / sizeof(quint32));
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(_iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(Derive(secret, salt, _iterations).toBase64()));
}

bool PasswordHasher::Verify(const QString &secret, const QString &stored)
{
    // Base64 has no '$', so a well-formed text splits into exactly four parts.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme) {
        return false;
    }
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper bound limits how long one stored text can keep Derive busy.
    if (!ok || iterations < 1 || iterations > 10000000) {
        return false;
    }
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || key.size() != kKeyBytes) {
        return false;
    }
    // The count comes from the text, not from `_iterations`, so older hashes still verify after
    // that setting changes.
    return ConstantTime::Equal(Derive(secret, salt, iterations), key);
}

} // namespace MudWorld
