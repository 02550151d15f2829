#pragma once

#include <vector>

#include <QString>

class QJsonObject;

namespace Assets::Scripts::Main {

// One quick skill as the skill selection screen stores it under "SelectedSkills".
struct SkillData
{
    QString command; // sent when its button is tapped
    QString path;    // not used by the quick-skill buttons
    QString name;    // the button's label, with colour escapes

    [[nodiscard]] static SkillData FromJson(const QJsonObject &object);
    // The skills of a JSON array of skill objects, in order; throws std::runtime_error with
    // the reason when the text is not such an array.
    [[nodiscard]] static std::vector<SkillData> ParseList(const QString &json);
};

} // namespace Assets::Scripts::Main
