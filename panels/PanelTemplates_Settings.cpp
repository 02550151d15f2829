/*
 * Lays out the settings popup and hands its controls to a SettingsPanel component on the same
 * root. BuildSettingsPanel takes the popup frame's content area, stacks four preference rows from
 * the top down, puts the shortcut buttons below them and stores a weak reference to each control
 * in the panel. No behaviour is attached here: the panel's Start reads those references and adds
 * the listeners, so they have to be filled in before it runs. RegisterAll ties the builder to the
 * popup's key, and PopupNames reports that same key to the catalogue.
 */
#include "panels/PanelTemplates_Settings.h"

#include "panels/SettingsPanel.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace PanelTemplates_Settings {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;

// The dark ground shared by the slider tracks and the check box faces, so that the gold parts
// stand out on both.
const QColor kTrack(10, 11, 13, 255);
using Palette::kGoldDeep;

// Also the step from one preference row to the next: the rows touch, with tops at 40, 160, 280 and
// 400, and the last one ends at 520.
constexpr double kRowHeight = 120;
constexpr double kPad = 40;
constexpr double kCaptionWidth = 280; // the longest caption, seven characters, fits

// A row hanging from the content's top at `top`, spanning the content's width.
ScreenObject *Row(ScreenObject *content, const QString &name, double top)
{
    // Offsets count upwards from the top edge, hence the minus signs. With `top` 40 the row runs
    // from -160 to -40, which is 120 tall and starts 40 below the edge. The right-hand offset is
    // negative to pull that side inwards by the same 40.
    return AddRect(content,
                   name,
                   {.anchorMin = QPointF(0, 1),
                    .offsetMin = QPointF(kPad, -top - kRowHeight),
                    .offsetMax = QPointF(-kPad, -top)});
}

// Fills the left 280 units of the row over its full height. AddSlider and AddCheckBox begin at the
// same kCaptionWidth, so a wider caption moves the controls along with it.
void Caption(ScreenObject *row, const QString &text)
{
    ScreenObject *object
        = AddRect(row,
                  QStringLiteral("Caption"),
                  {.anchorMax = QPointF(0, 1), .offsetMax = QPointF(kCaptionWidth, 0)});
    // Seven full-width characters at size 36 need about 252 units, which the 280 of the caption
    // holds. A larger font or a longer text has to be checked against that width.
    Platform::RichTextLabel *label = AddLabel(object, text, 36, Palette::kParchment);
    label->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
}

// A track right of the caption with a gold fill and handle.
Platform::Slider *AddSlider(ScreenObject *row, double minValue, double maxValue)
{
    // Both vertical anchors sit at the row's middle, so the offsets of -20 and 20 make a track 40
    // tall whatever the row's height. Its right end follows the row's right edge.
    ScreenObject *track = AddRect(row,
                                  QStringLiteral("Slider"),
                                  {.anchorMin = QPointF(0, 0.5),
                                   .anchorMax = QPointF(1, 0.5),
                                   .offsetMin = QPointF(kCaptionWidth, -20),
                                   .offsetMax = QPointF(0, 20)});
    // The track carries the Slider component and is the part that asks for pointer hits; the fill
    // and the handle are drawn on top of it as its children.
    AddImage(track, kTrack, Hits::Catch);
    ScreenObject *fill = AddRect(track, QStringLiteral("Fill"));
    AddImage(fill, kGoldDeep);
    ScreenObject *handle = AddRect(track, QStringLiteral("Handle"));
    handle->rect.sizeDelta = QSizeF(36, 30);
    AddImage(handle, Palette::kGold);
    auto *slider = track->AddComponent<Platform::Slider>();
    slider->SetFillRect(fill);
    slider->SetHandleRect(handle);
    slider->SetMinValue(minValue);
    slider->SetMaxValue(maxValue);
    return slider;
}

// A square check box right of the caption; the gold mark shows while on.
Platform::Toggle *AddCheckBox(ScreenObject *row)
{
    // A square of 72: from 280 to 352 across, and 36 to either side of the row's middle.
    ScreenObject *box = AddRect(row,
                                QStringLiteral("Toggle"),
                                {.anchorMin = QPointF(0, 0.5),
                                 .anchorMax = QPointF(0, 0.5),
                                 .offsetMin = QPointF(kCaptionWidth, -36),
                                 .offsetMax = QPointF(kCaptionWidth + 72, 36)});
    AddImage(box, Palette::kGold, Hits::Catch);
    // The box itself is gold, and this face covers all but 4 units on each side, which leaves a
    // gold frame around a dark square of 64.
    ScreenObject *face = AddRect(box,
                                 QStringLiteral("Face"),
                                 {.offsetMin = QPointF(4, 4), .offsetMax = QPointF(-4, -4)});
    AddImage(face, kTrack);
    // Inset by 14, the mark is a square of 44 with 10 units of dark face around it. It is created
    // after the face so that it is drawn over it.
    ScreenObject *check = AddRect(box,
                                  QStringLiteral("Checkmark"),
                                  {.offsetMin = QPointF(14, 14), .offsetMax = QPointF(-14, -14)});
    Platform::Image *mark = AddImage(check, Palette::kGold);
    auto *toggle = box->AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
    return toggle;
}

