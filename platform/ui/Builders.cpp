/*
 * Assembles screen objects from the parts templates share. AddRect is the base step: AddFill and
 * AddTopStrip only compute anchors and offsets for it. AddButton stacks a frame, a face and a
 * label out of the smaller builders. Both scroll functions go through AddScroll, which picks
 * anchors, pivot and fitting by axis. The new objects hang under the parent they are given, while
 * images, labels and buttons are components put on an object the caller already has.
 */
#include "platform/ui/Builders.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"

namespace Platform::Build {

// Size and position are zeroed first, and the offsets are applied last, when anchors and pivot
// already hold their final values. The offsets are measured from those anchors, so setting them
// earlier would place the edges against the wrong corners.
ScreenObject *AddRect(ScreenObject *parent, const QString &name, const Rect &rect)
{
    ScreenObject *object = ScreenObject::Create(name, parent);
    RectTransform &r = object->rect;
    r.anchorMin = rect.anchorMin;
    r.anchorMax = rect.anchorMax;
    r.pivot = QPointF(0.5, 0.5);
    r.sizeDelta = QSizeF(0, 0);
    r.anchoredPosition = QPointF(0, 0);
    r.SetOffsetMin(rect.offsetMin);
    r.SetOffsetMax(rect.offsetMax);
    return object;
}

// Offsets point right and up from their corners, so the upper right one is negated to move
// inwards: an inset of 3 gives (3, 3) and (-3, -3). A negative inset makes the child larger than
// its parent.
ScreenObject *AddFill(ScreenObject *parent, const QString &name, double inset)
{
    return AddRect(parent,
                   name,
                   {.offsetMin = QPointF(inset, inset), .offsetMax = QPointF(-inset, -inset)});
}

// Both anchors lie on the parent's top edge, as anchorMax keeps its default of (1, 1), so the
// height comes from the offsets alone. With top 10 and height 40 the strip runs from -50 to -10.
ScreenObject *AddTopStrip(ScreenObject *parent, const QString &name, double top, double height)
{
    return AddRect(parent,
                   name,
                   {.anchorMin = QPointF(0, 1),
                    .offsetMin = QPointF(0, -top - height),
                    .offsetMax = QPointF(0, -top)});
}

Image *AddImage(ScreenObject *object, const QColor &color, Hits hits)
{
    auto *image = object->AddComponent<Image>();
    image->SetColor(color);
    image->raycastTarget = hits == Hits::Catch;
    return image;
}

RichTextLabel *
AddLabel(ScreenObject *object, const QString &text, double fontSize, const QColor &color)
{
    auto *label = object->AddComponent<RichTextLabel>();
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetText(text);
    label->raycastTarget = false;
    return label;
}

// The frame sits on the object itself and catches the tap for the Button beside it, while the face
// and the label let it through. The face is created before the label so that the caption draws
// over it. A border of 3 on a 100 by 40 object leaves a face of 94 by 34.
Button *
AddButton(ScreenObject *object, const QString &caption, double fontSize, const ButtonLook &look)
{
    AddImage(object, look.frame, Hits::Catch);
    AddImage(AddFill(object, QStringLiteral("Face"), look.border), look.face);
    RichTextLabel *label
        = AddLabel(AddRect(object, QStringLiteral("Label")), caption, fontSize, look.caption);
    label->SetHorizontalAlignment(RichTextLabel::HorizontalAlignment::Center);
    label->SetVerticalAlignment(RichTextLabel::VerticalAlignment::Middle);
    return object->AddComponent<Button>();
}

namespace {

enum class Axis
{
    Vertical,
    Horizontal
};

// A clamped scroll view along `axis`: the vertical content spans the viewport's width and hangs
// from its top, the horizontal one spans its height and starts at its left edge.
ScrollRect *AddScroll(ScreenObject *viewport,
                      const QString &contentName,
                      const ScrollOptions &options,
                      Axis axis)
{
    const bool vertical = axis == Axis::Vertical;
    if (options.mask) {
        viewport->AddComponent<RectMask2D>();
    }
    auto *scroll = viewport->AddComponent<ScrollRect>();
    scroll->horizontal = !vertical;
    scroll->vertical = vertical;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = options.inertia;
    ScreenObject *content = ScreenObject::Create(contentName, viewport);
    RectTransform &rect = content->rect;
    // The anchors coincide along the scrolling axis, so sizeDelta is the content's full length
    // there, while across it sizeDelta is added to the viewport's extent. The pivot on the
    // starting edge keeps that edge in place when the content grows.
    rect.anchorMin = vertical ? QPointF(0, 1) : QPointF(0, 0);
    rect.anchorMax = vertical ? QPointF(1, 1) : QPointF(0, 1);
    rect.pivot = vertical ? QPointF(0.5, 1) : QPointF(0, 0.5);
    rect.sizeDelta = options.contentSizeDelta;
    rect.anchoredPosition = options.contentPosition;
    // Only the flag of the scrolling axis is read: fitContentWidth has no effect on a vertical
    // view.
    if (vertical ? options.fitContentHeight : options.fitContentWidth) {
        auto *fitter = content->AddComponent<ContentSizeFitter>();
        (vertical ? fitter->verticalFit : fitter->horizontalFit)
            = ContentSizeFitter::FitMode::PreferredSize;
    }
    scroll->SetContent(content);
    return scroll;
}

} // namespace

ScrollRect *
AddVerticalScroll(ScreenObject *viewport, const QString &contentName, const ScrollOptions &options)
{
    return AddScroll(viewport, contentName, options, Axis::Vertical);
}

ScrollRect *AddHorizontalScroll(ScreenObject *viewport,
                                const QString &contentName,
                                const ScrollOptions &options)
{
    return AddScroll(viewport, contentName, options, Axis::Horizontal);
}

} // namespace Platform::Build
