/*
 * Builds small trees of coloured boxes and labels on a 1080 x 1920 canvas, advances the engine
 * with Step, and checks the pixels and counters that result. Pictures come by two routes:
 * CanvasRenderer::RenderToImage draws the live tree straight to an image, while a Presenter widget
 * also handles repaint requests, input, native widgets, overlays and the layer cache. Canvas units
 * have y up and image or widget pixels have y down, so expected positions are flipped between the
 * two. A change to the tree is followed by a Step before its effect is checked. The last test
 * stands apart and exercises MergeRects on plain rectangles.
 */
#include "UiFixture.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/render/LayerCache.h"
#include "platform/render/Presenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QTemporaryDir>
#include <QTouchEvent>

using namespace Platform;

namespace {

// Pixels of a 108 x 192 render: one pixel per ten canvas units, y down.
QColor PixelAtCanvas(const QImage &image, double x, double y)
{
    // Canvas (50, 50) reads column 5, row 191 - 5 = 186. The divisor is fixed at ten, so only a
    // 108 x 192 image gives the right pixel, and y must stay below 1920 or the row becomes
    // negative.
    return image.pixelColor(int(x / 10), image.height() - 1 - int(y / 10));
}

// Compares red, green and blue separately and ignores alpha. The tolerance absorbs rounding in
// blending and scaling.
bool Near(const QColor &a, const QColor &b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

class Rendering : public UiFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already uses canvasObject.
        UiFixture::SetUp();
        canvasObject->AddComponent<CanvasScaler>();
    }
    // A box placed by its bottom-left corner in canvas units.
    ScreenObject *At(const QString &name, ScreenObject *parent, QRectF r, QColor color)
    {
        ScreenObject *o = ScreenObject::Create(name, parent);
        // With both anchors and the pivot at the parent's bottom-left corner, anchoredPosition is
        // that corner of the box. QRectF calls its smaller y "top", which is the lower edge here,
        // so r.topLeft() is the bottom-left corner in canvas terms.
        o->rect.anchorMin = o->rect.anchorMax = QPointF(0, 0);
        o->rect.pivot = QPointF(0, 0);
        o->rect.anchoredPosition = r.topLeft();
        o->rect.sizeDelta = r.size();
        o->AddComponent<Image>()->SetColor(color);
        return o;
    }
};

} // namespace

