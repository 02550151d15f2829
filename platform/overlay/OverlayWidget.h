#pragma once

#include <cstdint>

#include <QPointer>
#include <QWidget>

namespace Platform {

class Engine;
class Overlay;

// Shows an overlay over a host widget (the presenter) without the host knowing: a transparent
// child that covers the host and paints the overlay, and an event filter on the host that hands
// pointer events to the overlay. A press on something the overlay drew (and the moves and release
// that follow it) stays with the overlay; every other event goes on to the host.
class OverlayWidget final : public QWidget
{
public:
    OverlayWidget(Overlay &overlay, Engine &engine, QWidget *host);
    ~OverlayWidget() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Overlay &_overlay;
    Engine &_engine;
    QPointer<QWidget> _host;
    int _presentHook = 0;
    std::uint64_t _paintedVersion = 0;
    bool _captured = false; // a press went to the overlay; its release does too
};

} // namespace Platform
