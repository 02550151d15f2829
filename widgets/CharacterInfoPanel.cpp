/*
 * Turns two kinds of JSON payload into on-screen objects: sections with command buttons, and a
 * list of activities with a description and a confirm label. UpdateCharacterInfo parses and caps a
 * payload, stores it and calls Redraw, which rebuilds panels and buttons from the stored data and
 * the selected type. ParseActivityData does the same for activities, then selects the first entry
 * now and again at the end of the frame. Clicks on section buttons, the toggle and the confirm
 * button all leave through SendCommand. Old objects are destroyed before new ones are built, but
 * may linger as pending, so code that walks the children has to skip those.
 */
#include "widgets/CharacterInfoPanel.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "popups/ContentPanelController.h"
#include "text/AnsiToRichTextConverter.h"

#include <algorithm>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Parses text whose root must be an object. Malformed JSON throws with Qt's own error text, and a
// valid array root such as [1] throws as well, so callers need only one catch for both cases.
QJsonObject ReadObject(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error(error.errorString().toStdString());
    }
    if (!document.isObject()) {
        throw std::runtime_error("the payload is not a JSON object");
    }
    return document.object();
}

// The objects of an array; other elements are skipped.
std::vector<QJsonObject> Objects(const QJsonValue &value)
{
    // A missing key or a value that is not an array gives an empty QJsonArray, so the result is
    // then an empty vector and not an error.
    std::vector<QJsonObject> out;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject()) {
            out.push_back(element.toObject());
        }
    }
    return out;
}

// Reads a string member. A missing key or a value of another type, such as the number 5, gives an
// empty string, so payload fields are never converted from numbers.
QString Text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Accepts null and objects already waiting for removal, so callers can pass a weak reference's
// Get() result unchecked and nothing is destroyed twice.
void DestroyObject(Platform::ScreenObject *object)
{
    if (object && !object->IsPendingDestroy()) {
        Platform::Engine::Current().Destroy(object);
    }
}

// Returns the label found in the object or below it, or null. Inactive children are searched too,
// since a button may be built while its face of the panel is hidden.
Platform::RichTextLabel *LabelOf(Platform::ScreenObject *object)
{
    return object->GetComponentInChildren<Platform::RichTextLabel>(Platform::IncludeInactive::Yes);
}

// Keeps the first `max` elements; true when some were dropped.
template <class T> bool Cap(std::vector<T> &list, int max)
{
    // A list of exactly max elements passes untouched. With max 500, 501 elements are cut to 500
    // and the result is true. The caller must take the old size beforehand if it wants to report
    // it.
    if (int(list.size()) <= max) {
        return false;
    }
    list.resize(std::size_t(max));
    return true;
}

void WarnCut(const QString &what, int sent, int kept)
{
    LogUtils::LogWarning(QStringLiteral("[CharacterInfoPanel] The server sent %1 %2; only %3 are "
                                        "shown")
                             .arg(sent)
                             .arg(what)
                             .arg(kept));
}

// Creates an object from a named template under parent. An unknown name throws, so callers use the
// result without a null check.
Platform::ScreenObject *Instantiate(const QString &prefab, Platform::ScreenObject *parent)
{
    Platform::ScreenObject *object = Platform::Templates::Instantiate(prefab, parent);
    if (!object) {
        throw std::runtime_error("no template named " + prefab.toStdString());
    }
    return object;
}

} // namespace

// The key with rank 0 is the same text as ALL_TYPES, so the section that carries that name leads
// the full view.
const std::map<QString, int> CharacterInfoPanel::typePriority = {
    {QStringLiteral("人物属性"), 0},
    {QStringLiteral("江湖阅历"), 1},
    {QStringLiteral("健康状态"), 2},
    {QStringLiteral("奇经八脉"), 3},
    {QStringLiteral("随身功能"), 4},
};

// Builds the data from whatever is present: a section without "msg" or "buttons" simply gets empty
// lists, and absent strings stay empty. Only a root that cannot be read as an object makes it
// throw.
CharacterInfoPanel::CharacterData CharacterInfoPanel::ReadCharacterData(const QString &json)
{
    const QJsonObject root = ReadObject(json);
    CharacterData data;
    data.code = Text(root, "code");
    for (const QJsonObject &section : Objects(root.value(QLatin1String("data")))) {
        SectionData read;
        read.type = Text(section, "type");
        for (const QJsonObject &entry : Objects(section.value(QLatin1String("msg")))) {
            read.msg.push_back({Text(entry, "title"), Text(entry, "msg")});
        }
        for (const QJsonObject &button : Objects(section.value(QLatin1String("buttons")))) {
            read.buttons.push_back({Text(button, "name"), Text(button, "cmd")});
        }
        data.data.push_back(std::move(read));
    }
    return data;
}

