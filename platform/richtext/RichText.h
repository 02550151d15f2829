#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QString>

namespace Platform {

// Parsed rich text: what a label shows (tags removed) and the styled stretches of it.
struct RichText
{
    // One stretch of `text` with the same style. Characters outside every run have the label's
    // own style. Runs are sorted by `start`, never overlap and never have length 0.
    // A <size> value: pixels, or relative to the label's own font size.
    struct FontSize
    {
        enum class Unit
        {
            Pixels, // <size=20> or <size=20px>
            Delta,  // <size=+4> or <size=-4>: pixels added to the label's size
            Percent // <size=150%>: of the label's size
        };
        Unit unit = Unit::Pixels;
        qreal value = 0;

        // The size in pixels for a label whose own size is `base`; never below 1.
        [[nodiscard]] qreal Resolve(qreal base) const
        {
            const qreal size = unit == Unit::Pixels  ? value
                               : unit == Unit::Delta ? base + value
                                                     : base * value / 100;
            return size < 1 ? 1 : size;
        }
        bool operator==(const FontSize &) const = default;
    };

    struct Run
    {
        int start = 0;               // index into `text`, in UTF-16 code units
        int length = 0;              // in UTF-16 code units
        std::optional<QColor> color; // text colour, alpha included; none: the label's colour
        std::optional<QColor> mark;  // background highlight behind the characters
        std::optional<QString> link; // link identifier; may be empty, which is still a link
        bool underline = false;
        bool bold = false;
        bool italic = false;
        std::optional<FontSize> size; // none: the label's size

        [[nodiscard]] int end() const { return start + length; }
        bool operator==(const Run &) const = default;
    };

    QString text;
    std::vector<Run> runs;

    bool operator==(const RichText &) const = default;
};

} // namespace Platform
