#pragma once

#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <deque>

#include <QString>

namespace Platform {
class Component;
class RichTextLabel;
class ScrollRect;
} // namespace Platform

// A panel's log of the game text that arrives while it is open, shown in the panel's label and
// kept resting on its newest line. Two forms: the bounded one keeps the newest `maxLines` lines
// and redraws at most every `redrawInterval`, from the owner's Update; the appending one adds
// each line to the label at once.
class PanelLog final
{
public:
    enum class Form
    {
        Bounded,
        Appending
    };

    // `text` and `scroll` are the owner's scene settings, read at each use.
    PanelLog(Form form,
             const Platform::WeakRef<Platform::RichTextLabel> &text,
             const Platform::WeakRef<Platform::ScrollRect> &scroll)
        : _form(form), _text(text), _scroll(scroll)
    {
    }
    PanelLog(const PanelLog &) = delete;
    PanelLog &operator=(const PanelLog &) = delete;

    int maxLines = 100;          // the bounded form's capacity, newest kept
    double redrawInterval = 0.1; // seconds of frame time between two redraws of the bounded form

    // An empty text is ignored. True when the appending form has just scrolled to the new line.
    bool Add(const QString &line);
    // The bounded form's redraw when lines wait and the interval has passed; `host` hosts the
    // scroll to the newest line one frame later, once the label has its new size; the handle
    // of that scroll, done when nothing was redrawn.
    Platform::TaskHandle Update(Platform::Component &host);

    [[nodiscard]] const std::deque<QString> &lines() const { return _lines; }
    // Lines added since the last redraw.
    [[nodiscard]] bool pending() const { return _dirty; }

private:
    bool ScrollToNewest() const;

    Form _form;
    const Platform::WeakRef<Platform::RichTextLabel> &_text;
    const Platform::WeakRef<Platform::ScrollRect> &_scroll;
    std::deque<QString> _lines; // the bounded form's lines
    bool _dirty = false;
    double _lastRedraw = 0;
};