TEST_F(Rendering, PaintsColoursOrderScaleAlphaAndClipping)
{
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0), yellow(255, 255, 0);
    At(QStringLiteral("Red"), canvasObject, {0, 0, 400, 400}, red);
    At(QStringLiteral("Blue"), canvasObject, {200, 200, 400, 400}, blue); // later: on top
    ScreenObject *raised = At(QStringLiteral("Raised"), canvasObject, {100, 100, 200, 200}, green);
    raised->SetAsFirstSibling(); // drawn first, under red...
    auto *raisedCanvas = raised->AddComponent<Canvas>();
    raisedCanvas->overrideSorting = true;
    raisedCanvas->sortingOrder = 1; // ...but its order puts it above everything
    ScreenObject *viewport
        = At(QStringLiteral("Viewport"), canvasObject, {600, 1000, 300, 300}, QColor(0, 0, 0));
    viewport->AddComponent<RectMask2D>();
    // Child coordinates start at the viewport's corner, so this box spans 400..1400 x 800..1800 on
    // the canvas while the mask spans 600..900 x 1000..1300. The two clipping probes lie inside
    // the box and outside the mask, and would read yellow if nothing were clipped.
    At(QStringLiteral("Overflowing"), viewport, {-200, -200, 1000, 1000}, yellow);
    ScreenObject *faded
        = At(QStringLiteral("Faded"), canvasObject, {0, 1500, 300, 300}, QColor(255, 255, 255));
    faded->AddComponent<CanvasGroup>()->SetAlpha(0.5);
    ScreenObject *scaled = At(QStringLiteral("Scaled"), canvasObject, {600, 1500, 400, 400}, red);
    scaled->rect.pivot = QPointF(0.5, 0.5);
    // Moving the pivot to the centre changes what anchoredPosition means, so the position becomes
    // 600 + 200, 1500 + 200 to keep the box in place. At half scale it covers 700..900 x
    // 1600..1800, and the probe at (650, 1550) falls only within the unscaled box.
    scaled->rect.anchoredPosition = QPointF(800, 1700);
    scaled->rect.localScale = QPointF(0.5, 0.5); // 200 x 200 about its centre
    ScreenObject *bar = At(QStringLiteral("Bar"), canvasObject, {0, 800, 600, 100}, green);
    bar->GetComponent<Image>()->type = Image::Type::Filled;
    // Half of a 600-unit bar ends at x = 300, which leaves the probe at 100 inside the fill and
    // the one at 500 outside it.
    bar->GetComponent<Image>()->SetFillAmount(0.5);
    // A label whose box is off the top of the screen but whose text hangs down into it.
    ScreenObject *hanging
        = At(QStringLiteral("Hanging"), canvasObject, {0, 1925, 1080, 10}, QColor(0, 0, 0, 0));
    ScreenObject *text = ScreenObject::Create(QStringLiteral("Text"), hanging);
    text->rect.Stretch();
    auto *label = text->AddComponent<RichTextLabel>();
    label->SetFontSize(200);
    label->SetVerticalAlignment(RichTextLabel::VerticalAlignment::Top);
    label->SetText(QStringLiteral("<mark=#00FFFF>■■■■■</mark>"));
    Step();

    const QImage image = CanvasRenderer::RenderToImage(QSize(108, 192));
    // Must stop the test on failure: PixelAtCanvas depends on exactly this size.
    ASSERT_EQ(image.size(), QSize(108, 192));
    struct Case
    {
        const char *what;
        QPointF at; // canvas units
        QColor expected;
    };
    // The probe at (250, 250) lies where red, blue and green all overlap, so it settles the
    // drawing order among the three. Half-transparent white over black gives 255 x 0.5, rounded to
    // 128.
    const Case cases[] = {
        {"red alone", {50, 50}, red},
        {"blue over red", {350, 350}, blue},
        {"sorted canvas over both", {250, 250}, green},
        {"mask shows its content", {750, 1150}, yellow},
        {"mask clips the rest", {550, 1150}, QColor(0, 0, 0)},
        {"mask clips above too", {750, 1350}, QColor(0, 0, 0)},
        {"half alpha over black", {150, 1650}, QColor(128, 128, 128)},
        {"scaled about its centre", {800, 1700}, red},
        {"scaled away from its edge", {650, 1550}, QColor(0, 0, 0)},
        {"filled bar's filled half", {100, 850}, green},
        {"filled bar's empty half", {500, 850}, QColor(0, 0, 0)},
    };
    for (const Case &c : cases) {
        const QColor got = PixelAtCanvas(image, c.at.x(), c.at.y());
        EXPECT_TRUE(Near(got, c.expected)) << c.what << ": " << got.name().toStdString();
    }
    // Overflowing text below a box that is itself off screen is still painted.
    int cyan = 0;
    // Row 2 covers canvas y 1890 to 1900. The label's box starts at 1925, above the 1920 edge, so
    // cyan can get here only from text hanging below its box. The wide tolerance also counts
    // blended shades.
    for (int x = 0; x < image.width(); ++x) {
        cyan += Near(image.pixelColor(x, 2), QColor(0, 255, 255), 40);
    }
    EXPECT_GT(cyan, 10);
    // The render did not disturb the layout for the real screen.
    EXPECT_EQ(Screen::size(), QSizeF(1080, 1920));
}