CharacterInfoPanel::ActivityResponse CharacterInfoPanel::ReadActivityResponse(const QString &json)
{
    const QJsonObject root = ReadObject(json);
    ActivityResponse response;
    response.code = Text(root, "code");
    for (const QJsonObject &activity : Objects(root.value(QLatin1String("data")))) {
        response.data.push_back({Text(activity, "name"),
                                 Text(activity, "msg"),
                                 Text(activity, "as_name"),
                                 Text(activity, "command")});
    }
    return response;
}

// Returns pointers into data, so the result is valid only while data.data is neither changed nor
// destroyed. For a single type, sections keep the order of the payload, and several sections of
// the same type are all returned.
std::vector<const CharacterInfoPanel::SectionData *>
CharacterInfoPanel::SectionsToShow(const CharacterData &data, const QString &selectedType)
{
    std::vector<const SectionData *> shown;
    const bool all = selectedType == QString::fromUtf8(ALL_TYPES);
    for (const SectionData &section : data.data) {
        if (all || section.type == selectedType) {
            shown.push_back(&section);
        }
    }
    if (all) {
        const auto rank = [](const SectionData *section) {
            const auto found = typePriority.find(section->type);
            // An unlisted type gets the map's size, 5, one past the last rank. Sections sent as
            // 随身功能, X, 人物属性 rank 4, 5, 0 and are drawn as 人物属性, 随身功能, X.
            return found == typePriority.end() ? int(typePriority.size()) : found->second;
        };
        // The sort must be stable: sections of equal rank, such as two unlisted types, keep the
        // order in which they were sent.
        std::stable_sort(shown.begin(), shown.end(), [&](const auto *a, const auto *b) {
            return rank(a) < rank(b);
        });
    }
    return shown;
}

// Finds the first section in payload order whose type matches exactly. The pointer refers into
// data and has the same lifetime limits as those of SectionsToShow.
const CharacterInfoPanel::SectionData *CharacterInfoPanel::ButtonSource(const CharacterData &data,
                                                                        const QString &selectedType)
{
    for (const SectionData &section : data.data) {
        if (section.type == selectedType) {
            return &section;
        }
    }
    return nullptr;
}

void CharacterInfoPanel::Start()
{
    // The listeners hold a weak reference to the panel and check it on each call, so a late event
    // does nothing once the panel is gone. The returned ids are kept because OnDestroy needs them
    // to unsubscribe.
    if (Platform::Toggle *toggle = dayQuestToggle.Get()) {
        _toggleListener
            = toggle->onValueChanged.AddListener([self = RefAs<CharacterInfoPanel>()](bool isOn) {
                  if (CharacterInfoPanel *panel = self.Get()) {
                      panel->OnDayQuestToggleChanged(isOn);
                  }
              });
    }
    if (Platform::Button *button = confirmButton.Get()) {
        _confirmListener = button->onClick.AddListener([self = RefAs<CharacterInfoPanel>()] {
            if (CharacterInfoPanel *panel = self.Get()) {
                panel->OnConfirm();
            }
        });
    }
}

// Either widget may already be gone when the panel is destroyed, so each reference is checked
// again before its listener is removed.
void CharacterInfoPanel::OnDestroy()
{
    if (Platform::Toggle *toggle = dayQuestToggle.Get()) {
        toggle->onValueChanged.RemoveListener(_toggleListener);
    }
    if (Platform::Button *button = confirmButton.Get()) {
        button->onClick.RemoveListener(_confirmListener);
    }
}

