#pragma once

#include "panels/BackpackItem.h"
#include "panels/ItemSelection.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"
#include "popups/IInfoTextPanel.h"
#include "popups/PanelLog.h"
#include "popups/PopupKeys.h"

#include <deque>
#include <memory>
#include <vector>

#include <QPointF>
#include <QString>
#include <QStringList>

namespace Platform {
class Button;
class Image;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
class Toggle;
class ToggleGroup;
} // namespace Platform

// The inventory popup "背包": every item carried and stored, shown as two grids of item
// buttons filtered by one row of category toggles, plus a log of the game text that arrives
// while it is open. Buttons and toggles come from pools so a refresh never creates objects.
// Tapping items selects them; the command panel then offers the use, drop and exchange actions
// the server listed for them, asking for a quantity when a stack has more than one piece; a long
// press sends an item's own command.
class BackpackController final : public Platform::Component, public IInfoTextPanel
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kBackpack;
    static constexpr const char *BACKPACK_TYPE = "beibao";
    static constexpr const char *STORAGE_TYPE = "cangku";
    static constexpr const char *ALL_CATEGORY = "全部";
    static constexpr float TEXT_FONT_SIZE = 28;
    static constexpr const char *QUICK_DIALOG_KEY = PopupKeys::kQuickDialog;
    static constexpr const char *USE_ACTION = "使用";
    static constexpr const char *DROP_ACTION = "丢弃";
    static constexpr const char *EXCHANGE_ACTION = "交换";
    static constexpr const char *SHOP_COMMAND = "game_shop";
    static constexpr double DRAG_SETTLE_SECONDS = 0.1;   // a tap this soon after a drag is not one
    static constexpr double SCROLL_SETTLE_SECONDS = 0.1; // the same after the log was scrolled
    // Items kept from the server, carried and stored together; more are dropped with one
    // warning per load, and one for the additions refused until the next load.
    static constexpr int MAX_ITEMS = 500;

    using ItemPtr = std::shared_ptr<BackpackItem>;

    // Replaces all items and categories from a whole "beibao_system" line.
    void InitializeWithData(const QString &jsonData);
    // Adds, changes or removes one item from a whole "update_obj_data" line.
    void UpdateItemAmount(const QString &jsonData);
    void AddInfoText(const QString &text) override;
    void SwitchContainer(const QString &invType);
    void FilterItemsByCategory(const QString &category);
    void SwitchToCategory(const QString &category);
    void UpdateContainerDisplay();
    [[nodiscard]] std::vector<ItemPtr> GetCurrentFilteredItems(const QString &invType) const;

    struct Layout
    {
        float buttonWidth = 0;
        int columns = 1;
    };
    // Button width and column count for `items` in a grid `availableWidth` wide.
    [[nodiscard]] Layout CalculateOptimalLayout(const std::vector<ItemPtr> &items,
                                                float availableWidth);
    // The label an item button shows; drops "[绑]" from the record's text.
    [[nodiscard]] static QString ItemLabel(BackpackItem &item);

    // Sends a command line; an empty one is not sent.
    static void ExecuteCommand(const QString &cmd);
    // A tap on an item: selects it, or deselects it, and refreshes the command panel.
    void OnItemButtonClicked(const ItemPtr &item, Platform::Image *selectedIcon);
    void UpdateCommandButtons(const ItemPtr &item);
    void UpdateCommandButtonsForSelection();
    void ShowItemCommands(const ItemPtr &item);
    // `isUse` true: the action had no command of its own, so `cmd` (the item's) goes at once.
    void HandleUseCommand(const ItemPtr &item, const QString &cmd, bool isUse);
    void HandleDropCommand(const ItemPtr &item, const QString &cmd);
    void HandleExchangeCommand(const ItemPtr &item, const QString &cmd);
    // Exchanges every selected item that offers it, backpack first, then empties the selection.
    void ExecuteExchangeCommands();
    void ShowBatchUseDialog(const ItemPtr &item);
    void ShowBatchDropDialog(const ItemPtr &item);
    void ShowBatchExchangeDialog(const ItemPtr &item);
    void SelectAllItems(const QString &invType);
    void DeselectAllItems(const QString &invType);
    void SelectAllBackpackItems();
    void DeselectAllBackpackItems();
    void OnSelectAllToggleChanged(bool isOn);
    void OnBackpackSelectAllToggleChanged(bool isOn);
    void OnStorageSelectAllToggleChanged(bool isOn);
    // Shows the selection mark of every item button in `container` that `selectedItems` holds.
    static void UpdateItemSelectionDisplay(Platform::ScreenObject *container,
                                           const ItemSelection &selectedItems);
    void ClearSelection();
    void OnItemClicked(const ItemPtr &item);
    // The player moved the message log: taps and long presses wait until it rests.
    void OnScroll(QPointF value);

    // The first action named "交换" with a command, or nullptr.
    [[nodiscard]] static const ItemCommand *ExchangeAction(const BackpackItem &item);
    [[nodiscard]] int TotalSelected() const
    {
        return int(selectedBackpackItems.size() + selectedStorageItems.size());
    }

    void Describe(QJsonObject &out) const override;

    QString currentInvType = QString::fromLatin1(BACKPACK_TYPE);
    std::vector<ItemPtr> backpackItems;
    QStringList itemCategories;
    ItemSelection selectedBackpackItems;
    ItemSelection selectedStorageItems; // and items of any other container
    std::vector<Platform::WeakRef<Platform::ScreenObject>> activeBackpackButtons;
    std::vector<Platform::WeakRef<Platform::ScreenObject>> activeStorageButtons;
    std::vector<Platform::WeakRef<Platform::Toggle>> activeCategoryToggles;
    float minButtonWidth = 180;
    float buttonHeight = 80;
    float containerPadding = 20;
    float spacing = 20;

    // Scene settings.
    Platform::WeakRef<Platform::ToggleGroup> categoryToggleGroup;
    Platform::WeakRef<Platform::ScreenObject> categoryToggleContainer;
    QString togglePrefab;
    Platform::WeakRef<Platform::ScreenObject> backpackItemContainer;
    Platform::WeakRef<Platform::ScreenObject> storageItemContainer;
    QString backpackItemButtonPrefab;
    QString storageItemButtonPrefab;
    Platform::WeakRef<Platform::Button> backpackButton;
    Platform::WeakRef<Platform::Button> storageButton;
    Platform::WeakRef<Platform::RichTextLabel> infoText;
    Platform::WeakRef<Platform::ScrollRect> infoScrollRect;
    PanelLog log{PanelLog::Form::Bounded, infoText, infoScrollRect}; // the newest 100 lines
    Platform::WeakRef<Platform::ScreenObject> commandButtonsPanel;   // shown while an action is
    Platform::WeakRef<Platform::Button> useButton;
    Platform::WeakRef<Platform::Button> dropButton;
    Platform::WeakRef<Platform::Button> exchangeButton;
    Platform::WeakRef<Platform::Toggle> selectAllToggle; // optional: the backpack's, again
    Platform::WeakRef<Platform::Toggle> backpackSelectAllToggle;
    Platform::WeakRef<Platform::Toggle> storageSelectAllToggle;
    Platform::WeakRef<Platform::Button> shopButton;
    Platform::WeakRef<Platform::Button> epButton;
    QString quickTipKey = QStringLiteral("QuickTip"); // names the dialog in the error line

    float longPressTime = 1; // seconds held for a long press; a tap is shorter
    bool isLongPressing = false;
    float pressStartTime = 0;
    bool isScrolling = false;
    bool isDragging = false;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Reusable objects made from one template; released ones are hidden, never destroyed.
    struct Pool
    {
        QString prefab;
        std::vector<Platform::WeakRef<Platform::ScreenObject>> free;
        [[nodiscard]] Platform::ScreenObject *Take(Platform::ScreenObject *parent);
        void Release(Platform::ScreenObject *object);
    };

    enum class Dialog
    {
        Use,
        Drop,
        Exchange
    };

    void UpdateCategoryToggles();
    void UpdateItemDisplay(const std::vector<ItemPtr> &items, Platform::ScreenObject *container);
    void ReleaseButtons(Platform::ScreenObject *container);
    void SyncSelectAll();
    void RefreshSelectionState();
    [[nodiscard]] QString ActiveCategory() const;
    [[nodiscard]] std::vector<ItemPtr> Filter(const QString &invType,
                                              const QString &category) const;
    [[nodiscard]] ItemSelection &SelectionFor(const QString &invType);
    [[nodiscard]] Platform::ScreenObject *ContainerFor(const QString &invType) const;
    void HideCommandButtons();
    void ShowBatchDialog(const ItemPtr &item, Dialog dialog);
    void WireGestures(Platform::ScreenObject *button, const ItemPtr &item);
    void OnItemPressed(const ItemPtr &item);
    void OnItemReleased(const ItemPtr &item, Platform::Image *selectedIcon);
    [[nodiscard]] Platform::FrameTask LongPress(ItemPtr item);
    [[nodiscard]] Platform::FrameTask SettleDrag();
    [[nodiscard]] Platform::FrameTask SettleScroll();

    Pool _backpackPool;
    Pool _storagePool;
    Pool _togglePool;
    Platform::TaskHandle _longPressTask;
    Platform::TaskHandle _dragTask;
    Platform::TaskHandle _scrollTask;
    bool _logHeld = false;     // the player's finger is on the message log
    qint64 _releaseFrame = -1; // the frame of the last release on an item, whose click follows
    bool _reportedFull = false; // an addition was refused since the last full load
};