// Counts strongly coloured pixels instead of probing fixed points, since glyph shapes depend on
// the installed font. The white background fails both conditions, and so does a half-covered red
// edge at about (255, 128, 128).
TEST_F(Rendering, DrawsTextInItsColours)
{
    ScreenObject *text
        = At(QStringLiteral("Text"), canvasObject, {0, 1000, 1080, 400}, QColor(255, 255, 255));
    ScreenObject *labelObject = ScreenObject::Create(QStringLiteral("Label"), text);
    labelObject->rect.Stretch();
    auto *label = labelObject->AddComponent<RichTextLabel>();
    label->SetFontSize(120);
    label->SetText(QStringLiteral("<color=#FF0000>红红</color><color=#0000FF>蓝蓝</color>"));
    Step();
    const QImage image = CanvasRenderer::RenderToImage(QSize(540, 960));
    int reddish = 0;
    int bluish = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            reddish += c.red() > 180 && c.green() < 80 && c.blue() < 80;
            bluish += c.blue() > 180 && c.red() < 80 && c.green() < 80;
        }
    }
    EXPECT_GT(reddish, 100);
    EXPECT_GT(bluish, 100);
}

TEST_F(Rendering, PresenterRepaintsOnlyWhenSomethingChanged)
{
    Presenter presenter(*engine);
    presenter.resize(108, 192);
    ScreenObject *box = At(QStringLiteral("Box"), canvasObject, {0, 0, 400, 400}, Qt::red);
    Step();
    // The counter only accumulates, so later checks use differences. A value above zero here shows
    // that the first frame did ask for a repaint.
    const auto settled = presenter.repaintRequests();
    EXPECT_GT(settled, 0u);
    struct Case
    {
        const char *what;
        std::function<void()> change; // empty: nothing changes
    };
    // The cases build on one another and their order matters: the box changes colour and moves
    // while it is still active. The idle entries between them check that requests stop again after
    // a change.
    const Case cases[] = {
        {"idle frames", {}},
        {"colour", [&] { box->GetComponent<Image>()->SetColor(Qt::blue); }},
        {"idle again", {}},
        {"rectangle written directly", [&] { box->rect.anchoredPosition += QPointF(10, 0); }},
        {"deactivated", [&] { box->SetActive(false); }},
        {"screen resized", [&] { presenter.resize(216, 384); }},
        {"idle at the end", {}},
    };
    auto before = presenter.repaintRequests();
    for (const Case &c : cases) {
        // Calling an empty std::function throws, so the idle cases have to skip the call.
        if (c.change) {
            c.change();
        }
        // Three frames pass per case, yet a change may cost just one request: the frame that
        // notices it asks, and the next two stay quiet.
        Step(3);
        const auto now = presenter.repaintRequests();
        EXPECT_EQ(now - before, c.change ? 1u : 0u) << c.what;
        before = now;
    }
    const QImage frame = presenter.RenderToImage();
    EXPECT_EQ(frame.size(), QSize(216, 384));
}

TEST_F(Rendering, PresenterKeepsNativeWidgetsOverTheirObjectsAndSavesScreenshots)
{
    Presenter presenter(*engine);
    presenter.resize(540, 960); // half the reference: canvas units are half pixels
    ScreenObject *area
        = At(QStringLiteral("WebArea"), canvasObject, {100, 200, 600, 400}, QColor(0, 128, 0));
    // Created without a parent. Attaching makes the presenter its parent, and Qt then deletes it
    // together with the presenter.
    auto *native = new QWidget;
    presenter.AttachNativeWidget(native, area);
    Step();
    EXPECT_EQ(native->parentWidget(), &presenter);
    // 100..700 x 200..600 in canvas units (y up) is 50..350 x 660..860 in widget pixels (y down).
    EXPECT_EQ(native->geometry(), QRect(50, 660, 300, 200));
    area->SetActive(false);
    Step();
    // isVisibleTo asks whether the widget would show if the presenter did. Plain isVisible would
    // be false throughout, because this presenter is never shown.
    EXPECT_FALSE(native->isVisibleTo(&presenter));
    area->SetActive(true);
    Step();
    EXPECT_TRUE(native->isVisibleTo(&presenter));
    // The widget has to outlive the object it follows: it is hidden, not deleted, and the pointer
    // is read again below.
    engine->Destroy(area);
    Step();
    EXPECT_FALSE(native->isVisibleTo(&presenter));

    QTemporaryDir dir;
    // The "shots" folder does not exist in the fresh temporary directory, so saving has to create
    // it.
    const QString path = dir.filePath(QStringLiteral("shots/frame.png"));
    At(QStringLiteral("Marker"), canvasObject, {0, 0, 200, 200}, QColor(255, 0, 255));
    Step();
    ASSERT_TRUE(presenter.SaveScreenshot(path));
    QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(540, 960));
    // The marker covers pixels 0..100 x 860..960, bottom-left, so (10, 950) is inside it and would
    // miss it if the picture were upside down.
    EXPECT_TRUE(Near(saved.pixelColor(10, 950), QColor(255, 0, 255)));
    // Directories cannot be created under /proc, even by root, so this save has to report failure.
    EXPECT_FALSE(presenter.SaveScreenshot(QStringLiteral("/proc/no/such/place.png")));
}