void CharacterInfoPanel::UpdateCharacterInfo(const QString &json)
{
    if (json.isEmpty()) {
        LogUtils::LogError(QStringLiteral("[CharacterInfoPanel] JSON data is null or empty"),
                           gameObject());
        return;
    }
    try {
        // Parsing and capping work on a local copy. If the text cannot be read, the catch returns
        // before the stored data is touched, and the panel keeps showing the previous payload.
        CharacterData data = ReadCharacterData(json);
        const int sections = int(data.data.size());
        if (Cap(data.data, MAX_SECTIONS)) {
            WarnCut(QStringLiteral("sections"), sections, MAX_SECTIONS);
        }
        int entries = 0;
        int buttons = 0;
        for (SectionData &section : data.data) {
            const int sentEntries = int(section.msg.size());
            const int sentButtons = int(section.buttons.size());
            // Keeps the largest size sent among the sections that were cut, and 0 if none was.
            // Sections of 520, 30 and 700 entries give 700, so one warning covers them all.
            entries = std::max(entries, Cap(section.msg, MAX_ENTRIES) ? sentEntries : 0);
            buttons = std::max(buttons, Cap(section.buttons, MAX_BUTTONS) ? sentButtons : 0);
        }
        if (entries > 0) {
            WarnCut(QStringLiteral("entries in a section"), entries, MAX_ENTRIES);
        }
        if (buttons > 0) {
            WarnCut(QStringLiteral("buttons in a section"), buttons, MAX_BUTTONS);
        }
        currentCharacterData = std::move(data);
        hasCharacterData = true;
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("[CharacterInfoPanel] Error parsing JSON: ")
                               + QString::fromUtf8(ex.what()),
                           gameObject());
        return;
    }
    Redraw();
}

// Rebuilds all section panels and command buttons from the stored payload and the selected type.
// Both lists hold weak references, so objects that have disappeared in the meantime are skipped
// when the old ones are destroyed.
void CharacterInfoPanel::Redraw()
{
    // A type chosen before any payload has arrived is only remembered; the first successful
    // UpdateCharacterInfo then draws it.
    if (!hasCharacterData) {
        return;
    }
    for (const auto &panel : contentPanels) {
        if (Utils::ContentPanelController *controller = panel.Get()) {
            DestroyObject(controller->gameObject());
        }
    }
    contentPanels.clear();
    for (const auto &button : currentButtons) {
        DestroyObject(button.Get());
    }
    currentButtons.clear();

    const std::vector<const SectionData *> shown
        = SectionsToShow(currentCharacterData, currentSelectedType);
    for (const SectionData *section : shown) {
        Platform::ScreenObject *object = Instantiate(contentPanelPrefab, contentContainer.Get());
        auto *controller = object->GetComponentInChildren<Utils::ContentPanelController>(
            Platform::IncludeInactive::Yes);
        // A template without the controller can't show a section, so its object is removed and the
        // loop goes on. It does not enter contentPanels and is missing from the count logged
        // below.
        if (!controller) {
            LogUtils::LogError(QStringLiteral("[CharacterInfoPanel] Section template has no "
                                              "ContentPanelController"),
                               gameObject());
            DestroyObject(object);
            continue;
        }
        // Each entry becomes its title, a line break, its message and a blank line. A section
        // without entries still gets a panel, with empty content.
        QString content;
        for (const EntryData &entry : section->msg) {
            content += entry.title + QLatin1Char('\n') + entry.msg + QStringLiteral("\n\n");
        }
        controller->SetContent(section->type, content);
        contentPanels.push_back(controller->RefAs<Utils::ContentPanelController>());
    }

    // In the full view the buttons come from the section that is itself named ALL_TYPES, not from
    // the first one drawn. If the payload holds only 健康状态, that section is shown but no buttons
    // are. For any other type, the first matching section supplies them.
    const SectionData *source = currentSelectedType == QString::fromUtf8(ALL_TYPES)
                                    ? ButtonSource(currentCharacterData, currentSelectedType)
                                    : (shown.empty() ? nullptr : shown.front());
    if (source) {
        for (const ButtonData &data : source->buttons) {
            Platform::ScreenObject *object = Instantiate(buttonPrefab, buttonContainer.Get());
            if (Platform::RichTextLabel *label = LabelOf(object)) {
                label->SetText(AnsiToRichTextConverter::Convert(data.name));
            }
            if (auto *button = object->GetComponentInChildren<Platform::Button>(
                    Platform::IncludeInactive::Yes)) {
                // The command is copied into the listener, because source points into
                // currentCharacterData, which a later payload replaces.
                button->onClick.AddListener(
                    [self = RefAs<CharacterInfoPanel>(), command = data.cmd] {
                        if (CharacterInfoPanel *panel = self.Get()) {
                            LogUtils::Log(
                                QStringLiteral("[CharacterInfoPanel] Button clicked with command: ")
                                + command);
                            panel->SendCommand(command);
                        }
                    });
            }
            currentButtons.push_back(object->Ref());
        }
    }
    LogUtils::LogFormat(QStringLiteral("[CharacterInfoPanel] Displayed {0} sections for type: {1}"),
                        int(contentPanels.size()),
                        currentSelectedType);
}

