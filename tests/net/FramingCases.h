/*
 * Holds one table of byte streams for two test suites: one feeds them straight to the framer, the
 * other sends them through a real socket, so both must agree on the same lines.
 */
#pragma once

#include <vector>

#include <QByteArray>
#include <QStringList>

// Byte streams cut into reads, and the lines they must give.
struct FramingCase
{
    // Becomes part of the GoogleTest test name, so it must be unique in the table and made of
    // letters and digits.
    const char *name;
    std::vector<QByteArray> chunks;
    QStringList lines;
    // After "1\r\n2\r\n3" the 3 is left over, which gives 1; "partial" has no line end and gives
    // 7.
    qsizetype pendingAfter = 0; // characters still waiting for CR LF at the end
};

// Characters cut between reads are the delicate rows: 中 is E4 B8 AD in UTF-8 and must come out
// whole wherever the cut falls.
inline std::vector<FramingCase> FramingCases()
{
    using B = QByteArray;
    return {
        {"LineSplitAcrossReads", {B("ab"), B("c\r\n")}, {"abc"}},
        {"ChineseSplitAfterFirstByte", {B("\xE4"), B("\xB8\xAD\r\n")}, {QString::fromUtf8("中")}},
        {"ChineseSplitAfterSecondByte",
         {B("\xE4\xB8"), B("\xAD\xE6\x96\x87\r\n")},
         {QString::fromUtf8("中文")}},
        {"FourByteCharacterInFourReads",
         {B("\xF0"), B("\x9F"), B("\x98"), B("\x80\r\n")},
         {QString::fromUtf8("\xF0\x9F\x98\x80")}},
        {"LoneLfStaysInLine", {B("x\ny\r\n")}, {"x\ny"}},
        {"LoneCrStaysInLine", {B("a\rb\r\n")}, {"a\rb"}},
        {"TwoEmptyLines", {B("\r\n\r\n")}, {"", ""}},
        {"CrLfSplitAcrossReads", {B("a\r"), B("\nb\r\n")}, {"a", "b"}},
        {"CrThenCrLf", {B("a\r"), B("\r\n")}, {"a\r"}},
        {"SeveralLinesOneRead", {B("1\r\n2\r\n3")}, {"1", "2"}, 1},
        {"MalformedBytesBecomeReplacement",
         {B("a\xFF"), B("b\xC0\r\n")},
         {QStringLiteral("a\uFFFDb\uFFFD")}},
        {"CutCharacterBeforeLineEnd",
         {B("a\xE4\xB8"), B("\r\n")},
         {QStringLiteral("a\uFFFD\uFFFD")}}, // one per byte of the unfinished character
        {"ByteOrderMarkIsText", {B("\xEF\xBB"), B("\xBFhi\r\n")}, {QStringLiteral("\uFEFFhi")}},
        {"NoLineEndYet", {B("partial")}, {}, 7},
    };
}
