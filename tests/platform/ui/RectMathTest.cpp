/*
 * Checks rectangle placement against numbers worked out by hand, first for a lone RectTransform in
 * a 400 x 300 parent, then for ScreenObjects nested under a live canvas. Coordinates run y up, so
 * a QRectF's y is its lower edge and bottom() its upper one. The first group needs no engine,
 * because a RectTransform is handed the parent's size as an argument. The NestedRects tests take
 * engine, canvas and screen from UiFixture and read results through RectUtility, where the
 * parents' position and scale and the canvas factor come in.
 */
#include "UiFixture.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectUtility.h"

#include <cmath>
#include <ostream>

using namespace Platform;

namespace {

constexpr QSizeF kParent(400, 300);

// Compares field by field with a tolerance, since anchor fractions and pivots leave rounding that
// an exact QRectF comparison could trip over.
void ExpectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

struct RectCase
{
    const char *name;
    QPointF anchorMin;
    QPointF anchorMax;
    QPointF pivot;
    QPointF anchoredPosition;
    // Added to the span between the anchors, not the size itself: with anchors 0 to 1 in the 400 x
    // 300 parent, (-20, -40) gives 380 x 260. With equal anchors the span is zero and this is the
    // size.
    QSizeF sizeDelta;
    QRectF inParent; // x, y (bottom edge, y up), width, height in a 400 x 300 parent
    // From the lower-left anchor corner to the rectangle's lower-left corner; offsetMax does the
    // same for the upper-right corners. For TopLeftCornerPivot the anchor point is (0, 300) and
    // the rectangle starts at (10, 250), hence (10, -50).
    QPointF offsetMin;
    QPointF offsetMax;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as RectCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const RectCase &c, std::ostream *os)
{
    *os << c.name;
}

// Worked example, PartialSpanLeftPivot: the anchors span x 100 to 300 at height 150, so the size
// is 200 x 40. The pivot (0, 0.5) sits at (100, 150), which puts the lower edge at 150 - 20 = 130.
const RectCase kRectCases[] = {
    {"PointAnchorCentred",
     {0.5, 0.5},
     {0.5, 0.5},
     {0.5, 0.5},
     {0, 0},
     {100, 50},
     {150, 125, 100, 50},
     {-50, -25},
     {50, 25}},
    {"StretchedWithInsets",
     {0, 0},
     {1, 1},
     {0.5, 0.5},
     {0, 0},
     {-20, -40},
     {10, 20, 380, 260},
     {10, 20},
     {-10, -20}},
    {"TopLeftCornerPivot",
     {0, 1},
     {0, 1},
     {0, 1},
     {10, -20},
     {50, 30},
     {10, 250, 50, 30},
     {10, -50},
     {60, -20}},
    {"TopEdgeStretchHangingDown",
     {0, 1},
     {1, 1},
     {0.5, 1},
     {0, -10},
     {-40, 60},
     {20, 230, 360, 60},
     {20, -70},
     {-20, -10}},
    {"BottomRightPivot",
     {1, 0},
     {1, 0},
     {1, 0},
     {-5, 5},
     {20, 10},
     {375, 5, 20, 10},
     {-25, 5},
     {-5, 15}},
    {"PartialSpanLeftPivot",
     {0.25, 0.5},
     {0.75, 0.5},
     {0, 0.5},
     {0, 0},
     {0, 40},
     {100, 130, 200, 40},
     {0, -20},
     {0, 20}},
};

class RectMath : public ::testing::TestWithParam<RectCase>
{
};

} // namespace

TEST_P(RectMath, PlacesRectangleAndReportsOffsets)
{
    const RectCase &c = GetParam();
    RectTransform r;
    r.anchorMin = c.anchorMin;
    r.anchorMax = c.anchorMax;
    r.pivot = c.pivot;
    r.anchoredPosition = c.anchoredPosition;
    r.sizeDelta = c.sizeDelta;
    ExpectRect(r.RectInParent(kParent), c.inParent);
    EXPECT_NEAR(r.offsetMin().x(), c.offsetMin.x(), 1e-9);
    EXPECT_NEAR(r.offsetMin().y(), c.offsetMin.y(), 1e-9);
    EXPECT_NEAR(r.offsetMax().x(), c.offsetMax.x(), 1e-9);
    EXPECT_NEAR(r.offsetMax().y(), c.offsetMax.y(), 1e-9);

    // Writing the offsets back moves nothing, and moving one corner leaves the other in place.
    RectTransform copy = r;
    copy.SetOffsetMin(r.offsetMin());
    copy.SetOffsetMax(r.offsetMax());
    ExpectRect(copy.RectInParent(kParent), c.inParent);
    // Offsets are measured from the anchors, so shifting the lower-left corner by (3, 4) takes the
    // same amount off the size: (150, 125, 100, 50) becomes (153, 129, 97, 46).
    copy.SetOffsetMin(r.offsetMin() + QPointF(3, 4));
    const QRectF moved = copy.RectInParent(kParent);
    ExpectRect(moved,
               QRectF(c.inParent.x() + 3,
                      c.inParent.y() + 4,
                      c.inParent.width() - 3,
                      c.inParent.height() - 4));
    // Starts from the rectangle already moved, so its origin must now hold while the size changes
    // by (-2, 6): 97 x 46 becomes 95 x 52.
    copy.SetOffsetMax(copy.offsetMax() + QPointF(-2, 6));
    ExpectRect(copy.RectInParent(kParent),
               QRectF(moved.x(), moved.y(), moved.width() - 2, moved.height() + 6));
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, RectMath, ::testing::ValuesIn(kRectCases), [](const auto &info) {
    return std::string(info.param.name);
});

