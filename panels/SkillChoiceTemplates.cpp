/*
 * Builds the two move-choosing popups and the button template that fills their lists. Each popup
 * builder adds its manager component to the root, lets BuildLists lay out the frame, both grids
 * and the bottom row and set the references the managers share, then sets the references only its
 * own manager has. RegisterAll puts the three builders under their names; the panels refer to the
 * move button by that name through skillButtonPrefab, so the registered name and the one
 * BuildLists assigns must stay the same.
 */
#include "panels/SkillChoiceTemplates.h"

#include "panels/SkillEquipManager.h"
#include "panels/SkillSelectionManager.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace SkillChoiceTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::AddTopStrip;
using Platform::Build::Hits;

const QColor kGround(10, 11, 13, 200);

// Popup size; the main container between the status bar and the tabs is 1620 units tall.
constexpr double kWidth = 1000;
constexpr double kHeight = 1500;
// 1500 - 160 leaves 1340 units, which BuildLists divides between the lists and the button row.
constexpr double kContentHeight = kHeight - 160; // the frame's title bar and margins
constexpr double kCaption = 56;
constexpr double kButtonRow = 96;
// Four cells across take 4 * 212 + 3 * 14 spacing + 2 * 14 padding = 918 units, which fits the
// popup width of 1000. Check this sum when changing the cell, the spacing or the column count.
constexpr QSizeF kCell{212, 80};

// Borrowed pointers into the object tree just built, used only while a popup is being set up; the
// panels keep weak references instead.
struct Lists
{
    ScreenObject *learned = nullptr;
    ScreenObject *chosen = nullptr;
    Platform::RichTextLabel *chosenCount = nullptr;
    ScreenObject *buttonRow = nullptr; // under the lists
};

// A caption and a scrolling grid of move buttons; returns the grid.
ScreenObject *List(ScreenObject *content,
                   const QString &name,
                   const QString &caption,
                   double top,
                   double height,
                   Platform::RichTextLabel **count)
{
    ScreenObject *head = AddTopStrip(content, name + QStringLiteral("Caption"), top, kCaption);
    Platform::RichTextLabel *title = AddLabel(head, caption, 32, Palette::kGold);
    title->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    // The learned list passes null and gets no counter. For the chosen list the label starts empty
    // and is filled by the panel's UpdateCaption.
    if (count) {
        ScreenObject *right
            = AddRect(head, QStringLiteral("Count"), {.anchorMin = QPointF(0.5, 0)});
        *count = AddLabel(right, QString(), 30, Palette::kParchment);
        (*count)->SetAlignment(Platform::TextAnchor::MiddleRight);
    }
    // The given height includes the caption: a list of 612 units leaves 612 - 56 = 556 for the
    // scrolling area.
    ScreenObject *area = AddTopStrip(content, name, top + kCaption, height - kCaption);
    AddImage(area, kGround, Hits::Catch); // catches the drags between buttons
    // The scroll's content object is what gets returned, since move buttons have to be parented
    // there for the grid layout to place them.
    ScreenObject *grid
        = Platform::Build::AddVerticalScroll(area,
                                             QStringLiteral("Skills"),
                                             {.mask = true, .fitContentHeight = true})
              ->content();
    auto *layout = grid->AddComponent<Platform::GridLayoutGroup>();
    layout->padding = {14, 14, 14, 14};
    layout->spacing = QSizeF(14, 14);
    layout->cellSize = kCell;
    layout->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
    layout->constraintCount = 4;
    return grid;
}

