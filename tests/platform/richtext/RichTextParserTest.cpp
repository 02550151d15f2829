/*
 * Checks RichTextParser by feeding it markup and comparing the plain text and styled runs that
 * come back. A table of cases drives one parameterised test, which also requires PlainText to
 * agree with the text from Parse. Three further tests build large or pseudo-random markup in loops
 * and check literal text, run merging and the ordering of runs. PrintTo sits in the Platform
 * namespace, next to RichText, so that GoogleTest finds it by argument-dependent lookup when a
 * comparison fails.
 */
#include "platform/richtext/RichTextParser.h"

#include "platform/richtext/RichText.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include <QColor>
#include <QString>

namespace Platform {

// Readable failures: the text and every run with its style.
void PrintTo(const RichText &rich, std::ostream *os)
{
    *os << '"' << rich.text.toStdString() << '"';
    // Runs are printed as half-open ranges, so a run covering the first two code units reads [0,2)
    // and a run that follows directly starts at 2.
    for (const RichText::Run &run : rich.runs) {
        *os << " [" << run.start << ',' << run.end() << ')';
        // Optional fields are printed only when set, so a missing colour looks different from a
        // black one. HexArgb puts alpha first: the markup colour #FF000080 is printed as
        // #80ff0000.
        if (run.color) {
            *os << " color=" << run.color->name(QColor::HexArgb).toStdString();
        }
        if (run.mark) {
            *os << " mark=" << run.mark->name(QColor::HexArgb).toStdString();
        }
        // The quotes keep a link that is present but empty visible as link="", unlike a run with
        // no link at all.
        if (run.link) {
            *os << " link=\"" << run.link->toStdString() << '"';
        }
        // The unit goes out as its enumerator number, so equal values in different units, such as
        // 20 pixels and 20 percent, can be told apart.
        if (run.size) {
            *os << " size=" << int(run.size->unit) << ':' << run.size->value;
        }
        *os << (run.underline ? " u" : "") << (run.bold ? " b" : "") << (run.italic ? " i" : "");
    }
}

} // namespace Platform

