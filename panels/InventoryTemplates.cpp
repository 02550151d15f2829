#include "panels/InventoryTemplates.h"

#include "panels/BackpackController.h"
#include "panels/PanelLayout.h"
#include "panels/PanelRows.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/PopupTemplates.h"

namespace InventoryTemplates {
namespace {

using Platform::ScreenObject;
using PopupTemplates::AddFill;
using PopupTemplates::AddImage;
using PopupTemplates::AddLabel;
using PopupTemplates::AddRect;
using PopupTemplates::AddTopStrip;

const QColor kGridGround(10, 11, 13, 200);

// Popup size; the top container between the status bar and the tabs is 1620 units tall.
constexpr QSizeF kPanelSize{1000, 1600};
// From the content's bottom (the content is 1440 tall): the message log, the row of actions
// above it, and the two grids above that.
constexpr double kLogHeight = 232;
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
    const double anchor = from == From::Left ? 0 : 1;
    const double left = from == From::Left ? offset : -(offset + width);
    ScreenObject *place = AddRect(row,
                                  name,
                                  QPointF(anchor, 0),
                                  QPointF(anchor, 1),
                                  QPointF(left, 0),
                                  QPointF(left + width, 0));
    return PopupTemplates::AddButton(place, label, 30);
}

// A "全选" toggle at the right end of a container switch's half of the row.
Platform::Toggle *SelectAll(ScreenObject *half, const QString &name)
{
    ScreenObject *place = AddRect(half, name, QPointF(1, 0), QPointF(1, 1),
                                  QPointF(-kSelectAllWidth, 0), QPointF(0, 0));
    BuildCategoryToggle(*place);
    PanelRows::SetLabel(place, QStringLiteral("全选"));
    return place->GetComponent<Platform::Toggle>();
}

// A framed area between the fractions `bottom` and `top` of the content's height.
ScreenObject *Area(ScreenObject *content, const QString &name, double bottom, double top)
{
    ScreenObject *area = AddRect(content,
                                 name,
                                 QPointF(0, bottom),
                                 QPointF(1, top),
                                 QPointF(0, 6),
                                 QPointF(0, -6));
    AddImage(area, kGridGround, true);
    area->AddComponent<Platform::RectMask2D>();
    return area;
}

// A grid area; returns the container that receives the item buttons.
ScreenObject *GridArea(ScreenObject *content, const QString &name, double bottom, double top)
{
    return PanelLayout::AddVerticalScroll(Area(content, name, bottom, top), QStringLiteral("Items"))
        ->content();
}

} // namespace

