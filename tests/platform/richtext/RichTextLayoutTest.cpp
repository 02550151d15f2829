/*
 * Lays out marked-up text with RichTextLayout and checks its line counts, rectangles, link answers
 * and painted pixels. Expected sizes mostly come from QFontMetricsF on the layout's own default
 * font, so they follow the font instead of being fixed numbers. Tables of placements, wrap widths,
 * alignments and fades drive parameterised tests, while single tests cover size changes, overflow,
 * caching and clipping. Geometry is read in the layout's own coordinates; painting goes into
 * transparent images whose alpha is then scanned. Several tests ask or paint twice, so that a kept
 * result has to match a fresh one.
 */
#include "platform/richtext/RichTextLayout.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

using Platform::RichTextLayout;

// Turns a row's name into the test's suffix. GoogleTest accepts only letters, digits and
// underscores there and needs the names within one table to be unique, so a new row must keep to
// both.
template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}
using HAlign = RichTextLayout::HorizontalAlignment;
using VAlign = RichTextLayout::VerticalAlignment;

// The layouts here are mostly left at their default font size, so this has to equal that default.
// If the default changed, the advances and em widths computed from this value would no longer
// match the measured lines.
constexpr int FONT_SIZE = 32;

// Measures with the font the layout itself hands out, so an expectation does not depend on a
// particular glyph width. Pass a size for text enlarged by a tag or by SetFontSize.
QFontMetricsF Metrics(int pixelSize = FONT_SIZE)
{
    return QFontMetricsF(RichTextLayout::DefaultFont(pixelSize));
}

// Width of the text on one unwrapped line in the regular face at the default size. Bold or resized
// text needs metrics of its own.
qreal Advance(const QString &text)
{
    return Metrics().horizontalAdvance(text);
}

// Guards the ground the other tests stand on: their em arithmetic takes a Chinese character to be
// one font size wide.
TEST(RichTextFont, DefaultIsTheCjkFont)
{
    const QFont font = RichTextLayout::DefaultFont(FONT_SIZE);
    // QFontInfo describes the font Qt really matched, while QFont would just repeat the request.
    // On a machine without this family the substitute's name shows up here.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(QFontInfo(font).pixelSize(), FONT_SIZE);
    // A family can match and still lack the glyph, in which case drawing would fall back to
    // another font with other metrics.
    EXPECT_TRUE(QFontMetricsF(font).inFont(QChar(u'武')));
}

// Link hit-testing in several placements of the same label: every drawn piece of a link answers
// with its identifier, the text between two links and the space around the text answer nothing.
struct LinkCase
{
    const char *name;
    qreal width; // 0: unbounded
    qreal height;
    RichTextLayout::Margins margins;
    HAlign horizontal;
    VAlign vertical;
};

