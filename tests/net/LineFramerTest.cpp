/*
 * Feeds byte chunks to LineFramer and checks the lines it gives, the number it drops and the text
 * it keeps waiting. One suite shows that the cuts between reads do not matter, another uses a
 * small cap to test overlong lines, and the last test floods the default cap.
 */
#include "net/LineFramer.h"

#include "FramingCases.h"

#include <gtest/gtest.h>

using Manager::LineFramer;

namespace {

class Framing : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(Framing, CutsLinesAtCrLfOnlyWhateverTheReads)
{
    const FramingCase &c = GetParam();
    QByteArray whole;
    for (const QByteArray &chunk : c.chunks) {
        whole += chunk;
    }
    // As the reads came, all at once, and one byte per read: the same lines each time.
    std::vector<std::vector<QByteArray>> splits = {c.chunks, {whole}, {}};
    // Fills the third, still empty split. Single bytes cut through every multi-byte character and
    // every CR LF pair.
    for (char byte : whole) {
        splits.back().push_back(QByteArray(1, byte));
    }
    for (const auto &reads : splits) {
        // A framer carries unfinished text from one Feed to the next, so each split starts with a
        // new one.
        LineFramer framer;
        QStringList lines;
        for (const QByteArray &read : reads) {
            EXPECT_EQ(framer.Feed(read, lines), 0);
        }
        EXPECT_EQ(lines, c.lines) << reads.size() << " reads";
        EXPECT_EQ(framer.PendingSize(), c.pendingAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, Framing, ::testing::ValuesIn(FramingCases()), [](const auto &info) {
    return std::string(info.param.name);
});

struct CapCase
{
    const char *name;
    std::vector<QByteArray> chunks;
    QStringList lines;
    int dropped;
};

class Cap : public ::testing::TestWithParam<CapCase>
{
};

// With a cap of 8 characters.
TEST_P(Cap, DropsOverlongLinesUpToTheirLineEnd)
{
    const CapCase &c = GetParam();
    LineFramer framer(8);
    QStringList lines;
    int dropped = 0;
    for (const QByteArray &chunk : c.chunks) {
        dropped += framer.Feed(chunk, lines);
        // The bound is cap plus one: after "01234567\r" the eight characters and the CR both wait,
        // since the next byte decides whether the line has ended.
        EXPECT_LE(framer.PendingSize(), 9);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(dropped, c.dropped);
}

// In OverlongEndsWithSplitCrLf the CR closes one read and the LF opens the next, so the framer has
// to remember the CR while skipping; otherwise ok would be swallowed too.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    Cap,
    ::testing::ValuesIn(std::vector<CapCase>{
        {"ExactlyAtCap", {"01234567\r\n"}, {"01234567"}, 0},
        {"AtCapWithCrLfSplit", {"01234567\r", "\n"}, {"01234567"}, 0},
        {"OverlongInOneRead", {"012345678\r\nok\r\n"}, {"ok"}, 1},
        {"OverlongAcrossReads", {"0123456789", "abc", "def\r\nok\r\n"}, {"ok"}, 1},
        {"OverlongEndsWithSplitCrLf", {"0123456789\r", "\nok\r\n"}, {"ok"}, 1},
        {"CrInsideSkippedTextEndsNothing", {"0123456789\r", "x\r\nok\r\n"}, {"ok"}, 1},
        {"TwoOverlongLines", {"0123456789\r\n", "abcdefghij", "\r\nok\r\n"}, {"ok"}, 2},
    }),
    [](const auto &info) { return std::string(info.param.name); });

// 300 reads of 4096 bytes are a single line of 1,228,800 characters. It counts as one drop, and
// "tail" still belongs to it because the first CR LF comes after that word.
TEST(LineFramer, MegabyteWithoutLineEndIsDroppedAndMemoryStaysBounded)
{
    LineFramer framer;
    QStringList lines;
    const QByteArray read(4096, 'x');
    int dropped = 0;
    for (int i = 0; i < 300; ++i) { // about 1.2 MiB
        dropped += framer.Feed(read, lines);
        ASSERT_LE(framer.PendingSize(), LineFramer::MAX_PENDING_LINE);
    }
    dropped += framer.Feed("tail\r\nnext\r\n", lines);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(lines, QStringList{"next"});
    EXPECT_FALSE(framer.IsSkippingLine());
}

} // namespace
