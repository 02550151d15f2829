#pragma once

#include <QByteArrayView>

namespace MudWorld {

// Comparison of secrets (password hashes, log-in digests) whose time does not depend on where
// the first difference lies, so that timing reveals nothing of the expected value.
class ConstantTime final
{
public:
    // True when both hold the same bytes; a length difference is answered at once (lengths
    // are not secret here).
    [[nodiscard]] static bool Equal(QByteArrayView a, QByteArrayView b);
};

} // namespace MudWorld
