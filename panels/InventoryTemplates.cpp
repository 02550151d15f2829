/*
 * Builds the screen objects of the inventory popup and of the small parts that fill it, and
 * registers each builder under a template name. BuildBackpackPanel lays out its rows from fixed
 * heights, adds a BackpackController to the root and stores in it references to the buttons,
 * toggles, containers and log. The grids and the category row are left empty: the controller gets
 * only their containers and the names of the templates to fill them from. RegisterAll ties those
 * names to BuildItemButton and BuildCategoryToggle, so it has to run before a template is asked
 * for by name.
 */
#include "panels/InventoryTemplates.h"

#include "panels/BackpackController.h"
#include "panels/PanelRows.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace InventoryTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddFill;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::AddTopStrip;
using Platform::Build::Hits;

const QColor kGridGround(10, 11, 13, 200);

// Popup size; the top container between the status bar and the tabs is 1620 units tall.
constexpr QSizeF kPanelSize{1000, 1600};
// From the content's bottom (the content is 1440 tall): the message log, the row of actions
// above it, and the two grids above that.
constexpr double kLogHeight = 232;
// Counted upward with gaps of 12: the log ends at 232, the actions run from 244 to 328 and the
// grids start at 340. Both later values derive from kLogHeight, so a taller log lifts the actions
// and takes its extra height from the grids.
constexpr double kActionBottom = kLogHeight + 12;
constexpr double kActionHeight = 84;
constexpr double kGridsBottom = kActionBottom + kActionHeight + 12;
constexpr double kActionWidth = 150;
constexpr double kSelectAllWidth = 150;

enum class From
{
    Left,
    Right
};

// A button `width` wide in the row, `offset` in from the row's left or right edge.
Platform::Button *RowButton(ScreenObject *row,
                            const QString &name,
                            const QString &label,
                            From from,
                            double offset,
                            double width)
{
    // Both horizontal anchors sit on the same edge, so the button keeps its width however wide the
    // row is.
    const double anchor = from == From::Left ? 0 : 1;
    // From the right the offset runs inward, so the sides are negative: offset 162 and width 150
    // give -312 to -162. From the left the same pair spans 162 to 312.
    const double left = from == From::Left ? offset : -(offset + width);
    ScreenObject *place = AddRect(row,
                                  name,
                                  {.anchorMin = QPointF(anchor, 0),
                                   .anchorMax = QPointF(anchor, 1),
                                   .offsetMin = QPointF(left, 0),
                                   .offsetMax = QPointF(left + width, 0)});
    return PopupTemplates::AddButton(place, label, 30);
}

// A container switch filling `half` but for a "全选" toggle at its right end.
Platform::Button *SwitchWithSelectAll(ScreenObject *half,
                                      const QString &name,
                                      const QString &label,
                                      Platform::WeakRef<Platform::Toggle> &selectAll)
{
    // Stops 160 units short of the half's right end: 150 for the toggle's slot and a gap of 10.
    ScreenObject *place = AddRect(half, name, {.offsetMax = QPointF(-(kSelectAllWidth + 10), 0)});
    ScreenObject *slot
        = AddRect(half,
                  name + QStringLiteral("SelectAllSlot"),
                  {.anchorMin = QPointF(1, 0), .offsetMin = QPointF(-kSelectAllWidth, 0)});
    // Names grow from the switch's: "BackpackButton" gives "BackpackButtonSelectAllSlot" and,
    // inside it, "BackpackButtonSelectAll", which keeps the two halves' toggles apart by name.
    ScreenObject *toggle = ScreenObject::Create(name + QStringLiteral("SelectAll"), slot);
    BuildCategoryToggle(*toggle);
    // Has to follow BuildCategoryToggle, which sets a fixed size of 150 by 68 for use in the
    // category row.
    toggle->rect.Stretch(); // the toggle's look at the slot's size
    PanelRows::SetLabel(toggle, QStringLiteral("全选"));
    // BuildCategoryToggle has already added the Toggle, so the lookup is used without a null
    // check. The caller's reference is weak: the toggle belongs to its slot, not to the panel.
    selectAll = toggle->GetComponent<Platform::Toggle>()->RefAs<Platform::Toggle>();
    return PopupTemplates::AddButton(place, label, 32);
}

