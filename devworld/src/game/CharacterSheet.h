#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

namespace MudWorld {

// The character data line sent once by character creation: gender, name, origin, talent,
// four attributes, personality and starting style, separated by "║".
struct CharacterSheet final
{
    // The most the four attributes may add up to: 20 each on average.
    static constexpr int ATTRIBUTE_BUDGET = 80;

    QString gender; // "男" or "女"
    QString name;   // 2 to 4 characters in U+4E00..U+9FFF
    QString origin; // "扬州人氏"
    QString talent;
    std::array<int, 4> attributes{}; // 臂力, 悟性, 根骨, 身法; each 10 to 30, within the budget
    QString personality;
    QString style; // a novice style, or "自主流" for veterans

    // Parses and validates; on failure returns nothing and sets `reason` to the player's words.
    [[nodiscard]] static std::optional<CharacterSheet> Parse(const QString &line, QString *reason);
    [[nodiscard]] static bool IsValidName(const QString &name);
    [[nodiscard]] static const QStringList &Talents();
    [[nodiscard]] static const QStringList &NoviceStyles();
};

} // namespace MudWorld
