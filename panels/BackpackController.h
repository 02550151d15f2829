#pragma once

#include "panels/BackpackItem.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"
#include "popups/IInfoTextPanel.h"
#include "popups/PanelLog.h"
#include "popups/PopupKeys.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

namespace Platform {
class Button;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
class Toggle;
class ToggleGroup;
} // namespace Platform

// The inventory popup "背包": every item carried and stored, shown as two grids of item
// buttons filtered by one row of category toggles, plus a log of the game text that arrives
// while it is open. Buttons and toggles come from pools so a refresh never creates objects.
class BackpackController final : public Platform::Component,
                                 public IInfoTextPanel
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kBackpack;
    static constexpr const char *BACKPACK_TYPE = "beibao";
    static constexpr const char *STORAGE_TYPE = "cangku";
    static constexpr const char *ALL_CATEGORY = "全部";
    static constexpr float TEXT_FONT_SIZE = 28;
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

    QString currentInvType = QString::fromLatin1(BACKPACK_TYPE);
    std::vector<ItemPtr> backpackItems;
    QStringList itemCategories;
    std::map<QString, ItemPtr> selectedBackpackItems;
    std::map<QString, ItemPtr> selectedStorageItems;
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
    Platform::WeakRef<Platform::Toggle> backpackSelectAllToggle;
    Platform::WeakRef<Platform::Toggle> storageSelectAllToggle;
    Platform::WeakRef<Platform::ScreenObject> commandPanel; // shown while anything is selected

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

    void UpdateCategoryToggles();
    void UpdateItemDisplay(const std::vector<ItemPtr> &items, Platform::ScreenObject *container);
    void ReleaseButtons(Platform::ScreenObject *container);
    void SyncSelectAll();
    void RefreshSelectionState();
    [[nodiscard]] QString ActiveCategory() const;
    [[nodiscard]] std::vector<ItemPtr> Filter(const QString &invType,
                                              const QString &category) const;
    [[nodiscard]] Platform::FrameTask ScrollToBottom();

    Pool _backpackPool;
    Pool _storagePool;
    Pool _togglePool;
    bool _reportedFull = false; // an addition was refused since the last full load
};
