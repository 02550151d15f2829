/*
 * Hosts the engine's canvas in a widget, repainting just what changed and feeding Qt input to the
 * event system. In the presentation phase Present builds the draw list, compares it with the last
 * one to find the damage, updates the layer cache and repaints synchronously, so paintEvent can
 * use that same list. Input takes the opposite path: handlers convert positions to screen space
 * and queue closures, which run in the engine's next input phase. CanvasRect, which fits the
 * canvas into the widget, underlies both the painting and the conversion of coordinates.
 */
#include "platform/render/Presenter.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/Screen.h"

#include <unordered_map>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

namespace Platform {
namespace {

constexpr int kMousePointer = 0;
// Touch ids are shifted by this, so Qt's touch point 0 becomes pointer 1 and does not collide with
// the mouse, which is pointer 0.
constexpr int kFirstTouchPointer = 1;
// Under every canvas.
const QColor kCanvasGround(0, 0, 0);

InputField *FocusedInput()
{
    EventSystem *events = EventSystem::current();
    ScreenObject *selected = events ? events->currentSelectedGameObject() : nullptr;
    InputField *input = selected ? selected->GetComponent<InputField>() : nullptr;
    return input && input->isFocused() ? input : nullptr;
}

std::function<void(Presenter &)> &CreatedHook()
{
    // One hook is shared by all presenters. It runs at the end of the constructor, so setting it
    // has no effect on presenters that already exist.
    static std::function<void(Presenter &)> hook;
    return hook;
}

} // namespace

Presenter::Presenter(Engine &engine, QWidget *parent) : QWidget(parent), _engine(&engine)
{
    // Qt no longer erases the widget before painting, so paintEvent has to cover every exposed
    // pixel itself, bands included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFont(RichTextLayout::DefaultFont(16));
    resize(540, 960); // a portrait phone at half the reference resolution
    // The resize above sends no event while the widget is hidden, so the screen size is set by
    // hand before the first frame.
    Screen::SetSize(QSizeF(CanvasRect().size()));
    // Both hooks capture this widget, which is why the destructor removes them.
    _presentHook = engine.AddPhaseHook(FramePhase::Presentation, [this] { Present(); });
    _inputHook = engine.AddPhaseHook(FramePhase::Input, [this] { DeliverInput(); });
    if (CreatedHook()) {
        CreatedHook()(*this);
    }
}

void Presenter::SetCreatedHook(std::function<void(Presenter &)> hook)
{
    CreatedHook() = std::move(hook);
}

Presenter::~Presenter()
{
    // The engine may be gone before the widget, so its pointer is only compared here, and used
    // once it proves to be the current engine.
    if (Engine::Exists() && &Engine::Current() == _engine) {
        _engine->RemovePhaseHook(_presentHook);
        _engine->RemovePhaseHook(_inputHook);
    }
}

void Presenter::SetAspectRatio(QSizeF ratio, QColor ground)
{
    _aspect = ratio;
    _ground = ground;
    FollowSize();
}

QRect Presenter::CanvasRect() const
{
    // Without an aspect ratio the canvas fills the widget. With 9:16 in a widget of 600 by 800,
    // the canvas is 450 by 800 and starts at x = (600 - 450) / 2 = 75, leaving a band of 75 pixels
    // on each side.
    const QSize whole = size();
    if (_aspect.isEmpty() || whole.isEmpty()) {
        return QRect(QPoint(0, 0), whole);
    }
    // Whole pixels, rounded down, so that the canvas never spills past the widget.
    QSize fitted = _aspect.scaled(QSizeF(whole), Qt::KeepAspectRatio).toSize();
    fitted = fitted.boundedTo(whole);
    return QRect(
        QPoint((whole.width() - fitted.width()) / 2, (whole.height() - fitted.height()) / 2),
        fitted);
}

void Presenter::FollowSize()
{
    const QSizeF canvas(CanvasRect().size());
    // Called every frame, so an unchanged size must not mark the engine dirty; otherwise no frame
    // would ever leave it idle.
    if (canvas != Screen::size()) {
        Screen::SetSize(canvas);
        _engine->MarkDirty();
    }
}

QImage Presenter::RenderToImage()
{
    const QRect canvas = CanvasRect();
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(_ground);
    {
        QPainter painter(&image);
        // The canvas is rendered from a separate, freshly built list, so the list and the layer
        // cache used for the window are not touched.
        painter.drawImage(canvas.topLeft(), CanvasRenderer::RenderToImage(canvas.size()));
        if (!_overlays.empty()) {
            PaintOverlays(painter);
        }
    }
    return image;
}

bool Presenter::SaveScreenshot(const QString &path)
{
    const QImage image = RenderToImage();
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        Log::Error(QStringLiteral("Screenshot: cannot create the folder of ") + path);
        return false;
    }
    if (!image.save(path, "PNG")) {
        Log::Error(QStringLiteral("Screenshot: cannot write ") + path);
        return false;
    }
    return true;
}