void BuildBackpackPanel(ScreenObject &root)
{
    ScreenObject *content = PopupTemplates::BuildPopupFrame(root,
                                                            QString::fromUtf8(kBackpackPanel),
                                                            kPanelSize);
    auto *panel = root.AddComponent<BackpackController>();

    // The category row scrolls sideways once the toggles outgrow the panel's width.
    ScreenObject *strip = AddTopStrip(content, QStringLiteral("CategoryStrip"), 0, 76);
    AddImage(strip, QColor(0, 0, 0, 1), true); // catches the drags between toggles
    strip->AddComponent<Platform::RectMask2D>();
    auto *rowScroll = strip->AddComponent<Platform::ScrollRect>();
    rowScroll->vertical = false;
    rowScroll->movementType = Platform::ScrollRect::MovementType::Clamped;
    rowScroll->inertia = false;
    ScreenObject *categories = ScreenObject::Create(QStringLiteral("Categories"), strip);
    Platform::RectTransform &rowRect = categories->rect;
    rowRect.anchorMin = QPointF(0, 0);
    rowRect.anchorMax = QPointF(0, 1);
    rowRect.pivot = QPointF(0, 0.5);
    rowRect.sizeDelta = QSizeF(0, 0);
    rowRect.anchoredPosition = QPointF(0, 0);
    rowScroll->SetContent(categories);
    categories->AddComponent<Platform::ContentSizeFitter>()->horizontalFit
        = Platform::ContentSizeFitter::FitMode::PreferredSize;
    auto *row = categories->AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = 10;
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    row->childAlignment = Platform::TextAnchor::MiddleLeft;
    auto *group = categories->AddComponent<Platform::ToggleGroup>();
    group->allowSwitchOff = false;
    panel->categoryToggleGroup = group->RefAs<Platform::ToggleGroup>();
    panel->categoryToggleContainer = categories->Ref();
    panel->togglePrefab = QString::fromLatin1(kCategoryToggle);

    // Each container's switch with its select-all toggle beside it.
    ScreenObject *switches = AddTopStrip(content, QStringLiteral("Switches"), 88, 80);
    ScreenObject *backpack = AddRect(switches,
                                     QStringLiteral("BackpackHalf"),
                                     QPointF(0, 0),
                                     QPointF(0.5, 1),
                                     QPointF(0, 0),
                                     QPointF(-10, 0));
    ScreenObject *backpackSwitch = AddRect(backpack,
                                           QStringLiteral("BackpackButton"),
                                           QPointF(0, 0),
                                           QPointF(1, 1),
                                           QPointF(0, 0),
                                           QPointF(-(kSelectAllWidth + 10), 0));
    panel->backpackButton = PopupTemplates::AddButton(backpackSwitch, QStringLiteral("背包"), 32)
                                ->RefAs<Platform::Button>();
    panel->backpackSelectAllToggle
        = SelectAll(backpack, QStringLiteral("BackpackSelectAll"))->RefAs<Platform::Toggle>();
    ScreenObject *storage = AddRect(switches,
                                    QStringLiteral("StorageHalf"),
                                    QPointF(0.5, 0),
                                    QPointF(1, 1),
                                    QPointF(10, 0),
                                    QPointF(0, 0));
    ScreenObject *storageSwitch = AddRect(storage,
                                          QStringLiteral("StorageButton"),
                                          QPointF(0, 0),
                                          QPointF(1, 1),
                                          QPointF(0, 0),
                                          QPointF(-(kSelectAllWidth + 10), 0));
    panel->storageButton = PopupTemplates::AddButton(storageSwitch, QStringLiteral("仓库"), 32)
                               ->RefAs<Platform::Button>();
    panel->storageSelectAllToggle
        = SelectAll(storage, QStringLiteral("StorageSelectAll"))->RefAs<Platform::Toggle>();

    // Below the two rows: the backpack's grid, storage's grid, the actions, the message log.
    ScreenObject *grids = AddRect(content,
                                  QStringLiteral("Grids"),
                                  QPointF(0, 0),
                                  QPointF(1, 1),
                                  QPointF(0, kGridsBottom),
                                  QPointF(0, -180));
    panel->backpackItemContainer = GridArea(grids, QStringLiteral("BackpackItems"), 0.44, 1)->Ref();
    panel->storageItemContainer = GridArea(grids, QStringLiteral("StorageItems"), 0, 0.44)->Ref();
    panel->backpackItemButtonPrefab = QString::fromLatin1(kBackpackItemButton);
    panel->storageItemButtonPrefab = QString::fromLatin1(kStorageItemButton);

    // The selection's actions on the left (shown while they apply); the shop and the
    // equipment screen on the right.
    ScreenObject *actions = AddRect(content,
                                    QStringLiteral("Actions"),
                                    QPointF(0, 0),
                                    QPointF(1, 0),
                                    QPointF(0, kActionBottom),
                                    QPointF(0, kActionBottom + kActionHeight));
    ScreenObject *commands = AddRect(actions,
                                     QStringLiteral("CommandButtons"),
                                     QPointF(0, 0),
                                     QPointF(0, 1),
                                     QPointF(0, 0),
                                     QPointF(3 * kActionWidth + 24, 0));
    panel->commandButtonsPanel = commands->Ref();
    panel->useButton = RowButton(commands, QStringLiteral("UseButton"), QStringLiteral("使用"), From::Left, 0,
                                 kActionWidth)
                           ->RefAs<Platform::Button>();
    panel->dropButton = RowButton(commands, QStringLiteral("DropButton"), QStringLiteral("丢弃"),
                                  From::Left, kActionWidth + 12, kActionWidth)
                            ->RefAs<Platform::Button>();
    panel->exchangeButton = RowButton(commands, QStringLiteral("ExchangeButton"),
                                      QStringLiteral("交换"), From::Left, 2 * (kActionWidth + 12), kActionWidth)
                                ->RefAs<Platform::Button>();
    panel->epButton = RowButton(actions, QStringLiteral("EquipmentButton"), QStringLiteral("装备"),
                                From::Right, 0, kActionWidth)
                          ->RefAs<Platform::Button>();
    panel->shopButton = RowButton(actions, QStringLiteral("ShopButton"), QStringLiteral("商城"),
                                  From::Right, kActionWidth + 12, kActionWidth)
                            ->RefAs<Platform::Button>();

    ScreenObject *log = AddRect(content,
                                QStringLiteral("InfoLog"),
                                QPointF(0, 0),
                                QPointF(1, 0),
                                QPointF(0, 0),
                                QPointF(0, kLogHeight));
    AddImage(log, kGridGround, true);
    Platform::ScrollRect *scroll
        = PanelLayout::AddVerticalScroll(log, QStringLiteral("InfoText"));
    ScreenObject *text = scroll->content();
    text->rect.sizeDelta = QSizeF(-24, 0); // clear of the frame at the sides
    Platform::RichTextLabel *info = AddLabel(text, QString(), 28, PopupTemplates::kParchment);
    panel->infoText = info->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = scroll->RefAs<Platform::ScrollRect>();
}

