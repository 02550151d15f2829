/*
 * Builds the equipment popup and its three kinds of row as screen objects, and registers a builder
 * for each under a template name. BuildEquipmentPanel lays out the fixed parts and gives the
 * EquipmentUIController on the root references to its containers and labels, plus the names of the
 * row templates. The row builders leave their captions empty, because the controller makes the
 * rows anew for each screen the server sends and fills in text and command then. RegisterAll has
 * to run before a template can be made by its name.
 */
#include "panels/EquipmentTemplates.h"

#include "panels/EquipmentUIController.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace EquipmentTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddFill;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddTopStrip;
using Platform::Build::Hits;

// Translucent (alpha 130 of 255), so the toggle's face still shows through the mark of the
// selected group.
const QColor kSelected(168, 138, 84, 130);
const QColor kEdge(120, 98, 60);
const QColor kGround(10, 11, 13, 200);

// Popup size; the top container between the status bar and the tabs is 1620 units tall.
constexpr double kWidth = 1000;
constexpr double kHeight = 1500;
// Bands of the content (which is 1340 tall), measured down from its top.
constexpr double kGroupTop = 0, kGroupHeight = 80;
// Each band starts 12 units below the end of the one above: the groups end at 0 + 80 = 80, so this
// one starts at 92. A changed height has to be carried through the bands below it, down to the
// log, which ends at 1038 + 302 = 1340, the full height of the content.
constexpr double kInfoTop = 92, kInfoHeight = 150;
constexpr double kListTop = 254, kListHeight = 676;
constexpr double kActionsTop = 942, kActionsHeight = 84;
constexpr double kLogTop = 1038, kLogHeight = 302;

// Lays children out from the left at the sizes they bring themselves: with control and expansion
// off, the sizeDelta set by the row builders stands. The layout is returned so that a caller can
// change single settings.
Platform::HorizontalLayoutGroup *Row(ScreenObject *object, double spacing)
{
    auto *row = object->AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = spacing;
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    row->childAlignment = Platform::TextAnchor::MiddleLeft;
    return row;
}

} // namespace

// Fills every scene setting that the controller declares. Awake hooks up closeButton and UpdateUI
// uses the containers and template names, so all of them must be set here before those run.
void BuildEquipmentPanel(ScreenObject &root)
{
    // The frame comes first, since the searches for "Title" and "CloseButton" below look for
    // objects among the root's descendants.
    ScreenObject *content = PopupTemplates::BuildPopupFrame(root,
                                                            QString::fromUtf8(kEquipmentPanel),
                                                            QSizeF(kWidth, kHeight));
    auto *panel = root.AddComponent<EquipmentUIController>();
    panel->operationButtonPrefab = QString::fromLatin1(kOperationButton);
    panel->equipmentButtonPrefab = QString::fromLatin1(kEquipmentButton);
    panel->equipGroupTogglePrefab = QString::fromLatin1(kGroupToggle);
    // The frame's title shows the server's title; its close button is the panel's.
    if (ScreenObject *title = root.FindInDescendants(QStringLiteral("Title"))) {
        // The object named "Title" must carry the label itself, while the close button may also
        // sit on a child of its object.
        panel->titleText
            = title->GetComponent<Platform::RichTextLabel>()->RefAs<Platform::RichTextLabel>();
    }
    if (ScreenObject *close = root.FindInDescendants(QStringLiteral("CloseButton"))) {
        panel->closeButton
            = close->GetComponentInChildren<Platform::Button>()->RefAs<Platform::Button>();
    }

    ScreenObject *groups = AddTopStrip(content, QStringLiteral("Groups"), kGroupTop, kGroupHeight);
    // Toggles are 170 wide, so five of them with gaps of 12 take 5 * 170 + 4 * 12 = 898 units.
    Row(groups, 12);
    auto *groupSet = groups->AddComponent<Platform::ToggleGroup>();
    // A screen may stand for none of its groups; then all stay off.
    groupSet->allowSwitchOff = true;
    // UpdateUI destroys the children of this container for each new screen, so nothing permanent
    // may be placed in it. The same holds for the containers of the equipment and operation
    // buttons.
    panel->equipGroupContainer = groups->Ref();
    panel->equipGroupToggleGroup = groupSet->RefAs<Platform::ToggleGroup>();

    ScreenObject *info = AddTopStrip(content, QStringLiteral("Info"), kInfoTop, kInfoHeight);
    AddImage(info, Palette::kPanelLight);
    Platform::RichTextLabel *infoLabel
        = AddLabel(AddFill(info, QStringLiteral("Text"), 14), QString(), 30, Palette::kParchment);
    panel->infoText = infoLabel->RefAs<Platform::RichTextLabel>();

    ScreenObject *list = AddTopStrip(content, QStringLiteral("EquipList"), kListTop, kListHeight);
    AddImage(list, kGround, Hits::Catch); // catches the drags between buttons
    // The content grows with its rows and the mask cuts off what leaves the strip. Six rows end at
    // 14 + 6 * 84 + 5 * 14 = 588 of the 676 units; a seventh would end at 686 and needs scrolling.
    Platform::ScrollRect *listScroll
        = Platform::Build::AddVerticalScroll(list,
                                             QStringLiteral("Items"),
                                             {.mask = true, .fitContentHeight = true});
    ScreenObject *items = listScroll->content();
    auto *grid = items->AddComponent<Platform::GridLayoutGroup>();
    grid->padding = {14, 14, 14, 14};
    grid->spacing = QSizeF(14, 14);
    // The same size as in BuildEquipmentButton; change both together. Two columns take 2 * 449 +
    // 14 between them + 2 * 14 of padding = 940 units.
    grid->cellSize = QSizeF(449, 84);
    grid->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    // The buttons go into the scroll's content, not into the strip: clearing the strip would
    // destroy the scroll area along with the rows.
    panel->equipmentButtonContainer = items->Ref();

    ScreenObject *actions
        = AddTopStrip(content, QStringLiteral("Actions"), kActionsTop, kActionsHeight);
    // Overrides the left alignment that Row sets, so a few operation buttons stand in the middle.
    Row(actions, 14)->childAlignment = Platform::TextAnchor::MiddleCenter;
    panel->operationButtonContainer = actions->Ref();

    ScreenObject *logArea = AddTopStrip(content, QStringLiteral("InfoLog"), kLogTop, kLogHeight);
    AddImage(logArea, Palette::kInk, Hits::Catch);
    // The text keeps clear of the frame at the sides.
    Platform::ScrollRect *logScroll = Platform::Build::AddVerticalScroll(
        logArea,
        QStringLiteral("InfoText"),
        {.mask = true, .fitContentHeight = true, .contentSizeDelta = QSizeF(-24, 0)});
    // The label lies in the scroll's content, so text taller than the 302 units of the band can be
    // scrolled.
    panel->infoText1 = AddLabel(logScroll->content(), QString(), 28, Palette::kParchment)
                           ->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = logScroll->RefAs<Platform::ScrollRect>();
}