int Presenter::AddOverlay(OverlayPainter painter)
{
    // Overlays and input interceptors draw handles from the same counter, so a number is never
    // given out for both.
    const int handle = _nextHandle++;
    _overlays.emplace_back(handle, std::move(painter));
    return handle;
}

void Presenter::RemoveOverlay(int handle)
{
    std::erase_if(_overlays, [handle](const auto &entry) { return entry.first == handle; });
    // What the overlay painted stays on the window until a repaint, so a frame is asked for. An
    // unknown handle removes nothing but still asks.
    _engine->MarkDirty();
}

int Presenter::AddInputInterceptor(InputInterceptor interceptor)
{
    const int handle = _nextHandle++;
    _interceptors.emplace_back(handle, std::move(interceptor));
    return handle;
}

void Presenter::RemoveInputInterceptor(int handle)
{
    std::erase_if(_interceptors, [handle](const auto &entry) { return entry.first == handle; });
}

bool Presenter::Intercepted(QEvent *event)
{
    const auto interceptors = _interceptors; // one may remove itself
    // Interceptors are asked in the order they were added, and the first to return true ends the
    // search; later ones do not see the event.
    for (const auto &[handle, interceptor] : interceptors) {
        if (interceptor && interceptor(event)) {
            return true;
        }
    }
    return false;
}

void Presenter::PaintOverlays(QPainter &painter)
{
    // Works on a copy, so a painter may add or remove overlays while it runs. Each one starts with
    // an identity transform and full opacity, and gets the size of the whole widget, not the
    // canvas.
    const auto overlays = _overlays;
    for (const auto &[handle, overlay] : overlays) {
        painter.save();
        painter.resetTransform();
        painter.setOpacity(1);
        overlay(painter, size());
        painter.restore();
    }
}

void Presenter::AttachNativeWidget(QWidget *widget, ScreenObject *over)
{
    if (!widget || !over) {
        return;
    }
    // Attaching a widget again replaces its entry, so it follows one object at a time.
    DetachNativeWidget(widget);
    // Reparenting makes the presenter the owner and hides the widget; PlaceNativeWidgets shows it
    // again if its object is active.
    widget->setParent(this);
    _hosted.push_back(Hosted{widget, over->Ref()});
    PlaceNativeWidgets();
}

void Presenter::DetachNativeWidget(QWidget *widget)
{
    // Entries whose widget no longer exists are dropped along the way. The detached widget keeps
    // its parent, geometry and visibility, which are left to the caller.
    std::erase_if(_hosted, [widget](const Hosted &h) { return h.widget == widget || !h.widget; });
}

// The order of steps matters: the size must be settled before the list is built, Damage needs the
// new list, and the layer cache needs the entries that Damage stores in _presented, one per item
// of that list.
void Presenter::Present()
{
    // A hidden widget gets its resize event only when shown; the screen follows the size now.
    FollowSize();
    PlaceNativeWidgets();
    // The platform's input method (and an on-screen keyboard) follows the focused input.
    InputField *focused = FocusedInput();
    // Acts only when the focus has moved to another input, so the on-screen keyboard is not shown
    // or hidden again each frame.
    if (focused != _imeInput.Get()) {
        _imeInput = focused ? focused->RefAs<InputField>() : WeakRef<InputField>();
        if (QInputMethod *method = QGuiApplication::inputMethod()) {
            method->update(Qt::ImQueryAll);
            if (focused) {
                method->show();
            } else {
                method->hide();
            }
        }
    }
    BuildDrawList();
    QRegion damage = Damage();
    // Uses the damage as it is before overlays widen it to the whole widget, so an overlay alone
    // does not make the cache take in new graphics.
    _layers.Update(_drawList, _presented, CanvasRect().size(), kCanvasGround, !damage.isEmpty());
    _layersCurrent = _drawListCurrent;
    if (!_overlays.empty()) {
        damage = QRegion(rect()); // immediate-mode painting: every frame, everywhere
    }
    _lastRepaintPixels = 0;
    if (!damage.isEmpty()) {
        ++_repaintRequests;
        for (const QRect &r : damage) {
            _lastRepaintPixels += qint64(r.width()) * r.height();
        }
        // Painted now, inside the frame, from the list just built: the frame's cost is known
        // when it ends and no second list is built for the paint.
        repaint(damage);
    }
    // repaint() has already run paintEvent by now, so clearing the flag loses no pending change.
    _engine->ClearDirty();
    _drawListCurrent = false; // end-of-frame tasks may still change the tree
    _layersCurrent = false;
}

