#pragma once

#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
class ScrollRect;
} // namespace Platform

// Building steps the panels' templates share.
namespace PanelLayout {

// A vertical scroll view over `area` (which clips it) whose content spans the area's width,
// hangs from its top and grows with what it holds.
Platform::ScrollRect *AddVerticalScroll(Platform::ScreenObject *area, const QString &contentName);

struct LogView
{
    Platform::RichTextLabel *text = nullptr;
    Platform::ScrollRect *scroll = nullptr;
};
// A panel's game-text log filling `area`: one label as tall as its lines in a vertical scroll.
LogView AddLogView(Platform::ScreenObject *area, double fontSize);

} // namespace PanelLayout
