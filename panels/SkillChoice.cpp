/*
 * Turns JSON text into lists of shared SkillChoice records and back again. Both parsers read the
 * text through one helper that throws on malformed JSON, then check the outer shape and build each
 * record with the same object reader. The skill list is read leniently and loses entries that are
 * not objects, while a stored list is refused whole at the first such entry. Field values are not
 * checked, so a record can come out with an empty command.
 */
#include "panels/SkillChoice.h"

#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonDocument ParseDocument(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error(error.errorString().toStdString());
    }
    return document;
}

SkillChoice::Ptr FromObject(const QJsonObject &object)
{
    auto skill = std::make_shared<SkillChoice>();
    // A missing field or one that is not a string reads as an empty string; nothing throws here.
    skill->command = object.value(QStringLiteral("command")).toString();
    skill->path = object.value(QStringLiteral("path")).toString();
    skill->name = object.value(QStringLiteral("name")).toString();
    return skill;
}

} // namespace

std::vector<SkillChoice::Ptr> SkillChoice::ParseSkillList(const QString &jsonData)
{
    const QJsonDocument document = ParseDocument(jsonData);
    if (!document.isObject()) {
        throw std::runtime_error("the skill list is not a JSON object");
    }
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isArray()) {
        throw std::runtime_error("the skill list has no data array");
    }
    std::vector<Ptr> skills;
    for (const QJsonValue &group : data.toArray()) {
        // toArray() gives an empty array for a null or non-array group, so [[a, null], null, [b]]
        // yields a, b.
        for (const QJsonValue &skill : group.toArray()) {
            if (skill.isObject()) {
                skills.push_back(FromObject(skill.toObject()));
            }
        }
    }
    return skills;
}

std::vector<SkillChoice::Ptr> SkillChoice::ParseStored(const QString &json)
{
    const QJsonDocument document = ParseDocument(json);
    if (!document.isArray()) {
        throw std::runtime_error("not a JSON array of skills");
    }
    std::vector<Ptr> skills;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject()) {
            throw std::runtime_error("a skill is not a JSON object");
        }
        skills.push_back(FromObject(value.toObject()));
    }
    return skills;
}

QString SkillChoice::ToStored(const std::vector<Ptr> &skills)
{
    // Every pointer must be non-null. An empty list becomes "[]", which ParseStored reads back as
    // an empty list.
    QJsonArray array;
    for (const Ptr &skill : skills) {
        array.append(QJsonObject{{QStringLiteral("command"), skill->command},
                                 {QStringLiteral("path"), skill->path},
                                 {QStringLiteral("name"), skill->name}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
