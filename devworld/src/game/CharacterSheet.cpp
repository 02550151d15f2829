/*
 * Checks the character data line a player sends and turns it into a CharacterSheet. Parse splits
 * the line, copies the text fields, then tests them one after another; the first failing test sets
 * the reason and ends the work, so the order of the tests decides which message the player sees.
 * The lists of talents and starting styles are built on first use and shared by reference
 * afterwards.
 */
#include "CharacterSheet.h"

namespace MudWorld {

namespace {

const QString kSeparator = QStringLiteral("\u2551");
const QString kVeteranStyle = QStringLiteral("自主流");
const QString kNoviceTalent = QStringLiteral("好运");

// A label must be non-empty, within the limit in UTF-16 units, and free of blanks at either end.
bool IsPlainLabel(const QString &text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength || text.trimmed() != text) {
        return false;
    }
    for (const QChar c : text) {
        // U+2551 is the separator of the data line and "$" begins the client's "$br#" line break,
        // so neither may sit inside a label.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar(0x2551) || c == QLatin1Char('$')) {
            return false;
        }
    }
    return true;
}

} // namespace

const QStringList &CharacterSheet::Talents()
{
    static const QStringList talents{
        QStringLiteral("速行"),     QStringLiteral("阴身"),       QStringLiteral("好战之气"),
        QStringLiteral("好运"),     QStringLiteral("六道轮回"),   QStringLiteral("天生真气"),
        QStringLiteral("气盛"),     QStringLiteral("小周天运转"), QStringLiteral("天生刀客"),
        QStringLiteral("自幼通爪"), QStringLiteral("天生棍手"),   QStringLiteral("自幼通拳"),
        QStringLiteral("自幼通指"), QStringLiteral("天生锤手"),   QStringLiteral("手臂灵活"),
        QStringLiteral("鬼话连篇"), QStringLiteral("天生杖师"),   QStringLiteral("自幼通掌"),
        QStringLiteral("天生剑客"), QStringLiteral("拳脚灵活"),   QStringLiteral("自幼好鞭"),
        QStringLiteral("魅惑"),
    };
    return talents;
}

const QStringList &CharacterSheet::NoviceStyles()
{
    static const QStringList styles{QStringLiteral("沧海九剑流"), QStringLiteral("极道降龙流")};
    return styles;
}

// The accepted range lies in the basic plane, so one QChar is one character and the size test
// counts characters. Halves of surrogate pairs start at U+D800 and fall outside it.
bool CharacterSheet::IsValidName(const QString &name)
{
    if (name.size() < 2 || name.size() > 4) {
        return false;
    }
    for (const QChar c : name) {
        if (c.unicode() < 0x4E00 || c.unicode() > 0x9FFF) {
            return false;
        }
    }
    return true;
}

std::optional<CharacterSheet> CharacterSheet::Parse(const QString &line, QString *reason)
{
    // Empty fields are kept by split, so seven parts mean exactly six separators and the positions
    // below hold.
    const QStringList parts = line.split(kSeparator);
    if (parts.size() != 7) {
        *reason = QStringLiteral("角色信息格式错误");
        return std::nullopt;
    }
    CharacterSheet sheet;
    sheet.gender = parts[0];
    sheet.name = parts[1];
    sheet.origin = parts[2];
    sheet.talent = parts[3];
    sheet.personality = parts[5];
    sheet.style = parts[6];

    if (sheet.name.isEmpty()) {
        *reason = QStringLiteral("角色名为空");
        return std::nullopt;
    }
    if (!IsValidName(sheet.name)) {
        *reason = QStringLiteral("角色名必须为2-4个中文字符");
        return std::nullopt;
    }
    if (sheet.gender != QStringLiteral("男") && sheet.gender != QStringLiteral("女")) {
        *reason = QStringLiteral("性别未选择");
        return std::nullopt;
    }
    if (!IsPlainLabel(sheet.personality, 8)) {
        *reason = QStringLiteral("性格未选择");
        return std::nullopt;
    }
    const QStringList values = parts[4].split(QLatin1Char(','));
    if (values.size() != 4) {
        *reason = QStringLiteral("属性值无效");
        return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = values[i].toInt(&ok);
        if (!ok || value < 10 || value > 30) {
            *reason = QStringLiteral("属性值无效");
            return std::nullopt;
        }
        sheet.attributes[static_cast<size_t>(i)] = value;
    }
    // Each attribute lies between 10 and 30, and together they may not pass the budget.
    int total = 0;
    for (const int value : sheet.attributes) {
        total += value;
    }
    // 30, 30, 10, 10 makes 80 and passes; 30, 30, 20, 10 makes 90 and is refused, though each
    // value is in range.
    if (total > ATTRIBUTE_BUDGET) {
        *reason = QStringLiteral("四项属性合计不能超过%1点").arg(ATTRIBUTE_BUDGET);
        return std::nullopt;
    }
    // The style chooses the rule for the talent: veterans pick any listed one, while every other
    // style must be a novice style with the one fixed talent.
    const bool veteran = sheet.style == kVeteranStyle;
    if (veteran && !Talents().contains(sheet.talent)) {
        *reason = QStringLiteral("天赋未选择");
        return std::nullopt;
    }
    if (!veteran && (!NoviceStyles().contains(sheet.style) || sheet.talent != kNoviceTalent)) {
        *reason = QStringLiteral("萌新流派未选择");
        return std::nullopt;
    }
    if (sheet.origin != QStringLiteral("扬州人氏")) {
        *reason = QStringLiteral("角色信息格式错误");
        return std::nullopt;
    }
    return sheet;
}

} // namespace MudWorld