TEST_F(Rendering, PresenterTurnsTouchesIntoPresses)
{
    Presenter presenter(*engine);
    presenter.resize(540, 960); // a canvas unit is half a pixel
    ScreenObject *box = At(QStringLiteral("Button"), canvasObject, {0, 0, 200, 200}, Qt::red);
    auto *button = box->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&clicks] { ++clicks; });
    Step();
    QPointingDevice device(QStringLiteral("finger"),
                           7,
                           QInputDevice::DeviceType::TouchScreen,
                           QPointingDevice::PointerType::Finger,
                           QInputDevice::Capability::Position,
                           5,
                           0);
    // The event is delivered synchronously, so it can live on the stack and the presenter need not
    // be shown. The Step afterwards lets the engine act on each phase before the next one is sent.
    auto touch = [&](QEvent::Type type, QEventPoint::State state, QPointF at) {
        QEventPoint point(3, state, at, at);
        QTouchEvent event(type, &device, Qt::NoModifier, {point});
        QCoreApplication::sendEvent(&presenter, &event);
        Step();
    };
    struct Case
    {
        const char *what;
        QPointF down; // widget pixels, y down
        QPointF up;
        int clicks;
    };
    // The button covers pixels 0..100 x 860..960. A click needs both press and release on it: y =
    // 910 is its middle, while 800 and 700 are above its top edge.
    const Case cases[] = {
        {"tap on the box (bottom-left of the window)", {50, 910}, {50, 910}, 1},
        {"tap above it", {50, 800}, {50, 800}, 0},
        {"slide off it", {50, 910}, {50, 700}, 0},
    };
    for (const Case &c : cases) {
        clicks = 0;
        touch(QEvent::TouchBegin, QEventPoint::Pressed, c.down);
        // A tap sends no update, just as a finger that does not move.
        if (c.up != c.down) {
            touch(QEvent::TouchUpdate, QEventPoint::Updated, c.up);
        }
        touch(QEvent::TouchEnd, QEventPoint::Released, c.up);
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
    // Touch pointers are numbered from 1; the mouse is 0.
    ASSERT_NE(events->Pointer(4), nullptr);
    // The touch point's id 3 becomes pointer 4. The position is the last case's release, still
    // readable after the finger has lifted, with y turned to point up: 960 - 700 = 260.
    EXPECT_EQ(events->Pointer(4)->position, QPointF(50, 960 - 700));
}

