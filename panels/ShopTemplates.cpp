/*
 * Builds the shop popup in code and registers it, with its three kinds of button, as named
 * templates. BuildShopPanel creates the frame, adds a ShopPanel and hands it references to each
 * part it will fill later, along with the names of the templates it instantiates for every page.
 * Those names must be the ones RegisterAll registers, or the panel cannot make its toggles and
 * buttons. Rows are placed from the top and the log and back button from the bottom, with the
 * goods area taking what is left between them.
 */
#include "panels/ShopTemplates.h"

#include "panels/PanelLayouts.h"
#include "panels/ShopPanel.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace ShopTemplates {
namespace {

using PanelLayouts::Band;
using PanelLayouts::BottomBand;
using Platform::ScreenObject;

// This also decides the column widths: ShopPanel reads the font size from a goods button and
// measures the texts with it.
constexpr double kGoodsFontSize = 26;
// The heights of the log and the back row are also used to place the bottom edge of the goods
// area, so changing one moves all of them together.
constexpr double kLogHeight = 260;
constexpr double kBackRowHeight = 80;

} // namespace

void BuildShopPanel(ScreenObject &root)
{
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QString::fromUtf8(kShopPanel), QSizeF(1000, 1560));
    auto *panel = root.AddComponent<ShopPanel>();
    // The panel keeps template names, not objects, and looks them up each time it needs a new
    // toggle or button.
    panel->togglePrefab = QString::fromLatin1(kToggle);
    panel->secondClassifyButtonPrefab = QString::fromLatin1(kClassifyButton);
    panel->contentButtonPrefab = QString::fromLatin1(kGoodsButton);
    // Goods read as a name over a price: two lines.
    panel->buttonHeight = 96;

    // The category rows scroll sideways once they outgrow the panel.
    ScreenObject *toggles
        = PanelLayouts::GrowingRow(Band(content, QStringLiteral("ToggleRow"), 0, 76),
                                   QStringLiteral("Toggles"),
                                   10);
    auto *group = toggles->AddComponent<Platform::ToggleGroup>();
    // Keeps a click on the selected category from switching it off and leaving the row with no
    // selection.
    group->allowSwitchOff = false;
    panel->toggleGroup = group->RefAs<Platform::ToggleGroup>();

    // The label starts empty; each page supplies its text.
    ScreenObject *title = Band(content, QStringLiteral("Title"), 86, 186);
    Platform::RichTextLabel *titleLabel
        = Platform::Build::AddLabel(title, QString(), 34, Palette::kGold);
    titleLabel->SetAlignment(Platform::TextAnchor::MiddleCenter);
    panel->titleText = titleLabel->RefAs<Platform::RichTextLabel>();

    // The rows end at 76, 186 and 266, and each next part starts 10 units lower, so a change in
    // one height has to be carried through to the ones below it and to the goods area.
    panel->secondClassifyContainer
        = PanelLayouts::GrowingRow(Band(content, QStringLiteral("ClassifyRow"), 196, 266),
                                   QStringLiteral("Classifies"),
                                   10)
              ->Ref();

    // The goods grid between the rows and the back button; it grows and scrolls.
    ScreenObject *goodsArea
        = Platform::Build::AddRect(content,
                                   QStringLiteral("Goods"),
                                   {.anchorMin = QPointF(0, 0),
                                    .anchorMax = QPointF(1, 1),
                                    .offsetMin = QPointF(0, kLogHeight + kBackRowHeight + 20),
                                    .offsetMax = QPointF(0, -276)});
    Platform::Build::AddImage(goodsArea, QColor(10, 11, 13, 200), Platform::Build::Hits::Catch);
    ScreenObject *grid
        = PanelLayouts::GrowingVerticalScroll(goodsArea, QStringLiteral("GoodsGrid"));
    // Added without settings, because ShopPanel writes the padding, cell size and column count for
    // each page. It has to sit on the same object as contentContainer, where the panel looks for
    // it.
    grid->AddComponent<Platform::GridLayoutGroup>();
    panel->contentContainer = grid->Ref();

    ScreenObject *backRow
        = BottomBand(content, QStringLiteral("BackRow"), kLogHeight + 10, kBackRowHeight);
    // Both horizontal anchors are at the middle, so the offsets of 130 each way give a centred
    // button 260 wide at any panel width, as tall as its row.
    ScreenObject *back = Platform::Build::AddRect(backRow,
                                                  QStringLiteral("BackButton"),
                                                  {.anchorMin = QPointF(0.5, 0),
                                                   .anchorMax = QPointF(0.5, 1),
                                                   .offsetMin = QPointF(-130, 0),
                                                   .offsetMax = QPointF(130, 0)});
    panel->backButton = PopupTemplates::AddButton(back, QStringLiteral("返回背包"), 32)
                            ->RefAs<Platform::Button>();

    const PanelLayouts::MessageLog log
        = PanelLayouts::AddMessageLog(BottomBand(content, QStringLiteral("InfoLog"), 0, kLogHeight),
                                      26);
    panel->infoText = log.text->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = log.scroll->RefAs<Platform::ScrollRect>();
}

// Has to run before the shop is first opened, since the popup and its parts are found by these
// names.
void RegisterAll()
{
    Platform::Templates::Register(QString::fromUtf8(kShopPanel), BuildShopPanel);
    Platform::Templates::Register(QString::fromLatin1(kToggle), [](ScreenObject &root) {
        PanelLayouts::BuildTextToggle(root, QSizeF(170, 68), 30);
    });
    Platform::Templates::Register(QString::fromLatin1(kClassifyButton), [](ScreenObject &root) {
        PanelLayouts::BuildTextButton(root, QSizeF(180, 64), 28);
    });
    Platform::Templates::Register(QString::fromLatin1(kGoodsButton), [](ScreenObject &root) {
        // The height equals the buttonHeight set in BuildShopPanel. In the grid the final size
        // comes from the cell size, so a button may become wider than 180.
        PanelLayouts::BuildTextButton(root, QSizeF(180, 96), kGoodsFontSize);
    });
}

// Lists only the popup itself; the toggle and button templates are parts of it and are not opened
// by name.
QStringList PopupNames()
{
    return {QString::fromUtf8(kShopPanel)};
}

} // namespace ShopTemplates
