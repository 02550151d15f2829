#include "widgets/MainNavigationBar.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/PopupManger.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

struct TabCommand
{
    const char *tab;
    const char *command; // empty: the popups are closed and nothing is sent
};

const TabCommand kTabCommands[] = {
    {"人物", "new_myscore"},
    {"技能", "new_skills"},
    {"江湖", ""},
    {"背包", "new_inventory_beibao"},
    {"门派", "new_family"},
};

} // namespace

MainNavigationBar *MainNavigationBar::Instance()
{
    if (instance) {
        return instance;
    }
    if (Platform::Engine::Exists()) {
        if (auto *found = Platform::Engine::Current().FindComponent<MainNavigationBar>()) {
            return found;
        }
    }
    LogUtils::LogError(QStringLiteral("MainNavigationBar not found in scene!"));
    return nullptr;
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
    if (instance && instance != this) {
        _duplicate = true;
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    for (int i = 0; i < int(tabItems.size()); ++i) {
        TabItem &tab = tabItems[std::size_t(i)];
        Platform::Toggle *toggle = tab.toggle.Get();
        if (!toggle) {
            continue;
        }
        if (Platform::ToggleGroup *group = toggleGroup.Get()) {
            toggle->SetGroup(group);
        }
        if (Platform::RichTextLabel *caption = tab.text.Get()) {
            caption->SetColor(toggle->isOn() ? tab.selectedColor : tab.normalColor);
        }
        _toggleListeners.emplace_back(
            toggle->RefAs<Platform::Toggle>(),
            toggle->onValueChanged.AddListener([this, i](bool on) { OnTabValueChanged(i, on); }));
        if (toggle->isOn()) {
            currentTabIndex = i;
        }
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
    if (!on) {
        return;
    }
    if (index == currentTabIndex) {
        LogUtils::Log(QStringLiteral("Tab ") + tab.tabName
                      + QStringLiteral(" is already selected, skipping..."));
        return;
    }
    currentTabIndex = index;
    // A copy: an action may select another tab while this one runs.
    const std::shared_ptr<Platform::UIEvent<>> actions = tab.onSelected;
    actions->Invoke();
    LogUtils::Log(QStringLiteral("Selected tab: ") + tab.tabName);
}

void MainNavigationBar::RunTabAction(const QString &command)
{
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
    if (Platform::Toggle *toggle = tabItems[std::size_t(index)].toggle.Get()) {
        toggle->SetIsOn(true);
    }
}

void MainNavigationBar::SelectTabByName(const QString &name)
{
    for (int i = 0; i < int(tabItems.size()); ++i) {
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
