#pragma once

#include <cstdint>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace Platform {

class Engine;

// Immediate-mode drawing on top of the canvas, for diagnostics: every frame the caller says what
// to show (boxes, labels, buttons, scroll views) and gets back what was clicked. Coordinates are
// screen pixels from the window's top-left corner, y down. The static calls act on the current
// overlay (the most recently created live one) and do nothing without one.
//
// A frame: the engine's input phase starts it (pointer events since the last frame are taken);
// components call Box/Label/Button during Update or tasks; the presenter calls Paint.
class Overlay final
{
public:
    enum class Align
    {
        Left,
        Center
    };
    enum class Wrap
    {
        No,
        Yes
    };
    struct Style
    {
        QColor color{255, 255, 255}; // text colour
        int fontSize = 20;           // pixels
        Align align = Align::Left;
        Wrap wrap = Wrap::No;
        QColor background{0, 0, 0, 0}; // behind the text; transparent by default
    };

    explicit Overlay(Engine &engine);
    ~Overlay();
    Overlay(const Overlay &) = delete;
    Overlay &operator=(const Overlay &) = delete;

    [[nodiscard]] static Overlay *Current();

    // A filled rectangle; a non-empty title is drawn at its top.
    static void Box(const QRectF &rect, const QColor &color, const QString &title = {});
    // Plain text (no markup) in `rect`; clipped to it.
    static void Label(const QRectF &rect, const QString &text, const Style &style);
    static void Label(const QRectF &rect, const QString &text);
    // A button; true in the frame in which a press that began on it is released on it.
    [[nodiscard]] static bool Button(const QRectF &rect, const QString &label, const Style &style);
    [[nodiscard]] static bool Button(const QRectF &rect, const QString &label);
    // Height of `text` wrapped to `width` in that style.
    [[nodiscard]] static qreal TextHeight(const QString &text, const Style &style, qreal width);
    // Starts a clipped view over `viewport` of a `content`-sized area; calls up to EndScroll
    // place things in content coordinates (the content's top-left at (0, 0)). The wheel and
    // dragging inside the viewport move the view. Returns the scroll position to keep for the
    // next frame, clamped to the content.
    [[nodiscard]] static QPointF
    BeginScroll(const QRectF &viewport, QPointF scrollPosition, const QSizeF &content);
    static void EndScroll();

    // Input from the presenter, in screen pixels.
    void PointerMoved(QPointF position);
    void PointerPressed(QPointF position);
    void PointerReleased(QPointF position);
    // Positive `pixels` scrolls content up (as the wheel turned towards the user).
    void Wheel(QPointF position, qreal pixels);
    // Whether the point lies over something the overlay drew last frame that takes input
    // (a button or a scroll view); the presenter then keeps the event from the canvas.
    [[nodiscard]] bool WantsPointer(QPointF position) const;

    // Draws the last finished frame's items.
    void Paint(QPainter &painter) const;
    // Items in the last finished frame (for tests and dirty checks).
    [[nodiscard]] int ItemCount() const { return int(_shown.size()); }
    // Grows whenever a finished frame's items differ from the one before.
    [[nodiscard]] std::uint64_t Version() const { return _version; }

    // Pointer travel, in pixels, after which a press inside a scroll view drags it.
    static constexpr qreal DRAG_THRESHOLD = 10;

private:
    enum class PointerKind
    {
        Move,
        Press,
        Release,
        Wheel
    };
    struct PointerEvent
    {
        PointerKind kind;
        QPointF position;
        qreal wheel = 0;
        bool endsDrag = false; // a release that ends a scroll drag clicks nothing
    };
    struct ScrollMove
    {
        QRectF viewport; // screen pixels, as shown last frame
        QPointF delta;   // added to the scroll position this frame
    };
    enum class ItemKind
    {
        Box,
        Text,
        ButtonFace,
        ClipBegin,
        ClipEnd
    };
    struct Item
    {
        ItemKind kind;
        QRectF rect; // screen pixels
        QColor color;
        QString text;
        Style style;
        bool hot = false; // a button under the pointer, or held
        bool operator==(const Item &other) const;
    };
    struct ScrollState
    {
        QRectF viewport; // screen pixels
        QPointF origin;  // screen position of the content's top-left corner
        QRectF clip;     // what remains visible, intersected with outer views
        QPointF position;
        QSizeF content;
    };

    void BeginFrame();
    void EndFrame();
    [[nodiscard]] QRectF ToScreen(const QRectF &rect) const;
    [[nodiscard]] QRectF Clip() const;
    [[nodiscard]] QRectF InnermostShownScroll(QPointF position) const;
    void AddScrollMove(const QRectF &viewport, QPointF delta);
    [[nodiscard]] bool ButtonImpl(const QRectF &rect, const QString &label, const Style &style);
    QPointF BeginScrollImpl(const QRectF &viewport, QPointF position, const QSizeF &content);
    static QFont FontFor(const Style &style);

    Engine &_engine;
    std::uint64_t _version = 0;
    int _inputHook = 0;
    int _commitHook = 0;

    std::vector<PointerEvent> _incoming; // since the last frame began
    std::vector<PointerEvent> _events;   // this frame's
    QPointF _pointer{-1, -1};
    bool _pointerDown = false;
    QPointF _pressAt;
    QString _activeButton; // the button a press began on, until release
    QRectF _activeScroll;  // viewport a press began in, for dragging
    bool _dragging = false;
    QPointF _dragLast;
    std::vector<ScrollMove> _scrollMoves; // this frame's wheel and drag movement per view

    std::vector<Item> _building;
    std::vector<Item> _shown;
    std::vector<QRectF> _wantsPointer; // shown frame's interactive areas
    std::vector<QRectF> _buildingWantsPointer;
    std::vector<ScrollState> _scrolls;     // open BeginScroll calls, innermost last
    std::vector<QRectF> _shownScrollViews; // viewports of the shown frame, in call order
    std::vector<QRectF> _buildingScrollViews;
};

} // namespace Platform
