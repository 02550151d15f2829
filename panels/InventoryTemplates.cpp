#include "panels/InventoryTemplates.h"

#include "panels/BackpackController.h"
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

// A framed area between the fractions `bottom` and `top` of the content's height.
ScreenObject *Area(ScreenObject *content, const QString &name, double bottom, double top)
{
    ScreenObject *area = AddRect(content,
                                 name,
                                 {.anchorMin = QPointF(0, bottom),
                                  .anchorMax = QPointF(1, top),
                                  .offsetMin = QPointF(0, 6),
                                  .offsetMax = QPointF(0, -6)});
    AddImage(area, kGridGround, Hits::Catch);
    area->AddComponent<Platform::RectMask2D>();
    return area;
}

// A grid area; returns the container that receives the item buttons.
ScreenObject *GridArea(ScreenObject *content, const QString &name, double bottom, double top)
{
    return Platform::Build::AddVerticalScroll(Area(content, name, bottom, top),
                                              QStringLiteral("Items"),
                                              {.fitContentHeight = true})
        ->content();
}

} // namespace

void BuildBackpackPanel(ScreenObject &root)
{
    ScreenObject *content = PopupTemplates::BuildPopupFrame(root,
                                                            QString::fromUtf8(kBackpackPanel),
                                                            QSizeF(1000, 1640));
    auto *panel = root.AddComponent<BackpackController>();

    // The category row scrolls sideways once the toggles outgrow the panel's width.
    ScreenObject *strip = AddTopStrip(content, QStringLiteral("CategoryStrip"), 0, 76);
    AddImage(strip, QColor(0, 0, 0, 1), Hits::Catch); // catches the drags between toggles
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

    ScreenObject *switches = AddTopStrip(content, QStringLiteral("Switches"), 88, 80);
    ScreenObject *backpack = AddRect(switches,
                                     QStringLiteral("BackpackButton"),
                                     {.anchorMax = QPointF(0.5, 1), .offsetMax = QPointF(-10, 0)});
    panel->backpackButton = PopupTemplates::AddButton(backpack, QStringLiteral("背包"), 32)
                                ->RefAs<Platform::Button>();
    ScreenObject *storage = AddRect(switches,
                                    QStringLiteral("StorageButton"),
                                    {.anchorMin = QPointF(0.5, 0), .offsetMin = QPointF(10, 0)});
    panel->storageButton
        = PopupTemplates::AddButton(storage, QStringLiteral("仓库"), 32)->RefAs<Platform::Button>();

    // Below the two rows: the backpack's grid, storage's grid, then the message log.
    ScreenObject *grids
        = AddRect(content, QStringLiteral("Grids"), {.offsetMax = QPointF(0, -180)});
    panel->backpackItemContainer = GridArea(grids, QStringLiteral("BackpackItems"), 0.52, 1)->Ref();
    panel->storageItemContainer = GridArea(grids, QStringLiteral("StorageItems"), 0.2, 0.52)->Ref();
    panel->backpackItemButtonPrefab = QString::fromLatin1(kBackpackItemButton);
    panel->storageItemButtonPrefab = QString::fromLatin1(kStorageItemButton);

    ScreenObject *log = Area(grids, QStringLiteral("InfoLog"), 0, 0.2);
    // The text keeps clear of the frame at the sides.
    Platform::ScrollRect *scroll = Platform::Build::AddVerticalScroll(
        log,
        QStringLiteral("InfoText"),
        {.fitContentHeight = true, .contentSizeDelta = QSizeF(-24, 0)});
    Platform::RichTextLabel *info = AddLabel(scroll->content(), QString(), 28, Palette::kParchment);
    panel->infoText = info->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = scroll->RefAs<Platform::ScrollRect>();
}

void BuildItemButton(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(180, 80);
    PopupTemplates::AddButton(&root, QString(), BackpackController::TEXT_FONT_SIZE);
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
    bind->SetActive(false);
    ScreenObject *selected = AddFill(&root, QStringLiteral("SelectedIcon"), 2);
    AddImage(selected, QColor(168, 138, 84, 90));
    selected->SetActive(false);
}

void BuildCategoryToggle(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(150, 68);
    AddImage(&root, QColor(120, 98, 60), Hits::Catch);
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), Palette::kPanelLight);
    ScreenObject *check = AddFill(&root, QStringLiteral("Checkmark"), 2);
    Platform::Image *mark = AddImage(check, QColor(168, 138, 84, 130));
    Platform::RichTextLabel *label
        = AddLabel(AddFill(&root, QStringLiteral("Label")), QString(), 30, Palette::kParchment);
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
