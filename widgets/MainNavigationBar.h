#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/UIEvent.h"

#include <memory>
#include <utility>
#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>

namespace Platform {
class RichTextLabel;
class Toggle;
class ToggleGroup;
} // namespace Platform

// The row of main tabs at the bottom of the play screen. Choosing a tab closes the open popups
// and asks the server for that tab's screen; choosing the tab already shown does nothing while
// its panel is open, and asks again once the player has closed it.
class MainNavigationBar final : public Platform::Component
{
public:
    static constexpr int WORLD_TAB_INDEX = 2;     // "江湖": the room and the log
    static constexpr int INVENTORY_TAB_INDEX = 3; // "背包"

    struct TabItem
    {
        QString tabName; // selects the tab's action
        Platform::WeakRef<Platform::Toggle> toggle;
        Platform::WeakRef<Platform::RichTextLabel> text;
        QColor normalColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
        QColor selectedColor = QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f);
        // Runs when the tab becomes the selected one. Shared so the array can be copied.
        std::shared_ptr<Platform::UIEvent<>> onSelected = std::make_shared<Platform::UIEvent<>>();
    };

    // The live tab bar; searched for in the scene when none is recorded (a debug error when none).
    [[nodiscard]] static MainNavigationBar *Instance();
    // The recorded live tab bar or nullptr, without searching or logging.
    [[nodiscard]] static MainNavigationBar *Live() { return instance; }

    // Scene settings.
    Platform::WeakRef<Platform::ToggleGroup> toggleGroup;
    std::vector<TabItem> tabItems; // display order

    [[nodiscard]] int CurrentTabIndex() const { return currentTabIndex; }
    // Switches that tab on; an index outside the tabs is ignored.
    void SelectTab(int index);
    // The first tab of that name; nothing when none has it.
    void SelectTabByName(const QString &name);
    [[nodiscard]] const std::vector<TabItem> &GetTabItems() const { return tabItems; }

    // The command a tab of that name sends after closing the popups; empty for "江湖" and for
    // names without an action.
    [[nodiscard]] static QString CommandFor(const QString &tabName);
    // The popups that show a tab's screen; "江湖" has none.
    [[nodiscard]] static QStringList PanelsOf(const QString &tabName);

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnTabValueChanged(int index, bool on);
    static void RunTabAction(const QString &command);

    int currentTabIndex = 0;
    std::vector<bool> _tabOn; // each tab's last known state
    bool _duplicate = false;
    std::vector<std::pair<Platform::WeakRef<Platform::Toggle>, int>> _toggleListeners;

    static inline MainNavigationBar *instance = nullptr;
};