// The pivot point is what stays put. With pivot (1, 1) the corner (250, 175) holds while 100 x 50
// halves to 50 x 25, so the origin moves to (200, 150). A zero scale collapses the rectangle onto
// its pivot.
TEST(RectMathScale, ScalesAboutThePivot)
{
    struct Case
    {
        QPointF pivot;
        QPointF scale;
        QRectF expected;
    };
    const Case cases[] = {
        {{0.5, 0.5}, {2, 0.5}, {100, 137.5, 200, 25}},
        {{0, 0}, {2, 2}, {150, 125, 200, 100}},
        {{1, 1}, {0.5, 0.5}, {200, 150, 50, 25}},
        {{0.5, 0.5}, {0, 0}, {200, 150, 0, 0}},
    };
    for (const Case &c : cases) {
        RectTransform r;
        r.pivot = c.pivot;
        r.sizeDelta = QSizeF(100, 50);
        // Keep the unscaled rectangle at (150, 125) whatever the pivot.
        r.anchoredPosition = QPointF((c.pivot.x() - 0.5) * 100, (c.pivot.y() - 0.5) * 50);
        ExpectRect(r.RectInParent(kParent), QRectF(150, 125, 100, 50));
        r.localScale = c.scale;
        ExpectRect(r.ScaledRectInParent(kParent), c.expected);
    }
}

// Right and top insets count back from the far edge: 400 - 30 - 80 = 290 and 300 - 30 - 80 = 190.
TEST(RectMathEdges, InsetFromEachEdge)
{
    struct Case
    {
        RectTransform::Edge edge;
        QRectF expected; // 30 in from the edge, 80 across, other axis untouched (50 tall/wide)
    };
    const Case cases[] = {
        {RectTransform::Edge::Left, {30, 125, 80, 50}},
        {RectTransform::Edge::Right, {290, 125, 80, 50}},
        {RectTransform::Edge::Top, {175, 190, 50, 80}},
        {RectTransform::Edge::Bottom, {175, 30, 50, 80}},
    };
    for (const Case &c : cases) {
        RectTransform r;
        r.sizeDelta = QSizeF(50, 50);
        r.pivot = QPointF(0.3, 0.7); // the pivot must not shift the result
        // Cancels the off-centre pivot so that the box starts centred; the axis the call leaves
        // alone must then still read 175 or 125.
        r.anchoredPosition = QPointF((r.pivot.x() - 0.5) * 50, (r.pivot.y() - 0.5) * 50);
        r.SetInsetAndSizeFromParentEdge(c.edge, 30, 80);
        ExpectRect(r.RectInParent(kParent), c.expected);
    }
    RectTransform stretched;
    stretched.anchorMin = QPointF(0.1, 0);
    stretched.anchorMax = QPointF(0.6, 1);
    // The anchors already span 200 x 300 here, so reaching 250 x 100 takes a size delta of 50
    // across and -200 down.
    stretched.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 250, kParent);
    stretched.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 100, kParent);
    EXPECT_DOUBLE_EQ(stretched.SizeIn(kParent).width(), 250);
    EXPECT_DOUBLE_EQ(stretched.SizeIn(kParent).height(), 100);
}

class NestedRects : public UiFixture
{
};

// A scales about its lower-left corner (100, 200), and B ends at A's upper-right corner, so B
// starts 300 x 200 into A. At scale 2 that is (100 + 600, 200 + 400) = (700, 600), and C's inset
// of 10 becomes 20.
TEST_F(NestedRects, ChildrenFollowParentsPositionAndScale)
{
    ScreenObject *a = ScreenObject::Create(QStringLiteral("A"), canvasObject);
    a->rect.anchorMin = a->rect.anchorMax = QPointF(0, 0);
    a->rect.pivot = QPointF(0, 0);
    a->rect.anchoredPosition = QPointF(100, 200);
    a->rect.sizeDelta = QSizeF(400, 300);
    ScreenObject *b = ScreenObject::Create(QStringLiteral("B"), a);
    b->rect.anchorMin = b->rect.anchorMax = QPointF(1, 1);
    b->rect.pivot = QPointF(1, 1);
    b->rect.sizeDelta = QSizeF(100, 100);
    ScreenObject *c = ScreenObject::Create(QStringLiteral("C"), b);
    c->rect.Stretch();
    c->rect.SetOffsetMin(QPointF(10, 10));
    c->rect.SetOffsetMax(QPointF(-10, -10));

    struct Case
    {
        QPointF scaleA;
        QRectF expectB;
        QRectF expectC;
    };
    const Case cases[] = {
        {{1, 1}, {400, 400, 100, 100}, {410, 410, 80, 80}},
        {{2, 2}, {700, 600, 200, 200}, {720, 620, 160, 160}},
        {{0.5, 1}, {250, 400, 50, 100}, {255, 410, 40, 80}},
    };
    for (const Case &k : cases) {
        a->rect.localScale = k.scaleA;
        ExpectRect(RectUtility::CanvasRect(b), k.expectB);
        ExpectRect(RectUtility::CanvasRect(c), k.expectC);
        EXPECT_TRUE(RectUtility::RectangleContainsScreenPoint(c, k.expectC.center()));
        // With y up, topLeft() is the lower-left corner, so this point lies just outside it
        // diagonally.
        EXPECT_FALSE(
            RectUtility::RectangleContainsScreenPoint(c, k.expectC.topLeft() - QPointF(1, 1)));
    }
    // A still has the last case's scale, (0.5, 1), so these are the corners of (255, 410, 40, 80).
    const auto corners = RectUtility::CanvasCorners(c);
    EXPECT_EQ(corners[0], QPointF(255, 410)); // bottom-left first, then clockwise
    EXPECT_EQ(corners[2], QPointF(295, 490));
}