void Presenter::BuildDrawList()
{
    _drawList.Build();
    ++_drawListsBuilt;
    // A list built outside an engine step is never marked current, so the next paint builds
    // another.
    _drawListCurrent = _engine->InStep();
}

QRegion Presenter::Damage()
{
    // Graphics are placed in the canvas's pixels; the widget repaints them where the canvas sits.
    const QRect canvas = CanvasRect();
    const QSize pixels = canvas.size();
    std::vector<Drawn> now;
    now.reserve(_drawList.items().size());
    for (const DrawList::Item &item : _drawList.items()) {
        // A pixel more on each side: text and scaled pictures may bleed into the next pixel.
        QRect bounds = CanvasRenderer::PixelBounds(item, pixels).toAlignedRect();
        if (!bounds.isEmpty()) {
            bounds.adjust(-1, -1, 1, 1);
        }
        // The steady count starts at 0 and carries on only if the item is found unchanged below; a
        // new, changed or reordered graphic thus has to settle again before the layer cache holds
        // it.
        now.push_back(Drawn{item.serial, item.state, bounds, 0});
    }
    QRegion damage;
    // After a resize nothing is compared: all entries are replaced with a steady count of 0, and
    // the whole widget is damaged.
    if (size() != _presentedSize) {
        _presented = std::move(now);
        _presentedSize = size();
        return QRegion(rect()); // the bands around the canvas too
    }
    {
        // Same graphic and state and in the same order relative to the others: unchanged.
        // Everything else repaints where it was and where it is.
        std::unordered_map<std::uint64_t, std::size_t> before;
        before.reserve(_presented.size());
        for (std::size_t i = 0; i < _presented.size(); ++i) {
            before.emplace(_presented[i].serial, i);
        }
        std::vector<bool> matched(_presented.size(), false);
        // The highest previous index matched in order so far. If the items were A, B, C and are
        // now C, A, B, then C sets it to 2, and A (0) and B (1) fall behind and are repainted.
        // That may be more than needed, but a changed overlap is not missed.
        std::size_t lastIndex = 0;
        bool any = false;
        std::vector<QRect> rects;
        for (Drawn &d : now) {
            const auto it = before.find(d.serial);
            if (it == before.end()) {
                rects.push_back(d.pixels);
                continue;
            }
            const Drawn &old = _presented[it->second];
            matched[it->second] = true;
            const bool inOrder = !any || it->second > lastIndex;
            if (inOrder) {
                lastIndex = it->second;
                any = true;
            }
            if (!inOrder || old.state != d.state || old.pixels != d.pixels) {
                rects.push_back(old.pixels);
                rects.push_back(d.pixels);
            } else {
                d.steady = old.steady + 1;
            }
        }
        for (std::size_t i = 0; i < _presented.size(); ++i) {
            // Items that have left the list still need their old place painted over.
            if (!matched[i]) {
                rects.push_back(_presented[i].pixels);
            }
        }
        // Overlapping rectangles are united; many apart cost more to clip to than their
        // union does to paint.
        constexpr std::size_t MAX_RECTS = 48;
        for (const QRect &r : MergeRects(rects, MAX_RECTS)) {
            damage += r;
        }
    }
    _presented = std::move(now);
    // The stored entries stay in canvas pixels, which the layer cache works in. Only the returned
    // region is moved to widget coordinates, after cutting off the extra pixel that may stick out
    // of the canvas.
    return damage.intersected(QRect(QPoint(0, 0), pixels)).translated(canvas.topLeft());
}

