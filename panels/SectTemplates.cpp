/*
 * Builds the sect list popup and the sect residence popup, and registers them together with the
 * buttons that fill their grids. Each builder takes the content of the shared popup frame, adds
 * its manager component to the root, lays out scrolling button grids above a message log, and
 * stores weak references to these parts in the manager's fields. The grids start empty: the
 * managers get the names of the button templates and the containers to put the buttons in. Those
 * names must be among the ones RegisterAll registers.
 */
#include "panels/SectTemplates.h"

#include "panels/FamilyLayoutManager.h"
#include "panels/PanelLayouts.h"
#include "panels/SectSelectionManager.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace SectTemplates {
namespace {

using PanelLayouts::Band;
using PanelLayouts::BottomBand;
using Platform::ScreenObject;

// Both popups reserve this height at the bottom for the log, and their lists are placed to end 20
// above it.
constexpr double kLogHeight = 260;
const QColor kGridGround(10, 11, 13, 200);

// A grid of buttons of `cell` over `area` that grows downward and scrolls.
ScreenObject *ButtonGrid(ScreenObject *area, QSizeF cell)
{
    // The ground catches hits, so the gaps between the buttons respond as part of the list too.
    Platform::Build::AddImage(area, kGridGround, Platform::Build::Hits::Catch);
    // Buttons must be added to the returned grid, which is the scrolled content, and not to
    // `area`, or they would be neither arranged nor scrolled.
    ScreenObject *grid = PanelLayouts::GrowingVerticalScroll(area, QStringLiteral("Buttons"));
    auto *layout = grid->AddComponent<Platform::GridLayoutGroup>();
    layout->cellSize = cell;
    layout->spacing = QSizeF(20, 20);
    layout->padding = {20, 20, 20, 20};
    layout->childAlignment = Platform::TextAnchor::UpperCenter;
    return grid;
}

Platform::RichTextLabel *Caption(ScreenObject *band, const QString &text)
{
    Platform::RichTextLabel *label = Platform::Build::AddLabel(band, text, 32, Palette::kGold);
    label->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    return label;
}

} // namespace

void BuildSectPanel(ScreenObject &root)
{
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QStringLiteral("拜入门派"), QSizeF(1000, 1560));
    auto *panel = root.AddComponent<SectSelectionManager>();
    panel->buttonPrefab = QString::fromLatin1(kSectButton);

    // The three toggles share one parent, which the panel makes their group.
    ScreenObject *toggles = Band(content, QStringLiteral("CategoryToggles"), 0, 80);
    // Each entry ties a column to the manager field that receives its toggle. The order here is
    // the order on screen, good first, which differs from the order of the fields.
    const struct
    {
        const char *name;
        double from, to;
        Platform::WeakRef<Platform::Toggle> SectSelectionManager::*field;
    } columns[] = {
        {"GoodToggle", 0, 1.0 / 3, &SectSelectionManager::goodToggle},
        {"NeutralToggle", 1.0 / 3, 2.0 / 3, &SectSelectionManager::neutralToggle},
        {"EvilToggle", 2.0 / 3, 1, &SectSelectionManager::evilToggle},
    };
    for (const auto &c : columns) {
        ScreenObject *cell = Platform::Build::AddRect(toggles,
                                                      QString::fromLatin1(c.name),
                                                      {.anchorMin = QPointF(c.from, 0),
                                                       .anchorMax = QPointF(c.to, 1),
                                                       .offsetMin = QPointF(6, 0),
                                                       .offsetMax = QPointF(-6, 0)});
        PanelLayouts::BuildTextToggle(*cell, QSizeF(0, 0), 32);
        // Offsets of 6 and -6 amount to a width 12 less than the anchored third. This is set again
        // after BuildTextToggle, which takes a size of its own, so the gaps between the columns
        // remain.
        cell->rect.sizeDelta = QSizeF(-12, 0);
        // GetComponent looks at the cell itself, so this relies on BuildTextToggle putting the
        // Toggle there and not on a child.
        panel->*c.field = cell->GetComponent<Platform::Toggle>()->RefAs<Platform::Toggle>();
    }

    // Fills what the fixed parts leave: it starts 280 above the bottom, over the log and a gap of
    // 20, and stops 96 below the top, under the 80 high toggles and a gap of 16.
    ScreenObject *list = Platform::Build::AddRect(content,
                                                  QStringLiteral("SectList"),
                                                  {.anchorMin = QPointF(0, 0),
                                                   .anchorMax = QPointF(1, 1),
                                                   .offsetMin = QPointF(0, kLogHeight + 20),
                                                   .offsetMax = QPointF(0, -96)});
    // Two columns need 940 units: two cells of 440, one gap of 20 and 20 of padding at either
    // side.
    panel->buttonContainer = ButtonGrid(list, QSizeF(440, 96))->Ref();

    const PanelLayouts::MessageLog log
        = PanelLayouts::AddMessageLog(BottomBand(content, QStringLiteral("InfoLog"), 0, kLogHeight),
                                      26);
    panel->infoText = log.text->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = log.scroll->RefAs<Platform::ScrollRect>();
}