void BuildItemButton(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(180, 80);
    PopupTemplates::AddButton(&root, QString(), BackpackController::TEXT_FONT_SIZE);
    ScreenObject *bind = AddRect(&root,
                                 QStringLiteral("BindIcon"),
                                 QPointF(1, 1),
                                 QPointF(1, 1),
                                 QPointF(-34, -34),
                                 QPointF(-4, -4));
    AddImage(bind, PopupTemplates::kCinnabar, false);
    Platform::RichTextLabel *seal = AddLabel(AddFill(bind, QStringLiteral("Label")),
                                             QStringLiteral("绑"),
                                             20,
                                             PopupTemplates::kParchment);
    seal->SetAlignment(Platform::TextAnchor::MiddleCenter);
    bind->SetActive(false);
    ScreenObject *selected = AddFill(&root, QStringLiteral("SelectedIcon"), 2);
    AddImage(selected, QColor(168, 138, 84, 90), false);
    selected->SetActive(false);
}

void BuildCategoryToggle(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(150, 68);
    AddImage(&root, QColor(120, 98, 60), true);
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), PopupTemplates::kPanelLight, false);
    ScreenObject *check = AddFill(&root, QStringLiteral("Checkmark"), 2);
    Platform::Image *mark = AddImage(check, QColor(168, 138, 84, 130), false);
    Platform::RichTextLabel *label
        = AddLabel(AddFill(&root, QStringLiteral("Label")), QString(), 30, PopupTemplates::kParchment);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    auto *toggle = root.AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
}

void RegisterAll()
{
    Platform::Templates::Register(QString::fromUtf8(kBackpackPanel), BuildBackpackPanel);
    Platform::Templates::Register(QString::fromLatin1(kBackpackItemButton), BuildItemButton);
    Platform::Templates::Register(QString::fromLatin1(kStorageItemButton), BuildItemButton);
    Platform::Templates::Register(QString::fromLatin1(kCategoryToggle), BuildCategoryToggle);
}

QStringList PopupNames()
{
    return {QString::fromUtf8(kBackpackPanel)};
}

} // namespace InventoryTemplates