void Presenter::PlaceNativeWidgets()
{
    for (const Hosted &h : _hosted) {
        if (!h.widget) {
            continue;
        }
        ScreenObject *over = h.over.Get();
        // A hosted widget is not part of the draw list, so it has to be hidden explicitly when its
        // object is gone, inactive or about to be destroyed.
        if (!over || !over->ActiveInHierarchy() || over->IsPendingDestroy()) {
            h.widget->hide();
            continue;
        }
        const QRect geometry = ToWidget(RectUtility::ScreenRect(over)).toAlignedRect();
        // Geometry is set only when it differs, as this runs every frame and each real change
        // costs the widget move or resize events.
        if (h.widget->geometry() != geometry) {
            h.widget->setGeometry(geometry);
        }
        if (!h.widget->isVisible()) {
            h.widget->show();
        }
    }
}

void Presenter::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect canvas = CanvasRect();
    // Inside the frame the list was just built; outside it (an expose, a grab) the tree may
    // have changed since.
    if (!_engine->InStep() || !_drawListCurrent) {
        BuildDrawList();
    }
    const QRegion region = event->region();
    // The letterbox bands around the canvas are the game's ground.
    for (const QRect &band : region.subtracted(QRegion(canvas))) {
        painter.fillRect(band, _ground);
    }
    // Painted at the window's own pixels, so text is laid out at that size, never scaled.
    const QRegion inCanvas
        = region.translated(-canvas.topLeft()).intersected(QRect(QPoint(0, 0), canvas.size()));
    painter.save();
    painter.translate(canvas.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), canvas.size()));
    // The cache describes the list of its last Update, so it is used only with that very list. It
    // is also not ready when it keeps no image, as for a target above its size limit; then
    // everything is painted directly.
    if (_layersCurrent && _drawListCurrent && _layers.ready()) {
        _lastPaintedItems = _layers.Paint(painter, _drawList, canvas.size(), inCanvas);
    } else {
        _lastPaintedItems
            = CanvasRenderer::Render(painter, _drawList, canvas.size(), kCanvasGround, &inCanvas);
    }
    painter.restore();
    // Comes last, so overlays lie above both the canvas and the bands.
    PaintOverlays(painter);
}

void Presenter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FollowSize();
    // The bands can change while the canvas does not: with 9:16, going from 600 by 800 to 700 by
    // 800 keeps the canvas at 450 by 800, and FollowSize then marks nothing.
    _engine->MarkDirty();
}

QPointF Presenter::ToScreen(QPointF widgetPoint) const
{
    const QRect canvas = CanvasRect();
    // QRect::bottom() is the last row inside, hence the + 1. For a canvas of 450 by 800 at (75,
    // 0), widget point (85, 100) becomes screen point (10, 700). Points over the bands are not
    // clamped and fall outside the canvas.
    return QPointF(widgetPoint.x() - canvas.left(), canvas.bottom() + 1 - widgetPoint.y());
}

QRectF Presenter::ToWidget(const QRectF &screen) const
{
    // Screen space is y up from the canvas's foot; widgets are y down from their top.
    const QRect canvas = CanvasRect();
    // The inverse of ToScreen for a rectangle: in that same canvas, one spanning screen y 600 to
    // 700 gets its widget top at 800 - 700 = 100.
    return QRectF(canvas.left() + screen.left(),
                  canvas.top() + canvas.height() - screen.bottom(),
                  screen.width(),
                  screen.height());
}

void Presenter::Queue(std::function<void()> input)
{
    // Input is held back so that the tree changes only in the engine's input phase, not in the
    // middle of a Qt handler. The closures must capture values, since the Qt event is gone when
    // they run. The requested frame ensures that an idle engine delivers them.
    _pendingInput.push_back(std::move(input));
    _engine->RequestFrame();
}

void Presenter::DeliverInput()
{
    std::vector<std::function<void()>> pending;
    // Swapped out first, so input queued during delivery waits for the next frame and cannot
    // disturb this loop.
    pending.swap(_pendingInput);
    for (auto &input : pending) {
        input();
    }
}

void Presenter::mousePressEvent(QMouseEvent *event)
{
    if (Intercepted(event)) {
        return;
    }
    // Interceptors have already seen the event at this point, so they get the other mouse buttons
    // too.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF at = ToScreen(event->position());
    Queue([at] {
        EventSystem::Ensure().PointerDown(at,
                                          EventSystem::Space::Screen,
                                          kMousePointer,
                                          PointerEventData::Kind::Mouse);
    });
}