// The frame, the two lists (learned above, chosen below) and the row of buttons under them.
Lists BuildLists(ScreenObject &root,
                 const QString &title,
                 const QString &chosenCaption,
                 SkillChoicePanel &panel)
{
    ScreenObject *content = PopupTemplates::BuildPopupFrame(root, title, QSizeF(kWidth, kHeight));
    // (1340 - 96 - 20) / 2 gives 612 per list. The learned list spans 0 to 612, the chosen one 622
    // to 1234, and the button row runs from 1254 to 1340, the end of the content. The 20 units
    // taken off here are the two gaps of 10 that the offsets below rely on.
    const double listHeight = (kContentHeight - kButtonRow - 20) / 2;
    Lists lists;
    lists.learned = List(content,
                         QStringLiteral("Learned"),
                         QStringLiteral("已学招式"),
                         0,
                         listHeight,
                         nullptr);
    lists.chosen = List(content,
                        QStringLiteral("Chosen"),
                        chosenCaption,
                        listHeight + 10,
                        listHeight,
                        &lists.chosenCount);
    lists.buttonRow = AddTopStrip(content,
                                  QStringLiteral("Buttons"),
                                  kContentHeight - kButtonRow + 10,
                                  kButtonRow - 10);
    // Only the learned container is set here; the container for chosen moves is a different field
    // in each manager, so the callers set it from the returned lists.
    panel.learnedSkillsContainer = lists.learned->Ref();
    panel.skillButtonPrefab = QString::fromLatin1(kSkillChoiceButton);
    // chosenCount is set by now because its address was passed to the second List call.
    panel.chosenCaption = lists.chosenCount->RefAs<Platform::RichTextLabel>();
    // Found by object name within the frame. Without such an object closeButton stays unset, and
    // ConnectClose then binds nothing.
    if (ScreenObject *close = root.FindInDescendants(QStringLiteral("CloseButton"))) {
        panel.closeButton
            = close->GetComponentInChildren<Platform::Button>()->RefAs<Platform::Button>();
    }
    return lists;
}

// A button centred in the row, `width` wide.
Platform::Button *
RowButton(ScreenObject *row, const QString &name, const QString &label, double width)
{
    // Both anchors sit at the middle of the row, so the offsets alone give the width: 300 becomes
    // -150 to 150. Vertically the button fills the row.
    ScreenObject *place = AddRect(row,
                                  name,
                                  {.anchorMin = QPointF(0.5, 0),
                                   .anchorMax = QPointF(0.5, 1),
                                   .offsetMin = QPointF(-width / 2, 0),
                                   .offsetMax = QPointF(width / 2, 0)});
    return PopupTemplates::AddButton(place, label, 32);
}

} // namespace

void BuildSkillSelectionPanel(ScreenObject &root)
{
    // The component has to exist before BuildLists, which writes the shared references into it.
    auto *panel = root.AddComponent<SkillSelectionManager>();
    const Lists lists
        = BuildLists(root, QStringLiteral("选招"), QStringLiteral("快捷招式"), *panel);
    panel->selectedSkillsContainer = lists.chosen->Ref();
    panel->autoSkillButton = RowButton(lists.buttonRow,
                                       QStringLiteral("AutoSkillButton"),
                                       QString::fromUtf8(SkillEquipManager::TITLE),
                                       300)
                                 ->RefAs<Platform::Button>();
}

void BuildSkillEquipPanel(ScreenObject &root)
{
    auto *panel = root.AddComponent<SkillEquipManager>();
    const Lists lists = BuildLists(root,
                                   QString::fromUtf8(SkillEquipManager::TITLE),
                                   QStringLiteral("自动施展（依次）"),
                                   *panel);
    panel->equippedSkillsContainer = lists.chosen->Ref();
    // The frame's title label is handed to the manager, which writes TITLE into it again on Start.
    if (ScreenObject *title = root.FindInDescendants(QStringLiteral("Title"))) {
        panel->titleText
            = title->GetComponent<Platform::RichTextLabel>()->RefAs<Platform::RichTextLabel>();
    }
    // Nothing below the lists: the close button in the title bar saves and leaves.
    lists.buttonRow->SetActive(false);
}

void BuildSkillChoiceButton(ScreenObject &root)
{
    // The same size as a grid cell, so the button keeps its shape with or without the grid.
    root.rect.sizeDelta = kCell;
    Platform::Button *button = PopupTemplates::AddButton(&root, QString(), 30);
    if (auto *label = button->gameObject()->GetComponentInChildren<Platform::RichTextLabel>()) {
        // A move name too long for the cell stays on one line and ends in an ellipsis. The label
        // is empty here and gets its text when a panel creates the button.
        label->SetEnableWordWrapping(false);
        label->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
    }
}

void RegisterAll()
{
    Platform::Templates::Register(QString::fromUtf8(kSkillSelectionPanel),
                                  BuildSkillSelectionPanel);
    Platform::Templates::Register(QString::fromUtf8(kSkillEquipPanel), BuildSkillEquipPanel);
    Platform::Templates::Register(QString::fromLatin1(kSkillChoiceButton), BuildSkillChoiceButton);
}

QStringList PopupNames()
{
    // The move button is left out because it is a part of the popups and not a popup itself.
    return {QString::fromUtf8(kSkillSelectionPanel), QString::fromUtf8(kSkillEquipPanel)};
}

} // namespace SkillChoiceTemplates