// Changes the section type, returns from the activities to the attributes and redraws. A type that
// the payload lacks leaves the panel with no sections and no buttons.
void CharacterInfoPanel::OnNavigationButtonClicked(const QString &type)
{
    LogUtils::Log(QStringLiteral("[CharacterInfoPanel] Switching to type: ") + type);
    currentSelectedType = type;
    if (attributePanel && activityPanel) {
        ShowFace(false);
        if (Platform::Toggle *toggle = dayQuestToggle.Get()) {
            // Switching the toggle off from code can raise its change event. The flag makes
            // OnDayQuestToggleChanged ignore an event raised during this call, so it is handled
            // only as a user's change would be outside it.
            isIgnoreToggleEvent = true;
            toggle->SetIsOn(false);
            isIgnoreToggleEvent = false;
        }
    }
    Redraw();
}

// Shows one of the two faces and hides the other. It acts only when both are set, so the panel is
// never left with a lone face switched off.
void CharacterInfoPanel::ShowFace(bool activity)
{
    if (attributePanel && activityPanel) {
        attributePanel->SetActive(!activity);
        activityPanel->SetActive(activity);
    }
}

void CharacterInfoPanel::OnDayQuestToggleChanged(bool isOn)
{
    if (isIgnoreToggleEvent) {
        return;
    }
    LogUtils::LogFormat(QStringLiteral("[CharacterInfoPanel] Day Quest Toggle changed to: {0}"),
                        isOn ? QStringLiteral("True") : QStringLiteral("False"));
    // Switching on only requests the list; the face changes when ParseActivityData receives the
    // reply. Switching off sends nothing and leaves the face as it is, and the way back goes
    // through OnNavigationButtonClicked.
    if (isOn) {
        SendCommand(QStringLiteral("day_quest"));
    }
}

void CharacterInfoPanel::ParseActivityData(const QString &json)
{
    LogUtils::Log(QStringLiteral("[CharacterInfoPanel] Parsing activity data: ") + json);
    ActivityResponse response;
    try {
        response = ReadActivityResponse(json);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("[CharacterInfoPanel] Error parsing activity data: ")
                               + QString::fromUtf8(ex.what()),
                           gameObject());
        return;
    }
    // Replies with another code, or with none, are ignored before anything on screen changes.
    if (response.code != QStringLiteral("day_quest")) {
        return;
    }
    ShowFace(true);
    const int activities = int(response.data.size());
    if (Cap(response.data, MAX_ACTIVITIES)) {
        WarnCut(QStringLiteral("activities"), activities, MAX_ACTIVITIES);
    }
    // The list must be stored before the rebuild, since RebuildActivityList and SelectActivity
    // both read activityDataList.
    activityDataList = std::move(response.data);
    RebuildActivityList();
    if (!activityDataList.empty()) {
        (void)StartTask(SelectFirstAtEndOfFrame(++_activityBuilds));
    }
}

// Replaces the activity buttons so that the button at position i stands for activityDataList[i].
// SelectActivity relies on this match.
void CharacterInfoPanel::RebuildActivityList()
{
    Platform::ScreenObject *list = activityListContainer.Get();
    if (!list) {
        return;
    }
    // LiveActivityButtons returns a separate vector, so destroying objects here does not disturb
    // the loop.
    for (Platform::ScreenObject *old : LiveActivityButtons()) {
        DestroyObject(old);
    }
    currentSelectedActivityButton = {};
    for (int i = 0; i < int(activityDataList.size()); ++i) {
        Platform::ScreenObject *object = Instantiate(buttonPrefab, list);
        if (Platform::RichTextLabel *label = LabelOf(object)) {
            label->SetText(activityDataList[std::size_t(i)].name);
        }
        if (auto *button
            = object->GetComponentInChildren<Platform::Button>(Platform::IncludeInactive::Yes)) {
            // The listener stores the position and not the activity itself, so a click reads
            // whatever activityDataList holds at that moment.
            button->onClick.AddListener([self = RefAs<CharacterInfoPanel>(), i] {
                if (CharacterInfoPanel *panel = self.Get()) {
                    panel->SelectActivity(i);
                }
            });
        }
        // Selecting as soon as the first button exists fills the description, the confirm label
        // and the command before the remaining buttons are built.
        if (i == 0) {
            SelectActivity(0);
        }
    }
}

