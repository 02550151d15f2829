/*
 * Shows the server's equipment screen and sends the commands of its controls. A line goes through
 * ParseEquipmentData to UpdateUI, which replaces all rows and then starts ShowGroup to mark the
 * current group at the end of the frame. Taps do not change the screen's content here: they send a
 * command, and the answer comes in as a new line. The flag _building links ShowGroup with the
 * toggle listeners, so that marking a group does not count as a tap.
 */
#include "panels/EquipmentUIController.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "panels/EquipGroupButtonData.h"
#include "panels/PanelRows.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/PopupManger.h"
#include "text/CustomTagProcessor.h"
#include "widgets/MainNavigationBar.h"

#include <exception>

#include <QJsonArray>

namespace {

using Platform::ScreenObject;

// The title and the information are texts of the screen, not captions: the full conversion
// also drops the size markers the server puts in them, which would otherwise show as written.
void SetRich(const Platform::WeakRef<Platform::RichTextLabel> &label, const QString &text)
{
    // The reference is weak: a label that is unset or already destroyed is passed over.
    if (Platform::RichTextLabel *live = label.Get()) {
        live->SetText(CustomTagProcessor::PreprocessCustomTags(text));
    }
}

// A button from `prefab` in `container` that sends `cmd` when tapped.
void AddCommandButton(const QString &prefab,
                      ScreenObject *container,
                      const QString &text,
                      const QString &cmd)
{
    // Without an object or a button in it this one row is given up, and the caller goes on with
    // the next.
    ScreenObject *object = PanelRows::Create(prefab, container);
    auto *button
        = object ? object->GetComponentInChildren<Platform::Button>(Platform::IncludeInactive::Yes)
                 : nullptr;
    if (!button) {
        return;
    }
    PanelRows::SetLabel(object, text);
    // The command is captured by value, since the parsed screen it comes from is gone by the time
    // of a tap.
    button->onClick.AddListener([cmd] { EquipmentUIController::SendCommand(cmd); });
}

} // namespace

void EquipmentUIController::RequestEquipmentScreen()
{
    // The same word serves as the request and as the code of the answer, which ParseEquipmentData
    // checks.
    SendCommand(QString::fromLatin1(CODE));
}

// Takes over the frame's close button. Without one it logs a warning and leaves the rest of the
// panel usable.
void EquipmentUIController::Awake()
{
    Platform::Button *button = closeButton.Get();
    if (!button) {
        LogUtils::LogWarning(
            QStringLiteral("Close button reference is missing in EquipmentUIController!"));
        return;
    }
    // The frame's own close would skip the bag refresh below.
    button->onClick.RemoveAllListeners();
    // The listener holds the panel weakly, so a tap that comes after the panel's end does nothing.
    Platform::WeakRef<EquipmentUIController> self = RefAs<EquipmentUIController>();
    button->onClick.AddListener([self] {
        if (EquipmentUIController *panel = self.Get()) {
            panel->OnClose();
        }
    });
}

// Asks for the bag again if its tab is the one shown behind the popup, then closes the popup.
// Since Awake removed the frame's own listeners, the closing has to happen here.
void EquipmentUIController::OnClose()
{
    MainNavigationBar *bar = MainNavigationBar::Live();
    if (bar && bar->CurrentTabIndex() == GetBagTabIndex()) {
        SendCommand(QString::fromLatin1(BAG_COMMAND));
    }
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopupByKey(QString::fromUtf8(POPUP_KEY));
    }
}

// Nothing on screen changes until the line has been parsed and its code matched, so a broken or
// foreign line leaves the old screen standing. A line with the right code but no data object does
// count, and empties the screen.
void EquipmentUIController::ParseEquipmentData(const QString &jsonData)
{
    LogUtils::Log(QStringLiteral("Parsing equipment data: ") + jsonData);
    EquipmentUIData ui;
    try {
        ui = EquipmentUIData::Parse(jsonData);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error parsing equipment data: ")
                           + QString::fromUtf8(ex.what()));
        return;
    }
    // Key names are matched without regard to case, but this value must match exactly: "Equip_UI"
    // is ignored.
    if (ui.code != QLatin1String(CODE)) {
        return;
    }
    UpdateUI(ui.data);
}

