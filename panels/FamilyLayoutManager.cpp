/*
 * Shows a family's layout as a title and two sets of buttons, buildings and people, each button
 * sending its item's command. ParseAndInitialize has ReadResponse check and read the whole line
 * first, then clears both containers and lets AddButtons fill them. Errors in the line are thrown
 * by the readers and end in the log. Game text takes a separate path, through AddInfoText into the
 * log that Update drives.
 */
#include "panels/FamilyLayoutManager.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "panels/PanelParts.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "text/AnsiToRichTextConverter.h"

#include <stdexcept>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// A missing or null list is read as empty, while any other type that is not a list raises an error
// naming the field. Keys must match in case. An element that is not an object still yields an
// item, with empty texts.
std::vector<FamilyLayoutManager::FamilyItem> ReadItems(const QJsonObject &data, const char *name)
{
    const QJsonValue value = data.value(QLatin1String(name));
    if (!value.isUndefined() && !value.isNull() && !value.isArray()) {
        throw std::runtime_error(std::string("\"") + name + "\" is not a list");
    }
    std::vector<FamilyLayoutManager::FamilyItem> items;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject item = element.toObject();
        items.push_back({item.value(QStringLiteral("name")).toString(),
                         item.value(QStringLiteral("command")).toString(),
                         item.value(QStringLiteral("type")).toString()});
    }
    return items;
}

} // namespace

// Reads everything into a value of its own and touches no widgets. The code is stored but not
// compared here or in ParseAndInitialize, so choosing the right line is up to the caller.
FamilyLayoutManager::FamilyLayoutResponse FamilyLayoutManager::ReadResponse(const QString &jsonData)
{
    const QJsonObject root = PanelParts::ParseObject(jsonData);
    const QJsonValue data = root.value(QStringLiteral("data"));
    // An absent data object is an error here, not an empty layout; otherwise such a line would
    // clear the screen.
    if (!data.isObject()) {
        throw std::runtime_error("the line has no data object");
    }
    const QJsonObject layout = data.toObject();
    FamilyLayoutResponse response;
    response.code = root.value(QStringLiteral("code")).toString();
    response.data.name = layout.value(QStringLiteral("name")).toString();
    response.data.buildings = ReadItems(layout, "buildings");
    response.data.people = ReadItems(layout, "people");
    return response;
}

void FamilyLayoutManager::ParseAndInitialize(const QString &jsonData)
{
    LogUtils::Log(QStringLiteral("Parsing family layout: ") + jsonData);
    try {
        // Must come before the containers are cleared: if it throws, the old layout and its count
        // stay as they were.
        const FamilyLayoutResponse response = ReadResponse(jsonData);
        PanelParts::DestroyChildren(buildingsContainer.Get());
        PanelParts::DestroyChildren(peopleContainer.Get());
        // Both calls of AddButtons add to this count, so it is reset once, before the first. Three
        // buildings and two people give 5.
        _buttons = 0;
        if (Platform::RichTextLabel *title = titleText.Get()) {
            title->SetText(response.data.name);
        }
        AddButtons(response.data.buildings,
                   buildingsContainer.Get(),
                   buildingButtonPrefab,
                   "Building");
        AddButtons(response.data.people, peopleContainer.Get(), peopleButtonPrefab, "Person");
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error parsing family layout: ")
                           + QString::fromUtf8(ex.what()));
    }
}

// Adds one button per item, in list order. `kind` and the index from 0 go into naming the object,
// separately for each list.
void FamilyLayoutManager::AddButtons(const std::vector<FamilyItem> &items,
                                     Platform::ScreenObject *container,
                                     const QString &prefab,
                                     const char *kind)
{
    // A panel without this container or template skips this list only; the other one is still
    // built.
    if (!container || prefab.isEmpty()) {
        return;
    }
    for (int i = 0; i < int(items.size()); ++i) {
        const FamilyItem &item = items[std::size_t(i)];
        Platform::ScreenObject *object = Platform::Templates::Instantiate(prefab, container);
        PanelParts::NameByPlace(object, kind, i);
        auto *button = object ? object->GetComponentInChildren<Platform::Button>() : nullptr;
        // All items share the template, so the next would fail the same way: one error is logged
        // and the rest of the list is dropped.
        if (!button) {
            LogUtils::LogError(QStringLiteral("No button from template ") + prefab);
            return;
        }
        if (Platform::RichTextLabel *label = PanelParts::LabelOf(object)) {
            label->SetText(AnsiToRichTextConverter::Convert(item.name));
        }
        // Copied for the listener, because the item belongs to the response, which ends with
        // ParseAndInitialize.
        const QString command = item.command;
        button->onClick.AddListener([command] {
            LogUtils::Log(QStringLiteral("Sending command: ") + command);
            Manager::SocketManager::SendCommand(command);
        });
        // Counted only once the button is wired up, so Describe reports buttons that can send.
        ++_buttons;
    }
}

void FamilyLayoutManager::Update()
{
    (void)log.Update(*this);
}

// Only hands the text to the log; Update passes the log on each frame.
void FamilyLayoutManager::AddInfoText(const QString &text)
{
    log.Add(text);
}

void FamilyLayoutManager::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("buttons"), _buttons);
}
