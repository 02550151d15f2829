/*
 * Checks the immediate-mode overlay, whose items exist only for frames in which code calls for
 * them. The fixture's Drawer component issues those calls from Update, engine.Step runs a frame,
 * and Render paints the collected items on a black image for pixel checks. Pointer and wheel input
 * goes directly to the overlay between steps and shows up in what Button and BeginScroll return
 * during a following frame. Tests therefore step once before sending input, so that there is
 * something on screen to hit.
 */
#include "platform/overlay/Overlay.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

#include <functional>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

using Platform::Engine;
using Platform::Overlay;
using Platform::ScreenObject;

constexpr double kFrame = 1.0 / 60;

// Draws whatever the test says, every frame, as a diagnostics component would.
class Drawer final : public Platform::Component
{
public:
    std::function<void()> draw;

protected:
    void Update() override
    {
        if (draw) {
            draw();
        }
    }
};

class OverlayTest : public ::testing::Test
{
protected:
    QImage Render() const
    {
        // A black ground makes a pixel that nothing painted easy to tell from a drawn one.
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        overlay.Paint(painter);
        return image;
    }

    // The declaration order matters: the overlay takes the engine in its constructor, so the
    // engine must be built before it and destroyed after it.
    Engine engine;
    Overlay overlay{engine};
    Drawer *drawer = ScreenObject::Create(QStringLiteral("Drawer"))->AddComponent<Drawer>();
};

struct ClickCase
{
    const char *name;
    std::vector<std::pair<char, QPointF>> events; // 'p'ress, 'm'ove, 'r'elease, '|' next frame
    int clicks;
};

// The button covers x 10 to 160 and y 10 to 80, so (50,30), (52,31) and (60,30) are on it and
// (300,30) is off it. LeftAndCameBack still counts, because just the press and the release decide,
// not the path between them.
const ClickCase kClickCases[] = {
    {"PressAndReleaseInOneFrame", {{'p', {50, 30}}, {'r', {52, 31}}}, 1},
    {"PressThenReleaseNextFrame", {{'p', {50, 30}}, {'|', {}}, {'r', {50, 30}}}, 1},
    {"ReleasedOutside", {{'p', {50, 30}}, {'|', {}}, {'m', {300, 30}}, {'r', {300, 30}}}, 0},
    {"PressedOutsideReleasedInside", {{'p', {300, 30}}, {'|', {}}, {'r', {50, 30}}}, 0},
    {"LeftAndCameBack", {{'p', {50, 30}}, {'m', {300, 30}}, {'|', {}}, {'r', {50, 30}}}, 1},
    {"TwoTaps", {{'p', {50, 30}}, {'r', {50, 30}}, {'|', {}}, {'p', {60, 30}}, {'r', {60, 30}}}, 2},
};