// A framed area between the fractions `bottom` and `top` of the content's height.
ScreenObject *Area(ScreenObject *content, const QString &name, double bottom, double top)
{
    // The 6 units cut from top and bottom leave 12 between two areas that meet at the same
    // fraction.
    ScreenObject *area = AddRect(content,
                                 name,
                                 {.anchorMin = QPointF(0, bottom),
                                  .anchorMax = QPointF(1, top),
                                  .offsetMin = QPointF(0, 6),
                                  .offsetMax = QPointF(0, -6)});
    AddImage(area, kGridGround, Hits::Catch);
    // Clips the items scrolled past the area's edge, which is why GridArea does not ask its scroll
    // view for a mask.
    area->AddComponent<Platform::RectMask2D>();
    return area;
}

// A grid area; returns the container that receives the item buttons.
ScreenObject *GridArea(ScreenObject *content, const QString &name, double bottom, double top)
{
    // The content is returned rather than the scroll view, since item buttons must be children of
    // the part that moves and grows in height with them.
    return Platform::Build::AddVerticalScroll(Area(content, name, bottom, top),
                                              QStringLiteral("Items"),
                                              {.fitContentHeight = true})
        ->content();
}

} // namespace

void BuildBackpackPanel(ScreenObject &root)
{
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QString::fromUtf8(kBackpackPanel), kPanelSize);
    // Added before the parts, so each one can be stored in its field as soon as it is built.
    auto *panel = root.AddComponent<BackpackController>();

    // The category row scrolls sideways once the toggles outgrow the panel's width.
    ScreenObject *strip = AddTopStrip(content, QStringLiteral("CategoryStrip"), 0, 76);
    AddImage(strip, QColor(0, 0, 0, 1), Hits::Catch); // catches the drags between toggles
    Platform::ScrollRect *rowScroll
        = Platform::Build::AddHorizontalScroll(strip,
                                               QStringLiteral("Categories"),
                                               {.mask = true, .fitContentWidth = true});
    ScreenObject *categories = rowScroll->content();
    auto *row = categories->AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = 10;
    // The layout only places the toggles and leaves them the 150 by 68 of their template. Five of
    // them with four gaps of 10 make the content 790 wide, and past the strip's width the row
    // starts to scroll.
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    row->childAlignment = Platform::TextAnchor::MiddleLeft;
    auto *group = categories->AddComponent<Platform::ToggleGroup>();
    // Pressing the category that is on leaves it on, so a choice once made can be changed but not
    // cleared by the player.
    group->allowSwitchOff = false;
    panel->categoryToggleGroup = group->RefAs<Platform::ToggleGroup>();
    panel->categoryToggleContainer = categories->Ref();
    // Only the template's name is kept. It has to be the one RegisterAll gives
    // BuildCategoryToggle, hence the shared constant.
    panel->togglePrefab = QString::fromLatin1(kCategoryToggle);

    // Each container's switch with its select-all toggle beside it.
    ScreenObject *switches = AddTopStrip(content, QStringLiteral("Switches"), 88, 80);
    // Each half gives up 10 units at the middle, which leaves 20 between the two.
    ScreenObject *backpack = AddRect(switches,
                                     QStringLiteral("BackpackHalf"),
                                     {.anchorMax = QPointF(0.5, 1), .offsetMax = QPointF(-10, 0)});
    panel->backpackButton = SwitchWithSelectAll(backpack,
                                                QStringLiteral("BackpackButton"),
                                                QStringLiteral("背包"),
                                                panel->backpackSelectAllToggle)
                                ->RefAs<Platform::Button>();
    ScreenObject *storage = AddRect(switches,
                                    QStringLiteral("StorageHalf"),
                                    {.anchorMin = QPointF(0.5, 0), .offsetMin = QPointF(10, 0)});
    panel->storageButton = SwitchWithSelectAll(storage,
                                               QStringLiteral("StorageButton"),
                                               QStringLiteral("仓库"),
                                               panel->storageSelectAllToggle)
                               ->RefAs<Platform::Button>();

    // Below the two rows: the backpack's grid, storage's grid, the actions, the message log.
    ScreenObject *grids
        = AddRect(content,
                  QStringLiteral("Grids"),
                  {.offsetMin = QPointF(0, kGridsBottom), .offsetMax = QPointF(0, -180)});
    // With the content 1440 tall the grids run from 340 to 1260, 920 units; the 180 kept at the
    // top are the switches' end at 168 and a gap of 12. The split at 0.44 gives storage 404.8 and
    // the backpack 515.2, each less the 12 that Area trims.
    panel->backpackItemContainer = GridArea(grids, QStringLiteral("BackpackItems"), 0.44, 1)->Ref();
    panel->storageItemContainer = GridArea(grids, QStringLiteral("StorageItems"), 0, 0.44)->Ref();
    // Two names for one look: RegisterAll ties both to BuildItemButton, so either grid can get a
    // template of its own without a change here.
    panel->backpackItemButtonPrefab = QString::fromLatin1(kBackpackItemButton);
    panel->storageItemButtonPrefab = QString::fromLatin1(kStorageItemButton);

    // The selection's actions on the left, shown while they apply; the shop and the equipment
    // screen on the right.
    ScreenObject *actions = AddRect(content,
                                    QStringLiteral("Actions"),
                                    {.anchorMax = QPointF(1, 0),
                                     .offsetMin = QPointF(0, kActionBottom),
                                     .offsetMax = QPointF(0, kActionBottom + kActionHeight)});
    // The width is three buttons of 150 and two gaps of 12, 474 in all; the third button starts at
    // 324 and ends exactly there. A fourth button needs a wider group.
    ScreenObject *commands
        = AddRect(actions,
                  QStringLiteral("CommandButtons"),
                  {.anchorMax = QPointF(0, 1), .offsetMax = QPointF(3 * kActionWidth + 24, 0)});
    // The three command buttons hang under this one object, so switching it off hides them
    // together.
    panel->commandButtonsPanel = commands->Ref();
    panel->useButton = RowButton(commands,
                                 QStringLiteral("UseButton"),
                                 QStringLiteral("使用"),
                                 From::Left,
                                 0,
                                 kActionWidth)
                           ->RefAs<Platform::Button>();
    panel->dropButton = RowButton(commands,
                                  QStringLiteral("DropButton"),
                                  QStringLiteral("丢弃"),
                                  From::Left,
                                  kActionWidth + 12,
                                  kActionWidth)
                            ->RefAs<Platform::Button>();
    panel->exchangeButton = RowButton(commands,
                                      QStringLiteral("ExchangeButton"),
                                      QStringLiteral("交换"),
                                      From::Left,
                                      2 * (kActionWidth + 12),
                                      kActionWidth)
                                ->RefAs<Platform::Button>();
    // Equipment spans -150 to 0 from the right edge and the shop -312 to -162. Both are children
    // of the row itself, so hiding the command group leaves them in place.
    panel->epButton = RowButton(actions,
                                QStringLiteral("EquipmentButton"),
                                QStringLiteral("装备"),
                                From::Right,
                                0,
                                kActionWidth)
                          ->RefAs<Platform::Button>();
    panel->shopButton = RowButton(actions,
                                  QStringLiteral("ShopButton"),
                                  QStringLiteral("商城"),
                                  From::Right,
                                  kActionWidth + 12,
                                  kActionWidth)
                            ->RefAs<Platform::Button>();

    ScreenObject *log = AddRect(content,
                                QStringLiteral("InfoLog"),
                                {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(0, kLogHeight)});
    AddImage(log, kGridGround, Hits::Catch);
    // The text keeps clear of the frame at the sides.
    Platform::ScrollRect *scroll = Platform::Build::AddVerticalScroll(
        log,
        QStringLiteral("InfoText"),
        {.mask = true, .fitContentHeight = true, .contentSizeDelta = QSizeF(-24, 0)});
    // The label sits on the scroll's content itself, so the content's fitted height follows the
    // text as lines are added.
    Platform::RichTextLabel *info = AddLabel(scroll->content(), QString(), 28, Palette::kParchment);
    panel->infoText = info->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = scroll->RefAs<Platform::ScrollRect>();
}

