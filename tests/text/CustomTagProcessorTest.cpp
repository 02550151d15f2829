#include "text/CustomTagProcessor.h"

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

// The link and size-marker rules as regular expressions, to check the scanners against.
QString ByPatterns(QString text)
{
    static const QRegularExpression link("\\x1b\\[u:cmds:(.*?)\\](.*?)\\x1b\\[2;37;0m");
    static const QRegularExpression size("\\[s:\\d+\\]");
    text.replace(link, "<link=\"\\1\"><u>\\2</u></link>[2;37;0m");
    text.remove(size);
    return AnsiToRichTextConverter::Convert(text);
}

TEST(CustomTagProcessor, ScannersMatchTheLinkAndSizePatterns)
{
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

} // namespace