TEST_F(Rendering, OverlaysPaintOnTopAndInterceptorsTakeInputFirst)
{
    Presenter presenter(*engine);
    presenter.resize(108, 192);
    // At a tenth of the scale the button fills the top-left 40 x 40 pixels, so (5, 5) is under the
    // overlay's square and (20, 20) is button alone.
    ScreenObject *box = At(QStringLiteral("Button"), canvasObject, {0, 1520, 400, 400}, Qt::red);
    auto *button = box->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&clicks] { ++clicks; });
    Step();
    const int overlay = presenter.AddOverlay([](QPainter &painter, QSize) {
        painter.fillRect(QRect(0, 0, 10, 10), QColor(255, 0, 255)); // top-left, y down
    });
    const auto before = presenter.repaintRequests();
    Step(3);
    EXPECT_EQ(presenter.repaintRequests() - before, 3u); // immediate mode: every frame
    const QImage frame = presenter.RenderToImage();
    EXPECT_TRUE(Near(frame.pixelColor(5, 5), QColor(255, 0, 255)));
    EXPECT_TRUE(Near(frame.pixelColor(20, 20), QColor(255, 0, 0)));
    presenter.RemoveOverlay(overlay);
    EXPECT_TRUE(Near(presenter.RenderToImage().pixelColor(5, 5), QColor(255, 0, 0)));

    bool consume = true;
    int seen = 0;
    // Returning true keeps the event from the interface and false lets it through. The lambda
    // captures consume by reference, so the test can switch behaviour without registering again.
    const int interceptor = presenter.AddInputInterceptor([&](QEvent *) {
        ++seen;
        return consume;
    });
    auto click = [&] {
        QMouseEvent press(QEvent::MouseButtonPress,
                          QPointF(20, 20),
                          QPointF(20, 20),
                          Qt::LeftButton,
                          Qt::LeftButton,
                          Qt::NoModifier);
        // Left is the button that caused the event. The next argument lists the buttons still
        // held, which is none after a release.
        QMouseEvent release(QEvent::MouseButtonRelease,
                            QPointF(20, 20),
                            QPointF(20, 20),
                            Qt::LeftButton,
                            Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&presenter, &press);
        QCoreApplication::sendEvent(&presenter, &release);
        Step();
    };
    click();
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(clicks, 0);
    consume = false;
    click();
    EXPECT_EQ(clicks, 1);
    presenter.RemoveInputInterceptor(interceptor);
    click();
    // Two clicks of two events each passed the interceptor. The third click came after its
    // removal, so seen stays at 4 while the button still counts it.
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(clicks, 2);
}

TEST_F(Rendering, ShownPresenterPaintsTheFrameItself)
{
    Presenter presenter(*engine);
    presenter.resize(108, 192);
    presenter.show();
    At(QStringLiteral("Corner"), canvasObject, {0, 0, 200, 200}, QColor(0, 200, 255));
    Step();
    // grab() goes through paintEvent, the path a real window takes.
    const QImage shown = presenter.grab().toImage();
    // grab() scales by the device pixel ratio, so this also requires a ratio of 1, without which
    // the probes below would miss.
    ASSERT_EQ(shown.size(), QSize(108, 192));
    EXPECT_TRUE(Near(shown.pixelColor(5, 187), QColor(0, 200, 255)));
    EXPECT_TRUE(Near(shown.pixelColor(50, 50), QColor(0, 0, 0)));
    EXPECT_EQ(shown.pixelColor(5, 187), presenter.RenderToImage().pixelColor(5, 187));
}

