/*
 * Checks how layout groups, a grid and a size fitter turn children's preferred sizes into
 * rectangles. Most tests build a small tree under the canvas, force a rebuild or run a frame, and
 * compare the result with numbers worked out by hand. Rectangles have their origin at the bottom
 * left with y upwards, so a column starts at the largest y and moves down. Changes to sizes, text
 * or active state show up only after the next rebuild or Step, which is why each change is
 * followed by one before anything is measured.
 */
#include "UiFixture.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/VerticalLayoutGroup.h"

#include <ostream>
#include <vector>

using namespace Platform;

namespace {

// What one child brings to a group. If preferred and flexible are both negative the child gets no
// LayoutElement, and a group that does not control its size uses ownSize.
struct ChildSetup
{
    double preferred = -1; // along the group's axis, from a LayoutElement; -1: none
    // The share of leftover space along the axis. With children {50} and {80, 1} in a 300 wide row
    // with spacing 10, the surplus is 300 - 140 = 160, and the second child takes it all to become
    // 240 wide.
    double flexible = -1;
    bool active = true;
    QSizeF ownSize{100, 40}; // sizeDelta, used when the group does not control sizes
};

// One group configuration with its expected result. The rectangles follow the order in which the
// active children were created, not their order on screen, which matters when reverse is set.
struct GroupCase
{
    const char *name;
    bool vertical;
    LayoutGroup::Padding padding;
    double spacing;
    TextAnchor alignment;
    bool controlWidth, controlHeight, expandWidth, expandHeight;
    std::vector<ChildSetup> children;
    // Expected rectangles of the active children, in the 300 x 500 parent (bottom-left origin).
    std::vector<QRectF> expected;
    QSizeF preferred; // the group's own preferred size
    bool reverse = false;
};

void PrintTo(const GroupCase &c, std::ostream *os)
{
    *os << c.name;
}

// In the first case the first two padding values (10, 10) apply across and the last two (20, 20)
// down. The first child's y is 500 - 20 - 50 = 430 and the second's is 430 - 5 - 70 = 355, both
// 300 - 20 = 280 wide. The preferred height is 40 + 5 + 50 + 70 = 165. The inactive child in the
// third case adds neither its 400 nor a spacing, so its numbers are the same.
const GroupCase kGroupCases[] = {
    {"VerticalPaddingSpacingNoExpand",
     true,
     {10, 10, 20, 20},
     5,
     TextAnchor::UpperLeft,
     true,
     true,
     true,
     false,
     {{50}, {70}},
     {{10, 430, 280, 50}, {10, 355, 280, 70}},
     {20, 165}},
    {"VerticalExpandSharesSurplus",
     true,
     {10, 10, 20, 20},
     5,
     TextAnchor::UpperLeft,
     true,
     true,
     true,
     true,
     {{50}, {70}},
     {{10, 262.5, 280, 217.5}, {10, 20, 280, 237.5}},
     {20, 165}},
    {"VerticalSkipsInactiveChild",
     true,
     {10, 10, 20, 20},
     5,
     TextAnchor::UpperLeft,
     true,
     true,
     true,
     false,
     {{50}, {400, -1, false}, {70}},
     {{10, 430, 280, 50}, {10, 355, 280, 70}},
     {20, 165}},
    {"VerticalMiddleCentre",
     true,
     {10, 10, 20, 20},
     5,
     TextAnchor::MiddleCenter,
     true,
     true,
     true,
     false,
     {{50}, {70}},
     {{10, 262.5, 280, 50}, {10, 187.5, 280, 70}},
     {20, 165}},
    {"VerticalUncontrolledWidthCentred",
     true,
     {10, 10, 20, 20},
     5,
     TextAnchor::UpperCenter,
     false,
     true,
     false,
     false,
     {{50, -1, true, {100, 40}}, {70, -1, true, {60, 40}}},
     {{100, 430, 100, 50}, {120, 355, 60, 70}},
     {120, 165}},
    {"HorizontalFlexibleChildTakesRest",
     false,
     {0, 0, 0, 0},
     10,
     TextAnchor::UpperLeft,
     true,
     true,
     false,
     true,
     {{50}, {80, 1}},
     {{0, 0, 50, 500}, {60, 0, 240, 500}},
     {140, 0}},
    {"VerticalReversed",
     true,
     {10, 10, 20, 20},
     5,
     TextAnchor::UpperLeft,
     true,
     true,
     true,
     false,
     {{50}, {70}},
     {{10, 355, 280, 50}, {10, 410, 280, 70}},
     {20, 165},
     true},
    {"HorizontalLowerRightUncontrolled",
     false,
     {5, 5, 5, 5},
     10,
     TextAnchor::LowerRight,
     false,
     false,
     false,
     false,
     {{-1, -1, true, {100, 40}}, {-1, -1, true, {50, 60}}},
     {{135, 5, 100, 40}, {245, 5, 50, 60}},
     {170, 70}},
};

class GroupLayout : public UiFixture, public ::testing::WithParamInterface<GroupCase>
{
};

} // namespace

