/*
 * Checks that the widget laid over a host shows the overlay's items, claims the presses that land
 * on them and lets the others through. A component draws a box and a button each frame, synthetic
 * clicks are sent to the host, and the following Step lets the button report them. Resizing the
 * host and grabbing its picture then show that the widget still covers it.
 */
#include "platform/overlay/OverlayWidget.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/overlay/Overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

using Platform::Engine;
using Platform::Overlay;
using Platform::OverlayWidget;
using Platform::ScreenObject;

// Stands where the presenter stands: paints grey and counts the presses that reach it.
class Host final : public QWidget
{
public:
    int presses = 0;
    int releases = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::gray); }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

class ConsoleButton final : public Platform::Component
{
public:
    int clicks = 0;

protected:
    void Update() override
    {
        Overlay::Box(QRectF(0, 100, 300, 50), QColor(255, 0, 0));
        if (Overlay::Button(QRectF(0, 0, 150, 70), QStringLiteral("Show Console"))) {
            ++clicks;
        }
    }
};

void Click(QWidget &target, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress,
                      at,
                      target.mapToGlobal(at),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    // The pressed-buttons argument is NoButton here, since the left button is already up when its
    // release is reported.
    QMouseEvent release(QEvent::MouseButtonRelease,
                        at,
                        target.mapToGlobal(at),
                        Qt::LeftButton,
                        Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers straight to the target without looking for a child under the point, so
    // the overlay has to catch events addressed to the host before the host's own handlers run.
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
}

TEST(OverlayWidget, PaintsOverTheHostAndKeepsItsOwnPressesFromIt)
{
    Engine engine;
    Overlay overlay(engine);
    auto *button = ScreenObject::Create(QStringLiteral("Console"))->AddComponent<ConsoleButton>();
    Host host;
    host.resize(400, 300);
    OverlayWidget widget(overlay, engine, &host);
    host.show();
    // The first frame puts the button on the overlay, so there is an area to claim when the click
    // arrives.
    engine.Step(1.0 / 60);

    Click(host, QPointF(50, 30)); // on the overlay's button
    engine.Step(1.0 / 60);
    EXPECT_EQ(button->clicks, 1);
    EXPECT_EQ(host.presses, 0) << "the canvas below does not see it";
    EXPECT_EQ(host.releases, 0);

    Click(host, QPointF(300, 250)); // on the canvas
    engine.Step(1.0 / 60);
    EXPECT_EQ(button->clicks, 1);
    EXPECT_EQ(host.presses, 1);
    EXPECT_EQ(host.releases, 1);

    host.resize(500, 400);
    // Runs any events that the resize left waiting before the widget's size is read.
    QApplication::processEvents();
    EXPECT_EQ(widget.size(), QSize(500, 400)) << "it keeps covering the host";

    const QImage shown = host.grab().toImage();
    // (150,125) lies in the red box, which spans y 100 to 150. (450,350) lies beyond the first
    // size of 400 x 300, so it also shows the host painting the enlarged part.
    EXPECT_EQ(shown.pixelColor(150, 125), QColor(255, 0, 0)) << "the overlay is drawn on top";
    EXPECT_EQ(shown.pixelColor(450, 350), QColor(Qt::gray)) << "the host shows elsewhere";
}

} // namespace