void BuildFamilyPanel(ScreenObject &root)
{
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QStringLiteral("门派驻地"), QSizeF(1000, 1560));
    auto *panel = root.AddComponent<FamilyLayoutManager>();
    panel->buildingButtonPrefab = QString::fromLatin1(kBuildingButton);
    panel->peopleButtonPrefab = QString::fromLatin1(kPersonButton);

    // The title starts empty, and the manager holds a reference through which it can be set.
    Platform::RichTextLabel *title
        = Platform::Build::AddLabel(Band(content, QStringLiteral("Title"), 0, 90),
                                    QString(),
                                    40,
                                    Palette::kParchment);
    title->SetAlignment(Platform::TextAnchor::MiddleCenter);
    panel->titleText = title->RefAs<Platform::RichTextLabel>();

    // Buildings above, people below, each with its caption; the log at the bottom.
    const double listsTop = 100;
    // This gives 1120, so the lists share the 1020 units from 100 down. The content height is
    // written out here, so a change to the frame's size must be repeated in this line.
    const double listsBottom = 1400 - kLogHeight - 20; // the content is 1400 tall
    // Buildings get the larger share: the split falls at 661. Their grid runs from 156 to 661, the
    // people's caption from 671 to 721 and the people's grid from 727 to 1120.
    const double middle = listsTop + (listsBottom - listsTop) * 0.55;
    Caption(Band(content, QStringLiteral("BuildingsCaption"), listsTop, listsTop + 50),
            QStringLiteral("建筑"));
    panel->buildingsContainer
        = ButtonGrid(Band(content, QStringLiteral("Buildings"), listsTop + 56, middle),
                     QSizeF(290, 90))
              ->Ref();
    Caption(Band(content, QStringLiteral("PeopleCaption"), middle + 10, middle + 60),
            QStringLiteral("人物"));
    panel->peopleContainer
        = ButtonGrid(Band(content, QStringLiteral("People"), middle + 66, listsBottom),
                     QSizeF(290, 90))
              ->Ref();

    const PanelLayouts::MessageLog log
        = PanelLayouts::AddMessageLog(BottomBand(content, QStringLiteral("InfoLog"), 0, kLogHeight),
                                      26);
    panel->infoText = log.text->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = log.scroll->RefAs<Platform::ScrollRect>();
}

void RegisterAll()
{
    Platform::Templates::Register(QString::fromUtf8(kSectPanel), BuildSectPanel);
    Platform::Templates::Register(QString::fromUtf8(kFamilyPanel), BuildFamilyPanel);
    // The size repeats the cell size that BuildSectPanel gives its grid, so the two should be
    // changed together. The same holds for the 290 by 90 buttons below and the grids in
    // BuildFamilyPanel.
    Platform::Templates::Register(QString::fromLatin1(kSectButton), [](ScreenObject &root) {
        PanelLayouts::BuildTextButton(root, QSizeF(440, 96), 34);
    });
    for (const char *name : {kBuildingButton, kPersonButton}) {
        Platform::Templates::Register(QString::fromLatin1(name), [](ScreenObject &root) {
            PanelLayouts::BuildTextButton(root, QSizeF(290, 90), 30);
        });
    }
}

// Lists only the popups. The button templates are parts made inside them and do not belong in a
// catalogue of popups.
QStringList PopupNames()
{
    return {QString::fromUtf8(kSectPanel), QString::fromUtf8(kFamilyPanel)};
}

} // namespace SectTemplates
