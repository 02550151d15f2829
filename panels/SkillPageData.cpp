/*
 * Reads a skill page from JSON into plain structs without ever reporting an error. Two helpers
 * carry the leniency: one turns any value that is not a string into empty text, the other visits
 * only the objects of an array field. FromJson uses them at each level, from page to skills to
 * their buttons.
 */
#include "panels/SkillPageData.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

QString Text(const QJsonObject &object, const char *key)
{
    // A number is not converted: a level_point of 5 without quotes reads as empty text.
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// The objects of an array field, skipping elements that are not objects.
template <class Read> void EachObject(const QJsonObject &object, const char *key, Read read)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray()) {
        return;
    }
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject()) {
            read(element.toObject());
        }
    }
}

} // namespace

SkillPageData SkillPageData::FromJson(const QJsonObject &object)
{
    SkillPageData page;
    EachObject(object, "toggle", [&](const QJsonObject &t) {
        page.toggle.push_back({Text(t, "text"), Text(t, "cmd")});
    });
    page.title = Text(object, "title");
    page.is_cmd = Text(object, "is_cmd");
    page.close = Text(object, "close");
    // A missing or mistyped "data" gives an empty object, so title and context simply stay empty.
    const QJsonObject content = object.value(QLatin1String("data")).toObject();
    page.data.title = Text(content, "title");
    EachObject(content, "context", [&](const QJsonObject &s) {
        // The values fill SkillData by position and must follow the order of its fields; the
        // button list starts empty and is filled next.
        SkillData skill{Text(s, "text"),
                        Text(s, "level_point"),
                        Text(s, "progress"),
                        Text(s, "desc"),
                        {}};
        EachObject(s, "button", [&](const QJsonObject &b) {
            skill.button.push_back({Text(b, "name"), Text(b, "cmd")});
        });
        page.data.context.push_back(std::move(skill));
    });
    return page;
}