// At about 32 pixels a character, "Wrapped" leaves 150 - 10 = 140 pixels, room for four. The
// eleven characters break as 走北方大, 道和南方, 小路吧, so both links are split over two lines and give more
// than one rectangle.
const LinkCase kLinkCases[] = {
    {"Unbounded", 0, 0, {}, HAlign::Left, VAlign::Top},
    {"Margins", 800, 0, {12, 7, 9, 3}, HAlign::Left, VAlign::Top},
    {"Centred", 800, 300, {10, 5, 10, 5}, HAlign::Center, VAlign::Middle},
    {"RightBottom", 800, 300, {0, 0, 20, 10}, HAlign::Right, VAlign::Bottom},
    {"Wrapped", 150, 0, {5, 5, 5, 5}, HAlign::Left, VAlign::Top},
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkHits : public ::testing::TestWithParam<LinkCase>
{
protected:
    void SetUp() override
    {
        const LinkCase &c = GetParam();
        layout.SetWidth(c.width);
        layout.SetHeight(c.height);
        layout.SetMargins(c.margins);
        layout.SetHorizontalAlignment(c.horizontal);
        layout.SetVerticalAlignment(c.vertical);
        // Both links are four full-width characters long, with one plain character before, between
        // and after them. The tests below aim at those three plain characters to find places
        // without a link.
        layout.SetMarkup(QStringLiteral("走<link=\"north\"><u>北方大道</u></link>和<link=\"south\">"
                                        "<u>南方小路</u></link>吧"));
    }

    RichTextLayout layout;
};

// Takes the rectangles from LinkRects and feeds points of them back into LinkAt, so the two must
// agree on where a link is. Adding up the widths also catches a piece that is missing or reported
// twice.
TEST_P(LinkHits, EveryPieceOfALinkAnswersItsIdentifier)
{
    for (const QString &id : {QStringLiteral("north"), QStringLiteral("south")}) {
        const QList<QRectF> rects = layout.LinkRects(id);
        ASSERT_FALSE(rects.isEmpty()) << id.toStdString();
        qreal covered = 0;
        for (const QRectF &rect : rects) {
            covered += rect.width();
            EXPECT_EQ(layout.LinkAt(rect.center()), id) << id.toStdString();
            // The probes sit one pixel inside the corners, so the result does not hang on whether
            // an edge counts as part of the rectangle or on rounding there.
            EXPECT_EQ(layout.LinkAt(rect.topLeft() + QPointF(1, 1)), id) << id.toStdString();
            EXPECT_EQ(layout.LinkAt(rect.bottomRight() - QPointF(1, 1)), id) << id.toStdString();
        }
        // All four characters of the link are covered, whatever the lines.
        EXPECT_NEAR(covered, Advance(QStringLiteral("北方大道")), 1.0);
    }
}

// Finds the gaps from the link rectangles themselves, so the same checks hold for each placement.
// Half a character's advance outside a link lands in the middle of the neighbouring plain
// character.
TEST_P(LinkHits, NothingBetweenOrAroundLinks)
{
    const QList<QRectF> north = layout.LinkRects(QStringLiteral("north"));
    const QList<QRectF> south = layout.LinkRects(QStringLiteral("south"));
    ASSERT_FALSE(north.isEmpty());
    ASSERT_FALSE(south.isEmpty());
    const QRectF lastNorth = north.back();
    const QRectF firstSouth = south.front();
    // Centres less than a pixel apart mean one line. If the links met across a line break, the
    // midpoint between their edges would not lie on 和 and would prove nothing.
    if (std::abs(lastNorth.center().y() - firstSouth.center().y()) < 1) {
        // Same line: the character "和" sits between them.
        ASSERT_LT(lastNorth.right(), firstSouth.left());
        const QPointF between((lastNorth.right() + firstSouth.left()) / 2, lastNorth.center().y());
        EXPECT_EQ(layout.LinkAt(between), std::nullopt);
    }
    // Before the first character ("走") and after the last ("吧").
    const QPointF before(north.front().left() - Advance(QStringLiteral("走")) / 2,
                         north.front().center().y());
    EXPECT_EQ(layout.LinkAt(before), std::nullopt);
    const QPointF after(south.back().right() + Advance(QStringLiteral("吧")) / 2,
                        south.back().center().y());
    EXPECT_EQ(layout.LinkAt(after), std::nullopt);
    // Above and below the text, and far to the right of it.
    EXPECT_EQ(layout.LinkAt(QPointF(north.front().center().x(), north.front().top() - 2)),
              std::nullopt);
    // Two pixels below the last piece of the second link, which is on the last line, so no further
    // line can answer.
    EXPECT_EQ(layout.LinkAt(QPointF(south.back().center().x(), south.back().bottom() + 2)),
              std::nullopt);
    // The widest box in the table is 800, so this point is outside each of them though level with
    // a link's line.
    EXPECT_EQ(layout.LinkAt(QPointF(5000, south.back().center().y())), std::nullopt);
    // An identifier that is absent from the markup gives an empty list, which callers can loop
    // over without a check.
    EXPECT_EQ(layout.LinkRects(QStringLiteral("west")), QList<QRectF>());
}

INSTANTIATE_TEST_SUITE_P(Placements, LinkHits, ::testing::ValuesIn(kLinkCases), CaseName<LinkCase>);

// The link sits where the font puts it: after "走" and the left margin, on the first line.
TEST(LinkPlacement, MatchesTheFontsAdvances)
{
    // No width is set, so the text stays on one line and the left edge is just the margin plus the
    // advance before it.
    RichTextLayout layout;
    layout.SetMargins({12, 7, 0, 0});
    layout.SetMarkup(QStringLiteral("走<link=\"north\">北方</link>"));
    const QList<QRectF> rects = layout.LinkRects(QStringLiteral("north"));
    ASSERT_EQ(rects.size(), 1);
    EXPECT_NEAR(rects[0].left(), 12 + Advance(QStringLiteral("走")), 1.0);
    EXPECT_NEAR(rects[0].width(), Advance(QStringLiteral("北方")), 1.0);
    EXPECT_NEAR(rects[0].top(), 7, 0.5);
    // With 32-pixel characters this is x = 12 + 16 = 28, the middle of 走. The link runs from 44 to
    // 108, and the next probe at 76 falls between its two characters. A height of 20 is within the
    // first line, which starts at 7.
    EXPECT_EQ(layout.LinkAt(QPointF(12 + Advance(QStringLiteral("走")) / 2, 20)), std::nullopt);
    EXPECT_EQ(layout.LinkAt(QPointF(12 + Advance(QStringLiteral("走北")), 20)),
              QStringLiteral("north"));
}

// Wrapping: how many lines, each line's height, and the preferred height they add up to.
struct WrapCase
{
    const char *name;
    const char *markup;
    qreal widthInEm; // content width in multiples of the font size; 0: unbounded
    RichTextLayout::WordWrap wrap;
    int lines;
};

// Widths are chosen around whole characters. 4.5 em is 144 pixels and holds four, so ten
// characters make 4 + 4 + 2, three lines. 4.01 em is 128.32 pixels, where the small excess absorbs
// rounding of an exact four-character fit. A line feed always opens another line: "一\n" counts
// two, and the blank paragraph in "LineFeeds" counts as one of its four.
const WrapCase kWrapCases[] = {
    {"CjkWrapsPerCharacter", "一二三四五六七八九十", 4.5, RichTextLayout::WordWrap::On, 3},
    {"CjkExactFit", "一二三四五六七八", 4.01, RichTextLayout::WordWrap::On, 2},
    {"CjkNoWrap", "一二三四五六七八九十", 4.5, RichTextLayout::WordWrap::Off, 1},
    {"Unbounded", "一二三四五六七八九十", 0, RichTextLayout::WordWrap::On, 1},
    {"LineFeeds", "一\n二\n\n三", 10, RichTextLayout::WordWrap::On, 4},
    {"TrailingLineFeed", "一\n", 10, RichTextLayout::WordWrap::On, 2},
    {"TagsTakeNoRoom",
     "<color=red>一二</color><u>三四</u><link=x>五六</link>",
     4.01,
     RichTextLayout::WordWrap::On,
     2},
    {"MixedScripts", "你好 hello 世界", 3.2, RichTextLayout::WordWrap::On, 3},
};

void PrintTo(const WrapCase &c, std::ostream *os)
{
    *os << c.name;
}

// The instantiation prefix makes this suite "Texts/Wrapping", so the plain Wrapping tests further
// down run as a separate suite without parameters.
class Wrapping : public ::testing::TestWithParam<WrapCase>
{
};

// Rebuilds the preferred height from its parts and compares it with the layout's answer. The
// margins and both spacings are non-zero, so leaving one out or counting it twice changes the sum.
TEST_P(Wrapping, LinesAndHeights)
{
    const WrapCase &c = GetParam();
    const RichTextLayout::Margins margins{10, 5, 10, 5};
    const qreal lineSpacing = 15;
    const qreal paragraphSpacing = 5;
    RichTextLayout layout;
    layout.SetMargins(margins);
    layout.SetLineSpacing(lineSpacing);
    layout.SetParagraphSpacing(paragraphSpacing);
    layout.SetWordWrap(c.wrap);
    layout.SetMarkup(QString::fromUtf8(c.markup));
    // The width given to the layout includes the margins, so they are added to the content width:
    // 4.5 em becomes 20 + 144 = 164. Zero must stay plain zero, since adding margins to it would
    // turn an unbounded case into a very narrow box.
    const qreal width
        = c.widthInEm > 0 ? margins.left + margins.right + c.widthInEm * FONT_SIZE : 0;
    // The width arrives after the markup, so the lines have to follow a width that changes once
    // text is present.
    layout.SetWidth(width);
    const qreal preferred = layout.PreferredHeight();

    const std::vector<qreal> heights = layout.LineHeights();
    // Stops on a wrong count, because the loops below index LineRect by the expected number of
    // lines.
    ASSERT_EQ(int(heights.size()), c.lines);
    EXPECT_EQ(layout.LineCount(), c.lines);
    for (qreal height : heights) {
        // Holds for blank lines too: a paragraph without characters is still as tall as a line of
        // text.
        EXPECT_NEAR(height, Metrics().height(), 1.0);
    }
    const int paragraphBreaks = int(QString::fromUtf8(c.markup).count(u'\n'));
    // Line spacing goes between each pair of neighbouring lines, and a line feed adds paragraph
    // spacing on top of it. "LineFeeds" has four lines and three feeds: 10 + 4 heights + 15 * 3 +
    // 5 * 3, which is 70 plus the heights.
    const qreal expected = margins.top + margins.bottom
                           + std::accumulate(heights.begin(), heights.end(), qreal(0))
                           + lineSpacing * (c.lines - 1) + paragraphSpacing * paragraphBreaks;
    EXPECT_NEAR(preferred, expected, 0.01);
    // Lines follow one another downwards without overlapping.
    for (int i = 1; i < c.lines; ++i) {
        EXPECT_GE(layout.LineRect(i).top(), layout.LineRect(i - 1).bottom());
    }
    // The right margin limits lines only when wrapping is on and a width is set; "CjkNoWrap" runs
    // past it by design.
    if (width > 0 && c.wrap == RichTextLayout::WordWrap::On) {
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_LE(layout.LineRect(i).right(), width - margins.right + 0.5) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Wrapping, ::testing::ValuesIn(kWrapCases), CaseName<WrapCase>);

// Where the lines "一二" and "一二三四" sit in a box for each alignment.
struct AlignCase
{
    const char *name;
    qreal width; // 0: unbounded, the widest line is the box
    qreal height;
    HAlign horizontal;
    VAlign vertical;
    // For the unbounded rows the box is the four-character line, so the two-character line has two
    // em to spare: centred it starts at 1 em, right-aligned at 2.
    qreal shortLeftInEm; // left edge of "一二", in font sizes from the left margin
    qreal topFraction;   // share of the free height above the text
};

// A width of 400 less margins of 20 leaves 380 pixels, or 11.875 em. The short line takes 2, so
// right alignment puts it 9.875 em in (316 pixels) and centring half of that (158). With the left
// margin of 10 the edges come to 326 and 168.
const AlignCase kAlignCases[] = {
    {"LeftTop", 400, 300, HAlign::Left, VAlign::Top, 0, 0},
    {"CenterMiddle", 400, 300, HAlign::Center, VAlign::Middle, (380 / 32.0 - 2) / 2, 0.5},
    {"RightBottom", 400, 300, HAlign::Right, VAlign::Bottom, 380 / 32.0 - 2, 1},
    {"JustifiedLastLineStaysLeft", 400, 0, HAlign::Justified, VAlign::Top, 0, 0},
    {"UnboundedCenter", 0, 0, HAlign::Center, VAlign::Top, 1, 0},
    {"UnboundedRight", 0, 0, HAlign::Right, VAlign::Bottom, 2, 0},
};

void PrintTo(const AlignCase &c, std::ostream *os)
{
    *os << c.name;
}

class Aligning : public ::testing::TestWithParam<AlignCase>
{
};

// Checks the first line's edges, then sets a link on that same line and queries its centre, so a
// placement that moved the rectangles but not the hit test would fail.
TEST_P(Aligning, PlacesLinesInTheBox)
{
    const AlignCase &c = GetParam();
    const RichTextLayout::Margins margins{10, 6, 10, 4};
    RichTextLayout layout;
    layout.SetMargins(margins);
    layout.SetWidth(c.width);
    layout.SetHeight(c.height);
    layout.SetHorizontalAlignment(c.horizontal);
    layout.SetVerticalAlignment(c.vertical);
    layout.SetMarkup(QStringLiteral("一二\n一二三四"));
    ASSERT_EQ(layout.LineCount(), 2);
    EXPECT_NEAR(layout.LineRect(0).left(), margins.left + c.shortLeftInEm * FONT_SIZE, 1.0);
    EXPECT_NEAR(layout.LineRect(0).width(), 2 * FONT_SIZE, 1.0);
    const qreal content = layout.PreferredHeight() - margins.top - margins.bottom;
    // Without a height the box is as tall as its text. The free height is then zero and the
    // vertical alignment has no effect, so "UnboundedRight" may ask for Bottom and still start at
    // the top margin.
    const qreal room = c.height > 0 ? c.height - margins.top - margins.bottom : content;
    EXPECT_NEAR(layout.LineRect(0).top(), margins.top + (room - content) * c.topFraction, 0.5);
    // Hit-testing follows the placement.
    layout.SetMarkup(QStringLiteral("<link=a>一二</link>\n一二三四"));
    EXPECT_EQ(layout.LinkAt(layout.LineRect(0).center()), QStringLiteral("a"));
    EXPECT_EQ(layout.LinkAt(layout.LineRect(1).center()), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Alignments,
                         Aligning,
                         ::testing::ValuesIn(kAlignCases),
                         CaseName<AlignCase>);

// Latin text breaks at the space, while the Chinese rows in the table may break after each
// character.
TEST(Wrapping, LatinWrapsAtWordsNotInside)
{
    RichTextLayout layout;
    const QString text = QStringLiteral("hello world");
    layout.SetMarkup(text);
    // Room for "hello wor" but not the whole text: "world" moves down whole.
    layout.SetWidth(Advance(QStringLiteral("hello wor")));
    ASSERT_EQ(layout.LineCount(), 2);
    // The second line measures as "world" alone, so neither the space nor part of the word stayed
    // behind or came along.
    EXPECT_NEAR(layout.LineRect(1).width(), Advance(QStringLiteral("world")), 1.0);
}

// An empty text has no lines at all, unlike a blank paragraph, which has one. Its size is the
// margins alone: 5 + 7 = 12 high and 10 + 10 = 20 wide, whatever width is asked about.
TEST(Wrapping, EmptyTextIsItsMargins)
{
    RichTextLayout layout;
    layout.SetMargins({10, 5, 10, 7});
    layout.SetMarkup(QString());
    EXPECT_EQ(layout.LineCount(), 0);
    EXPECT_DOUBLE_EQ(layout.PreferredHeight(300), 12);
    EXPECT_DOUBLE_EQ(layout.PreferredWidth(), 20);
    EXPECT_EQ(layout.LinkAt(QPointF(15, 8)), std::nullopt);
}

// Steps the width from 1200 down to 90 in strides of 37, so breaks fall at many different places
// in mixed Chinese, Latin, digits and tags.
TEST(Wrapping, NarrowerWidthNeverGivesFewerLines)
{
    RichTextLayout layout;
    layout.SetMarkup(QStringLiteral("<color=black>[12:00:01]</color> 你走进了一家客栈，店小二"
                                    "<link=\"ask xiao er\"><u>招呼</u></link>你坐下。Welcome!"));
    int previous = 0;
    qreal previousHeight = 0;
    for (qreal width = 1200; width >= 60; width -= 37) {
        const qreal height = layout.PreferredHeight(width);
        layout.SetWidth(width);
        // Asking about a width before setting it must give the same height as setting it and
        // asking without an argument.
        EXPECT_DOUBLE_EQ(layout.PreferredHeight(), height) << width;
        EXPECT_GE(layout.LineCount(), previous) << width;
        EXPECT_GE(height, previousHeight) << width;
        previous = layout.LineCount();
        previousHeight = height;
    }
}

// The three tags reach 64 pixels by different routes: as an absolute size, as 32 + 32, and as
// twice 32.
TEST(Sizes, BiggerSizeMakesTallerLine)
{
    const char *markups[]
        = {"小<size=64>大</size>", "小<size=+32>大</size>", "小<size=200%>大</size>"};
    RichTextLayout plain;
    plain.SetMarkup(QStringLiteral("小大"));
    const qreal plainHeight = plain.LineHeights().at(0);
    for (const char *markup : markups) {
        RichTextLayout layout;
        layout.SetMarkup(QString::fromUtf8(markup));
        const std::vector<qreal> heights = layout.LineHeights();
        ASSERT_EQ(heights.size(), 1u) << markup;
        // The largest run sets the height of the whole line, although the first character keeps
        // its normal size.
        EXPECT_NEAR(heights[0], Metrics(64).height(), 1.0) << markup;
        EXPECT_GT(heights[0], plainHeight * 1.5) << markup;
        // Each run is measured at its own size, about 32 + 64 pixels, so enlarging one character
        // must not widen its neighbour.
        EXPECT_NEAR(layout.PreferredWidth(),
                    Advance(QStringLiteral("小")) + Metrics(64).horizontalAdvance(u'大'),
                    1.0)
            << markup;
    }
}

TEST(Sizes, FontSizeChangeRemeasures)
{
    RichTextLayout layout;
    layout.SetMarkup(QStringLiteral("一二三四五六七八九十"));
    // Room for 161 pixels. Ten characters at 32 need 320 and fall into two lines of five; at 16
    // they need 160 and fit on one. The extra pixel covers rounding of the advances.
    layout.SetWidth(5 * 32 + 1);
    const qreal at32 = layout.PreferredHeight();
    EXPECT_EQ(layout.LineCount(), 2);
    layout.SetFontSize(16);
    const qreal at16 = layout.PreferredHeight();
    EXPECT_EQ(layout.LineCount(), 1);
    // Half the lines at half the size is roughly a quarter of the height, so this fails if either
    // the old breaks or the old line height survived the size change.
    EXPECT_LT(at16, at32 / 2);
    EXPECT_NEAR(layout.PreferredWidth(),
                Metrics(16).horizontalAdvance(QStringLiteral("一二三四五六七八九十")),
                1.0);
}

// The widest paragraph is the bold one in the middle, so the width cannot come from the first or
// last line by accident.
TEST(PreferredSize, WidestParagraphPlusMargins)
{
    RichTextLayout layout;
    layout.SetMargins({10, 5, 10, 5});
    layout.SetMarkup(QStringLiteral("一二\n<b>一二三四</b>\n三"));
    // The expected width needs bold metrics, since a bold face can have other advances than the
    // regular one.
    const qreal widest = QFontMetricsF([] {
                             QFont bold = RichTextLayout::DefaultFont(FONT_SIZE);
                             bold.setBold(true);
                             return bold;
                         }())
                             .horizontalAdvance(QStringLiteral("一二三四"));
    EXPECT_NEAR(layout.PreferredWidth(), 20 + widest, 1.0);
    const QSizeF size = layout.PreferredSize();
    EXPECT_NEAR(size.width(), 20 + widest, 1.0);
    EXPECT_EQ(layout.LineCount(), 3);
    EXPECT_DOUBLE_EQ(size.height(), layout.PreferredHeight());
    // Tags vanish from the plain text while line feeds stay, so its indices count shown characters
    // and line breaks.
    EXPECT_EQ(layout.PlainText(), QStringLiteral("一二\n一二三四\n三"));
}

// Overflow within a box three lines high of a five-line text.
TEST(Overflow, TruncateAndEllipsisDrawOnlyWholeLines)
{
    const QString markup = QStringLiteral("一\n二\n三\n<link=\"four\">四</link>\n五");
    // Measured in a layout without a height, so the box below can be sized from true line heights
    // instead of a guess.
    RichTextLayout measure;
    measure.SetMarkup(markup);
    const std::vector<qreal> heights = measure.LineHeights();
    ASSERT_EQ(heights.size(), 5u);
    const qreal threeLines = heights[0] + heights[1] + heights[2];
    const qreal lineHeight = heights[0];
    for (const auto overflow : {RichTextLayout::Overflow::Overflow,
                                RichTextLayout::Overflow::Truncate,
                                RichTextLayout::Overflow::Ellipsis}) {
        RichTextLayout layout;
        layout.SetMarkup(markup);
        layout.SetWidth(400);
        // The spare pixel keeps the third line whole despite rounding and is far too little for
        // the fourth.
        layout.SetHeight(threeLines + 1);
        layout.SetOverflow(overflow);
        // The count covers laid-out lines, drawn or not, so LineRect(3) stays valid in the two
        // modes that leave the fourth line out.
        EXPECT_EQ(layout.LineCount(), 5);
        const QRectF four = layout.LineRect(3);
        const std::optional<QString> hit = layout.LinkAt(four.center());
        if (overflow == RichTextLayout::Overflow::Overflow) {
            EXPECT_EQ(hit, QStringLiteral("four"));
        } else {
            EXPECT_EQ(hit, std::nullopt) << "a line that is not drawn has no link";
        }
        // Six lines tall, so a fourth or fifth line that was drawn lands inside the image and is
        // not hidden by its edge.
        QImage image(400, int(lineHeight * 6), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&image);
            layout.Paint(painter, QPointF(0, 0));
        }
        // Tells whether a band of rows holds a pixel that is not fully transparent. The bounds are
        // clamped to the image, so a line rectangle reaching past it is harmless.
        auto inked = [&image](int top, int bottom) {
            for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) > 0) {
                        return true;
                    }
                }
            }
            return false;
        };
        EXPECT_TRUE(inked(int(layout.LineRect(2).top()), int(layout.LineRect(2).bottom())));
        // Starts two pixels into the fourth line, so edge pixels that spill over from the third
        // are not taken for its ink.
        EXPECT_EQ(inked(int(four.top()) + 2, image.height()),
                  overflow == RichTextLayout::Overflow::Overflow);
        // The last drawn line says that more follows with "…" after its character.
        const QRectF three = layout.LineRect(2);
        // Stays at -1 on a blank band, below the column of real ink.
        int rightmost = -1;
        for (int y = int(three.top()); y < int(three.bottom()); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        if (overflow == RichTextLayout::Overflow::Ellipsis) {
            // LineRect still describes the line without its "…", so ink well to the right of that
            // rectangle can only be the added dots. In the other modes the ink has to end at the
            // rectangle, give or take a pixel.
            EXPECT_GT(rightmost, three.right() + 4);
        } else {
            EXPECT_LE(rightmost, three.right() + 1);
        }
    }
}