namespace {

using Platform::RichText;
using Platform::RichTextParser;
using Run = RichText::Run;
using Unit = RichText::FontSize::Unit;

// These constants must stay above kParseCases, whose entries copy them: within one translation
// unit, objects like these are initialised in order of definition.
const QColor RED(255, 0, 0);
const QColor BLUE(0, 0, 255);
const QColor BLACK(0, 0, 0);

// One row of the table: the markup goes in, and the text and runs must come out exactly.
struct ParseCase
{
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // ASCII letters, digits or underscores.
    const char *name;
    // UTF-8 and NUL-terminated, so a case cannot contain an embedded NUL.
    const char *markup;
    const char *text;
    // Offsets count UTF-16 code units of the resulting text, not bytes or markup positions;
    // U+1F600 alone gives a run of length 2. Unstyled text has no run, and neighbours differ in
    // style. For example, "<color=red>a<b>b</color>c</b>d" expects red for a, red and bold for b,
    // bold for c, and nothing for d.
    std::vector<Run> runs;
};

// Markup that must stay literal repeats itself as the text and has no runs. Gradient cases give
// each character its own step: with three characters from red to blue the positions are 0, 0.5 and
// 1, and the middle channels of 127.5 are expected as 0x80. A surrogate pair takes one step. A
// line feed takes none and shares the colour of the character after it, so "a\nbc" expects a
// middle run of length 2.
const ParseCase kParseCases[] = {
    {"PlainText", "你好 world", "你好 world", {}},
    {"Empty", "", "", {}},
    {"HexColour",
     "<color=#FF0000>红色</color>字",
     "红色字",
     {{.start = 0, .length = 2, .color = RED}}},
    {"HexColourWithAlpha",
     "a<color=#FF000080>b</color>",
     "ab",
     {{.start = 1, .length = 1, .color = QColor(255, 0, 0, 0x80)}}},
    {"NamedColourOfTheTimePrefix",
     "<color=black>[12:00:01]</color> 你来到了客栈",
     "[12:00:01] 你来到了客栈",
     {{.start = 0, .length = 10, .color = BLACK}}},
    {"NamedColourAnyCase", "<color=Red>x</color>", "x", {{.start = 0, .length = 1, .color = RED}}},
    {"QuotedColour",
     "<color=\"#0000FF\">x</color>",
     "x",
     {{.start = 0, .length = 1, .color = BLUE}}},
    {"ConverterHighlight",
     "<mark=#FF000033 style=\"background-color: #FF000033; padding: 2.75em;\">危险</mark>!",
     "危险!",
     {{.start = 0, .length = 2, .mark = QColor(255, 0, 0, 0x33)}}},
    {"ConverterLink",
     "去<link=\"look\"><u>看看</u></link>吧",
     "去看看吧",
     {{.start = 1, .length = 2, .link = QString("look"), .underline = true}}},
    {"BareLink",
     "<link=north>北</link>",
     "北",
     {{.start = 0, .length = 1, .link = QString("north")}}},
    {"LinkWithSpacesAndChinese",
     "<link=\"ask wang about 武功\">问</link>",
     "问",
     {{.start = 0, .length = 1, .link = QString("ask wang about 武功")}}},
    {"LinkWithQuotes",
     "<link=\"say \"hi\"\">说</link>",
     "说",
     {{.start = 0, .length = 1, .link = QString("say \"hi\"")}}},
    {"LinkWithAngleBrackets",
     "<link=\"say <hi> -> you\"><u>说</u></link>!",
     "说!",
     {{.start = 0, .length = 1, .link = QString("say <hi> -> you"), .underline = true}}},
    {"QuotedLinkCutByLineFeedIsLiteral", "<link=\"say a>b\nc\">x", "<link=\"say a>b\nc\">x", {}},
    {"EmptyLinkIsStillALink",
     "<link=\"\">x</link>",
     "x",
     {{.start = 0, .length = 1, .link = QString()}}},
    {"ColourAroundLink",
     "<color=#FF0000>a<link=\"go\"><u>b</u></link></color>c",
     "abc",
     {{.start = 0, .length = 1, .color = RED},
      {.start = 1, .length = 1, .color = RED, .link = QString("go"), .underline = true}}},
    {"NestedColoursResume",
     "<color=red>a<color=blue>b</color>c</color>d",
     "abcd",
     {{.start = 0, .length = 1, .color = RED},
      {.start = 1, .length = 1, .color = BLUE},
      {.start = 2, .length = 1, .color = RED}}},
    {"ClosingTagClosesItsOwnKind",
     "<color=red>a<b>b</color>c</b>d",
     "abcd",
     {{.start = 0, .length = 1, .color = RED},
      {.start = 1, .length = 1, .color = RED, .bold = true},
      {.start = 2, .length = 1, .bold = true}}},
    {"ConverterNestsUntilTheEnd",
     "<color=#FF0000>a<color=#00FF00>b</color></color>",
     "ab",
     {{.start = 0, .length = 1, .color = RED},
      {.start = 1, .length = 1, .color = QColor(0, 255, 0)}}},
    {"UnclosedTagRunsToTheEnd",
     "x<color=red>abc",
     "xabc",
     {{.start = 1, .length = 3, .color = RED}}},
    {"UnclosedUnderlineOverLineFeed",
     "<u>a\nb",
     "a\nb",
     {{.start = 0, .length = 3, .underline = true}}},
    {"UnknownTagIsLiteral", "<foo>x</foo>", "<foo>x</foo>", {}},
    {"HtmlImageIsLiteral", "<img src=x>", "<img src=x>", {}},
    {"HtmlAnchorIsLiteral", "<a href=\"x\">y</a>", "<a href=\"x\">y</a>", {}},
    {"HtmlEntityIsNotDecoded", "&lt;b&gt; &amp;", "&lt;b&gt; &amp;", {}},
    {"BoldWithAttributeIsLiteral", "<b onclick=x>y</b>", "<b onclick=x>y</b>", {}},
    {"StrayBrackets", "a < b > c", "a < b > c", {}},
    {"StrayOpenAtTheEnd", "1<", "1<", {}},
    {"StrayCloseFirst", ">x<", ">x<", {}},
    {"LessThanBeforeATag",
     "1<<color=red>2</color>",
     "1<2",
     {{.start = 2, .length = 1, .color = RED}}},
    {"TagCutByLineFeedIsLiteral", "<color=\nred>x", "<color=\nred>x", {}},
    {"BadHexIsLiteral", "<color=#GG0000>x</color>", "<color=#GG0000>x</color>", {}},
    {"UnknownNameIsLiteral", "<color=reddish>x</color>", "<color=reddish>x</color>", {}},
    {"ColourWithoutValueIsLiteral", "<color>x", "<color>x", {}},
    {"CloseWithoutOpenIsLiteral", "</u>x</color>", "</u>x</color>", {}},
    {"ExtraCloseIsLiteral", "<i>a</i></i>", "a</i>", {{.start = 0, .length = 1, .italic = true}}},
    {"BoldAndItalic",
     "<b>粗</b><i>斜</i>",
     "粗斜",
     {{.start = 0, .length = 1, .bold = true}, {.start = 1, .length = 1, .italic = true}}},
    {"AdjacentSameStyleMerges",
     "<u>a</u><u>b</u>",
     "ab",
     {{.start = 0, .length = 2, .underline = true}}},
    {"EmptyTagsLeaveNoRun", "<color=red></color>x", "x", {}},
    {"LineFeedsKept", "第一行\n第二行", "第一行\n第二行", {}},
    {"SizeInPixels",
     "<size=20>a</size><size=24px>b</size>",
     "ab",
     {{.start = 0, .length = 1, .size = RichText::FontSize{Unit::Pixels, 20}},
      {.start = 1, .length = 1, .size = RichText::FontSize{Unit::Pixels, 24}}}},
    {"RelativeSizes",
     "<size=+4>a</size><size=-6>b</size><size=150%>c</size>",
     "abc",
     {{.start = 0, .length = 1, .size = RichText::FontSize{Unit::Delta, 4}},
      {.start = 1, .length = 1, .size = RichText::FontSize{Unit::Delta, -6}},
      {.start = 2, .length = 1, .size = RichText::FontSize{Unit::Percent, 150}}}},
    {"BadSizesAreLiteral",
     "<size=abc>a<size=0>b<size=99999>c",
     "<size=abc>a<size=0>b<size=99999>c",
     {}},
    {"GradientThroughTwoStops",
     "<gradient=\"Horizontal\" color1=\"#FF0000\" color2=\"#0000FF\">abc</gradient>d",
     "abcd",
     {{.start = 0, .length = 1, .color = RED},
      {.start = 1, .length = 1, .color = QColor(0x80, 0, 0x80)},
      {.start = 2, .length = 1, .color = BLUE}}},
    {"GradientThroughThreeStopsIgnoresOtherAttributes",
     "<gradient=\"Horizontal\" name=\"x\" color1=\"#000000\" color2=\"#FFFFFF\" "
     "color3=\"#000000\">abcde</gradient>",
     "abcde",
     {{.start = 0, .length = 1, .color = BLACK},
      {.start = 1, .length = 1, .color = QColor(0x80, 0x80, 0x80)},
      {.start = 2, .length = 1, .color = QColor(255, 255, 255)},
      {.start = 3, .length = 1, .color = QColor(0x80, 0x80, 0x80)},
      {.start = 4, .length = 1, .color = BLACK}}},
    {"GradientSpansNestedStyles",
     "<gradient=\"Horizontal\" color1=\"#FF0000\" color2=\"#0000FF\">a<u>b</u>c</gradient>",
     "abc",
     {{.start = 0, .length = 1, .color = RED},
      {.start = 1, .length = 1, .color = QColor(0x80, 0, 0x80), .underline = true},
      {.start = 2, .length = 1, .color = BLUE}}},
    {"ColourInsideGradientWins",
     "<gradient=\"Horizontal\" color1=\"#FF0000\" "
     "color2=\"#0000FF\">a<color=black>b</color>c</gradient>",
     "abc",
     {{.start = 0, .length = 1, .color = RED},
      {.start = 1, .length = 1, .color = BLACK},
      {.start = 2, .length = 1, .color = BLUE}}},
    {"GradientCountsASurrogatePairOnce",
     "<gradient=\"Horizontal\" color1=\"#FF0000\" color2=\"#0000FF\">\U0001F600b</gradient>",
     "\U0001F600b",
     {{.start = 0, .length = 2, .color = RED}, {.start = 2, .length = 1, .color = BLUE}}},
    {"GradientSkipsLineFeeds",
     "<gradient=\"Horizontal\" color1=\"#FF0000\" color2=\"#0000FF\">a\nbc</gradient>",
     "a\nbc",
     {{.start = 0, .length = 1, .color = RED},
      {.start = 1, .length = 2, .color = QColor(0x80, 0, 0x80)},
      {.start = 3, .length = 1, .color = BLUE}}},
    {"GradientOfUnknownKindIsLiteral",
     "<gradient=\"Radial\" color1=\"#FF0000\">x",
     "<gradient=\"Radial\" color1=\"#FF0000\">x",
     {}},
    {"GradientWithoutStopsIsLiteral",
     "<gradient=\"Horizontal\">x",
     "<gradient=\"Horizontal\">x",
     {}},
};

// Needs no state of its own; it only carries the ParseCase that GetParam returns.
class Parsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(Parsing, GivesTextAndRuns)
{
    const ParseCase &c = GetParam();
    RichText expected;
    // Decoding comes first because run offsets refer to the QString: "危险" is two units there but
    // six bytes in the UTF-8 literal.
    expected.text = QString::fromUtf8(c.text);
    expected.runs = c.runs;
    const RichText parsed = RichTextParser::Parse(QString::fromUtf8(c.markup));
    // A non-fatal check, so PlainText is still compared when the runs differ.
    EXPECT_EQ(parsed, expected);
    EXPECT_EQ(RichTextParser::PlainText(QString::fromUtf8(c.markup)), expected.text);
}

INSTANTIATE_TEST_SUITE_P(Markup,
                         Parsing,
                         ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase> &info) {
                             // Names each test after its row, as in
                             // Markup/Parsing.GivesTextAndRuns/PlainText; the default would be the
                             // row's index, which shifts when rows are inserted.
                             return std::string(info.param.name);
                         });