class OverlayClicks : public OverlayTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(OverlayClicks, ClickOnlyWhenPressAndReleaseAreOnTheButton)
{
    int clicks = 0;
    drawer->draw = [&] {
        // The click is reported through the return value while a frame is drawn, not at the moment
        // the release is delivered.
        if (Overlay::Button(QRectF(10, 10, 150, 70), QStringLiteral("展开"))) {
            ++clicks;
        }
    };
    engine.Step(kFrame); // the button is on screen before anyone presses it
    for (const auto &[kind, at] : GetParam().events) {
        switch (kind) {
        case 'p':
            overlay.PointerPressed(at);
            break;
        case 'm':
            overlay.PointerMoved(at);
            break;
        case 'r':
            overlay.PointerReleased(at);
            break;
        // The '|' entries land here and run a frame, which splits press and release over two
        // frames.
        default:
            engine.Step(kFrame);
            break;
        }
    }
    // The first step reports a release that came after the last frame. The second would count
    // again if the same click were reported twice.
    engine.Step(kFrame);
    engine.Step(kFrame);
    EXPECT_EQ(clicks, GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P(Pointer,
                         OverlayClicks,
                         ::testing::ValuesIn(kClickCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OverlayTest, DrawsBoxesLabelsAndButtonsInScreenPixelsOverWhatIsBelow)
{
    Overlay::Style red;
    red.color = QColor(255, 0, 0);
    red.fontSize = 32;
    drawer->draw = [&] {
        Overlay::Box(QRectF(200, 150, 100, 50), QColor(0, 0, 255));
        Overlay::Label(QRectF(10, 10, 180, 60), QStringLiteral("FPS: 60 江湖"), red);
        (void)Overlay::Button(QRectF(10, 200, 150, 70), QStringLiteral("Close"));
    };
    engine.Step(kFrame);
    EXPECT_EQ(overlay.ItemCount(), 3);
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(250, 175), QColor(0, 0, 255)) << "the box fills its rectangle";
    EXPECT_EQ(image.pixelColor(350, 175), QColor(0, 0, 0)) << "and nothing beyond it";
    int redPixels = 0;
    int redBelowLabel = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits are loose because smoothed glyph edges blend red with the black ground;
            // faint edge pixels are left out.
            if (c.red() > 150 && c.green() < 80 && c.blue() < 80) {
                ++redPixels;
                // Adds 1 for a red pixel at y 70 or lower on the screen, as the label's rectangle
                // ends at 10 + 60 = 70.
                redBelowLabel += y >= 70;
            }
        }
    }
    EXPECT_GT(redPixels, 50) << "the label is drawn in its colour";
    EXPECT_EQ(redBelowLabel, 0) << "inside its rectangle";
    // Five pixels in from the button's top-left corner at (10, 200).
    const QColor face = image.pixelColor(15, 205);
    EXPECT_GT(face.red(), 30) << "the button has a visible face";
}

TEST_F(OverlayTest, AFrameWithoutCallsShowsNothingAndDrawsAgainOnlyWhenChanged)
{
    bool show = true;
    drawer->draw = [&] {
        if (show) {
            Overlay::Box(QRectF(0, 0, 10, 10), Qt::white);
        }
    };
    engine.Step(kFrame);
    // Resets the flag after the first frame, so what is read next comes from the second frame
    // alone.
    engine.ClearDirty();
    engine.Step(kFrame);
    EXPECT_FALSE(engine.IsDirty()) << "the same items again need no repaint";
    show = false;
    engine.Step(kFrame);
    // Taking the last item away is a change as well: without a repaint the old box would stay on
    // screen.
    EXPECT_TRUE(engine.IsDirty());
    EXPECT_EQ(overlay.ItemCount(), 0);
}