TEST_P(GroupLayout, PlacesChildren)
{
    const GroupCase &c = GetParam();
    ScreenObject *panel = ScreenObject::Create(QStringLiteral("Panel"), canvasObject);
    panel->rect.sizeDelta = QSizeF(300, 500);
    HorizontalOrVerticalLayoutGroup *group = nullptr;
    if (c.vertical) {
        group = panel->AddComponent<VerticalLayoutGroup>();
    } else {
        group = panel->AddComponent<HorizontalLayoutGroup>();
    }
    group->padding = c.padding;
    group->spacing = c.spacing;
    // Alignment places the whole block in whatever space is left. MiddleCenter has 500 - 165 = 335
    // spare and puts half above, so the first child's y is 500 - 20 - 167.5 - 50 = 262.5.
    // LowerRight has a block 100 + 10 + 50 = 160 wide that ends at 295, so it starts at 135.
    group->childAlignment = c.alignment;
    // Without width control the children keep their own widths and are aligned one by one: in the
    // 280 available, a 60 wide child centres at x = 10 + 110 = 120.
    group->childControlWidth = c.controlWidth;
    group->childControlHeight = c.controlHeight;
    group->childForceExpandWidth = c.expandWidth;
    // Forced expansion shares the surplus equally, even among children with no flexible size: 335
    // / 2 = 167.5 each turns 50 and 70 into 217.5 and 237.5.
    group->childForceExpandHeight = c.expandHeight;
    // Reversing puts the last child first: the 70 high child takes y = 410 at the top, and the 50
    // high one follows at 410 - 5 - 50 = 355.
    group->reverseArrangement = c.reverse;
    std::vector<ScreenObject *> active;
    for (size_t i = 0; i < c.children.size(); ++i) {
        const ChildSetup &setup = c.children[i];
        ScreenObject *child = ScreenObject::Create(QStringLiteral("Child%1").arg(i), panel);
        child->rect.sizeDelta = setup.ownSize;
        if (setup.preferred >= 0 || setup.flexible >= 0) {
            auto *element = child->AddComponent<LayoutElement>();
            if (c.vertical) {
                element->SetPreferredHeight(setup.preferred);
                element->SetFlexibleHeight(setup.flexible);
            } else {
                element->SetPreferredWidth(setup.preferred);
                element->SetFlexibleWidth(setup.flexible);
            }
        }
        // Inactive children stay in the tree but are left out of the list, so that its indices
        // line up with the expected rectangles.
        child->SetActive(setup.active);
        if (setup.active) {
            active.push_back(child);
        }
    }
    LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(active.size(), c.expected.size());
    for (size_t i = 0; i < active.size(); ++i) {
        const QRectF r = active[i]->rect.RectInParent(QSizeF(300, 500));
        EXPECT_NEAR(r.x(), c.expected[i].x(), 1e-6) << "child " << i;
        EXPECT_NEAR(r.y(), c.expected[i].y(), 1e-6) << "child " << i;
        EXPECT_NEAR(r.width(), c.expected[i].width(), 1e-6) << "child " << i;
        EXPECT_NEAR(r.height(), c.expected[i].height(), 1e-6) << "child " << i;
    }
    // A horizontal case with a preferred height of 0 leaves that height unchecked; vertical cases
    // always check it.
    if (c.vertical || c.preferred.height() > 0) {
        EXPECT_NEAR(LayoutUtility::GetPreferredHeight(panel), c.preferred.height(), 1e-6);
    }
    // Where a vertical group controls width, its children state no preferred width, so only the
    // padding counts: 10 + 10 = 20. Uncontrolled children count with their own width, giving 100 +
    // 20 = 120.
    EXPECT_NEAR(LayoutUtility::GetPreferredWidth(panel), c.preferred.width(), 1e-6);

    // The frame's own layout pass gives the same result.
    Step();
    const QRectF again = active.front()->rect.RectInParent(QSizeF(300, 500));
    EXPECT_NEAR(again.y(), c.expected.front().y(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         GroupLayout,
                         ::testing::ValuesIn(kGroupCases),
                         [](const auto &info) { return std::string(info.param.name); });

class GridAndFitting : public UiFixture
{
};

TEST_F(GridAndFitting, GridFillsRowsFromTheStartCorner)
{
    struct Case
    {
        GridLayoutGroup::Constraint constraint;
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        int index;       // of the child checked
        QRectF expected; // in the 330 x 400 parent
    };
    // Cells are 100 x 50 with gaps of 10 and padding of 5. Index 4 in three columns is row 1,
    // column 1: x = 5 + 110 = 115 and y = 400 - 5 - 60 - 50 = 285. Flexible gives the same, since
    // three cells and two gaps fill the 320 inside the padding exactly. With two rows filled
    // column by column, it is index 3 that lands there. From the upper right corner, index 0
    // starts at 330 - 5 - 100 = 225.
    const Case cases[] = {
        {GridLayoutGroup::Constraint::FixedColumnCount,
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         4,
         {115, 285, 100, 50}},
        {GridLayoutGroup::Constraint::Flexible,
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         4,
         {115, 285, 100, 50}},
        {GridLayoutGroup::Constraint::FixedColumnCount,
         GridLayoutGroup::Corner::UpperRight,
         GridLayoutGroup::Axis::Horizontal,
         0,
         {225, 345, 100, 50}},
        {GridLayoutGroup::Constraint::FixedRowCount,
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Vertical,
         3,
         {115, 285, 100, 50}},
    };
    for (const Case &c : cases) {
        // Each case starts with a new engine, and canvasObject is replaced to match, so that the
        // grid is created under the new canvas.
        engine = std::make_unique<Engine>();
        canvasObject = ScreenObject::Create(QStringLiteral("Canvas"));
        canvasObject->AddComponent<Canvas>();
        ScreenObject *grid = ScreenObject::Create(QStringLiteral("Grid"), canvasObject);
        grid->rect.sizeDelta = QSizeF(330, 400);
        auto *layout = grid->AddComponent<GridLayoutGroup>();
        layout->padding = {5, 5, 5, 5};
        layout->cellSize = QSizeF(100, 50);
        layout->spacing = QSizeF(10, 10);
        layout->constraint = c.constraint;
        layout->constraintCount
            = c.constraint == GridLayoutGroup::Constraint::FixedRowCount ? 2 : 3;
        layout->startCorner = c.corner;
        layout->startAxis = c.axis;
        std::vector<ScreenObject *> cells;
        for (int i = 0; i < 5; ++i) {
            cells.push_back(ScreenObject::Create(QStringLiteral("Cell%1").arg(i), grid));
        }
        LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
        const QRectF r = cells[size_t(c.index)]->rect.RectInParent(QSizeF(330, 400));
        EXPECT_EQ(r, c.expected) << int(c.constraint) << " " << int(c.corner);
        if (c.constraint == GridLayoutGroup::Constraint::FixedColumnCount) {
            // The padding, two rows and one gap: 10 + 100 + 10 = 120.
            EXPECT_DOUBLE_EQ(LayoutUtility::GetPreferredHeight(grid), 120); // two rows
        }
    }
}

TEST_F(GridAndFitting, FitterSizesListToItsChildrenAndGrowsDownwards)
{
    ScreenObject *list = ScreenObject::Create(QStringLiteral("List"), canvasObject);
    list->rect.anchorMin = QPointF(0, 1);
    list->rect.anchorMax = QPointF(1, 1);
    // A pivot on the top edge, together with anchors at the parent's top, keeps that edge fixed
    // while the height changes, so the list grows downwards only.
    list->rect.pivot = QPointF(0.5, 1);
    list->rect.sizeDelta = QSizeF(0, 10);
    auto *layout = list->AddComponent<VerticalLayoutGroup>();
    layout->padding = {10, 10, 20, 20};
    layout->spacing = 5;
    layout->childForceExpandHeight = false;
    auto *fitter = list->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (double h : {50.0, 70.0}) {
        ScreenObject *row = ScreenObject::Create(QStringLiteral("Row"), list);
        row->AddComponent<LayoutElement>()->SetPreferredHeight(h);
    }
    // The frame's own layout pass does the work here, without a forced rebuild.
    Step();
    EXPECT_DOUBLE_EQ(RectUtility::Size(list).height(), 165);
    // QRectF::bottom() is y + height, which is the upper edge when y runs upwards.
    EXPECT_DOUBLE_EQ(RectUtility::CanvasRect(list).bottom(), 1920); // top stays at the top
    ScreenObject *third = ScreenObject::Create(QStringLiteral("Row"), list);
    third->AddComponent<LayoutElement>()->SetPreferredHeight(100);
    Step();
    // The new row adds its 100 and one more spacing: 165 + 105 = 270. Deactivating it below takes
    // both away again.
    EXPECT_DOUBLE_EQ(RectUtility::Size(list).height(), 270);
    third->SetActive(false);
    Step();
    EXPECT_DOUBLE_EQ(RectUtility::Size(list).height(), 165);
}

TEST_F(GridAndFitting, FitterFollowsWrappedTextHeight)
{
    ScreenObject *text = ScreenObject::Create(QStringLiteral("Text"), canvasObject);
    // The height of 10 is too small for a line of 30 unit text, so a result above 20 shows that
    // the fitter replaced it. The width of 300 is what the longer text wraps to.
    text->rect.sizeDelta = QSizeF(300, 10);
    auto *label = text->AddComponent<RichTextLabel>();
    label->SetFontSize(30);
    auto *fitter = text->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    label->SetText(QStringLiteral("一行"));
    LayoutRebuilder::ForceRebuildLayoutImmediate(text);
    const double one = RectUtility::Size(text).height();
    EXPECT_GT(one, 20);
    EXPECT_EQ(label->LineCount(), 1);
    label->SetText(
        QStringLiteral("这是一段很长的中文文字，它在三百个单位宽的标签里必须换行显示出来。"));
    LayoutRebuilder::ForceRebuildLayoutImmediate(text);
    const double many = RectUtility::Size(text).height();
    EXPECT_GT(label->LineCount(), 1);
    EXPECT_NEAR(many, label->preferredHeight(), 1e-6);
    EXPECT_GT(many, one * 1.5);

    // Width fitting takes the unwrapped width.
    fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    label->SetText(QStringLiteral("短"));
    LayoutRebuilder::ForceRebuildLayoutImmediate(text);
    EXPECT_NEAR(RectUtility::Size(text).width(), label->preferredWidth(), 1e-6);
    EXPECT_LT(RectUtility::Size(text).width(), 100);
}

TEST_F(GridAndFitting, LayoutElementOutranksLabelAndIgnoreLayoutIsSkipped)
{
    ScreenObject *column = ScreenObject::Create(QStringLiteral("Column"), canvasObject);
    column->rect.sizeDelta = QSizeF(300, 500);
    auto *layout = column->AddComponent<VerticalLayoutGroup>();
    // Without this the only child taking part in the layout would be stretched to fill the column,
    // hiding its preferred height.
    layout->childForceExpandHeight = false;
    ScreenObject *text = ScreenObject::Create(QStringLiteral("Text"), column);
    text->AddComponent<RichTextLabel>()->SetText(QStringLiteral("文字"));
    auto *element = text->AddComponent<LayoutElement>();
    element->SetPreferredHeight(123);
    ScreenObject *floating = ScreenObject::Create(QStringLiteral("Floating"), column);
    floating->rect.sizeDelta = QSizeF(10, 10);
    floating->AddComponent<LayoutElement>()->ignoreLayout = true;
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    EXPECT_DOUBLE_EQ(RectUtility::Size(text).height(), 123);
    // Exactly the text's height: the ignored child adds neither size nor spacing to the column.
    EXPECT_DOUBLE_EQ(LayoutUtility::GetPreferredHeight(column), 123);
    EXPECT_EQ(floating->rect.sizeDelta, QSizeF(10, 10));
    element->SetPreferredHeight(-1); // back to the label's own height
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    EXPECT_NEAR(RectUtility::Size(text).height(),
                text->GetComponent<RichTextLabel>()->preferredHeight(),
                1e-6);
}

TEST_F(GridAndFitting, LabelAlignmentPlacesTheLine)
{
    ScreenObject *text = ScreenObject::Create(QStringLiteral("Text"), canvasObject);
    text->rect.sizeDelta = QSizeF(600, 300);
    auto *label = text->AddComponent<RichTextLabel>();
    label->SetFontSize(40);
    // The link covers the whole text, so its centre on screen gives the position of the line.
    label->SetText(QStringLiteral("<link=\"x\">江湖</link>"));
    struct Case
    {
        TextAnchor anchor;
        double column; // 0 left, 0.5 centre, 1 right: where the link's centre sits across
        double row;    // 0 top, 0.5 middle, 1 bottom
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},
                          {TextAnchor::MiddleCenter, 0.5, 0.5},
                          {TextAnchor::LowerRight, 1, 1}};
    const QRectF box = RectUtility::ScreenRect(text);
    for (const Case &c : cases) {
        label->SetAlignment(c.anchor);
        const auto at = label->LinkCenterOnScreen(QStringLiteral("x"));
        ASSERT_TRUE(at.has_value());
        // Normalised from the box's top-left corner (screen space is y up).
        const double across = (at->x() - box.left()) / box.width();
        // With y upwards, bottom() is the box's upper edge, so the result is 0 at the top and 1 at
        // the bottom.
        const double down = (box.bottom() - at->y()) / box.height();
        // Two 40-unit characters are a seventh of the width and a sixth of the height.
        EXPECT_NEAR(across, c.column, 0.1) << int(c.anchor);
        // A line against an edge has its centre half a line inside, never at exactly 0 or 1. The
        // tolerance of 0.15 allows 45 of the 300 units for that; across, 0.1 allows 60 of 600,
        // where half of the two characters takes about 40.
        EXPECT_NEAR(down, c.row, 0.15) << int(c.anchor);
    }
}
