#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// MD5 digests written as hexadecimal text.
class Md5 final
{
public:
    enum class LetterCase
    {
        Upper, // "0CC175B9..."
        Lower  // "0cc175b9..."
    };

    Md5() = delete;

    // The 32 hexadecimal digits of the MD5 of the UTF-8 bytes of `text`.
    [[nodiscard]] static QString Hex(const QString &text, LetterCase letterCase);
    // The 32 hexadecimal digits of the MD5 of `bytes`.
    [[nodiscard]] static QString HexOfBytes(const QByteArray &bytes, LetterCase letterCase);
};

} // namespace Platform
