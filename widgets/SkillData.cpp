/*
 * Turns JSON text into skills, all or nothing: ParseList checks the text and the kind of each
 * element, FromJson fills one skill, and the first failure throws, so no partial list comes back.
 */
#include "widgets/SkillData.h"

#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Assets::Scripts::Main {

SkillData SkillData::FromJson(const QJsonObject &object)
{
    SkillData skill;
    // A missing or non-string value reads as an empty string, not as an error.
    skill.command = object.value(QStringLiteral("command")).toString();
    skill.path = object.value(QStringLiteral("path")).toString();
    skill.name = object.value(QStringLiteral("name")).toString();
    return skill;
}

std::vector<SkillData> SkillData::ParseList(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error(error.errorString().toStdString());
    }
    // Valid JSON may still be an object. An empty array passes and gives an empty list.
    if (!document.isArray()) {
        throw std::runtime_error("not a JSON array of skills");
    }
    std::vector<SkillData> skills;
    const QJsonArray array = document.array();
    skills.reserve(std::size_t(array.size()));
    for (const QJsonValue &value : array) {
        if (!value.isObject()) {
            throw std::runtime_error("a skill is not a JSON object");
        }
        skills.push_back(FromJson(value.toObject()));
    }
    return skills;
}

} // namespace Assets::Scripts::Main