// The factor is width / 1080 at match 0 and height / 1920 at match 1; halfway it is the geometric
// mean, sqrt(1 * 1.25) for 1080 x 2400. The canvas size is the screen divided by the factor, 864 x
// 1920 at 1.25.
TEST_F(NestedRects, RootCanvasFillsTheScaledScreen)
{
    auto *scaler = canvasObject->AddComponent<CanvasScaler>();
    struct Case
    {
        QSizeF screen;
        double match;
        double factor;
    };
    const Case cases[] = {
        {{1080, 1920}, 0, 1},
        {{540, 960}, 0, 0.5},
        {{1080, 2400}, 0, 1},
        {{1080, 2400}, 1, 1.25},
        {{1080, 2400}, 0.5, std::sqrt(1.25)},
        {{2160, 1920}, 1, 1},
    };
    ScreenObject *corner = ScreenObject::Create(QStringLiteral("Corner"), canvasObject);
    corner->rect.anchorMin = corner->rect.anchorMax = QPointF(1, 1);
    corner->rect.pivot = QPointF(1, 1);
    corner->rect.sizeDelta = QSizeF(100, 100);
    for (const Case &c : cases) {
        Screen::SetSize(c.screen);
        scaler->matchWidthOrHeight = c.match;
        Step();
        EXPECT_NEAR(canvas->ScaleFactor(), c.factor, 1e-9);
        const QSizeF size = RectUtility::Size(canvasObject);
        EXPECT_NEAR(size.width() * c.factor, c.screen.width(), 1e-6);
        EXPECT_NEAR(size.height() * c.factor, c.screen.height(), 1e-6);
        // The top-right box ends at the screen's top-right pixel.
        const QRectF onScreen = RectUtility::ScreenRect(corner);
        EXPECT_NEAR(onScreen.right(), c.screen.width(), 1e-6);
        EXPECT_NEAR(onScreen.bottom(), c.screen.height(), 1e-6);
        EXPECT_NEAR(onScreen.width(), 100 * c.factor, 1e-6);
    }
}

TEST_F(NestedRects, SizeSettersKeepAnchorsAndPivot)
{
    ScreenObject *panel = ScreenObject::Create(QStringLiteral("Panel"), canvasObject);
    panel->rect.anchorMin = QPointF(0, 1);
    panel->rect.anchorMax = QPointF(1, 1); // stretched across the top
    panel->rect.pivot = QPointF(0.5, 1);
    RectUtility::SetSize(panel, QSizeF(500, 300));
    EXPECT_EQ(RectUtility::Size(panel), QSizeF(500, 300));
    // The anchors span the canvas's 1080 across but nothing vertically, so the width is stored as
    // -580 and the height as it is.
    EXPECT_EQ(panel->rect.sizeDelta, QSizeF(500 - 1080, 300));
    EXPECT_EQ(RectUtility::CanvasRect(panel), QRectF(290, 1620, 500, 300)); // hangs from the top
    // The pivot is on the top edge, so a smaller height lifts the lower edge from 1620 to 1920 -
    // 100 = 1820.
    RectUtility::SetSizeWithCurrentAnchors(panel, RectTransform::Axis::Vertical, 100);
    EXPECT_EQ(RectUtility::CanvasRect(panel), QRectF(290, 1820, 500, 100));
}

TEST_F(NestedRects, SafeAreaDefaultsToTheWholeScreen)
{
    EXPECT_EQ(Screen::safeArea(), QRectF(0, 0, 1080, 1920));
    Screen::SetSafeArea(QRectF(0, 60, 1080, 1800));
    EXPECT_EQ(Screen::safeArea(), QRectF(0, 60, 1080, 1800));
    // An empty rectangle drops the override, so the area follows the screen again, including the
    // size set next.
    Screen::SetSafeArea(QRectF());
    Screen::SetSize(QSizeF(720, 1280));
    EXPECT_EQ(Screen::safeArea(), QRectF(0, 0, 720, 1280));
}