// The box is 160 pixels wide and the ten characters need 320. The link starts after six of them,
// at about 192, so it lies wholly in the part that is cut away. The height of 200 leaves the width
// as the sole reason for cutting.
TEST(Overflow, EllipsisCutsAWideLineAndItsLink)
{
    RichTextLayout layout;
    layout.SetWordWrap(RichTextLayout::WordWrap::Off);
    layout.SetOverflow(RichTextLayout::Overflow::Ellipsis);
    layout.SetMarkup(QStringLiteral("一二三四五六<link=\"tail\">七八九十</link>"));
    const qreal width = 5 * FONT_SIZE;
    layout.SetWidth(width);
    layout.SetHeight(200);
    ASSERT_EQ(layout.LineCount(), 1);
    EXPECT_TRUE(layout.LinkRects(QStringLiteral("tail")).isEmpty());
    // About 224 pixels in, where the link's second character would be if the line were drawn in
    // full.
    EXPECT_EQ(layout.LinkAt(QPointF(Advance(QStringLiteral("一二三四五六七")), 10)), std::nullopt);

    // The image is 360 pixels wide, more than the uncut line, so characters drawn past the box
    // would be seen.
    QImage image(int(width) + 200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        layout.Paint(painter, QPointF(0, 0));
    }
    int rightmost = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                rightmost = std::max(rightmost, x);
            }
        }
    }
    // Ink inside the box, ellipsis included; nothing of the cut characters beyond it.
    EXPECT_GT(rightmost, width - 2 * FONT_SIZE);
    // One pixel of slack allows for a smoothed glyph edge on the border of the box.
    EXPECT_LE(rightmost, width + 1);
}