// Hostile text: deep nesting, thousands of stray brackets and unclosed tags stay linear and keep
// every character that is not a valid tag.
TEST(ParsingHostileText, KeepsEveryLiteralCharacter)
{
    QString markup;
    QString expected;
    // Each pass opens a colour that is never closed, so nesting reaches 2000 levels. Only the
    // opening tag is consumed; the four characters "<<x>" remain, giving 8000 in all.
    for (int i = 0; i < 2000; ++i) {
        markup += QStringLiteral("<color=red><<x>");
        expected += QStringLiteral("<<x>");
    }
    const RichText parsed = RichTextParser::Parse(markup);
    EXPECT_EQ(parsed.text, expected);
    // Every level has the same colour, so the pieces must merge into one run. The check is fatal
    // because front() on an empty vector is undefined.
    ASSERT_EQ(parsed.runs.size(), 1u);
    EXPECT_EQ(parsed.runs.front().start, 0);
    EXPECT_EQ(parsed.runs.front().length, expected.size());
    EXPECT_EQ(parsed.runs.front().color, RED);
}

// Many link openings that never end must not make the parser go quadratic or lose text.
TEST(ParsingHostileText, UnendedQuotedLinks)
{
    QString markup;
    // Each quoted value lacks a quote directly followed by ">", so no opening is a valid tag.
    // Searching to the end again for each of the 20000 openings, over 180001 characters, would
    // take about 1.8 billion steps.
    for (int i = 0; i < 20000; ++i) {
        markup += QStringLiteral("<link=\"a>");
    }
    // A quote as the last character still ends no link, since no ">" follows it.
    markup += QStringLiteral("\"");
    const RichText parsed = RichTextParser::Parse(markup);
    EXPECT_EQ(parsed.text, markup);
    EXPECT_TRUE(parsed.runs.empty());
}