// The look of one item in either grid: a captioned button with two marks laid over it, both hidden
// at first. The caption starts empty and is set on each created button.
void BuildItemButton(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(180, 80);
    PopupTemplates::AddButton(&root, QString(), BackpackController::TEXT_FONT_SIZE);
    // A square of 30 by 30, set 4 units in from the button's top right corner.
    ScreenObject *bind = AddRect(
        &root,
        QStringLiteral("BindIcon"),
        {.anchorMin = QPointF(1, 1), .offsetMin = QPointF(-34, -34), .offsetMax = QPointF(-4, -4)});
    AddImage(bind, Palette::kCinnabar);
    Platform::RichTextLabel *seal = AddLabel(AddFill(bind, QStringLiteral("Label")),
                                             QStringLiteral("绑"),
                                             20,
                                             Palette::kParchment);
    seal->SetAlignment(Platform::TextAnchor::MiddleCenter);
    // Hides the seal's character too, since the label is a child of this object.
    bind->SetActive(false);
    // Added last, so it lies over the caption; alpha 90 of 255 tints the button and keeps the text
    // readable. The inset of 2 leaves the button's rim uncovered.
    ScreenObject *selected = AddFill(&root, QStringLiteral("SelectedIcon"), 2);
    AddImage(selected, QColor(168, 138, 84, 90));
    selected->SetActive(false);
}

