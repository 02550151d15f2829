#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace Platform {
class Button;
class Image;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
} // namespace Platform

// The building steps every template shares: placed rectangles, flat images, labels, framed
// buttons and vertical scroll views. They carry no look of their own; colours come from the
// caller.
namespace Platform::Build {

// Where a child sits in its parent: anchors as fractions of the parent's rectangle, offsets in
// units from the anchored corners (lower left, upper right). The default fills the parent.
struct Rect
{
    QPointF anchorMin{0, 0};
    QPointF anchorMax{1, 1};
    QPointF offsetMin{0, 0};
    QPointF offsetMax{0, 0};
};

// Whether an image takes the taps and drags that land on it, or lets them through to what lies
// below.
enum class Hits
{
    PassThrough,
    Catch
};

// A child of `parent` placed by `rect`, centred pivot.
ScreenObject *AddRect(ScreenObject *parent, const QString &name, const Rect &rect = {});
// A child filling `parent`, inset by `inset` on every side.
ScreenObject *AddFill(ScreenObject *parent, const QString &name, double inset = 0);
// A full-width strip `height` tall whose top edge lies `top` below the parent's top edge.
ScreenObject *AddTopStrip(ScreenObject *parent, const QString &name, double top, double height);

Image *AddImage(ScreenObject *object, const QColor &color, Hits hits = Hits::PassThrough);
// A label that lets taps through.
RichTextLabel *
AddLabel(ScreenObject *object, const QString &text, double fontSize, const QColor &color);

// The colours of a framed button: a frame `border` units wide around a face, a centred caption.
struct ButtonLook
{
    QColor frame;
    QColor face;
    QColor caption;
    double border = 3;
};
// A framed button with a centred caption over `object`.
Button *
AddButton(ScreenObject *object, const QString &caption, double fontSize, const ButtonLook &look);

struct ScrollOptions
{
    bool mask = false;             // cut what is scrolled half out at the viewport's edges
    bool fitContentHeight = false; // the content grows with what it holds
    bool fitContentWidth = false;  // the same sideways, for a horizontal view
    bool inertia = false;          // keeps moving after a drag is let go
    QSizeF contentSizeDelta{0, 0};
    QPointF contentPosition{0, 0};
};
// A vertical, clamped scroll view over `viewport`: the content, named `contentName`, spans the
// viewport's width and hangs from its top edge. The content is the scroll view's content().
ScrollRect *AddVerticalScroll(ScreenObject *viewport,
                              const QString &contentName,
                              const ScrollOptions &options = {});
// The same sideways: the content spans the viewport's height and starts at its left edge.
ScrollRect *AddHorizontalScroll(ScreenObject *viewport,
                                const QString &contentName,
                                const ScrollOptions &options = {});

} // namespace Platform::Build
