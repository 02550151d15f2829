/*
 * Runs RichTextColor::Parse over a table of hex strings, colour names and malformed texts, one
 * GoogleTest case per row. A row holds either the exact colour expected or nothing, so acceptance
 * and rejection go through the same test body.
 */
#include "platform/richtext/RichTextColor.h"

#include <gtest/gtest.h>
#include <optional>

#include <QColor>
#include <QString>

namespace {

using Platform::RichTextColor;

struct ColorCase
{
    const char *text;
    // Empty means Parse must return nothing for this text, not some fallback colour.
    std::optional<QColor> expected;
};

// The converters write #RRGGBB and #RRGGBBAA (background alpha 33 or 30); templates use names.
const ColorCase kColorCases[] = {
    {"#FF0000", QColor(255, 0, 0)},
    {"#ff4444", QColor(0xFF, 0x44, 0x44)},
    {"#FF000033", QColor(255, 0, 0, 0x33)},
    {"#00000030", QColor(0, 0, 0, 0x30)},
    {"#F00", QColor(255, 0, 0)},
    {"#F008", QColor(255, 0, 0, 0x88)},
    {"black", QColor(0, 0, 0)},
    {"red", QColor(255, 0, 0)},
    {"Blue", QColor(0, 0, 255)},
    {"WHITE", QColor(255, 255, 255)},
    {"green", QColor(0, 255, 0)},
    {"yellow", QColor(255, 255, 0)},
    {"orange", QColor(0xFF, 0x80, 0x00)},
    {"purple", QColor(0xA0, 0x20, 0xF0)},
    {"grey", QColor(0x80, 0x80, 0x80)},
    {"gray", QColor(0x80, 0x80, 0x80)},
    {"cyan", QColor(0, 255, 255)},
    {"magenta", QColor(255, 0, 255)},
    {"", std::nullopt},
    {"#", std::nullopt},
    {"#12345", std::nullopt},
    {"#1234567", std::nullopt},
    {"#GG0000", std::nullopt},
    {"#FF00000", std::nullopt},
    {"FF0000", std::nullopt},
    {"reddish", std::nullopt},
    {"lightbluegreen", std::nullopt},
    {"红", std::nullopt},
};

class ColorParsing : public ::testing::TestWithParam<ColorCase>
{
};

TEST_P(ColorParsing, GivesTheColourOrNothing)
{
    const ColorCase &c = GetParam();
    const std::optional<QColor> parsed = RichTextColor::Parse(QString::fromUtf8(c.text));
    // Stops on a mismatch, because the next step dereferences both optionals after testing just
    // one.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (parsed) {
        // Compares 8-bit channels with alpha included: "#F008" doubles each digit to FF 00 00 88,
        // so an alpha left at 255 fails.
        EXPECT_EQ(parsed->rgba(), c.expected->rgba()) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ColorParsing, ::testing::ValuesIn(kColorCases));

} // namespace
