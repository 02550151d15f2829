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
// kept resting on its newest line. Both forms keep only the newest `maxLines` lines and lay the
// label out again from the owner's Update, never once per line: a stream of text costs one
// layout of at most `maxLines` lines per redraw, however long the panel has been open. The
// bounded form redraws at most every `redrawInterval` and scrolls one frame later, once the
// label has its new size; the appending form redraws at most once per frame and scrolls at once.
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

    int maxLines = 100;          // capacity, newest kept
    double redrawInterval = 0.1; // the bounded form's seconds of frame time between two redraws

    // Keeps the line for the next redraw; an empty text is ignored.
    void Add(const QString &line);
    // The redraw when lines wait (and, for the bounded form, the interval has passed); `host`
    // hosts the bounded form's scroll one frame later. True when the appending form has just
    // redrawn and scrolled to its newest line.
    bool Update(Platform::Component &host);

    [[nodiscard]] const std::deque<QString> &lines() const { return _lines; }
    // Lines added since the last redraw.
    [[nodiscard]] bool pending() const { return _dirty; }
    // Times the label was given new text: the work the log has cost so far.
    [[nodiscard]] int redraws() const { return _redraws; }
    // The bounded form's last scroll to the newest line, for an owner that must stop it when
    // the player takes the view.
    [[nodiscard]] Platform::TaskHandle scrollTask() const { return _scrollTask; }

private:
    bool ScrollToNewest() const;

    Form _form;
    const Platform::WeakRef<Platform::RichTextLabel> &_text;
    const Platform::WeakRef<Platform::ScrollRect> &_scroll;
    std::deque<QString> _lines;
    bool _dirty = false;
    double _lastRedraw = 0;
    int _redraws = 0;
    Platform::TaskHandle _scrollTask;
};
