/*
 * Checks how custom link and size markers become rich text, in three ways. Named cases compare
 * PreprocessCustomTags with literal results. ByPatterns rebuilds the result from regular
 * expressions, and tests compare the two on awkward inputs and long runs, where a counter also
 * bounds the work of the link scan. Last, commands with special characters go through the tags and
 * RichTextParser, and must come back unchanged after unescaping.
 */
#include "text/CustomTagProcessor.h"

#include "platform/richtext/RichTextParser.h"
#include "text/AnsiToRichTextConverter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

const QString E = QStringLiteral("\x1b");
const QString RESET = E + QStringLiteral("[2;37;0m");

struct Case
{
    const char *name;
    QString input;
    QString expected;
};

std::vector<Case> Cases()
{
    const QString red = QStringLiteral("<color=#FF0000>");
    // The reset that ends a link also acts as a colour reset after it. So a colour still open,
    // whether begun before the link or inside its text, is closed after the link's closing tags,
    // as in the second and third case.
    return {
        {"LinkToLook", E + "[u:cmds:look]看看" + RESET, "<link=\"look\"><u>看看</u></link>"},
        {"LinkClosesColourOpenedBefore",
         E + "[31m" + "去" + E + "[u:cmds:go north]北" + RESET + "走",
         red + "去<link=\"go north\"><u>北</u></link></color>走"},
        {"ColourInsideLinkTextClosedAfterLink",
         E + "[u:cmds:x]" + E + "[31ma" + RESET,
         "<link=\"x\"><u>" + red + "a</u></link></color>"},
        {"TwoLinksShortestMatches",
         E + "[u:cmds:a]1" + RESET + E + "[u:cmds:b]2" + RESET,
         "<link=\"a\"><u>1</u></link><link=\"b\"><u>2</u></link>"},
        {"CommandEndsAtFirstBracket", E + "[u:cmds:a]b]c" + RESET, "<link=\"a\"><u>b]c</u></link>"},
        {"LinkWithoutResetStaysText", E + "[u:cmds:look]看", "[u:cmds:look]看"},
        {"LinkCannotSpanLines", E + "[u:cmds:a]b\nc" + RESET, "[u:cmds:a]b\nc"},
        {"LinkSpansBrToken", E + "[u:cmds:a]b$br#c" + RESET, "<link=\"a\"><u>b\nc</u></link>"},
        {"SizeMarkerRemovedWithEsc", "a" + E + "[s:12]b", "ab"},
        {"SizeMarkerNeedsDigits", "[s:]x[s:1a]", "[s:]x[s:1a]"},
        {"PlainTextUnchanged", "你好，江湖。", "你好，江湖。"},
        {"Empty", "", ""},
    };
}

class Preprocess : public ::testing::TestWithParam<Case>
{
};