void Presenter::mouseMoveEvent(QMouseEvent *event)
{
    if (Intercepted(event)) {
        return;
    }
    const QPointF at = ToScreen(event->position());
    Queue([at] {
        EventSystem::Ensure().PointerMove(at,
                                          EventSystem::Space::Screen,
                                          kMousePointer,
                                          PointerEventData::Kind::Mouse);
    });
}

void Presenter::mouseReleaseEvent(QMouseEvent *event)
{
    if (Intercepted(event)) {
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF at = ToScreen(event->position());
    Queue([at] {
        EventSystem::Ensure().PointerUp(at,
                                        EventSystem::Space::Screen,
                                        kMousePointer,
                                        PointerEventData::Kind::Mouse);
    });
}

void Presenter::wheelEvent(QWheelEvent *event)
{
    if (Intercepted(event)) {
        return;
    }
    const QPointF at = ToScreen(event->position());
    // One notch (120) is one step of the scroll view's sensitivity, scaled to a text line.
    constexpr double unit = EventSystem::SCROLL_UNITS_PER_NOTCH;
    // Finer wheels send parts of a notch: a delta of 60 gives half of `unit`. The fraction is
    // kept, not rounded.
    const QPointF steps(event->angleDelta().x() / 120.0 * unit,
                        event->angleDelta().y() / 120.0 * unit);
    Queue([at, steps] { EventSystem::Ensure().Scroll(at, steps); });
}

void Presenter::keyPressEvent(QKeyEvent *event)
{
    if (Intercepted(event)) {
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QString text = event->text();
    Queue([key, modifiers, text] { EventSystem::Ensure().SendKey(key, modifiers, text); });
}

void Presenter::inputMethodEvent(QInputMethodEvent *event)
{
    const QString preedit = event->preeditString();
    const QString commit = event->commitString();
    Queue([preedit, commit] { EventSystem::Ensure().SendInputMethod(preedit, commit); });
    event->accept();
}

QVariant Presenter::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Qt gets its answer at once from the field's present state; text still waiting in the queue
    // shows up only after the next input phase.
    InputField *input = FocusedInput();
    switch (query) {
    case Qt::ImEnabled:
        return input != nullptr;
    case Qt::ImSurroundingText:
        return input ? input->text() : QString();
    case Qt::ImCursorPosition:
        return input ? input->caretPosition() : 0;
    case Qt::ImAnchorPosition:
        return input ? input->selectionAnchorPosition() : 0;
    case Qt::ImMaximumTextLength:
        // A limit of zero or less means none, which an invalid QVariant tells Qt.
        return input && input->characterLimit() > 0 ? QVariant(input->characterLimit())
                                                    : QVariant();
    case Qt::ImCursorRectangle:
        if (input) {
            // The caret while editing, so the candidate window opens beside it; else the field.
            QRectF r = input->CaretScreenRect();
            if (r.isEmpty()) {
                r = RectUtility::ScreenRect(input->gameObject());
            }
            return ToWidget(r).toRect();
        }
        return QRect();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

bool Presenter::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        if (Intercepted(event)) {
            // Accepting the touch keeps Qt from also sending it as mouse events, and keeps the
            // later updates of the same touch coming here.
            event->accept();
            return true;
        }
        auto *touch = static_cast<QTouchEvent *>(event);
        for (const QEventPoint &point : touch->points()) {
            // From the global position: it is what every sender of touch points fills in.
            const QPointF at = ToScreen(mapFromGlobal(point.globalPosition()));
            const int id = kFirstTouchPointer + point.id();
            const bool cancel = event->type() == QEvent::TouchCancel;
            switch (point.state()) {
            case QEventPoint::Pressed:
                Queue([at, id] {
                    EventSystem::Ensure().PointerDown(at, EventSystem::Space::Screen, id);
                });
                break;
            case QEventPoint::Updated:
                Queue([at, id] {
                    EventSystem::Ensure().PointerMove(at, EventSystem::Space::Screen, id);
                });
                break;
            case QEventPoint::Released:
                Queue([at, id] {
                    EventSystem::Ensure().PointerUp(at, EventSystem::Space::Screen, id);
                });
                break;
            default:
                // A stationary finger queues nothing. When the touch is cancelled it is lifted
                // like a release, so that its pointer does not stay pressed.
                if (cancel) {
                    Queue([at, id] {
                        EventSystem::Ensure().PointerUp(at, EventSystem::Space::Screen, id);
                    });
                }
                break;
            }
        }
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

} // namespace Platform