// Colours, highlights and the alpha passed to Paint reach the pixels.
TEST(Painting, ColoursHighlightsAndAlpha)
{
    RichTextLayout layout;
    layout.SetColor(QColor(0, 255, 0));
    // A full block fills its cell with solid colour, so a sample from its middle is not a smoothed
    // edge. The highlighted space has no ink of its own and shows the highlight alone. The last
    // block has no tag and takes the colour set on the layout.
    layout.SetMarkup(QStringLiteral("<color=#FF0000>█</color><mark=#0000FF80> </mark>█"));
    const qreal block = Advance(QStringLiteral("█"));
    const qreal space = Advance(QStringLiteral(" "));
    const QRectF line = layout.LineRect(0);
    ASSERT_GT(block, 4);
    for (const qreal alpha : {1.0, 0.5}) {
        QImage image(int(line.right()) + 10, int(line.bottom()) + 10, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            layout.Paint(painter, QPointF(0, 0), alpha);
        }
        const int y = int(line.center().y());
        const QColor red = image.pixelColor(int(block / 2), y);
        EXPECT_GT(red.red(), 200);
        EXPECT_LT(red.green(), 30);
        EXPECT_NEAR(red.alpha(), 255 * alpha, 3);
        const QColor mark = image.pixelColor(int(block + space / 2), y);
        EXPECT_GT(mark.blue(), 200);
        // The highlight's own alpha and the one given to Paint multiply: 128 at full alpha, 64 at
        // one half. The tolerance of 3 leaves room for rounding in the blend.
        EXPECT_NEAR(mark.alpha(), 0x80 * alpha, 3);
        const QColor green = image.pixelColor(int(block + space + block / 2), y);
        EXPECT_GT(green.green(), 200);
        EXPECT_LT(green.red(), 30);
        EXPECT_NEAR(green.alpha(), 255 * alpha, 3);
    }
}

