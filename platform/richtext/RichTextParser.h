#pragma once

#include "platform/richtext/RichText.h"

#include <QString>

namespace Platform {

// Reads the tag language of labels into plain text and styled runs, without Qt's HTML.
// Tags: <color=C>, <mark=C ...> (attributes after the colour are ignored), <link="id">, <u>,
// <b>, <i>, <size=N> (pixels), <gradient="Horizontal" color1="C" color2="C" ...> (colours
// spread over the enclosed characters, left to right, through the stops in the order listed).
// Tags nest; a closing tag closes the innermost open tag of its kind, and open tags end with the
// text. Anything else between '<' and '>' (unknown names, bad values, a closing tag with nothing
// of its kind open) stays in the text as written. Runs in linear time on any input.
class RichTextParser final
{
public:
    [[nodiscard]] static RichText Parse(const QString &markup);
    // Only the characters that a label would show.
    [[nodiscard]] static QString PlainText(const QString &markup);
};

} // namespace Platform
