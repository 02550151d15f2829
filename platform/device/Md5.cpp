/*
 * Hashes bytes with Qt's MD5 and spells the digest in hexadecimal, with text taking the same path.
 */
#include "platform/device/Md5.h"

#include <QCryptographicHash>

namespace Platform {

QString Md5::Hex(const QString &text, LetterCase letterCase)
{
    return HexOfBytes(text.toUtf8(), letterCase);
}

QString Md5::HexOfBytes(const QByteArray &bytes, LetterCase letterCase)
{
    const QString hex
        = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    // toHex gives lower-case digits, so just Upper needs a conversion.
    return letterCase == LetterCase::Upper ? hex.toUpper() : hex;
}

} // namespace Platform
