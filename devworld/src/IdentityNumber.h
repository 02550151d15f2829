#pragma once

#include <QString>

namespace MudWorld {

// The 18-character resident identity number: 17 digits and a check character computed from them
// (weights 2^(17-i) mod 11, result mapped through "10X98765432").
class IdentityNumber final
{
public:
    [[nodiscard]] static bool IsValid(const QString &number);
    // The check character for the first 17 digits, or a null character when they are not digits.
    [[nodiscard]] static QChar CheckCharacter(const QString &first17);
};

} // namespace MudWorld
