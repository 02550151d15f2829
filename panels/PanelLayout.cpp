/*
 * Sets up vertical scrolling on an existing area and, on top of that, a text log. AddLogView
 * paints the ground, lets AddVerticalScroll make the moving content, and puts its label on that
 * content, so the fitter there sizes it to the text.
 */
#include "panels/PanelLayout.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/PopupTemplates.h"

namespace PanelLayout {

Platform::ScrollRect *AddVerticalScroll(Platform::ScreenObject *area, const QString &contentName)
{
    // An area that already clips keeps its mask instead of getting a second one.
    if (!area->GetComponent<Platform::RectMask2D>()) {
        area->AddComponent<Platform::RectMask2D>();
    }
    auto *scroll = area->AddComponent<Platform::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = Platform::ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    Platform::ScreenObject *content = Platform::ScreenObject::Create(contentName, area);
    Platform::RectTransform &rect = content->rect;
    // Anchors and pivot lie on the top edge, so added height extends downward and the first line
    // stays put.
    rect.anchorMin = QPointF(0, 1);
    rect.anchorMax = QPointF(1, 1);
    rect.pivot = QPointF(0.5, 1);
    rect.sizeDelta = QSizeF(0, 0);
    rect.anchoredPosition = QPointF(0, 0);
    scroll->SetContent(content);
    content->AddComponent<Platform::ContentSizeFitter>()->verticalFit
        = Platform::ContentSizeFitter::FitMode::PreferredSize;
    return scroll;
}

LogView AddLogView(Platform::ScreenObject *area, double fontSize)
{
    PopupTemplates::AddImage(area, PopupTemplates::kInk, true); // catches the drags
    Platform::ScrollRect *scroll = AddVerticalScroll(area, QStringLiteral("InfoText"));
    Platform::ScreenObject *text = scroll->content();
    // Replaces the zero width delta set by AddVerticalScroll; with the pivot centred, 12 units
    // stay free on each side.
    text->rect.sizeDelta = QSizeF(-24, 0); // clear of the frame at the sides
    Platform::RichTextLabel *label
        = PopupTemplates::AddLabel(text, QString(), fontSize, PopupTemplates::kParchment);
    return {label, scroll};
}

} // namespace PanelLayout
