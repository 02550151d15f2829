/*
 * Checks an 18-character identity number by computing its last character from the other 17 and
 * comparing the two.
 */
#include "IdentityNumber.h"

namespace MudWorld {

QChar IdentityNumber::CheckCharacter(const QString &first17)
{
    static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const QString kCheck = QStringLiteral("10X98765432");
    if (first17.size() != 17) {
        return {};
    }
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const QChar c = first17[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return {};
        }
        sum += (c.unicode() - '0') * kWeights[i];
    }
    // A sum of 13, for example, leaves remainder 2, which picks 'X'.
    return kCheck[sum % 11];
}

bool IdentityNumber::IsValid(const QString &number)
{
    if (number.size() != 18) {
        return false;
    }
    const QChar expected = CheckCharacter(number.left(17));
    // A lower-case 'x' passes too. The null test keeps a U+0000 last character from matching the
    // null returned for non-digits.
    return !expected.isNull() && number[17].toUpper() == expected;
}

} // namespace MudWorld
