#include "popups/PanelLog.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameTask.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"

namespace {

Platform::FrameTask ScrollToNewestNextFrame(Platform::WeakRef<Platform::ScrollRect> scroll)
{
    co_await Platform::NextFrame{};
    Platform::Canvas::ForceUpdateCanvases();
    if (Platform::ScrollRect *rect = scroll.Get()) {
        rect->SetVerticalNormalizedPosition(0);
    }
}

} // namespace

bool PanelLog::Add(const QString &line)
{
    if (line.isEmpty()) {
        return false;
    }
    if (_form == Form::Appending) {
        if (Platform::RichTextLabel *label = _text.Get()) {
            label->SetText(label->text() + line + QLatin1Char('\n'));
            return ScrollToNewest();
        }
        return false;
    }
    _lines.push_back(line);
    while (int(_lines.size()) > maxLines && !_lines.empty()) {
        _lines.pop_front();
    }
    _dirty = true;
    return false;
}

Platform::TaskHandle PanelLog::Update(Platform::Component &host)
{
    const double now = Platform::Engine::Current().time();
    if (_form != Form::Bounded || !_dirty || now - _lastRedraw < redrawInterval) {
        return {};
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
    return host.StartTask(ScrollToNewestNextFrame(_scroll));
}

bool PanelLog::ScrollToNewest() const
{
    Platform::Canvas::ForceUpdateCanvases();
    Platform::ScrollRect *scroll = _scroll.Get();
    if (scroll) {
        scroll->SetVerticalNormalizedPosition(0);
    }
    return scroll != nullptr;
}