TEST(Painting, OriginMovesEverything)
{
    RichTextLayout layout;
    layout.SetMarkup(QStringLiteral("█"));
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        layout.Paint(painter, QPointF(100, 100));
    }
    const QRectF line = layout.LineRect(0);
    // LineRect does not include the paint origin. The spot it names is therefore empty in the
    // image, and the ink is found 100 pixels further along both axes.
    EXPECT_EQ(qAlpha(image.pixel(int(line.center().x()), int(line.center().y()))), 0);
    EXPECT_EQ(qAlpha(image.pixel(100 + int(line.center().x()), 100 + int(line.center().y()))), 255);
}

// The markup has both a highlight and a glyph, so neither the background nor the text may leave a
// trace at zero alpha.
TEST(Painting, ZeroAlphaDrawsNothing)
{
    RichTextLayout layout;
    layout.SetMarkup(QStringLiteral("<mark=#FF0000>█</mark>"));
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        layout.Paint(painter, QPointF(0, 0), 0.0);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
        }
    }
}

// Measuring for another width (as a layout group does) leaves the box and its lines alone.
TEST(Caching, MeasuringAnotherWidthKeepsTheBox)
{
    const QString markup = QStringLiteral("一二三四五六<link=\"x\">七八</link>九十");
    // A second layout really set to width 100 supplies the answers the first must give when merely
    // asked about that width.
    RichTextLayout narrow;
    narrow.SetMarkup(markup);
    narrow.SetWidth(100);
    RichTextLayout layout;
    layout.SetMarkup(markup);
    layout.SetWidth(1000);
    const qreal wide = layout.PreferredHeight();
    const QList<QRectF> link = layout.LinkRects(QStringLiteral("x"));
    // Repeating the questions and switching the box back and forth means later rounds may meet
    // results kept from earlier ones, which must not be mixed up between the widths.
    for (int round = 0; round < 3; ++round) {
        EXPECT_DOUBLE_EQ(layout.PreferredHeight(100), narrow.PreferredHeight());
        EXPECT_GT(layout.PreferredHeight(100), wide);
        // Zero means unbounded here too. The text needs about 320 pixels, so it takes one line
        // both unbounded and at 1000, and the heights agree.
        EXPECT_DOUBLE_EQ(layout.PreferredHeight(0), wide);
        EXPECT_DOUBLE_EQ(layout.PreferredHeight(), wide);
        EXPECT_EQ(layout.LineCount(), 1);
        EXPECT_EQ(layout.LinkRects(QStringLiteral("x")), link);
        // Swapping the box between the two widths gives each its own lines.
        layout.SetWidth(100);
        EXPECT_EQ(layout.LineCount(), narrow.LineCount());
        EXPECT_EQ(layout.LinkRects(QStringLiteral("x")), narrow.LinkRects(QStringLiteral("x")));
        layout.SetWidth(1000);
    }
}

