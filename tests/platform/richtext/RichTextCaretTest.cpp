#include "platform/richtext/RichTextLayout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

using Platform::RichTextLayout;
using HAlign = RichTextLayout::HorizontalAlignment;
using VAlign = RichTextLayout::VerticalAlignment;

constexpr int FONT_SIZE = 32;
// Qt places glyphs in 1/64 pixel; fonts round advances differently when shaping runs together.
constexpr qreal TOLERANCE = 1.0;

qreal Advance(const QString &text)
{
    return QFontMetricsF(RichTextLayout::DefaultFont(FONT_SIZE)).horizontalAdvance(text);
}

bool InsidePair(const QString &text, int index)
{
    return index > 0 && index < text.size() && text[index].isLowSurrogate()
           && text[index - 1].isHighSurrogate();
}

// The boundaries a caret may stand on: every index but the second halves of pairs.
std::vector<int> Boundaries(const QString &text)
{
    std::vector<int> out;
    for (int i = 0; i <= text.size(); ++i) {
        if (!InsidePair(text, i)) {
            out.push_back(i);
        }
    }
    return out;
}

// One line of text placed in a box in several ways.
struct LineCase
{
    const char *name;
    QString text;
    qreal width; // 0: unbounded
    qreal height;
    RichTextLayout::Margins margins;
    HAlign horizontal;
    VAlign vertical;
    std::optional<qreal> scroll;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the basic plane
const QString kClef = QString::fromUtf8("\xF0\x9D\x84\x9E");

const LineCase kLineCases[] = {
    {"Latin", QStringLiteral("Hello, world"), 0, 0, {}, HAlign::Left, VAlign::Top, {}},
    {"Cjk", QStringLiteral("江湖侠客行"), 600, 80, {12, 7, 9, 3}, HAlign::Left, VAlign::Middle, {}},
    {"MixedCentred",
     QStringLiteral("abc武林xyz 门派"),
     800,
     120,
     {10, 5, 30, 5},
     HAlign::Center,
     VAlign::Middle,
     {}},
    {"MixedRight",
     QStringLiteral("第1回 say 你好"),
     700,
     100,
     {0, 0, 20, 10},
     HAlign::Right,
     VAlign::Bottom,
     {}},
    {"SurrogatePairs",
     QStringLiteral("a") + kSmile + QStringLiteral("侠") + kClef + kSmile + QStringLiteral("z"),
     500,
     0,
     {4, 0, 4, 0},
     HAlign::Left,
     VAlign::Top,
     {}},
    {"OverflowingScrolled",
     QStringLiteral("这一行比输入框宽得多 and keeps going"),
     200,
     60,
     {8, 0, 8, 0},
     HAlign::Left,
     VAlign::Middle,
     150},
    {"OverflowingCentredScrolledBack",
     QStringLiteral("居中而且太长的一行字 centred"),
     240,
     0,
     {6, 0, 6, 0},
     HAlign::Center,
     VAlign::Top,
     -40},
};

class CaretOnALine : public ::testing::TestWithParam<LineCase>
{
protected:
    void SetUp() override
    {
        const LineCase &c = GetParam();
        layout.SetWordWrap(RichTextLayout::WordWrap::Off);
        layout.SetWidth(c.width);
        layout.SetHeight(c.height);
        layout.SetMargins(c.margins);
        layout.SetHorizontalAlignment(c.horizontal);
        layout.SetVerticalAlignment(c.vertical);
        layout.SetHorizontalScroll(c.scroll);
        Platform::RichText text;
        text.text = c.text;
        layout.SetText(text);
        ASSERT_EQ(layout.LineCount(), 1);
        line = layout.LineRect(0);
    }

    // Where the line starts by the alignment, before any scroll.
    [[nodiscard]] qreal ExpectedStart() const
    {
        const LineCase &c = GetParam();
        const qreal advance = Advance(c.text);
        if (c.width <= 0) {
            return c.margins.left;
        }
        const qreal room = c.width - c.margins.left - c.margins.right;
        switch (c.horizontal) {
        case HAlign::Center:
            return c.margins.left + (room - advance) / 2;
        case HAlign::Right:
            return c.margins.left + room - advance;
        default:
            return c.margins.left;
        }
    }