// One of the shortcut buttons, two to a row below the preferences.
Platform::WeakRef<Platform::Button>
Shortcut(ScreenObject *content, const QString &name, const QString &label, int index, double top)
{
    // Index 3 gives column 1 and row 1, so with `top` 580 the button starts at 580 + 140 = 720. A
    // new button takes the next free index; a repeated index would lie on top of the other button.
    const int column = index % 2;
    const int row = index / 2;
    const double y = top + row * (kRowHeight + 20);
    // Each button spans half of the content's width less kPad on both sides, so 80 units separate
    // the two columns while 20 separate the rows.
    ScreenObject *object = AddRect(content,
                                   name,
                                   {.anchorMin = QPointF(column * 0.5, 1),
                                    .anchorMax = QPointF(column * 0.5 + 0.5, 1),
                                    .offsetMin = QPointF(kPad, -y - kRowHeight),
                                    .offsetMax = QPointF(-kPad, -y)});
    // The panel keeps a weak reference, so the button stays owned by the popup's object tree and
    // the reference reads as null once it is gone.
    return PopupTemplates::AddButton(object, label, 36)->RefAs<Platform::Button>();
}

} // namespace

void BuildSettingsPanel(ScreenObject &root)
{
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QStringLiteral("设置"), QSizeF(900, 1200));
    // Added before the controls exist, because each step below writes its reference straight into
    // this component.
    auto *panel = root.AddComponent<SettingsPanel>();
    // The frame's close button closes through the panel, like its other controls.
    if (ScreenObject *close = root.Find(QStringLiteral("TitleBar/CloseButton"))) {
        auto *button = close->GetComponent<Platform::Button>();
        // Drops what the frame attached to the button, so that a click runs just the handler the
        // panel binds in Start. Clearing after that binding would remove the panel's handler as
        // well.
        button->onClick.RemoveAllListeners();
        panel->closeButton = button->RefAs<Platform::Button>();
    }

    ScreenObject *header = Row(content, QStringLiteral("HeaderHeight"), kPad);
    Caption(header, QStringLiteral("顶部高度"));
    // The header's limits are set here and the panel's Start leaves them alone, unlike the font
    // slider, whose range Start sets again.
    panel->headerHeightSlider
        = AddSlider(header, kMinHeaderHeight, kMaxHeaderHeight)->RefAs<Platform::Slider>();

    ScreenObject *players = Row(content, QStringLiteral("ShowPlayer"), kPad + kRowHeight);
    Caption(players, QStringLiteral("显示玩家"));
    panel->showPlayerToggle = AddCheckBox(players)->RefAs<Platform::Toggle>();

    ScreenObject *font = Row(content, QStringLiteral("LogFontSize"), kPad + 2 * kRowHeight);
    Caption(font, QStringLiteral("字体大小"));
    Platform::Slider *fontSlider
        = AddSlider(font, SettingsPanel::MIN_FONT_SIZE, SettingsPanel::MAX_FONT_SIZE);
    fontSlider->SetWholeNumbers(true);
    panel->logFontSizeSlider = fontSlider->RefAs<Platform::Slider>();

    ScreenObject *muteFight = Row(content, QStringLiteral("MuteFight"), kPad + 3 * kRowHeight);
    Caption(muteFight, QStringLiteral("朗读时静音战斗"));
    panel->muteFightToggle = AddCheckBox(muteFight)->RefAs<Platform::Toggle>();

    // Four rows end at 40 + 480 = 520 and a gap of 60 follows, so the buttons start at 580. A
    // fifth preference row needs the factor 4 raised to 5.
    const double buttonsTop = kPad + 4 * kRowHeight + 60;
    panel->historyChatButton = Shortcut(content,
                                        QStringLiteral("HistoryChatButton"),
                                        QStringLiteral("聊天记录"),
                                        0,
                                        buttonsTop);
    panel->updateAnnouncementButton = Shortcut(content,
                                               QStringLiteral("UpdateAnnouncementButton"),
                                               QStringLiteral("游戏公告"),
                                               1,
                                               buttonsTop);
    panel->tapForumButton = Shortcut(content,
                                     QStringLiteral("TapForumButton"),
                                     QStringLiteral("TapTap社区"),
                                     2,
                                     buttonsTop);
    panel->joinQQGroupButton = Shortcut(content,
                                        QStringLiteral("JoinQQGroupButton"),
                                        QStringLiteral("加入QQ群"),
                                        3,
                                        buttonsTop);
    // Index 4 stands alone at the left of the third button row, from 860 to 980.
    panel->quitGameButton = Shortcut(content,
                                     QStringLiteral("QuitGameButton"),
                                     QStringLiteral("退出游戏"),
                                     4,
                                     buttonsTop);
    // The panel's click handlers read these two fields; when one is empty, its button shows a
    // notice instead of opening anything.
    panel->qqGroupUrl = QString::fromUtf8(kQQGroupUrl);
    panel->tapCommunityId = QString::fromUtf8(kTapCommunityId);
}

void RegisterAll()
{
    Platform::Templates::Register(QString::fromUtf8(kSettingsPanel), BuildSettingsPanel);
}

QStringList PopupNames()
{
    return {QString::fromUtf8(kSettingsPanel)};
}

} // namespace PanelTemplates_Settings
