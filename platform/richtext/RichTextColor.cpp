/*
 * Turns the text of a colour value into a QColor. Text that begins with '#' is read as hexadecimal
 * digits, and other text is looked up in a fixed table of names without regard to case. Both paths
 * return an empty optional for text they cannot read, so a caller has one failure case to handle,
 * and no state is kept between calls.
 */
#include "platform/richtext/RichTextColor.h"

#include <array>

namespace Platform {

namespace {

// Holds red, green and blue without alpha; Named makes the colour opaque.
struct NamedColor
{
    const char *name;
    QRgb rgb;
};

// The usual rich-text names (orange and purple as the game's labels show them) and common extras.
constexpr std::array kNamedColors{
    NamedColor{"black", 0x000000},     NamedColor{"blue", 0x0000FF},
    NamedColor{"green", 0x00FF00},     NamedColor{"orange", 0xFF8000},
    NamedColor{"purple", 0xA020F0},    NamedColor{"red", 0xFF0000},
    NamedColor{"white", 0xFFFFFF},     NamedColor{"yellow", 0xFFFF00},
    NamedColor{"grey", 0x808080},      NamedColor{"gray", 0x808080},
    NamedColor{"cyan", 0x00FFFF},      NamedColor{"aqua", 0x00FFFF},
    NamedColor{"magenta", 0xFF00FF},   NamedColor{"fuchsia", 0xFF00FF},
    NamedColor{"lightblue", 0xADD8E6}, NamedColor{"darkblue", 0x0000A0},
    NamedColor{"brown", 0xA52A2A},     NamedColor{"lime", 0x00FF00},
    NamedColor{"maroon", 0x800000},    NamedColor{"navy", 0x000080},
    NamedColor{"olive", 0x808000},     NamedColor{"silver", 0xC0C0C0},
    NamedColor{"teal", 0x008080},      NamedColor{"pink", 0xFFC0CB},
    NamedColor{"gold", 0xFFD700},
};

int HexDigit(QChar c)
{
    // Letters and digits outside ASCII, such as full-width forms, fall through to -1.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

std::optional<QColor> ParseHex(QStringView digits)
{
    const qsizetype n = digits.size();
    // Checked before the digits are read, so the pair access below stays within the text. A lone
    // "#" has length 0 and ends here.
    if (n != 3 && n != 4 && n != 6 && n != 8) {
        return std::nullopt;
    }
    // Alpha starts at 255, so the 3 and 6 digit forms, which fill three channels, come out opaque.
    std::array<int, 4> channels{0, 0, 0, 255};
    const bool shortForm = n <= 4;
    const qsizetype count = shortForm ? n : n / 2;
    for (qsizetype i = 0; i < count; ++i) {
        if (shortForm) {
            const int d = HexDigit(digits[i]);
            if (d < 0) {
                return std::nullopt;
            }
            // A single digit stands for itself doubled, 16 * d + d, so "f" gives 255 and "8" gives
            // 136.
            channels[i] = d * 17;
        } else {
            const int hi = HexDigit(digits[2 * i]);
            const int lo = HexDigit(digits[2 * i + 1]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            channels[i] = hi * 16 + lo;
        }
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

} // namespace

std::optional<QColor> RichTextColor::Parse(QStringView text)
{
    if (text.startsWith(u'#')) {
        return ParseHex(text.mid(1));
    }
    // Digits without the '#' are treated as a name, so "ff0000" gives no colour.
    return Named(text);
}

std::optional<QColor> RichTextColor::Named(QStringView name)
{
    // The longest name has 9 letters; longer text cannot match and is not compared.
    if (name.isEmpty() || name.size() > 9) {
        return std::nullopt;
    }
    for (const NamedColor &entry : kNamedColors) {
        if (name.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0) {
            return QColor::fromRgb(entry.rgb);
        }
    }
    return std::nullopt;
}

} // namespace Platform
