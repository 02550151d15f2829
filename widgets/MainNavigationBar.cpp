/*
 * Turns a change of tab into closed popups and a command to the server, whose answer opens the
 * tab's screen. Awake links the toggles to the group, to OnTabValueChanged and, by tab name, to an
 * action from the command table. SelectTab and SelectTabByName only switch a toggle, so selections
 * made in code take the same path as taps. currentTabIndex and _tabOn together tell a new
 * selection from a tap on the tab already shown.
 */
#include "widgets/MainNavigationBar.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/PopupManger.h"

#include <initializer_list>

#include <QJsonArray>
#include <QJsonObject>

namespace {

struct TabCommand
{
    const char *tab;
    const char *command; // empty: the popups are closed and nothing is sent
    // The popups the server opens for the tab (the skill tab's screen can be any of its three).
    std::initializer_list<const char *> panels;
};

// Rows are found by tab name, so their order need not match the order of tabItems.
const TabCommand kTabCommands[] = {
    {"人物", "new_myscore", {"人物"}},
    {"技能", "new_skills", {"技能", "装备招式", "自动招式"}},
    {"江湖", "", {}},
    {"背包", "new_inventory_beibao", {"背包"}},
    {"门派", "new_family", {"全部门派", "门派驻地"}},
};

// Whether a popup of the tab's screen is open.
bool PanelShown(const QStringList &panels)
{
    // With no popup manager nothing counts as open, so a repeated tap on a tab with panels runs
    // its action again.
    PopupManger *popups = PopupManger::Instance();
    if (!popups) {
        return false;
    }
    for (const QString &key : panels) {
        if (popups->IsPopupOpen(key)) {
            return true;
        }
    }
    return false;
}

} // namespace

MainNavigationBar *MainNavigationBar::Instance()
{
    if (instance) {
        return instance;
    }
    // Covers calls made before Awake has set the pointer. The find is not stored, so such calls
    // search each time.
    if (Platform::Engine::Exists()) {
        if (auto *found = Platform::Engine::Current().FindComponent<MainNavigationBar>()) {
            return found;
        }
    }
    LogUtils::LogError(QStringLiteral("MainNavigationBar not found in scene!"));
    return nullptr;
}

// The list is empty both for an unknown name and for "江湖"; "技能" gives three keys, any one of which
// counts as its screen.
QStringList MainNavigationBar::PanelsOf(const QString &tabName)
{
    QStringList out;
    for (const TabCommand &c : kTabCommands) {
        if (tabName == QString::fromUtf8(c.tab)) {
            for (const char *panel : c.panels) {
                out << QString::fromUtf8(panel);
            }
        }
    }
    return out;
}

QString MainNavigationBar::CommandFor(const QString &tabName)
{
    for (const TabCommand &c : kTabCommands) {
        if (tabName == QString::fromUtf8(c.tab)) {
            return QString::fromUtf8(c.command);
        }
    }
    return QString();
}