// Replaces the whole screen rather than comparing it with the old one. Destroyed rows linger until
// the end of the frame, so old and new rows share the containers for a while; code that walks them
// must skip those pending destruction.
void EquipmentUIController::UpdateUI(const EquipmentData &data)
{
    PanelRows::DestroyAll(operationButtonContainer.Get());
    PanelRows::DestroyAll(equipmentButtonContainer.Get());
    PanelRows::DestroyAll(equipGroupContainer.Get());
    SetRich(titleText, data.title);
    SetRich(infoText, data.info);

    for (const ActionData &action : data.contronl_equip_actions) {
        AddCommandButton(operationButtonPrefab,
                         operationButtonContainer.Get(),
                         action.text,
                         action.cmd);
    }
    for (const EquipButtonData &equip : data.choose_equip_buttons) {
        AddCommandButton(equipmentButtonPrefab,
                         equipmentButtonContainer.Get(),
                         equip.text,
                         equip.cmd);
    }
    Platform::WeakRef<EquipmentUIController> self = RefAs<EquipmentUIController>();
    for (const GroupData &group : data.equip_group) {
        ScreenObject *object = PanelRows::Create(equipGroupTogglePrefab, equipGroupContainer.Get());
        auto *toggle
            = object
                  ? object->GetComponentInChildren<Platform::Toggle>(Platform::IncludeInactive::Yes)
                  : nullptr;
        if (!toggle) {
            continue;
        }
        PanelRows::SetLabel(object, group.text);
        // The toggle starts off whatever its template says, and before it has a listener or a
        // group, so this neither sends a command nor disturbs another toggle.
        toggle->SetIsOnWithoutNotify(false);
        toggle->SetGroup(equipGroupToggleGroup.Get());
        // BuildGroupToggle adds no such component, so it is added here; a template that brings one
        // keeps it.
        auto *holder = toggle->gameObject()->GetComponent<EquipGroupButtonData>();
        if (!holder) {
            holder = toggle->gameObject()->AddComponent<EquipGroupButtonData>();
        }
        holder->SetCommand(group.cmd);
        const QString cmd = group.cmd;
        toggle->onValueChanged.AddListener([self, cmd](bool on) {
            EquipmentUIController *panel = self.Get();
            // Only switching on sends. Going from one group to another switches one toggle off and
            // one on, and so sends one command, not two.
            if (on && panel && !panel->_building) {
                SendCommand(cmd);
            }
        });
    }
    (void)StartTask(ShowGroup(data.is_title));
}

// Switches on the toggle whose command equals the screen's is_title. With groups "a" and "b" and
// is_title "b", the second goes on and nothing is sent; with "c" all stay off. The command is
// taken by value because the screen data does not outlive the wait.
Platform::FrameTask EquipmentUIController::ShowGroup(QString command)
{
    // The old rows are gone by the end of the frame.
    co_await Platform::EndOfFrame{};
    // Looked up only after the wait, as the container may have gone in the meantime.
    ScreenObject *container = equipGroupContainer.Get();
    if (!container) {
        co_return;
    }
    for (const auto &child : container->Children()) {
        // An old row may carry the same command as a new one, and must not be taken for it.
        if (!child->ActiveInHierarchy() || child->IsPendingDestroy()) {
            continue;
        }
        auto *holder = child->GetComponentInChildren<EquipGroupButtonData>();
        auto *toggle = child->GetComponentInChildren<Platform::Toggle>();
        if (holder && toggle && holder->cmd() == command) {
            // The server has just sent this group's screen: asking for it again would be
            // answered with the same screen, and so on without end.
            _building = true;
            // The listener runs inside this call, so the flag needs to be set just around it. The
            // first match ends the search, even if two groups share a command.
            toggle->SetIsOn(true);
            _building = false;
            break;
        }
    }
}

// Static, so that listeners and other screens can send without a live panel.
void EquipmentUIController::SendCommand(const QString &cmd)
{
    LogUtils::Log(QStringLiteral("Sending command: ") + cmd);
    Manager::SocketManager::SendCommand(cmd);
}

void EquipmentUIController::AddInfoText(const QString &text)
{
    log.Add(text);
}

void EquipmentUIController::Update()
{
    (void)log.Update(*this);
}

// Reports the command and state of each live toggle, in the container's order. The list is written
// even when it is empty or the container is gone.
void EquipmentUIController::Describe(QJsonObject &out) const
{
    QJsonArray groups;
    if (ScreenObject *container = equipGroupContainer.Get()) {
        for (const auto &child : container->Children()) {
            auto *holder = child->GetComponentInChildren<EquipGroupButtonData>();
            auto *toggle = child->GetComponentInChildren<Platform::Toggle>();
            if (holder && toggle && !child->IsPendingDestroy()) {
                groups.append(QJsonObject{{QStringLiteral("cmd"), holder->cmd()},
                                          {QStringLiteral("on"), toggle->isOn()}});
            }
        }
    }
    out.insert(QStringLiteral("groups"), groups);
}