// Changing only the placement keeps the measured lines, and a changed text is measured anew.
TEST(Caching, SettersThatChangeNothingKeepResults)
{
    RichTextLayout layout;
    layout.SetMarkup(QStringLiteral("一二三四五六七八九十"));
    // 97 pixels hold three characters, so ten of them break as 3 + 3 + 3 + 1, four lines.
    layout.SetWidth(3 * 32 + 1);
    EXPECT_NEAR(layout.PreferredHeight(), 4 * Metrics().height(), 2);
    layout.SetMarkup(QStringLiteral("一二三四五六七八九十"));
    // A height of 20 is below even one line, yet the count after it is still four: height and
    // vertical alignment place the lines but do not break them.
    layout.SetHeight(20);
    layout.SetVerticalAlignment(VAlign::Bottom);
    EXPECT_EQ(layout.LineCount(), 4);
    layout.SetMarkup(QStringLiteral("一二"));
    EXPECT_EQ(layout.LineCount(), 1);
    layout.SetText(Platform::RichText{QStringLiteral("一二三四"), {}});
    // The width is still 97, so four characters wrap into two lines. The box settings outlive a
    // change of text.
    EXPECT_EQ(layout.LineCount(), 2);
    EXPECT_EQ(layout.PlainText(), QStringLiteral("一二三四"));
    // Markup equal to what was parsed before the plain SetText is parsed again.
    layout.SetMarkup(QStringLiteral("一二"));
    EXPECT_EQ(layout.LineCount(), 1);
}

} // namespace