// What a frame paints from the layer cache is what a full repaint paints, whatever changes:
// steady layers under moving ones, a held layer that changes, one that goes and comes back.
TEST_F(Rendering, FramesPaintedFromTheLayerCacheMatchAFullRepaint)
{
    Presenter presenter(*engine);
    presenter.resize(108, 192);
    presenter.show();
    At(QStringLiteral("Ground"), canvasObject, {0, 0, 1080, 1920}, QColor(30, 60, 90));
    // The boxes from here on are translucent, so a layer that is skipped, painted twice or stacked
    // in the wrong order changes the blended colour. The mover starts between the panel below it
    // and Above, which overlaps it.
    ScreenObject *panel
        = At(QStringLiteral("Panel"), canvasObject, {100, 100, 800, 1200}, QColor(200, 40, 40, 140));
    ScreenObject *mover
        = At(QStringLiteral("Mover"), canvasObject, {150, 150, 200, 200}, QColor(20, 220, 20, 180));
    ScreenObject *above
        = At(QStringLiteral("Above"), canvasObject, {250, 250, 300, 300}, QColor(240, 240, 0, 120));
    ScreenObject *aside
        = At(QStringLiteral("Aside"), canvasObject, {900, 1500, 150, 150}, QColor(0, 0, 250, 200));
    auto *label = ScreenObject::Create(QStringLiteral("Caption"), panel);
    label->rect.anchorMin = QPointF(0, 0);
    label->rect.anchorMax = QPointF(1, 1);
    label->AddComponent<RichTextLabel>()->SetText(QStringLiteral("<color=#FFFFFF>江湖</color>"));

    const auto expectSame = [&](const char *what) {
        // Reads what already stands in the window. The widget's own grab() would ask for a
        // complete repaint and hide an error left by painting only part of a frame.
        const QImage shown
            = presenter.screen()->grabWindow(presenter.winId()).toImage().convertToFormat(
                QImage::Format_RGB32);
        const QImage full = CanvasRenderer::RenderToImage(QSize(108, 192))
                                .convertToFormat(QImage::Format_RGB32);
        // Inside a lambda a failed ASSERT leaves only the lambda. It guards the pixel loop against
        // mismatched sizes, while the test itself goes on.
        ASSERT_EQ(shown.size(), full.size()) << what;
        int differing = 0;
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x) {
                differing += Near(shown.pixelColor(x, y), full.pixelColor(x, y), 2) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0) << what;
    };
    // Long enough for the steady layers to be taken into the image.
    for (int f = 0; f < LayerCache::STEADY_FRAMES + 6 * LayerCache::ADMIT_EVERY_FRAMES; ++f) {
        mover->rect.anchoredPosition += QPointF(4, 0);
        Step();
    }
    // Without a ready cache the comparisons would pass without testing anything painted from it.
    ASSERT_TRUE(presenter.layers().ready());
    EXPECT_GE(presenter.layers().heldCount(), 3); // ground, panel, caption
    expectSame("moving over held layers");

    struct Change
    {
        const char *what;
        std::function<void()> apply;
    };
    // Changes accumulate: each one starts from the tree the previous one left, and "comes back"
    // relies on "goes" having run.
    const Change changes[] = {
        {"a held layer changes colour", [&] { panel->GetComponent<Image>()->SetColor(QColor(40, 40, 200, 90)); }},
        {"the one above the mover moves", [&] { above->rect.anchoredPosition += QPointF(-60, 30); }},
        {"a held layer goes", [&] { aside->SetActive(false); }},
        {"and comes back", [&] { aside->SetActive(true); }},
        {"the caption changes", [&] { label->GetComponent<RichTextLabel>()->SetText(QStringLiteral("风雨")); }},
    };
    for (const Change &c : changes) {
        c.apply();
        for (int f = 0; f < LayerCache::STEADY_FRAMES + LayerCache::ADMIT_EVERY_FRAMES; ++f) {
            // Sways by 3 units sideways and climbs 2 a frame, so something moves in every frame
            // and x returns to its start every second one.
            mover->rect.anchoredPosition += QPointF(f % 2 ? -3 : 3, 2);
            Step();
            // Compares right after the change, when a held picture could be out of date, and again
            // at the end, once the changed layer has had time to settle.
            if (f == 0 || f == LayerCache::STEADY_FRAMES + LayerCache::ADMIT_EVERY_FRAMES - 1) {
                expectSame(c.what);
            }
        }
    }
}

TEST(MergeRects, UnitesOverlapsAndCapsTheCount)
{
    const std::vector<QRect> apart{{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}};
    EXPECT_EQ(MergeRects(apart, 8).size(), 3u);
    // The first two rectangles do not touch. The third spans x 8 to 33 and overlaps both, so its
    // late arrival must also unite rectangles that were separate before.
    const std::vector<QRect> chained{{0, 0, 10, 10}, {30, 0, 10, 10}, {8, 0, 25, 5}};
    const std::vector<QRect> one = MergeRects(chained, 8);
    ASSERT_EQ(one.size(), 1u); // the third joins the first two
    EXPECT_EQ(one.front(), QRect(0, 0, 40, 10));
    std::vector<QRect> many;
    // Gaps of 10 separate all hundred, so only the cap can force them together. The last starts at
    // 99 x 20 = 1980 and ends at 1990, the width expected below.
    for (int i = 0; i < 100; ++i) {
        many.emplace_back(i * 20, 0, 10, 10);
    }
    const std::vector<QRect> capped = MergeRects(many, 16);
    ASSERT_LE(capped.size(), 16u);
    // A null QRect adds nothing to a union, so the result is the bounds of the merged rectangles
    // alone.
    QRect covered;
    for (const QRect &r : capped) {
        covered |= r;
    }
    EXPECT_EQ(covered, QRect(0, 0, 1990, 10));
}