// Serves both as the registered template of the category row and, called directly, as the
// select-all toggle beside each container switch. A change of its look or children therefore shows
// in both places.
void BuildCategoryToggle(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(150, 68);
    AddImage(&root, QColor(120, 98, 60), Hits::Catch);
    // The face is inset by 2 over the root's lighter ground, and the rim left showing is the
    // toggle's frame.
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), Palette::kPanelLight);
    ScreenObject *check = AddFill(&root, QStringLiteral("Checkmark"), 2);
    Platform::Image *mark = AddImage(check, QColor(168, 138, 84, 130));
    // Added after the check mark so that the text is drawn above the tint.
    Platform::RichTextLabel *label
        = AddLabel(AddFill(&root, QStringLiteral("Label")), QString(), 30, Palette::kParchment);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    auto *toggle = root.AddComponent<Platform::Toggle>();
    // Hands the mark to the toggle, which shows it while on; the face and the label stay visible
    // in both states.
    toggle->SetGraphic(mark);
}

void RegisterAll()
{
    // The popup's key is read as UTF-8 here, in BuildBackpackPanel and in PopupNames, so the three
    // strings agree. The part names are plain ASCII, which fromLatin1 reads unchanged.
    Platform::Templates::Register(QString::fromUtf8(kBackpackPanel), BuildBackpackPanel);
    Platform::Templates::Register(QString::fromLatin1(kBackpackItemButton), BuildItemButton);
    Platform::Templates::Register(QString::fromLatin1(kStorageItemButton), BuildItemButton);
    Platform::Templates::Register(QString::fromLatin1(kCategoryToggle), BuildCategoryToggle);
}

QStringList PopupNames()
{
    // Only popups belong in this list; the three part templates are left out although RegisterAll
    // registers them the same way.
    return {QString::fromUtf8(kBackpackPanel)};
}

} // namespace InventoryTemplates
