/*
 * Lays a mouse-transparent child over a host widget and links it with an overlay in both
 * directions. Input comes through an event filter that sees the host's pointer events before the
 * host does and passes them on in host coordinates, which match the child's because it always
 * takes the host's rectangle. Output follows the overlay's version: a presentation hook schedules
 * a repaint while that version differs from the one last painted, and paintEvent records what it
 * painted.
 */
#include "platform/overlay/OverlayWidget.h"

#include "platform/engine/Engine.h"
#include "platform/overlay/Overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace Platform {

OverlayWidget::OverlayWidget(Overlay &overlay, Engine &engine, QWidget *host)
    : QWidget(host), _overlay(overlay), _engine(engine), _host(host)
{
    // Input reaches the overlay through the host's filter; this widget only paints.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host->rect());
    host->installEventFilter(this);
    raise();
    show();
    // Repaint once the frame's items differ from what is on screen.
    _presentHook = engine.AddPhaseHook(FramePhase::Presentation, [this] {
        if (_overlay.Version() != _paintedVersion) {
            update();
        }
    });
}

OverlayWidget::~OverlayWidget()
{
    _engine.RemovePhaseHook(_presentHook);
    // The pointer reads null when the host goes first; then there is no filter left to remove.
    if (_host) {
        _host->removeEventFilter(this);
    }
}

void OverlayWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _overlay.Paint(painter);
    _paintedVersion = _overlay.Version();
}

bool OverlayWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _host) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Resize:
        // The child covers the new area and stays above its siblings; the host still gets the
        // event for its own layout.
        setGeometry(_host->rect());
        raise();
        return false;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        _overlay.PointerPressed(mouse->position());
        // Decided once, at the press, so a drag that leaves the button or view still belongs to
        // the overlay.
        _captured = _overlay.WantsPointer(mouse->position());
        return _captured;
    }
    case QEvent::MouseMove: {
        _overlay.PointerMoved(static_cast<QMouseEvent *>(event)->position());
        return _captured;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        _overlay.PointerReleased(mouse->position());
        // Hands back the capture and clears it in one step, so the host misses a release exactly
        // when it missed the press.
        return std::exchange(_captured, false);
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Qt's 120 per notch; three text lines of 20 pixels a notch, as desktops scroll.
        const qreal pixels = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 2.0
                                                          : qreal(wheel->pixelDelta().y());
        if (_overlay.WantsPointer(wheel->position())) {
            _overlay.Wheel(wheel->position(), pixels);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace Platform
