/*
 * Checks the conversion of ANSI colour sequences to rich text tags against literal expected
 * strings. Seq, Mark and Color build the input sequences and opening tags, and the parameterized
 * suites compare Convert's results with them for each palette entry and each named case. Other
 * tests cover empty input, StripAnsiCodes and the debug lines that Convert logs, and one runs both
 * functions on the same inputs to show that they recognise the same sequences.
 */
#include "text/AnsiToRichTextConverter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

const QString E = QStringLiteral("\x1b");

QString Seq(const char *parameters)
{
    return E + QLatin1Char('[') + QLatin1String(parameters) + QLatin1Char('m');
}

QString Mark(const QString &color)
{
    return QStringLiteral("<mark=") + color + QStringLiteral(" style=\"background-color: ") + color
           + QStringLiteral("; padding: 2.75em;\">");
}

QString Color(const QString &color)
{
    return QStringLiteral("<color=") + color + QLatin1Char('>');
}

struct TableEntry
{
    const char *key;
    const char *color;
};

// The server's palette, as the rich text must show it.
const TableEntry kPalette[] = {
    {"30", "#000000"},     {"31", "#FF0000"},     {"32", "#00FF00"},     {"33", "#FFFF00"},
    {"34", "#0000FF"},     {"35", "#FF00FF"},     {"36", "#00FFFF"},     {"37", "#FFFFFF"},
    {"40", "#00000030"},   {"41", "#FF000033"},   {"42", "#00FF0033"},   {"43", "#FFFF0033"},
    {"44", "#0000FF33"},   {"45", "#FF00FF33"},   {"46", "#00FFFF33"},   {"47", "#FFFFFF33"},
    {"1;31", "#FF4444"},   {"1;32", "#44FF44"},   {"1;33", "#FFFF44"},   {"1;34", "#4444FF"},
    {"1;35", "#FF44FF"},   {"1;36", "#44FFFF"},   {"1;37", "#FFFFFF"},   {"41;1", "#FF444433"},
    {"42;1", "#44FF4433"}, {"43;1", "#FFFF4433"}, {"44;1", "#4444FF33"}, {"45;1", "#FF44FF33"},
    {"46;1", "#44FFFF33"}, {"47;1", "#FFFFFF33"},
};

class PaletteEntry : public ::testing::TestWithParam<TableEntry>
{
};

TEST_P(PaletteEntry, OpensItsTagAroundTheWordAndClosesAtReset)
{
    const TableEntry entry = GetParam();
    const QString color = QLatin1String(entry.color);
    EXPECT_EQ(AnsiToRichTextConverter::ColorMap().value(QLatin1String(entry.key)), color);

    // The closing sequence holds 37, which is white in the palette, yet its 0 makes the whole
    // sequence a reset: the expected text has no white tag before the y.
    const QString input
        = Seq(entry.key) + QStringLiteral("字x") + Seq("2;37;0") + QStringLiteral("y");
    // Background keys start with 4 even with the bold parameter (41;1), whereas bold text colours
    // start with 1 (1;31), so the first character is enough.
    const bool background = entry.key[0] == '4';
    const QString expected = background ? Mark(color) + QStringLiteral("字x</mark>y")
                                        : Color(color) + QStringLiteral("字x</color>y");
    EXPECT_EQ(AnsiToRichTextConverter::Convert(input), expected);
}

INSTANTIATE_TEST_SUITE_P(ColorMap, PaletteEntry, ::testing::ValuesIn(kPalette));

TEST(AnsiToRichTextConverter, ColorMapHasExactlyThePaletteAndNoBoldBlack)
{
    const auto &map = AnsiToRichTextConverter::ColorMap();
    // The size equals the number of rows in kPalette, and each row is looked up by its own test,
    // so together they rule out extra keys.
    EXPECT_EQ(map.size(), 30);
    EXPECT_FALSE(map.contains(QStringLiteral("1;30")));
    EXPECT_FALSE(map.contains(QStringLiteral("40;1")));
}

struct ConvertCase
{
    const char *name;
    QString input;
    QString expected;
};

