#pragma once

#include <QSizeF>
#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
class ScrollRect;
} // namespace Platform

// Building steps that the templates of the server-fed panels (shop, sects, family seat, story)
// share: bands of a popup's content, scroll views that take drags and grow with what they
// hold, the message log, and the plain button and toggle templates.
namespace PanelLayouts {

struct MessageLog
{
    Platform::RichTextLabel *text = nullptr;
    Platform::ScrollRect *scroll = nullptr;
};

// A full-width band of `content` from `top` to `bottom`, measured down from its top edge.
Platform::ScreenObject *
Band(Platform::ScreenObject *content, const QString &name, double top, double bottom);
// A full-width band standing `bottom` above the content's bottom edge, `height` tall.
Platform::ScreenObject *
BottomBand(Platform::ScreenObject *content, const QString &name, double bottom, double height);
// A masked vertical scroll view over `area` (which catches the drags between its children)
// whose content spans its width and grows downward with what it holds; the content.
Platform::ScreenObject *GrowingVerticalScroll(Platform::ScreenObject *area,
                                              const QString &contentName);
// A masked sideways scroll view over `strip` whose content is a row of children, `spacing`
// apart, growing to the right with them; the content.
Platform::ScreenObject *
GrowingRow(Platform::ScreenObject *strip, const QString &contentName, double spacing);
// The panel message log over `area`: a dark ground and one label as tall as its lines inside a
// vertical scroll view.
MessageLog AddMessageLog(Platform::ScreenObject *area, double fontSize);

// A framed button of `size` with a centred label of `fontSize`.
void BuildTextButton(Platform::ScreenObject &root, QSizeF size, double fontSize);
// A toggle of `size`: frame, ground, the check mark shown while on, a centred label.
void BuildTextToggle(Platform::ScreenObject &root, QSizeF size, double fontSize);

} // namespace PanelLayouts
