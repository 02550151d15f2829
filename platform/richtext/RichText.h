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
    struct Run
    {
        int start = 0;                // index into `text`, in UTF-16 code units
        int length = 0;               // in UTF-16 code units
        std::optional<QColor> color;  // text colour, alpha included; none: the label's colour
        std::optional<QColor> mark;   // background highlight behind the characters
        std::optional<QString> link;  // link identifier; may be empty, which is still a link
        bool underline = false;
        bool bold = false;
        bool italic = false;
        std::optional<qreal> size;    // font size in pixels; none: the label's size

        [[nodiscard]] int end() const { return start + length; }
        bool operator==(const Run &) const = default;
    };

    QString text;
    std::vector<Run> runs;

    bool operator==(const RichText &) const = default;
};

} // namespace Platform