TEST_P(Preprocess, GivesTheRichText)
{
    EXPECT_EQ(CustomTagProcessor::PreprocessCustomTags(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(LogText, Preprocess, ::testing::ValuesIn(Cases()), [](const auto &info) {
    return std::string(info.param.name);
});

} // namespace

namespace {

// The link and size-marker rules as regular expressions, to check the scanners against; the
// command is escaped as the link's identifier.
QString ByPatterns(const QString &input)
{
    // The dot does not match a line feed here, so a link has to close on its own line. The lazy
    // groups end the command at the first bracket and the text at the first reset.
    static const QRegularExpression link("\\x1b\\[u:cmds:(.*?)\\](.*?)\\x1b\\[2;37;0m");
    static const QRegularExpression size("\\[s:\\d+\\]");
    QString text;
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator it = link.globalMatch(input); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += input.mid(copied, match.capturedStart() - copied);
        // The command is escaped because the size removal and Convert below still read the
        // finished tag. The link's text stays raw so that colours in it are converted, and the
        // reset is put back without its ESC for Convert to close them.
        text += "<link=\"" + CustomTagProcessor::EscapeLinkCommand(match.capturedView(1)) + "\"><u>"
                + match.captured(2) + "</u></link>[2;37;0m";
        copied = match.capturedEnd();
    }
    text += input.mid(copied);
    text.remove(size);
    return AnsiToRichTextConverter::Convert(text);
}

TEST(CustomTagProcessor, ScannersMatchTheLinkAndSizePatterns)
{
    // In the second input the command runs from the first opening to the first closing bracket, so
    // it includes the second opening. In the fourth, removing [s:3] and then the ESC leaves
    // [s:22], which is formed too late to be removed.
    const QString inputs[] = {
        E + "[u:cmds:a]b" + RESET + E + "[u:cmds:c]d\n" + RESET,
        E + "[u:cmds:" + E + "[u:cmds:x]y" + RESET,
        E + "[u:cmds:a\n]b" + RESET + E + "[u:cmds:c]" + RESET,
        E + "[u:cmds:]]" + RESET + "[s:1][s:][s:22" + E + "[s:3]]",
        E + "[u:cmds:a]" + E + "[2;37;0" + E + "[2;37;0m[s:9]" + RESET,
        "[s:[s:1]]" + E + "[u:cmds:a]b\r" + RESET,
    };
    for (const QString &input : inputs) {
        EXPECT_EQ(CustomTagProcessor::PreprocessCustomTags(input), ByPatterns(input))
            << input.toStdString();
    }
}

// A long line of link openings that never close made the scan start again after each failed
// one and read the rest of the line each time: a 1 MB line froze a frame for seconds.
struct LongLine
{
    const char *name;
    QString unit; // repeated until the line holds about a million characters
};

class LinkScan : public ::testing::TestWithParam<LongLine>
{
};

TEST_P(LinkScan, LooksAtEachCharacterOnce)
{
    const QString &unit = GetParam().unit;
    // Integer division keeps the line within a million characters: the ten characters of
    // OpeningsOnly are repeated 100,000 times.
    const QString line = unit.repeated(1'000'000 / unit.size());
    // Starts at -1 so that the lower bound below fails if the call leaves it unset.
    qsizetype visited = -1;
    const QString converted = CustomTagProcessor::ConvertCommandLinks(line, &visited);
    // Reading the rest of the line again from each opening would push the count far above the
    // line's length.
    EXPECT_LE(visited, line.size());
    EXPECT_GT(visited, 0);
    // The same text through the patterns, on a piece short enough for the backtracking engine.
    const QString piece = unit.repeated(2000 / unit.size());
    EXPECT_EQ(CustomTagProcessor::PreprocessCustomTags(piece), ByPatterns(piece));
}

INSTANTIATE_TEST_SUITE_P(Lines,
                         LinkScan,
                         ::testing::Values(LongLine{"OpeningsOnly", E + "[u:cmds:]"},
                                           LongLine{"OpeningsWithText", E + "[u:cmds:look]看"},
                                           LongLine{"NoCloseBracket", E + "[u:cmds:look"},
                                           LongLine{"ResetBeforeBracket", RESET + E + "[u:cmds:a"},
                                           LongLine{"LinksThatClose", E + "[u:cmds:a]b" + RESET},
                                           LongLine{"ManyShortLines", E + "[u:cmds:a]b\n"},
                                           LongLine{"EscapesOnly", E + E + "["}),
                         [](const auto &info) { return std::string(info.param.name); });

// Commands with the characters that end a tag or read as markup: the identifier the label
// reports turns back into exactly the command, and only the link's text is shown.
class LinkCommand : public ::testing::TestWithParam<const char *>
{
};

TEST_P(LinkCommand, SurvivesTheTagLanguage)
{
    const QString command = QString::fromUtf8(GetParam());
    const QString rich = CustomTagProcessor::PreprocessCustomTags(
        QStringLiteral("看") + E + "[u:cmds:" + command + "]这里" + RESET + QStringLiteral("。"));
    const Platform::RichText parsed = Platform::RichTextParser::Parse(rich);
    EXPECT_EQ(parsed.text, QStringLiteral("看这里。"));
    std::vector<QString> links;
    for (const Platform::RichText::Run &run : parsed.runs) {
        if (run.link) {
            // A run that belongs to a link must cover the whole link text; text split into two
            // runs would fail here.
            EXPECT_EQ(parsed.text.mid(run.start, run.length), QStringLiteral("这里"));
            links.push_back(*run.link);
        }
    }
    // ASSERT ends the test here, before front() could be called on an empty vector.
    ASSERT_EQ(links.size(), 1u) << rich.toStdString();
    EXPECT_EQ(CustomTagProcessor::UnescapeLinkCommand(links.front()), command);
}

// Some commands already look like references: if their ampersand were not escaped itself,
// unescaping would shorten them to the character they name. Others hold a colour sequence or $br#,
// which Convert would otherwise change inside the tag. None holds a closing bracket, as that ends
// the command.
INSTANTIATE_TEST_SUITE_P(Commands,
                         LinkCommand,
                         ::testing::Values("say \">hi",
                                           "say <b>hi</b>",
                                           "a > b < c",
                                           "tell it's \"me\"",
                                           "fish & chips",
                                           "already &amp; escaped &quot;",
                                           "&#91;&#36;&",
                                           "say [31mred[0m",
                                           "price $br# 5",
                                           "look"));

TEST(LinkCommand, UnknownReferencesStayAsWritten)
{
    // A name without its semicolon, or a reference outside the known set such as &#92;, has to
    // come through letter for letter.
    for (const char *text : {"&", "&amp", "&nbsp;", "&#92;", "a&&b", "&quot"}) {
        EXPECT_EQ(CustomTagProcessor::UnescapeLinkCommand(QString::fromUtf8(text)),
                  QString::fromUtf8(text));
    }
}

} // namespace
