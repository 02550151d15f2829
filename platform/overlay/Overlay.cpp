/*
 * An immediate-mode GUI: callers draw boxes, labels, buttons and scroll views anew each frame
 * through static calls, which become a list of items to paint. Pointer calls queue events;
 * BeginFrame takes the queue in the Input phase and turns wheel and drag events into scroll moves,
 * using the views shown last. Drawing calls then fill the `_building` lists and test clicks
 * against the frame's events. EndFrame makes those lists the shown ones, which Paint and
 * WantsPointer read.
 */
#include "platform/overlay/Overlay.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/richtext/RichTextLayout.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

namespace Platform {
namespace {

// Receives the static drawing calls. While it is null they draw nothing, Button returns false and
// BeginScroll hands back the position it was given.
Overlay *g_current = nullptr;

// TextHeight measures with the same flags Paint draws labels with, so wrapped text gets the height
// it will take.
int TextFlags(const Overlay::Style &style)
{
    int flags = style.align == Overlay::Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= style.align == Overlay::Align::Center ? Qt::AlignVCenter : Qt::AlignTop;
    if (style.wrap == Overlay::Wrap::Yes) {
        flags |= Qt::TextWordWrap;
    }
    return flags;
}

// Matches a view's rectangle between frames with a tolerance: x of 10 and 10.4 count as the same,
// 10 and 10.5 do not.
bool SameRect(const QRectF &a, const QRectF &b)
{
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5
           && std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
}

bool SameStyle(const Overlay::Style &a, const Overlay::Style &b)
{
    return a.color == b.color && a.fontSize == b.fontSize && a.align == b.align && a.wrap == b.wrap
           && a.background == b.background;
}

} // namespace

// EndFrame detects changes with this, so a property that affects painting but isn't compared would
// change without a repaint.
bool Overlay::Item::operator==(const Item &other) const
{
    return kind == other.kind && rect == other.rect && color == other.color && text == other.text
           && SameStyle(style, other.style) && hot == other.hot;
}

Overlay::Overlay(Engine &engine) : _engine(engine)
{
    _inputHook = engine.AddPhaseHook(FramePhase::Input, [this] { BeginFrame(); });
    // After Update and tasks, where the callers draw; before the presenter paints.
    _commitHook = engine.AddPhaseHook(FramePhase::LateUpdate, [this] { EndFrame(); });
    g_current = this;
}

Overlay::~Overlay()
{
    // The hooks capture `this`, so they must go before the object does.
    _engine.RemovePhaseHook(_inputHook);
    _engine.RemovePhaseHook(_commitHook);
    // A newer overlay may have taken over; its pointer must stay.
    if (g_current == this) {
        g_current = nullptr;
    }
}

Overlay *Overlay::Current()
{
    return g_current;
}

QFont Overlay::FontFor(const Style &style)
{
    // Out-of-range sizes are pulled to the nearest bound: 0 becomes 1 and 900 becomes 400.
    return RichTextLayout::DefaultFont(std::clamp(style.fontSize, 1, 400));
}

// Only queued: events take effect at the next BeginFrame, so all drawing calls of a frame see the
// same ones.
void Overlay::PointerMoved(QPointF position)
{
    _incoming.push_back({PointerKind::Move, position});
}

void Overlay::PointerPressed(QPointF position)
{
    _incoming.push_back({PointerKind::Press, position});
}

void Overlay::PointerReleased(QPointF position)
{
    _incoming.push_back({PointerKind::Release, position});
}

void Overlay::Wheel(QPointF position, qreal pixels)
{
    _incoming.push_back({PointerKind::Wheel, position, pixels});
}

// Covers the visible parts of buttons and scroll views as of the last EndFrame; boxes and labels
// don't count.
bool Overlay::WantsPointer(QPointF position) const
{
    return std::any_of(_wantsPointer.begin(), _wantsPointer.end(), [&](const QRectF &r) {
        return r.contains(position);
    });
}

QRectF Overlay::InnermostShownScroll(QPointF position) const
{
    // Inner views begin after their outer ones, so the last one containing the point wins.
    for (auto it = _shownScrollViews.rbegin(); it != _shownScrollViews.rend(); ++it) {
        if (it->contains(position)) {
            return *it;
        }
    }
    return {};
}

// Several moves of one view in a frame add up in a single entry, which BeginScrollImpl applies
// when that view is drawn.
void Overlay::AddScrollMove(const QRectF &viewport, QPointF delta)
{
    for (ScrollMove &move : _scrollMoves) {
        if (SameRect(move.viewport, viewport)) {
            move.delta += delta;
            return;
        }
    }
    _scrollMoves.push_back({viewport, delta});
}

void Overlay::BeginFrame()
{
    _events = std::move(_incoming);
    _incoming.clear();
    _building.clear();
    _buildingWantsPointer.clear();
    _buildingScrollViews.clear();
    _scrolls.clear();
    _scrollMoves.clear();

    for (PointerEvent &e : _events) {
        if (e.kind == PointerKind::Wheel) {
            const QRectF view = InnermostShownScroll(e.position);
            if (!view.isNull()) {
                // A positive wheel value lowers the scroll position: 40 takes a view from y 100 to
                // 60.
                AddScrollMove(view, QPointF(0, -e.wheel));
            }
            continue;
        }
        if (e.kind == PointerKind::Press) {
            _pointerDown = true;
            _pressAt = e.position;
            _dragLast = e.position;
            _activeScroll = InnermostShownScroll(e.position);
            _dragging = false;
        } else if (_pointerDown && !_activeScroll.isNull()) {
            // Moves and the release both carry the pointer along a drag.
            const QPointF travel = e.position - _pressAt;
            // Travel is measured from the press, so slow movement adds up. Until it passes the
            // threshold `_dragLast` stays at the press point, so the first drag step includes the
            // whole travel: pressed at y 200 and now at 150, the view scrolls by 50.
            if (!_dragging && std::hypot(travel.x(), travel.y()) > DRAG_THRESHOLD) {
                _dragging = true;
            }
            if (_dragging) {
                // Dragging the content up shows what lies below it.
                AddScrollMove(_activeScroll, _dragLast - e.position);
                _dragLast = e.position;
            }
        }
        if (e.kind == PointerKind::Release) {
            // Recorded before `_dragging` is reset. ButtonImpl ignores such a release, so dragging
            // a view by one of its buttons doesn't click it.
            e.endsDrag = _dragging;
            _pointerDown = false;
            _dragging = false;
            _activeScroll = QRectF();
        }
        _pointer = e.position;
    }
}

void Overlay::EndFrame()
{
    while (!_scrolls.empty()) {
        Log::Error(QStringLiteral("Overlay: BeginScroll without EndScroll"));
        EndScroll();
    }
    // Only the last press or release counts: after a release followed by a press, the newly
    // pressed button must stay active. The clearing waits until here because the buttons compare a
    // release with `_activeButton` while they are drawn.
    bool releasedLast = false;
    for (const PointerEvent &e : _events) {
        if (e.kind == PointerKind::Press) {
            releasedLast = false;
        } else if (e.kind == PointerKind::Release) {
            releasedLast = true;
        }
    }
    if (releasedLast) {
        _activeButton.clear();
    }
    _events.clear();
    // Must come before the move below, which empties `_building`.
    if (_building != _shown) {
        ++_version;
        _engine.MarkDirty();
    }
    _shown = std::move(_building);
    _building.clear();
    _wantsPointer = std::move(_buildingWantsPointer);
    _buildingWantsPointer.clear();
    _shownScrollViews = std::move(_buildingScrollViews);
    _buildingScrollViews.clear();
}

// Nested views need no loop, since each origin already includes the outer ones. With a viewport at
// (10, 20) scrolled by (0, 50) the origin is (10, -30), so content at (5, 60) lands at (15, 30).
QRectF Overlay::ToScreen(const QRectF &rect) const
{
    if (_scrolls.empty()) {
        return rect;
    }
    return rect.translated(_scrolls.back().origin);
}

QRectF Overlay::Clip() const
{
    if (_scrolls.empty()) {
        // Outside any scroll view the clip is practically unbounded, which spares callers a
        // special case.
        return QRectF(-1e9, -1e9, 2e9, 2e9);
    }
    return _scrolls.back().clip;
}

void Overlay::Box(const QRectF &rect, const QColor &color, const QString &title)
{
    Overlay *o = g_current;
    if (!o) {
        return;
    }
    const QRectF screen = o->ToScreen(rect);
    // A rectangle of zero width or height intersects nothing, so it is dropped here too, along
    // with its title.
    if (!screen.intersects(o->Clip())) {
        return;
    }
    o->_building.push_back({ItemKind::Box, screen, color, {}, {}});
    if (!title.isEmpty()) {
        Style style;
        style.align = Align::Center;
        // The title is centred in a strip at the top of the box, one text line high plus 8.
        const qreal height = QFontMetricsF(FontFor(style)).height() + 8;
        o->_building.push_back({ItemKind::Text,
                                QRectF(screen.x(), screen.y(), screen.width(), height),
                                {},
                                title,
                                style});
    }
}

void Overlay::Label(const QRectF &rect, const QString &text, const Style &style)
{
    Overlay *o = g_current;
    if (!o) {
        return;
    }
    const QRectF screen = o->ToScreen(rect);
    if (!screen.intersects(o->Clip())) {
        return; // scrolled out of sight: not laid out at all
    }
    // Added before the text because Paint draws in list order.
    if (style.background.alpha() > 0) {
        o->_building.push_back({ItemKind::Box, screen, style.background, {}, {}});
    }
    o->_building.push_back({ItemKind::Text, screen, {}, text, style});
}

void Overlay::Label(const QRectF &rect, const QString &text)
{
    Label(rect, text, Style());
}

bool Overlay::Button(const QRectF &rect, const QString &label)
{
    return Button(rect, label, Style());
}

bool Overlay::Button(const QRectF &rect, const QString &label, const Style &style)
{
    Overlay *o = g_current;
    return o ? o->ButtonImpl(rect, label, style) : false;
}

// Goes through the frame's events in order: a press on the visible part makes this button active,
// and a release clicks it if it is still active, under the pointer and not ending a drag.
// `_activeButton` outlasts the frame, so press and release may come frames apart. Buttons with the
// same label, rectangle and scroll depth share one identity.
bool Overlay::ButtonImpl(const QRectF &rect, const QString &label, const Style &style)
{
    const QRectF screen = ToScreen(rect);
    const QRectF visible = screen.intersected(Clip());
    // Content coordinates keep the identity stable while its view scrolls.
    const QString id = QStringLiteral("%1|%2|%3,%4,%5,%6")
                           .arg(label)
                           .arg(_scrolls.size())
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(rect.width())
                           .arg(rect.height());
    bool clicked = false;
    for (const PointerEvent &e : _events) {
        if (e.kind == PointerKind::Press && visible.contains(e.position)) {
            _activeButton = id;
        } else if (e.kind == PointerKind::Release && _activeButton == id) {
            clicked = clicked || (visible.contains(e.position) && !e.endsDrag);
        }
    }
    if (visible.isEmpty()) {
        return clicked;
    }
    // A held button stays lit when the pointer slides off it.
    const bool held = _pointerDown && _activeButton == id;
    const bool hot = held || visible.contains(_pointer);
    _building.push_back({ItemKind::ButtonFace, screen, {}, label, style, hot});
    _buildingWantsPointer.push_back(visible);
    return clicked;
}

qreal Overlay::TextHeight(const QString &text, const Style &style, qreal width)
{
    // The height is practically unlimited, so only the width decides where text wraps; a width
    // below 1 counts as 1.
    const QFontMetricsF metrics(FontFor(style));
    return metrics
        .boundingRect(QRectF(0, 0, std::max<qreal>(width, 1), 1e7), TextFlags(style), text)
        .height();
}

QPointF Overlay::BeginScroll(const QRectF &viewport, QPointF scrollPosition, const QSizeF &content)
{
    Overlay *o = g_current;
    return o ? o->BeginScrollImpl(viewport, scrollPosition, content) : scrollPosition;
}

// No scroll position is kept between frames: the caller must store the returned one and pass it in
// next time.
QPointF Overlay::BeginScrollImpl(const QRectF &viewport, QPointF position, const QSizeF &content)
{
    const QRectF screen = ToScreen(viewport);
    // Moves carry the rectangle shown last frame, so a view that has shifted by half a pixel or
    // more since then misses them.
    for (const ScrollMove &move : _scrollMoves) {
        if (SameRect(move.viewport, screen)) {
            position += move.delta;
        }
    }
    // With content 250 high in a viewport of 100, y ends at 150 at most, so 140 plus a move of 30
    // gives 150. Content smaller than the viewport stays at 0.
    const qreal maxX = std::max<qreal>(0, content.width() - viewport.width());
    const qreal maxY = std::max<qreal>(0, content.height() - viewport.height());
    position.setX(std::clamp<qreal>(position.x(), 0, maxX));
    position.setY(std::clamp<qreal>(position.y(), 0, maxY));

    ScrollState state;
    state.viewport = screen;
    // This view isn't pushed yet, so Clip() is still the outer one's and a nested view can't draw
    // beyond it.
    state.clip = screen.intersected(Clip());
    state.origin = screen.topLeft() - position;
    state.position = position;
    state.content = content;
    _scrolls.push_back(state);
    _buildingScrollViews.push_back(screen);
    _buildingWantsPointer.push_back(state.clip);
    // Added even when the clip is empty, since EndScroll adds its ClipEnd regardless.
    _building.push_back({ItemKind::ClipBegin, state.clip, {}, {}, {}});
    return position;
}

void Overlay::EndScroll()
{
    Overlay *o = g_current;
    if (!o) {
        return;
    }
    if (o->_scrolls.empty()) {
        Log::Error(QStringLiteral("Overlay: EndScroll without BeginScroll"));
        return;
    }
    o->_scrolls.pop_back();
    o->_building.push_back({ItemKind::ClipEnd, {}, {}, {}, {}});
}

void Overlay::Paint(QPainter &painter) const
{
    painter.save();
    int clips = 0;
    for (const Item &item : _shown) {
        switch (item.kind) {
        case ItemKind::Box:
            painter.fillRect(item.rect, item.color);
            break;
        case ItemKind::Text:
            painter.setFont(FontFor(item.style));
            painter.setPen(item.style.color);
            painter.drawText(item.rect, TextFlags(item.style), item.text);
            break;
        case ItemKind::ButtonFace: {
            // A dark translucent face that lightens under the pointer, like the log console's.
            painter.fillRect(item.rect,
                             item.hot ? QColor(90, 90, 90, 230) : QColor(50, 50, 50, 220));
            painter.setPen(QColor(160, 160, 160));
            // Inset by half a pixel so that the outline stays within the face.
            painter.drawRect(item.rect.adjusted(0.5, 0.5, -0.5, -0.5));
            // Button labels are centred whatever alignment the style asks for.
            Style centred = item.style;
            centred.align = Align::Center;
            painter.setFont(FontFor(centred));
            painter.setPen(item.style.color);
            painter.drawText(item.rect, TextFlags(centred), item.text);
            break;
        }
        case ItemKind::ClipBegin:
            painter.save();
            // Narrows the clip already set instead of replacing it, which nested views rely on.
            painter.setClipRect(item.rect, Qt::IntersectClip);
            ++clips;
            break;
        case ItemKind::ClipEnd:
            // An unmatched restore would undo the save made at the top of Paint.
            if (clips > 0) {
                painter.restore();
                --clips;
            }
            break;
        }
    }
    while (clips-- > 0) {
        painter.restore();
    }
    painter.restore();
}

} // namespace Platform