std::vector<ConvertCase> ConvertCases()
{
    // A whole key is looked up first: 1;32 gives the bold green. 32;1 is no key, so its parts are
    // tried: 32 opens plain green and 1 adds nothing. Closing tags come in a fixed order, colours
    // before highlights, even if the highlight was opened last and the tags then overlap. The $br#
    // token is replaced before ESC characters are removed, so a token split by an ESC stays text.
    return {
        {"RedWordThenReset", Seq("31") + "word" + Seq("2;37;0"), Color("#FF0000") + "word</color>"},
        {"BoldKeyIsWholeText", Seq("1;32") + "a", Color("#44FF44") + "a</color>"},
        {"ReversedBoldTriesEachParameter", Seq("32;1") + "a", Color("#00FF00") + "a</color>"},
        {"HighlightClosedAtEnd", Seq("41") + "a", Mark("#FF000033") + "a</mark>"},
        {"ZeroClosesEverything", Seq("30") + "a" + Seq("0") + "b", Color("#000000") + "a</color>b"},
        {"AnyZeroParameterResets",
         Seq("31") + Seq("41") + "a" + Seq("1;00") + "b",
         Color("#FF0000") + Mark("#FF000033") + "a</color></mark>b"},
        {"ColoursNestUntilTheEnd",
         Seq("31") + "a" + Seq("32") + "b",
         Color("#FF0000") + "a" + Color("#00FF00") + "b</color></color>"},
        {"ColoursClosedBeforeHighlights",
         Seq("44") + Seq("33") + "a",
         Mark("#0000FF33") + Color("#FFFF00") + "a</color></mark>"},
        {"UnmappedParametersVanish", Seq("1") + "a" + Seq("2;5") + "b", "ab"},
        {"DimWhiteOpensWhiteByItsSecondParameter",
         Seq("2;37") + "a",
         Color("#FFFFFF") + "a</color>"},
        {"UnknownWholeKeyAppliesKnownParts",
         Seq("5;31;44") + "a",
         Color("#FF0000") + Mark("#0000FF33") + "a</color></mark>"},
        {"LineBreakToken", "一$br#二", "一\n二"},
        {"SequenceWithoutEsc", "[31ma[0m", Color("#FF0000") + "a</color>"},
        {"LoneBracketAndMStayText", "[a] m [;m [31;m [m", "[a] m [;m [31;m [m"},
        {"BracketRunsIntoSequence", "[1[31ma", "[1" + Color("#FF0000") + "a</color>"},
        {"EscRemovedEverywhere", E + "x" + E, "x"},
        {"EscInsideTokenIsRemovedAfterTheToken", "$" + E + "br#", "$br#"},
        {"UnterminatedSequenceAtEnd", "a[31", "a[31"},
        {"ResetWithNothingOpen", Seq("2;37;0") + "a", "a"},
    };
}

class Convert : public ::testing::TestWithParam<ConvertCase>
{
};

TEST_P(Convert, GivesTheRichText)
{
    EXPECT_EQ(AnsiToRichTextConverter::Convert(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sequences,
                         Convert,
                         ::testing::ValuesIn(ConvertCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AnsiToRichTextConverter, EmptyInputIsReturnedUnchanged)
{
    // A null string stays null, which isEmpty alone would not show, since it is true for null and
    // empty strings alike.
    EXPECT_TRUE(AnsiToRichTextConverter::Convert(QString()).isNull());
    EXPECT_TRUE(AnsiToRichTextConverter::Convert(QStringLiteral("")).isEmpty());
    EXPECT_TRUE(AnsiToRichTextConverter::StripAnsiCodes(QString()).isNull());
}

TEST(AnsiToRichTextConverter, StripRemovesSequencesButKeepsEsc)
{
    // Unlike Convert, stripping leaves the ESC in place. In the last case a semicolon has no
    // digits after it, so nothing matches and the text is unchanged.
    const struct
    {
        QString input;
        QString expected;
    } cases[] = {
        {Seq("1;31") + "红" + Seq("0"), E + "红" + E},
        {"a$br#b[32mc", "a\nbc"},
        {"[31;m[;m", "[31;m[;m"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AnsiToRichTextConverter::StripAnsiCodes(c.input), c.expected)
            << c.input.toStdString();
    }
}

// Convert scans by hand; it must find what AnsiRegex finds.
TEST(AnsiToRichTextConverter, ScannerFindsTheSameSequencesAsTheRegex)
{
    // Taking [1m out of [[[1m1m] leaves [[1m], where the pieces form a new sequence; both
    // functions have to treat such leftovers alike.
    const QString inputs[] = {
        "[1;2;3m[[12m]m[9",
        "x[0000m[1;;2m[;1m",
        "[[[1m1m]",
        "[12a[3m",
        "[1;2;m[m[44;1m",
    };
    for (const QString &input : inputs) {
        // With no mapped colour, converting removes exactly the matched sequences.
        QString unmapped = input;
        // Each palette key has a 3 or a 4, so after this no parameter has a colour: [44;1m becomes
        // [99;1m. The inputs hold no ESC either, which only Convert would remove.
        unmapped.replace(QRegularExpression("[34]"), "9");
        EXPECT_EQ(AnsiToRichTextConverter::Convert(unmapped),
                  AnsiToRichTextConverter::StripAnsiCodes(unmapped))
            << unmapped.toStdString();
    }
}

} // namespace

#include "../net/DebugLog.h"

namespace {

TEST(AnsiToRichTextConverter, DebugLinesShowTheTextBeforeAndAfter)
{
    Platform::Engine engine;
    DebugLog log;
    log.lines.clear(); // the launcher's own start-up lines
    const QString out = AnsiToRichTextConverter::Convert(QStringLiteral("\x1b[31ma$br#b"));
    // The first line shows the text after $br# became a line break and the ESC was removed, but
    // with the colour sequence still in it.
    EXPECT_EQ(log.lines,
              (QStringList{QStringLiteral("Converting ANSI text: [31ma\nb"),
                           QStringLiteral("Converted to rich text: ") + out}));
}

} // namespace
