/*
 * Turns one line of JSON from the server into plain structs for the equipment screen. Parse reads
 * the outer object and its data through three helpers, which look up keys without regard to case
 * and turn missing or unsuitable values into empty ones. Only a line that is not a JSON object
 * raises an error.
 */
#include "panels/EquipmentUIData.h"

#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The value of the first key equal to `name` ignoring case.
QJsonValue Field(const QJsonObject &object, const char *name)
{
    const QString wanted = QString::fromLatin1(name);
    // The exact spelling wins over other variants: with both "CMD" and "cmd" present, "cmd" is
    // taken. An exact key holding null also ends the search.
    const QJsonValue exact = object.value(wanted);
    if (!exact.isUndefined()) {
        return exact;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().compare(wanted, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    return QJsonValue(QJsonValue::Undefined);
}

// Accepts numbers as well as strings, so a cmd of 5 becomes "5". Booleans, null, lists and objects
// give an empty text.
QString Text(const QJsonObject &object, const char *name)
{
    const QJsonValue value = Field(object, name);
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        // Going through qint64 writes all digits: 1234567 stays "1234567", where formatting the
        // double directly would give "1.23457e+06". A fraction is cut off.
        return QString::number(qint64(value.toDouble()));
    }
    return QString();
}

// Calls `read` for each object in the list, in order. A missing field or one that is not a list
// counts as empty, and elements of other types are skipped.
template <class Read> void EachObject(const QJsonObject &object, const char *name, Read read)
{
    for (const QJsonValue &element : Field(object, name).toArray()) {
        if (element.isObject()) {
            read(element.toObject());
        }
    }
}

} // namespace

EquipmentUIData EquipmentUIData::Parse(const QString &jsonData)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(jsonData.toUtf8(), &error);
    if (!document.isObject()) {
        // A well-formed line such as "[1]" has no parse error to report, hence the second text.
        throw std::runtime_error(error.error != QJsonParseError::NoError
                                     ? error.errorString().toStdString()
                                     : "the line is not an object");
    }
    const QJsonObject root = document.object();
    EquipmentUIData ui;
    ui.code = Text(root, "code");
    const QJsonObject data = Field(root, "data").toObject();
    EquipmentData &screen = ui.data;
    screen.title = Text(data, "title");
    screen.info = Text(data, "info");
    screen.is_title = Text(data, "is_title");
    EachObject(data, "contronl_equip_actions", [&](const QJsonObject &o) {
        // The braces fill the struct by position, so this order must follow the declaration of its
        // fields.
        screen.contronl_equip_actions.push_back({Text(o, "text"), Text(o, "cmd")});
    });
    EachObject(data, "choose_equip_buttons", [&](const QJsonObject &o) {
        screen.choose_equip_buttons.push_back(
            {Text(o, "unique_id"), Text(o, "text"), Text(o, "cmd")});
    });
    EachObject(data, "equip_group", [&](const QJsonObject &o) {
        screen.equip_group.push_back({Text(o, "text"), Text(o, "cmd")});
    });
    return ui;
}
