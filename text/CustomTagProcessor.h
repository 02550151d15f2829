#pragma once

#include <QString>

// The full conversion of log text: command links to underlined links, size markers removed,
// then colours.
class CustomTagProcessor final
{
public:
    [[nodiscard]] static QString PreprocessCustomTags(const QString &text);
};
