/*
 * Holds the layout steps and plain templates that panels are put together from. The band functions
 * place a strip inside a popup's content, the scroll functions turn such a strip or area into a
 * view and return the content to put children in, and the two template builders dress a root
 * object they are given. No state is kept between calls; each works only on the objects passed to
 * it.
 */
#include "panels/PanelLayouts.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/Builders.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace PanelLayouts {

using Platform::ScreenObject;
using Platform::Build::AddFill;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;

namespace {

const QColor kEdge(120, 98, 60);

// Drags between the children must reach the view.
void CatchDrags(ScreenObject *area)
{
    // An area with an image of its own keeps it, so a ground added beforehand is not covered; it
    // should then take hits itself.
    if (!area->GetComponent<Platform::Image>()) {
        AddImage(area, QColor(0, 0, 0, 1), Hits::Catch);
    }
}

} // namespace

ScreenObject *Band(ScreenObject *content, const QString &name, double top, double bottom)
{
    // The strip wants a height, not a lower edge: top 88 and bottom 168 give a strip 80 tall.
    return Platform::Build::AddTopStrip(content, name, top, bottom - top);
}

ScreenObject *BottomBand(ScreenObject *content, const QString &name, double bottom, double height)
{
    // Both vertical anchors lie on the bottom edge, so the height stays fixed: bottom 244 and
    // height 84 span 244 to 328.
    return AddRect(content,
                   name,
                   {.anchorMin = QPointF(0, 0),
                    .anchorMax = QPointF(1, 0),
                    .offsetMin = QPointF(0, bottom),
                    .offsetMax = QPointF(0, bottom + height)});
}

ScreenObject *GrowingVerticalScroll(ScreenObject *area, const QString &contentName)
{
    CatchDrags(area);
    return Platform::Build::AddVerticalScroll(area,
                                              contentName,
                                              {.mask = true, .fitContentHeight = true})
        ->content();
}

ScreenObject *GrowingRow(ScreenObject *strip, const QString &contentName, double spacing)
{
    CatchDrags(strip);
    ScreenObject *content
        = Platform::Build::AddHorizontalScroll(strip,
                                               contentName,
                                               {.mask = true, .fitContentWidth = true})
              ->content();
    auto *row = content->AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = spacing;
    // Children keep the size their template gives them, so a child without a width of its own adds
    // only spacing to the row.
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    row->childAlignment = Platform::TextAnchor::MiddleLeft;
    return content;
}

MessageLog AddMessageLog(ScreenObject *area, double fontSize)
{
    // The ground is added without the check CatchDrags makes, so the area should come without an
    // image.
    AddImage(area, Palette::kInk, Hits::Catch);
    Platform::ScrollRect *scroll = Platform::Build::AddVerticalScroll(
        area,
        QStringLiteral("InfoText"),
        {.mask = true, .fitContentHeight = true, .contentSizeDelta = QSizeF(-24, 0)});
    Platform::RichTextLabel *text
        = AddLabel(scroll->content(), QString(), fontSize, Palette::kParchment);
    text->SetAlignment(Platform::TextAnchor::UpperLeft);
    return {text, scroll};
}

// Size and font come as arguments, so registering this as a template takes a small function of the
// root alone that fixes both. The label starts empty.
void BuildTextButton(ScreenObject &root, QSizeF size, double fontSize)
{
    root.rect.sizeDelta = size;
    PopupTemplates::AddButton(&root, QString(), fontSize);
}

void BuildTextToggle(ScreenObject &root, QSizeF size, double fontSize)
{
    root.rect.sizeDelta = size;
    AddImage(&root, kEdge, Hits::Catch);
    // Order matters: face, mark and label are stacked as they are added, which keeps the text
    // above the tint and leaves 2 units of the edge colour as a frame.
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), Palette::kPanelLight);
    Platform::Image *mark
        = AddImage(AddFill(&root, QStringLiteral("Checkmark"), 2), QColor(168, 138, 84, 130));
    Platform::RichTextLabel *label = AddLabel(AddFill(&root, QStringLiteral("Label")),
                                              QString(),
                                              fontSize,
                                              Palette::kParchment);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    // A caption too long for the toggle stays on one line instead of breaking into a second.
    label->SetEnableWordWrapping(false);
    auto *toggle = root.AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
}

} // namespace PanelLayouts