void MainNavigationBar::Awake()
{
    // A second bar removes its whole object and leaves the first in charge. It returns before
    // adding any listener, so OnDestroy has nothing to undo for it.
    if (instance && instance != this) {
        _duplicate = true;
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    _tabOn.assign(tabItems.size(), false);
    for (int i = 0; i < int(tabItems.size()); ++i) {
        TabItem &tab = tabItems[std::size_t(i)];
        Platform::Toggle *toggle = tab.toggle.Get();
        if (!toggle) {
            continue;
        }
        // Joins the group before the listener is added, so a change this makes to the toggle does
        // not run the tab's action.
        if (Platform::ToggleGroup *group = toggleGroup.Get()) {
            toggle->SetGroup(group);
        }
        if (Platform::RichTextLabel *caption = tab.text.Get()) {
            caption->SetColor(toggle->isOn() ? tab.selectedColor : tab.normalColor);
        }
        // The listener captures a bare this, so OnDestroy must remove it; the handle is kept with
        // a weak reference because the toggle may be gone by then.
        _toggleListeners.emplace_back(
            toggle->RefAs<Platform::Toggle>(),
            toggle->onValueChanged.AddListener([this, i](bool on) { OnTabValueChanged(i, on); }));
        // The tab that starts switched on is only recorded: its action does not run and no command
        // is sent. If several are on, the last one becomes current.
        if (toggle->isOn()) {
            currentTabIndex = i;
            _tabOn[std::size_t(i)] = true;
        }
        // An empty command cannot tell "江湖" from an unknown name, so the name is matched
        // separately: "江湖" still gets an action that closes the popups, an unknown tab gets none.
        bool known = false;
        for (const TabCommand &c : kTabCommands) {
            known = known || tab.tabName == QString::fromUtf8(c.tab);
        }
        if (known) {
            const QString command = CommandFor(tab.tabName);
            tab.onSelected->AddListener([command] { RunTabAction(command); });
        }
    }
}

void MainNavigationBar::OnDestroy()
{
    if (_duplicate) {
        return;
    }
    for (const auto &[toggle, listener] : _toggleListeners) {
        if (Platform::Toggle *live = toggle.Get()) {
            live->onValueChanged.RemoveListener(listener);
        }
    }
    if (instance == this) {
        instance = nullptr;
    }
}

void MainNavigationBar::OnTabValueChanged(int index, bool on)
{
    TabItem &tab = tabItems[std::size_t(index)];
    if (Platform::RichTextLabel *caption = tab.text.Get()) {
        caption->SetColor(on ? tab.selectedColor : tab.normalColor);
    }
    // Switched on while it already was: the group kept the shown tab on against a tap.
    const bool retapped = on && _tabOn[std::size_t(index)];
    // Stored before the early return so that switching off is recorded too; otherwise a tab
    // switched off and on again would pass for a repeated tap.
    _tabOn[std::size_t(index)] = on;
    if (!on) {
        return;
    }
    if (index == currentTabIndex) {
        // A tap on the shown tab whose screen the player closed opens the screen again: the
        // tab must never lead nowhere. A tab of the world shows the room, always there.
        const QStringList panels = PanelsOf(tab.tabName);
        // For example, a second tap on "背包" with its popup closed goes on and sends
        // new_inventory_beibao again; with the popup open it stops here. "江湖" has no panels, so it
        // stops here each time.
        if (!retapped || panels.isEmpty() || PanelShown(panels)) {
            LogUtils::Log(QStringLiteral("Tab ") + tab.tabName
                          + QStringLiteral(" is already selected, skipping..."));
            return;
        }
        LogUtils::Log(QStringLiteral("Tab ") + tab.tabName + QStringLiteral(" reopened"));
    }
    // Set before the action runs, so a tab which that action selects is not overwritten
    // afterwards.
    currentTabIndex = index;
    // A copy: an action may select another tab while this one runs.
    const std::shared_ptr<Platform::UIEvent<>> actions = tab.onSelected;
    actions->Invoke();
    LogUtils::Log(QStringLiteral("Selected tab: ") + tab.tabName);
}

void MainNavigationBar::RunTabAction(const QString &command)
{
    // Closing comes before sending, so the popups the server opens in answer are not caught by it.
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->SmoothCloseAllPopups();
    }
    if (command.isEmpty()) {
        return;
    }
    Manager::SocketManager::SendCommand(command);
}

void MainNavigationBar::SelectTab(int index)
{
    if (index < 0 || index >= int(tabItems.size())) {
        return;
    }
    // An index out of range or a toggle that is gone leaves the selection as it was.
    if (Platform::Toggle *toggle = tabItems[std::size_t(index)].toggle.Get()) {
        toggle->SetIsOn(true);
    }
}

void MainNavigationBar::SelectTabByName(const QString &name)
{
    for (int i = 0; i < int(tabItems.size()); ++i) {
        // The first exact match wins; an unknown name changes nothing.
        if (tabItems[std::size_t(i)].tabName == name) {
            SelectTab(i);
            return;
        }
    }
}

void MainNavigationBar::Describe(QJsonObject &out) const
{
    QJsonArray names;
    for (const TabItem &tab : tabItems) {
        names.append(tab.tabName);
    }
    out.insert(QStringLiteral("tabs"), names);
    out.insert(QStringLiteral("currentTabIndex"), currentTabIndex);
}