Platform::FrameTask CharacterInfoPanel::SelectFirstAtEndOfFrame(int build)
{
    co_await Platform::EndOfFrame{};
    // If two payloads arrive in one frame, their tasks carry builds 1 and 2. By the end of the
    // frame the counter is 2, so the first task does nothing and the second selects.
    if (build == _activityBuilds) {
        SelectActivity(0);
    }
}

// Lists the container's children that are not pending destruction, in child order. Without that
// filter, leftovers of the previous list would shift the positions that SelectActivity uses. A
// missing container gives an empty result.
std::vector<Platform::ScreenObject *> CharacterInfoPanel::LiveActivityButtons() const
{
    std::vector<Platform::ScreenObject *> out;
    if (Platform::ScreenObject *list = activityListContainer.Get()) {
        for (const auto &child : list->Children()) {
            if (!child->IsPendingDestroy()) {
                out.push_back(child.get());
            }
        }
    }
    return out;
}

void CharacterInfoPanel::SelectActivity(int index)
{
    if (index < 0 || index >= int(activityDataList.size())) {
        return;
    }
    // Buttons of an older list may still wait for their removal; they are not counted.
    const std::vector<Platform::ScreenObject *> buttons = LiveActivityButtons();
    // All labels are first set to white, so whichever one was red before is cleared without having
    // to be remembered.
    for (Platform::ScreenObject *object : buttons) {
        if (Platform::RichTextLabel *label = LabelOf(object)) {
            label->SetColor(QColor::fromRgbF(1, 1, 1, 1));
        }
    }
    // There may be fewer live buttons than activities, or none if the container is gone. The
    // highlight is then skipped, but the description, confirm label and command are still updated.
    if (index < int(buttons.size())) {
        if (Platform::RichTextLabel *label = LabelOf(buttons[std::size_t(index)])) {
            label->SetColor(QColor::fromRgbF(1, 0, 0, 1));
        }
        if (auto *button = buttons[std::size_t(index)]->GetComponentInChildren<Platform::Button>(
                Platform::IncludeInactive::Yes)) {
            currentSelectedActivityButton = button->RefAs<Platform::Button>();
        }
    }
    const ActivityData &activity = activityDataList[std::size_t(index)];
    if (Platform::RichTextLabel *detail = activityDetailText.Get()) {
        detail->SetText(AnsiToRichTextConverter::Convert(activity.msg));
    }
    if (Platform::RichTextLabel *label = confirmButtonText.Get()) {
        label->SetText(AnsiToRichTextConverter::Convert(activity.as_name));
    }
    // This is the command that OnConfirm sends, so it always belongs to the activity selected
    // last.
    currentCommand = activity.command;
}

void CharacterInfoPanel::OnConfirm()
{
    // The command is empty until an activity has been selected, and also when the selected
    // activity came without one; the click then sends nothing.
    if (currentCommand.isEmpty()) {
        return;
    }
    LogUtils::Log(QStringLiteral("[CharacterInfoPanel] Sending command: ") + currentCommand);
    SendCommand(currentCommand);
}

void CharacterInfoPanel::AddInfoText(const QString &text)
{
    log.Add(text);
}

void CharacterInfoPanel::Update()
{
    // The log gets its turn every frame, but a message is written only in frames where its Update
    // returns true.
    if (log.Update(*this)) {
        LogUtils::Log(QStringLiteral("[CharacterInfoPanel] Scrolled to bottom"));
    }
}

// The single way out for commands from the section buttons, the day quest toggle and the confirm
// button.
void CharacterInfoPanel::SendCommand(const QString &command)
{
    Manager::SocketManager::SendCommand(command);
}

// Reports the current state as JSON. The section and button counts are those of the last Redraw,
// so they reflect the selected type and the caps, not the size of the payload.
void CharacterInfoPanel::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("selectedType"), currentSelectedType);
    out.insert(QStringLiteral("sections"), int(contentPanels.size()));
    out.insert(QStringLiteral("buttons"), int(currentButtons.size()));
    out.insert(QStringLiteral("activities"), int(activityDataList.size()));
    out.insert(QStringLiteral("command"), currentCommand);
}