void BuildOperationButton(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(220, 76);
    PopupTemplates::AddButton(&root, QString(), 30);
}

// Item names can be longer than the cell, so the caption stays on one line and ends in an ellipsis
// instead of wrapping out of the 84 units.
void BuildEquipmentButton(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(449, 84);
    Platform::Button *button = PopupTemplates::AddButton(&root, QString(), 30);
    if (auto *label = button->gameObject()->GetComponentInChildren<Platform::RichTextLabel>()) {
        label->SetEnableWordWrapping(false);
        label->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
    }
}

void BuildGroupToggle(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(170, 70);
    // The edge fills the whole toggle and the face is inset by 2, which leaves a border 2 units
    // wide. The edge also takes the taps.
    AddImage(&root, kEdge, Hits::Catch);
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), Palette::kPanelLight);
    Platform::Image *mark = AddImage(AddFill(&root, QStringLiteral("Checkmark"), 2), kSelected);
    AddLabel(AddFill(&root, QStringLiteral("Label")), QString(), 30, Palette::kParchment)
        ->SetAlignment(Platform::TextAnchor::MiddleCenter);
    // The mark becomes the toggle's graphic, which ties its display to the on state. The toggle
    // joins its group later, in UpdateUI.
    root.AddComponent<Platform::Toggle>()->SetGraphic(mark);
}

void RegisterAll()
{
    // The panel's key is read as UTF-8 because it may hold characters outside Latin-1; the row
    // names are plain ASCII. PopupNames must convert the key the same way, or the catalogue would
    // name a template that is not registered.
    Platform::Templates::Register(QString::fromUtf8(kEquipmentPanel), BuildEquipmentPanel);
    Platform::Templates::Register(QString::fromLatin1(kOperationButton), BuildOperationButton);
    Platform::Templates::Register(QString::fromLatin1(kEquipmentButton), BuildEquipmentButton);
    Platform::Templates::Register(QString::fromLatin1(kGroupToggle), BuildGroupToggle);
}

QStringList PopupNames()
{
    return {QString::fromUtf8(kEquipmentPanel)};
}

} // namespace EquipmentTemplates