// Runs are sorted, never overlap, never empty, and stay inside the text, whatever the input.
TEST(ParsingHostileText, RunsStayWellFormed)
{
    // Mixes valid openings, closings that may have no opener, lone brackets, a line feed and a
    // non-ASCII character, so that tags overlap and break in arbitrary orders.
    const char *pieces[] = {"<color=red>",
                            "</color>",
                            "<u>",
                            "</u>",
                            "<link=a>",
                            "</link>",
                            "x",
                            "中",
                            "<",
                            ">",
                            "\n",
                            "<mark=#FF000033 a=b>",
                            "</mark>",
                            "<size=+2>",
                            "<gradient=\"Horizontal\" color1=red color2=blue>",
                            "</gradient>",
                            "</b>"};
    const int count = int(std::size(pieces));
    // The fixed seed makes every execution produce the same markup. The state carries over between
    // rounds, so they do not repeat one sequence.
    unsigned state = 12345;
    for (int round = 0; round < 200; ++round) {
        QString markup;
        for (int k = 0; k < 30; ++k) {
            // A linear congruential step; unsigned overflow wraps by definition, which a signed
            // type would not guarantee.
            state = state * 1103515245u + 12345u;
            // The upper bits pick the piece because the low bits of such a generator repeat in
            // short cycles. The cast keeps the modulus unsigned.
            markup += QString::fromUtf8(pieces[(state >> 16) % unsigned(count)]);
        }
        const RichText parsed = RichTextParser::Parse(markup);
        int previousEnd = 0;
        for (const RichText::Run &run : parsed.runs) {
            // Failures print the markup, which is enough to reproduce the case by itself.
            ASSERT_GT(run.length, 0) << markup.toStdString();
            // Equality is allowed because runs may touch: after a run ending at 2, a start of 2
            // passes and a start of 1 fails.
            ASSERT_GE(run.start, previousEnd) << markup.toStdString();
            previousEnd = run.end();
        }
        // With the runs in order, the last end is the largest, so one comparison bounds them all.
        // With no runs it is 0 and passes.
        ASSERT_LE(previousEnd, parsed.text.size()) << markup.toStdString();
    }
}

} // namespace
