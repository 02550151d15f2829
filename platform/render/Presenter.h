#pragma once

#include "platform/engine/LifeToken.h"
#include "platform/render/LayerCache.h"
#include "platform/ui/DrawList.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

namespace Platform {

class Engine;
class InputField;
class ScreenObject;

// The window onto the canvases. It paints the current frame when something visible changed
// (checked in the engine's presentation phase), sets the screen size from its own size, turns
// mouse, touch, wheel, key and input-method events into event-system input (delivered in the
// next frame's input phase, so handlers run inside the frame loop), and keeps native child
// widgets over the rectangles of screen objects. Destroy it before the engine.
class Presenter final : public QWidget
{
public:
    explicit Presenter(Engine &engine, QWidget *parent = nullptr);
    ~Presenter() override;

    // Runs at the end of every later construction (accessibility attaches itself this way).
    static void SetCreatedHook(std::function<void(Presenter &)> hook);

    // Keeps the canvas at `ratio` (width to height), as large as fits and centred, with
    // `ground` around it; an empty ratio fills the whole widget. The screen is that canvas.
    void SetAspectRatio(QSizeF ratio, QColor ground);
    // Where the canvas lies in the widget, in widget pixels (y down).
    [[nodiscard]] QRect CanvasRect() const;

    // The current frame as pixels of the widget's size, letterbox included.
    [[nodiscard]] QImage RenderToImage();
    // The current frame as a PNG file; false when it cannot be written.
    [[nodiscard]] bool SaveScreenshot(const QString &path);

    // Keeps `widget` (made a child of the presenter) over `over`'s rectangle, shown while the
    // object is active; it is hidden once the object is destroyed.
    void AttachNativeWidget(QWidget *widget, ScreenObject *over);
    void DetachNativeWidget(QWidget *widget);

    // Painting on top of the canvases, in widget pixels (origin top-left, y down), for
    // immediate-mode overlays; while any is registered every frame repaints. Returns a handle.
    using OverlayPainter = std::function<void(QPainter &painter, QSize pixels)>;
    int AddOverlay(OverlayPainter painter);
    void RemoveOverlay(int handle);
    // Sees mouse, touch, wheel and key events first, at once (not queued); returning true
    // keeps the event from the event system. Returns a handle.
    using InputInterceptor = std::function<bool(QEvent *event)>;
    int AddInputInterceptor(InputInterceptor interceptor);
    void RemoveInputInterceptor(int handle);

    // How often a repaint was asked for: only frames with visible changes ask.
    [[nodiscard]] std::uint64_t repaintRequests() const { return _repaintRequests; }
    // Widget pixels the last repaint asked for covered (0 when none was asked).
    [[nodiscard]] qint64 lastRepaintPixels() const { return _lastRepaintPixels; }
    // Graphics painted by the last paint; those outside the repainted region are skipped, and
    // so are the unchanging ones a repaint copies from the layer cache.
    [[nodiscard]] int lastPaintedItems() const { return _lastPaintedItems; }
    [[nodiscard]] const LayerCache &layers() const { return _layers; }
    // Draw lists built so far: one per frame, shared by the damage check and the paint.
    [[nodiscard]] std::uint64_t drawListsBuilt() const { return _drawListsBuilt; }
    // What the platform's input method asks about the focused input (caret, text, limit).
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // Input events waiting for the next frame.
    [[nodiscard]] int pendingInput() const { return int(_pendingInput.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Hosted
    {
        QPointer<QWidget> widget;
        WeakRef<ScreenObject> over;
    };
    // What one item looked like when last presented, and for how many frames.
    using Drawn = LayerCache::Entry;

    void Present();
    void BuildDrawList();
    // The pixels that differ between the last presented frame and the draw list just built.
    [[nodiscard]] QRegion Damage();
    void DeliverInput();
    void PlaceNativeWidgets();
    [[nodiscard]] QPointF ToScreen(QPointF widgetPoint) const;
    // A screen rectangle (y up, canvas pixels) as widget pixels.
    [[nodiscard]] QRectF ToWidget(const QRectF &screen) const;
    void FollowSize();
    void Queue(std::function<void()> input);
    [[nodiscard]] bool Intercepted(QEvent *event);
    void PaintOverlays(QPainter &painter);

    Engine *_engine;
    int _presentHook = 0;
    int _inputHook = 0;
    DrawList _drawList;
    bool _drawListCurrent = false; // built this frame and nothing changed since
    std::vector<Drawn> _presented; // in drawing order
    LayerCache _layers;            // what has not changed for a while, painted once
    bool _layersCurrent = false;   // updated for the list built this frame
    QSize _presentedSize;
    std::uint64_t _repaintRequests = 0;
    qint64 _lastRepaintPixels = 0;
    int _lastPaintedItems = 0;
    std::uint64_t _drawListsBuilt = 0;
    std::vector<std::function<void()>> _pendingInput;
    std::vector<Hosted> _hosted;
    WeakRef<InputField> _imeInput; // the input the input method was last told about
    std::vector<std::pair<int, OverlayPainter>> _overlays;
    std::vector<std::pair<int, InputInterceptor>> _interceptors;
    int _nextHandle = 1;
    QSizeF _aspect;
    QColor _ground = QColor(0, 0, 0);
};

} // namespace Platform