namespace {

// Labels showing the same text share what was laid out; changing one never changes another.
TEST(Caching, SharedTextsStayIndependent)
{
    const QString markup = QStringLiteral("一二三四五六<link=\"x\">七八</link>九十");
    RichTextLayout a;
    RichTextLayout b;
    a.SetMarkup(markup);
    b.SetMarkup(markup);
    EXPECT_EQ(a.LineCount(), 1);
    EXPECT_EQ(b.LineCount(), 1);
    // From here on the two layouts hold equal text but different boxes: one line for the first,
    // four right-aligned lines for the second.
    b.SetWidth(3 * 32 + 1);
    b.SetHorizontalAlignment(HAlign::Right);
    EXPECT_EQ(b.LineCount(), 4);
    EXPECT_EQ(a.LineCount(), 1);
    EXPECT_EQ(a.LinkRects(QStringLiteral("x")).size(), 1);
    EXPECT_NEAR(a.LinkRects(QStringLiteral("x")).front().left(),
                Advance(QStringLiteral("一二三四五六")),
                1);
    // The link's centre in the wide layout is about 224 pixels in, far outside the 97-pixel box of
    // the narrow one, so an answer here would mean it was using the other's geometry.
    EXPECT_EQ(b.LinkAt(a.LinkRects(QStringLiteral("x")).front().center()), std::nullopt);
    // Thousands of other texts later, both still answer as before.
    for (int i = 0; i < 2000; ++i) {
        RichTextLayout other;
        other.SetMarkup(QString::number(i));
        ASSERT_EQ(other.LineCount(), 1);
    }
    EXPECT_EQ(a.LineCount(), 1);
    EXPECT_EQ(b.LineCount(), 4);
    const QList<QRectF> rects = b.LinkRects(QStringLiteral("x"));
    ASSERT_FALSE(rects.isEmpty());
    EXPECT_EQ(b.LinkAt(rects.front().center()), QStringLiteral("x"));
}

// Below full opacity the label's picture is blended: every pixel keeps its place and its alpha
// is scaled, whatever the painter's scale, position and opacity.
struct FadeCase
{
    const char *name;
    qreal scale;
    QPointF translation;
    QPointF origin;
    // The painter's opacity and the alpha given to Paint multiply. In "Both" that is 0.5 * 0.5 =
    // 0.25, so a solid pixel of 255 ends near 64.
    qreal painterOpacity;
    qreal alpha;
};

const FadeCase kFadeCases[] = {
    {"Plain", 1, {0, 0}, {0, 0}, 1, 0.5},
    {"Origin", 1, {0, 0}, {13, 7}, 1, 0.5},
    {"SubPixel", 1, {10.25, 3.5}, {0.5, 0.75}, 1, 0.5},
    {"CanvasScale", 0.5, {4, 6}, {20, 10}, 1, 0.5},
    {"Enlarged", 1.75, {0, 0}, {3, 2}, 1, 0.25},
    {"GroupAlpha", 1, {0, 0}, {5, 5}, 0.5, 1.0},
    {"Both", 0.8, {1.5, 0}, {5, 5}, 0.5, 0.5},
};

void PrintTo(const FadeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Two lines that mix coloured, highlighted, slanted, underlined and linked text, so glyph ink,
// backgrounds and decoration lines all pass through the same painting path.
const QString FADE_MARKUP
    = QStringLiteral("<color=#FF0000>红色</color>的<mark=#0000FF80>字</mark>\n"
                     "<i>斜体</i><u>下划线</u><link=a>招呼</link>");

// Paints one layout into a fresh transparent image. The painter's opacity and the label's alpha
// stay separate arguments, so a test can fade by either route. The layout comes by reference,
// which lets repeated calls meet what an earlier paint of the same object kept.
QImage Render(RichTextLayout &layout,
              const QTransform &transform,
              QPointF origin,
              qreal painterOpacity,
              qreal alpha)
{
    QImage image(400, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setTransform(transform);
    painter.setOpacity(painterOpacity);
    layout.Paint(painter, origin, alpha);
    return image;
}

// The smallest rectangle around pixels with some alpha. It starts as a null rectangle, which adds
// nothing when united with another, so a blank image gives a null result.
QRect InkRect(const QImage &image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

class Fading : public ::testing::TestWithParam<FadeCase>
{
};

TEST_P(Fading, ScalesAlphaInPlace)
{
    const FadeCase &c = GetParam();
    // Qt applies the left factor first, so the translation is in device pixels and is not scaled.
    // For "CanvasScale" the origin (20, 10) becomes (10, 5), then moves by (4, 6) to (14, 11).
    const QTransform transform = QTransform::fromScale(c.scale, c.scale)
                                 * QTransform::fromTranslate(c.translation.x(), c.translation.y());
    RichTextLayout full;
    full.SetColor(QColor(20, 20, 20));
    full.SetWidth(300);
    full.SetMarkup(FADE_MARKUP);
    // The reference is painted with the same transform and origin but fully opaque, so position
    // and smoothing match and the alpha is the one thing that may differ.
    const QImage direct = Render(full, transform, c.origin, 1, 1);
    RichTextLayout fading;
    fading.SetColor(QColor(20, 20, 20));
    fading.SetWidth(300);
    fading.SetMarkup(FADE_MARKUP);
    const qreal opacity = c.painterOpacity * c.alpha;
    // Twice: the second paint reuses the picture.
    for (int round = 0; round < 2; ++round) {
        const QImage faded = Render(fading, transform, c.origin, c.painterOpacity, c.alpha);
        int inked = 0;
        for (int y = 0; y < direct.height(); ++y) {
            for (int x = 0; x < direct.width(); ++x) {
                // A smoothed edge pixel of alpha 200 at opacity 0.25 is expected at 50. The
                // tolerance of 2 covers rounding when the blend is done in 8 bits.
                const int expected = int(std::lround(qAlpha(direct.pixel(x, y)) * opacity));
                ASSERT_NEAR(qAlpha(faded.pixel(x, y)), expected, 2)
                    << x << ',' << y << " round " << round;
                inked += qAlpha(direct.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        // Two blank images would pass the comparison, so a minimum of ink is required. Area grows
        // with the square of the scale: 200 pixels at 0.5 and 2450 at 1.75.
        EXPECT_GT(inked, int(800 * c.scale * c.scale));
    }
    // The ink keeps the size the scale gives it.
    const QRect unscaled = InkRect(Render(full, QTransform(), QPointF(0, 0), 1, 1));
    const QRect scaled = InkRect(direct);
    // Each edge may shift to a neighbouring pixel, and a source pixel covers as many device pixels
    // as the scale, so the tolerance grows with it.
    EXPECT_NEAR(scaled.width(), unscaled.width() * c.scale, 2 + c.scale);
    EXPECT_NEAR(scaled.height(), unscaled.height() * c.scale, 2 + c.scale);
}

INSTANTIATE_TEST_SUITE_P(Transforms, Fading, ::testing::ValuesIn(kFadeCases), CaseName<FadeCase>);

// A label lands on the whole device pixel nearest to where it is painted.
TEST(Painting, LandsOnTheNearestWholePixel)
{
    struct Case
    {
        QPointF translation;
        QPointF origin;
        QPoint expected;
    };
    // Translation and origin are added before rounding. 10.25 + 13 = 23.25 goes to 23, and 2 +
    // 40.8 = 42.8 goes to 43; rounding the parts first could give another pixel.
    const Case cases[] = {
        {{0, 0}, {0, 0}, {0, 0}},
        {{10.25, 3.3}, {13, 7}, {23, 10}},
        {{0.4, 0.6}, {0, 0}, {0, 1}},
        {{-5, 2}, {30.2, 40.8}, {25, 43}},
    };
    RichTextLayout layout;
    layout.SetMarkup(FADE_MARKUP);
    const QImage reference = Render(layout, QTransform(), QPointF(0, 0), 1, 1);
    const QRect referenceInk = InkRect(reference);
    for (const Case &c : cases) {
        const QImage image = Render(layout,
                                    QTransform::fromTranslate(c.translation.x(), c.translation.y()),
                                    c.origin,
                                    1,
                                    1);
        EXPECT_EQ(InkRect(image), referenceInk.translated(c.expected))
            << c.translation.x() << ',' << c.translation.y();
        // Compares the pixels themselves after the bounding boxes: a label drawn at a fraction of
        // a pixel could keep its box and still have different smoothing at the edges.
        EXPECT_EQ(image.copy(referenceInk.translated(c.expected)), reference.copy(referenceInk));
    }
}

// A rotating painter gets the glyphs themselves, faded as asked.
TEST(Painting, RotatedPainterStillDraws)
{
    RichTextLayout layout;
    layout.SetMarkup(QStringLiteral("<color=#FF0000>█</color>"));
    QTransform rotation;
    // In Qt the later call acts on the points first, so the label turns about its own origin and
    // is then moved to (100, 20), which keeps it inside the image.
    rotation.translate(100, 20);
    rotation.rotate(30);
    const QImage full = Render(layout, rotation, QPointF(0, 0), 1, 1);
    const QImage half = Render(layout, rotation, QPointF(0, 0), 1, 0.5);
    // Rotated edges are smoothed and have mixed alpha, so the maxima are compared; they come from
    // the solid inside of the block. Half of 255 rounds to 128.
    int maxFull = 0;
    int maxHalf = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            maxFull = std::max(maxFull, qAlpha(full.pixel(x, y)));
            maxHalf = std::max(maxHalf, qAlpha(half.pixel(x, y)));
        }
    }
    EXPECT_EQ(maxFull, 255);
    EXPECT_NEAR(maxHalf, 128, 3);
    const QRect upright
        = InkRect(Render(layout, QTransform::fromTranslate(100, 20), QPointF(0, 0), 1, 1));
    // Different ink bounds show that the rotation was not dropped, and the overlap checked next
    // shows that the label stayed near its origin.
    EXPECT_NE(InkRect(full), upright);
    EXPECT_TRUE(InkRect(full).intersects(upright));
}

// Long lines fill the shared cache by their weight, not their number: after many of them the
// cache keeps few, within its byte bound, while short lines are kept by the hundred.
TEST(LayoutCache, IsBoundedByTheBytesItHolds)
{
    QString longText;
    for (int i = 0; i < 16384; ++i) {
        // 7919 and 20000 have no common factor, so the 16384 characters are all different. They
        // lie between U+4E00 and U+9C1F, within the main block of Chinese characters.
        longText += QChar(0x4E00 + (i * 7919) % 20000);
    }
    for (int i = 0; i < 60; ++i) {
        RichTextLayout layout;
        QString text = longText;
        // Overwrites six characters with a six-digit number, which makes each text distinct while
        // its length stays the same.
        text.replace(0, 6, QString::number(100000 + i));
        layout.SetText(Platform::RichText{text, {}});
        layout.SetWidth(1000);
        // About 31 characters fit in 1000 pixels, so the text takes over 500 lines. Asking for the
        // height makes the layout do that work before the cache is checked.
        EXPECT_GT(layout.PreferredHeight(), 1000);
        // Checked after each text, so the bound has to hold while the cache fills and not just at
        // the end.
        EXPECT_LE(RichTextLayout::CachedBytes(), RichTextLayout::CacheByteBound());
    }
    // Sixty distinct texts went in, so fewer than sixty left means that entries were dropped.
    EXPECT_LT(RichTextLayout::CachedTexts(), 60u);
    for (int i = 0; i < 600; ++i) {
        RichTextLayout layout;
        layout.SetText(Platform::RichText{QStringLiteral("短句 %1").arg(i), {}});
        layout.SetWidth(1000);
        (void)layout.PreferredHeight();
    }
    // Six hundred short texts were just added and at least 500 remain, so a small limit on the
    // number of entries would fail here even with bytes to spare.
    EXPECT_GE(RichTextLayout::CachedTexts(), 500u);
    EXPECT_LE(RichTextLayout::CachedBytes(), RichTextLayout::CacheByteBound());
}

// A label far taller than the painter's clip shapes only the lines inside it.
TEST(Painting, LinesOutsideTheClipAreSkipped)
{
    QString text;
    // The trailing line feed adds a blank line, so the label has 201 lines.
    for (int i = 0; i < 200; ++i) {
        text += QStringLiteral("第%1行\n").arg(i);
    }
    RichTextLayout layout;
    layout.SetText(Platform::RichText{text, {}});
    layout.SetFontSize(20);
    QImage whole(200, 200, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    // The clip covers half of the image, so skipping that looked at the image's size instead would
    // take in about twice as many lines.
    painter.setClipRect(QRect(0, 0, 200, 100));
    layout.Paint(painter, QPointF(0, 0));
    painter.end();
    EXPECT_GT(layout.LastPaintedLines(), 0);
    // Lines of at least about 20 pixels put around five inside the 100-pixel clip. The limit of 20
    // leaves room for a few extra at the edges but is far from the full label.
    EXPECT_LT(layout.LastPaintedLines(), 20) << "of " << layout.LineCount();
}

} // namespace
