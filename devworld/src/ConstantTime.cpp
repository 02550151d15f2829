/*
 * Folds the XOR of each byte pair into one accumulator, so every position is visited before the
 * verdict.
 */
#include "ConstantTime.h"

namespace MudWorld {

bool ConstantTime::Equal(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

} // namespace MudWorld