    RichTextLayout layout;
    QRectF line;
};

TEST_P(CaretOnALine, StandsAtTheAdvancesOfTheTextBefore)
{
    const LineCase &c = GetParam();
    const qreal start = ExpectedStart() - c.scroll.value_or(0);
    for (const int i : Boundaries(c.text)) {
        const QRectF caret = layout.CaretRect(i);
        EXPECT_NEAR(caret.left(), start + Advance(c.text.left(i)), TOLERANCE) << i;
        EXPECT_EQ(caret.width(), 0);
        // On the line as it is placed in the box, its full height.
        EXPECT_NEAR(caret.top(), line.top(), 0.01) << i;
        EXPECT_NEAR(caret.height(), layout.LineHeights().front(), 0.01) << i;
        EXPECT_EQ(layout.CaretPosition(i), caret.topLeft());
    }
    // Out of range and inside a pair: the nearest boundary before.
    EXPECT_EQ(layout.CaretPosition(-5), layout.CaretPosition(0));
    EXPECT_EQ(layout.CaretPosition(int(c.text.size()) + 5),
              layout.CaretPosition(int(c.text.size())));
    for (int i = 0; i < c.text.size(); ++i) {
        if (InsidePair(c.text, i)) {
            EXPECT_EQ(layout.CaretPosition(i), layout.CaretPosition(i - 1)) << i;
        }
    }
}

TEST_P(CaretOnALine, APointFindsTheNearestBoundary)
{
    const LineCase &c = GetParam();
    const qreal y = line.center().y();
    const std::vector<int> boundaries = Boundaries(c.text);
    for (std::size_t k = 0; k < boundaries.size(); ++k) {
        const int i = boundaries[k];
        EXPECT_EQ(layout.IndexAt(layout.CaretPosition(i) + QPointF(0, line.height() / 2)), i) << i;
        if (k + 1 == boundaries.size()) {
            break;
        }
        // Either side of the middle of the character that follows the boundary.
        const qreal left = layout.CaretPosition(i).x();
        const qreal right = layout.CaretPosition(boundaries[k + 1]).x();
        const qreal middle = (left + right) / 2;
        EXPECT_EQ(layout.IndexAt(QPointF(middle - 2, y)), i) << i;
        EXPECT_EQ(layout.IndexAt(QPointF(middle + 2, y)), boundaries[k + 1]) << i;
    }
    // Beside, above and below the line: its ends.
    const int end = int(c.text.size());
    EXPECT_EQ(layout.IndexAt(QPointF(-5000, y)), 0);
    EXPECT_EQ(layout.IndexAt(QPointF(5000, y)), end);
    EXPECT_EQ(layout.IndexAt(QPointF(-5000, line.top() - 500)), 0);
    EXPECT_EQ(layout.IndexAt(QPointF(5000, line.bottom() + 500)), end);
    // A sweep across the box never lands inside a pair.
    for (qreal x = -20; x < std::max<qreal>(c.width, line.right()) + 20; x += 1) {
        const int at = layout.IndexAt(QPointF(x, y));
        ASSERT_FALSE(InsidePair(c.text, at)) << x;
        ASSERT_GE(at, 0);
        ASSERT_LE(at, end);
    }
}

INSTANTIATE_TEST_SUITE_P(Placements,
                         CaretOnALine,
                         ::testing::ValuesIn(kLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Several paragraphs and wrapped lines: the caret goes to the line that holds the character, and
// a point on a line finds a boundary of that line.
TEST(CaretAcrossLines, LineOfTheCharacterAndBack)
{
    RichTextLayout layout;
    layout.SetWidth(5 * FONT_SIZE + 20);
    layout.SetMargins({10, 6, 10, 6});
    layout.SetLineSpacing(8);
    layout.SetParagraphSpacing(12);
    layout.SetMarkup(
        QStringLiteral("第一段\n<color=red>第二段比较长会换到</color>下一行去\n\nend"));
    const QString &text = layout.PlainText();
    const int count = layout.LineCount();
    ASSERT_GE(count, 5);
    auto lineOf = [&](QRectF caret) {
        for (int l = 0; l < count; ++l) {
            if (std::abs(layout.LineRect(l).top() - caret.top()) < 0.01) {
                return l;
            }
        }
        return -1;
    };
    int previousLine = 0;
    for (int i = 0; i <= text.size(); ++i) {
        const QRectF caret = layout.CaretRect(i);
        const int l = lineOf(caret);
        ASSERT_GE(l, 0) << i;
        EXPECT_GE(l, previousLine) << i; // lines never go back as the index grows
        previousLine = l;
        EXPECT_EQ(layout.IndexAt(caret.center()), i) << i;
    }
    // A line feed's caret ends its paragraph's last line; the empty paragraph has its own line.
    const int feed = int(text.indexOf(u'\n'));
    EXPECT_EQ(lineOf(layout.CaretRect(feed)), 0);
    EXPECT_NEAR(layout.CaretPosition(feed).x(), 10 + Advance(QStringLiteral("第一段")), TOLERANCE);
    const int empty = int(text.indexOf(QStringLiteral("\n\n"))) + 1;
    EXPECT_EQ(layout.CaretPosition(empty).x(), 10);
    EXPECT_EQ(layout.CaretPosition(empty + 1).x(), 10);
    EXPECT_NE(lineOf(layout.CaretRect(empty)), lineOf(layout.CaretRect(empty + 1)));
    // Far right of the first wrapped line: the end of that line, not of the paragraph.
    const QRectF second = layout.LineRect(1);
    const int endOfSecond = layout.IndexAt(QPointF(5000, second.center().y()));
    EXPECT_LT(endOfSecond, text.indexOf(QStringLiteral("下一行")));
    EXPECT_GT(endOfSecond, feed);
}

// An empty text still shows a caret where typing would begin.
TEST(CaretInEmptyText, FollowsTheAlignment)
{
    struct Case
    {
        HAlign horizontal;
        VAlign vertical;
        qreal x;
        qreal centreY;
    };
    const qreal height = QFontMetricsF(RichTextLayout::DefaultFont(FONT_SIZE)).height();
    const Case cases[] = {
        {HAlign::Left, VAlign::Top, 10, 4 + height / 2},
        {HAlign::Center, VAlign::Middle, 10 + 280 / 2.0, 4 + 92 / 2.0},
        {HAlign::Right, VAlign::Bottom, 290, 96 - height / 2},
    };
    for (const Case &c : cases) {
        RichTextLayout layout;
        layout.SetWidth(300);
        layout.SetHeight(100);
        layout.SetMargins({10, 4, 10, 4});
        layout.SetHorizontalAlignment(c.horizontal);
        layout.SetVerticalAlignment(c.vertical);
        const QRectF caret = layout.CaretRect(0);
        EXPECT_NEAR(caret.left(), c.x, 0.01);
        EXPECT_NEAR(caret.center().y(), c.centreY, 0.01);
        EXPECT_NEAR(caret.height(), height, 0.01);
        EXPECT_EQ(layout.IndexAt(QPointF(150, 50)), 0);
    }
}

// A scrolled line draws only inside the box between the margins, shifted by the scroll, and
// answers link queries only where it is drawn.
TEST(HorizontalScroll, ClipsDrawingAndHits)
{
    const RichTextLayout::Margins margins{20, 0, 20, 0};
    const qreal width = 240;
    auto inkColumns = [&](std::optional<qreal> scroll) {
        RichTextLayout layout;
        layout.SetWordWrap(RichTextLayout::WordWrap::Off);
        layout.SetWidth(width);
        layout.SetMargins(margins);
        layout.SetHorizontalScroll(scroll);
        layout.SetMarkup(QStringLiteral("一二三四五六七<link=\"far\">甲乙丙丁戊己庚辛</link>"));
        QImage image(int(width) + 600, 60, QImage::Format_ARGB32_Premultiplied);
        // Twice: the second paint comes from the kept picture of the label.
        for (int pass = 0; pass < 2; ++pass) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            layout.Paint(painter, QPointF(300, 0));
        }
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    columns.push_back(x - 300);
                    break;
                }
            }
        }
        return columns;
    };
    const std::vector<int> unclipped = inkColumns(std::nullopt);
    ASSERT_FALSE(unclipped.empty());
    EXPECT_GT(unclipped.back(), width); // without a scroll the line runs out of the box
    for (const qreal scroll : {0.0, 100.0, 200.0}) {
        const std::vector<int> columns = inkColumns(scroll);
        ASSERT_FALSE(columns.empty()) << scroll;
        EXPECT_GE(columns.front(), margins.left) << scroll;
        EXPECT_LT(columns.back(), width - margins.right) << scroll;
    }

    RichTextLayout layout;
    layout.SetWordWrap(RichTextLayout::WordWrap::Off);
    layout.SetWidth(width);
    layout.SetMargins(margins);
    layout.SetMarkup(QStringLiteral("一二三四五六七<link=\"far\">甲乙丙丁戊己庚辛</link>"));
    const qreal y = layout.LineRect(0).center().y();
    const qreal linkStart = margins.left + Advance(QStringLiteral("一二三四五六七"));
    layout.SetHorizontalScroll(0.0);
    EXPECT_TRUE(layout.LinkRects(QStringLiteral("far")).isEmpty()); // wholly clipped
    EXPECT_EQ(layout.LinkAt(QPointF(linkStart + 5, y)), std::nullopt);
    layout.SetHorizontalScroll(linkStart - margins.left);
    const QList<QRectF> rects = layout.LinkRects(QStringLiteral("far"));
    ASSERT_EQ(rects.size(), 1);
    EXPECT_NEAR(rects[0].left(), margins.left, TOLERANCE);
    EXPECT_NEAR(rects[0].right(), width - margins.right, TOLERANCE);
    EXPECT_EQ(layout.LinkAt(QPointF(margins.left + 5, y)), QStringLiteral("far"));
    EXPECT_EQ(layout.LinkAt(QPointF(width - 5, y)), std::nullopt); // in the right margin
    EXPECT_EQ(layout.IndexAt(QPointF(margins.left + 1, y)), 7);
}

} // namespace
