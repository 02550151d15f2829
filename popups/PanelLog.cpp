/*
 * Queues incoming lines and turns them into label text only when the owner's Update finds the log
 * dirty, then rests the scroll view at position 0, the newest line.
 */
#include "popups/PanelLog.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameTask.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"

#include <algorithm>

namespace {

Platform::FrameTask ScrollToNewestNextFrame(Platform::WeakRef<Platform::ScrollRect> scroll)
{
    // The view may be destroyed during this wait, so the weak reference is resolved only
    // afterwards.
    co_await Platform::NextFrame{};
    Platform::Canvas::ForceUpdateCanvases();
    if (Platform::ScrollRect *rect = scroll.Get()) {
        rect->SetVerticalNormalizedPosition(0);
    }
}

} // namespace

void PanelLog::Add(const QString &line)
{
    if (line.isEmpty()) {
        return;
    }
    _lines.push_back(line);
    // The floor of 1 keeps the newest line even when maxLines is zero or negative, and the loop
    // drops several lines at once after maxLines has been lowered.
    while (int(_lines.size()) > std::max(1, maxLines)) {
        _lines.pop_front();
    }
    _dirty = true;
}

bool PanelLog::Update(Platform::Component &host)
{
    if (!_dirty) {
        return false;
    }
    const double now = Platform::Engine::Current().time();
    // Returning here leaves _dirty set, so nothing is lost: with an interval of 0.1 and a redraw
    // at 5.00, a line added at 5.03 waits for the first Update from about 5.10 on.
    if (_form == Form::Bounded && now - _lastRedraw < redrawInterval) {
        return false;
    }
    QString all;
    for (const QString &line : _lines) {
        all += line + QLatin1Char('\n');
    }
    if (Platform::RichTextLabel *label = _text.Get()) {
        label->SetText(all);
    }
    _lastRedraw = now;
    _dirty = false;
    ++_redraws;
    if (_form == Form::Appending) {
        return ScrollToNewest();
    }
    _scrollTask = host.StartTask(ScrollToNewestNextFrame(_scroll));
    return false;
}

bool PanelLog::ScrollToNewest() const
{
    // Layout must catch up with the new text first, or the position would be applied to the old
    // content height.
    Platform::Canvas::ForceUpdateCanvases();
    Platform::ScrollRect *scroll = _scroll.Get();
    if (scroll) {
        scroll->SetVerticalNormalizedPosition(0);
    }
    return scroll != nullptr;
}