TEST_F(OverlayTest, ScrollViewClipsMovesByWheelAndDragAndStaysInsideItsContent)
{
    QPointF scroll(0, 0);
    int clicks = 0;
    const QRectF viewport(0, 0, 200, 100);
    drawer->draw = [&] {
        // The caller keeps the offset: it passes the old one in and stores the returned one, which
        // includes wheel and drag movement and is held within the content.
        scroll = Overlay::BeginScroll(viewport, scroll, QSizeF(200, 500));
        for (int row = 0; row < 10; ++row) {
            // Rows are placed in content coordinates, and the view shifts them by the offset. Ten
            // rows of 50 make 500, so a view 100 high can scroll by 400 at most.
            Overlay::Box(QRectF(0, row * 50, 200, 50), row % 2 ? Qt::red : Qt::green);
        }
        if (Overlay::Button(QRectF(0, 0, 100, 40), QStringLiteral("Row"))) {
            ++clicks;
        }
        Overlay::EndScroll();
    };
    engine.Step(kFrame);
    QImage image = Render();
    EXPECT_EQ(image.pixelColor(150, 75), QColor(Qt::red)) << "row 1 shows at 50..100";
    EXPECT_EQ(image.pixelColor(150, 150), QColor(Qt::black)) << "clipped below the view";
    // The overlay claims the pointer inside the view and leaves the rest to whatever lies below.
    EXPECT_TRUE(overlay.WantsPointer(QPointF(100, 50)));
    EXPECT_FALSE(overlay.WantsPointer(QPointF(100, 150)));

    overlay.Wheel(QPointF(100, 50), -60); // towards the content's end
    engine.Step(kFrame);
    // A negative wheel value raises the offset: -60 moves the content up by 60.
    EXPECT_DOUBLE_EQ(scroll.y(), 60);
    overlay.Wheel(QPointF(100, 50), -10000);
    engine.Step(kFrame);
    EXPECT_DOUBLE_EQ(scroll.y(), 400) << "never past the content's end";
    overlay.Wheel(QPointF(300, 250), 1000); // outside the view: ignored
    engine.Step(kFrame);
    EXPECT_DOUBLE_EQ(scroll.y(), 400);

    // A drag that starts on the button scrolls and clicks nothing.
    overlay.Wheel(QPointF(100, 50), 10000);
    engine.Step(kFrame);
    ASSERT_DOUBLE_EQ(scroll.y(), 0);
    // Pressed at y 20 and dragged to y -10, the content follows the pointer up by 30. The moves
    // continue to count after the pointer has left the view.
    overlay.PointerPressed(QPointF(50, 20));
    engine.Step(kFrame);
    overlay.PointerMoved(QPointF(50, 5));
    overlay.PointerMoved(QPointF(50, -10));
    engine.Step(kFrame);
    overlay.PointerReleased(QPointF(50, -10));
    engine.Step(kFrame);
    EXPECT_DOUBLE_EQ(scroll.y(), 30);
    EXPECT_EQ(clicks, 0);
    image = Render();
    // Row 1 begins at 50 in the content, and 50 - 30 = 20 on screen.
    EXPECT_EQ(image.pixelColor(150, 25), QColor(Qt::red)) << "row 1 now starts at 20";

    // Scrolled out of the view, the button takes no tap.
    overlay.Wheel(QPointF(100, 50), -10000);
    engine.Step(kFrame);
    // At offset 400 the button lies at y -400 to -360, so this tap falls on row 8 instead.
    overlay.PointerPressed(QPointF(50, 20));
    overlay.PointerReleased(QPointF(50, 20));
    engine.Step(kFrame);
    EXPECT_EQ(clicks, 0);
}

TEST_F(OverlayTest, UnbalancedScrollCallsAreClosedAtTheEndOfTheFrame)
{
    drawer->draw = [&] {
        Overlay::EndScroll(); // without a BeginScroll: logged, ignored
        (void)Overlay::BeginScroll(QRectF(0, 0, 50, 50), QPointF(), QSizeF(50, 50));
        // The box is 200 wide in a view of 50, and the view is never closed by the drawer, so the
        // pixel at 100 tests both the clipping and the closing at the end of the frame.
        Overlay::Box(QRectF(0, 0, 200, 200), Qt::white);
    };
    engine.Step(kFrame);
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::black)) << "the view still clips";
}

TEST(Overlay, CallsWithoutAnOverlayDoNothing)
{
    Overlay::Box(QRectF(0, 0, 1, 1), Qt::white);
    EXPECT_FALSE(Overlay::Button(QRectF(0, 0, 1, 1), QStringLiteral("x")));
    // The offset comes back unchanged, so code that stores the result keeps its position when no
    // overlay exists.
    EXPECT_EQ(Overlay::BeginScroll(QRectF(0, 0, 1, 1), QPointF(3, 4), QSizeF()), QPointF(3, 4));
    Overlay::EndScroll();
    // Other tests in this process create overlays, so one that has been destroyed must not remain
    // the current one.
    EXPECT_EQ(Overlay::Current(), nullptr);
}

TEST(Overlay, TextHeightGrowsWithWrapping)
{
    Overlay::Style style;
    style.wrap = Overlay::Wrap::Yes;
    const QString text = QStringLiteral("[Log] 江湖风雨 a line of the console that is long enough");
    const qreal oneLine = Overlay::TextHeight(QStringLiteral("江湖"), style, 1000);
    EXPECT_GT(oneLine, 10);
    // At width 1000 the short text stays on one line, while the long one at width 120 must take
    // more than twice that height.
    EXPECT_GT(Overlay::TextHeight(text, style, 120), 2 * oneLine);
}

} // namespace
