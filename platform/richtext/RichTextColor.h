#pragma once

#include <optional>

#include <QColor>
#include <QStringView>

namespace Platform {

// Colour values of the tag language: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hexadecimal,
// either case; a missing alpha is opaque) and colour names, compared without regard to case.
class RichTextColor final
{
public:
    // The colour, or none when the text is neither a hexadecimal form nor a known name.
    [[nodiscard]] static std::optional<QColor> Parse(QStringView text);
    // The colour of a name such as "red" or "lightblue", or none.
    [[nodiscard]] static std::optional<QColor> Named(QStringView name);
};

} // namespace Platform
