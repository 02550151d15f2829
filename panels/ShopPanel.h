#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"
#include "popups/IInfoTextPanel.h"
#include "popups/PanelLog.h"
#include "popups/PopupKeys.h"

#include <map>
#include <vector>

#include <QString>

namespace Platform {
class Button;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
class Toggle;
class ToggleGroup;
} // namespace Platform

// The shop popup "商城": a row of top-level category toggles, a title, a row of second-level
// category buttons and a grid of goods buttons, rebuilt from every page the server sends; each
// toggle and button sends its command. Goods buttons come from a pool, so paging through the
// shop creates none once the pool is warm. A log shows the game text while it is open.
class ShopPanel final : public Platform::Component, public IInfoTextPanel
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kShop;
    static constexpr const char *BACK_COMMAND = "new_inventory_beibao";
    static constexpr const char *TEMP_TEXT_NAME = "TempText";

    // One toggle or button of a page: its label (escape text) and its command.
    struct Entry
    {
        QString text;
        QString cmd;
    };
    // The goods grid's sizing for one page.
    struct GridLayout
    {
        int columns = 1;
        float buttonWidth = 0;
        float spacing = 0; // horizontal gap; the vertical gap is minSpacing
    };

    // Scene settings.
    Platform::WeakRef<Platform::ToggleGroup> toggleGroup; // its object holds the toggles
    Platform::WeakRef<Platform::ScreenObject> secondClassifyContainer;
    Platform::WeakRef<Platform::ScreenObject> contentContainer; // with the grid layout
    Platform::WeakRef<Platform::RichTextLabel> titleText;
    QString togglePrefab;
    QString secondClassifyButtonPrefab;
    QString contentButtonPrefab; // its label's font size measures the goods
    Platform::WeakRef<Platform::Button> backButton;
    Platform::WeakRef<Platform::RichTextLabel> infoText;
    Platform::WeakRef<Platform::ScrollRect> infoScrollRect;
    PanelLog log{PanelLog::Form::Appending, infoText, infoScrollRect};

    int initialPoolSize = 50; // the pool keeps at most twice this many idle buttons
    float minButtonWidth = 180;
    float maxButtonWidth = 300;
    float buttonHeight = 60;
    float minSpacing = 20; // least horizontal gap, and the vertical gap
    float padding = 20;    // inner margin of the grid on all four sides

    // State.
    QString currentCmd; // "is_cmd" of the page shown
    std::map<int, Platform::WeakRef<Platform::ScreenObject>> activeContentButtons;

    // Rebuilds the page from a whole "game_shop" line.
    void UpdateShopData(const QString &jsonData);
    void AddInfoText(const QString &text) override;
    // Sizes the goods grid for `contentItems` (only when the container has a grid layout).
    GridLayout UpdateGridLayout(const std::vector<Entry> &contentItems);
    // The sizing rule: the widest text limited to the button range, as many columns as fit,
    // and the surplus of a wide gap given to the buttons.
    [[nodiscard]] GridLayout CalculateGridLayout(float textWidth, float usableWidth) const;

    // Goods buttons made so far, and those idle in the pool.
    [[nodiscard]] int contentButtonsCreated() const { return _created; }
    [[nodiscard]] int pooledContentButtons() const { return int(_pool.size()); }

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Send(const char *what, const QString &cmd);
    void ClearChildren(Platform::ScreenObject *container);
    void BuildToggles(const std::vector<Entry> &toggles, const QString &isCmd);
    void BuildSecondClassify(const std::vector<Entry> &buttons);
    void BuildGoods(const std::vector<Entry> &goods);
    [[nodiscard]] float MeasureFontSize();
    Platform::FrameTask SwitchOnNextFrame(Platform::WeakRef<Platform::Toggle> toggle);

    // The goods pool: creating instantiates the template in the grid, hidden; taking shows;
    // releasing unbinds and hides (or destroys beyond the pool's size).
    [[nodiscard]] Platform::ScreenObject *TakeButton();
    void ReleaseButton(Platform::ScreenObject *button);

    std::vector<Platform::WeakRef<Platform::ScreenObject>> _pool;
    int _created = 0;
    float _measureFontSize = 0; // read from the goods template on first use
};
