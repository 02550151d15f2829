/*
 * Checks the account rules that need no window or server: input checks with their toasts, reply
 * parsing, the check string, digests, the composed login line, character names and the notice
 * text. The login tests build on each other's pieces: a check string is generated, a digest with
 * its time is made, Compose joins them, and CheckLine takes the line apart again. Most tests work
 * on plain values, but the one on line times reads and writes the preference store and depends on
 * the clock.
 */
#include "account/AccountApi.h"
#include "account/AccountInput.h"
#include "account/CreateCharacterUI.h"
#include "account/GameLoginLine.h"
#include "account/StringGeneratorUntil.h"
#include "account/Verify.h"
#include "platform/device/Md5.h"
#include "platform/engine/Log.h"
#include "platform/storage/PreferenceStore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Zero-based places in the ten-digit check string whose digits must add up to kTotal. Five digits
// can reach any total from 0 to 45.
const std::vector<int> kPositions{1, 3, 4, 7, 9};
constexpr int kTotal = 27;

// One row of the table; `name` becomes part of the test's name, so it has to be unique and made of
// characters the test framework accepts there.
struct CredentialCase
{
    const char *name;
    const char *username;
    const char *password;
    const char *toast; // empty: accepted
};

// The rows sit on the edges of the rules: 6 and 12 characters pass, 5 and 13 do not. The Chinese
// password has 6 characters but 18 UTF-8 bytes, so it shows that characters are counted. The
// trailing line feed catches a pattern ending in "$", which would match before it. The short name
// with an empty password breaks two rules and must give the toast for emptiness.
const CredentialCase kCredentialCases[] = {
    {"SixAndTwelveAccepted", "abcdef", "abcdefghijkl", ""},
    {"DigitsAndLettersAccepted", "Li3Bai9", "Pass1234", ""},
    {"FiveCharacterName", "abcde", "abcdef", "用户名和密码长度必须在6-12位之间！"},
    {"ThirteenCharacterName", "abcdefghijklm", "abcdef", "用户名和密码长度必须在6-12位之间！"},
    {"FiveCharacterPassword", "abcdef", "abcde", "用户名和密码长度必须在6-12位之间！"},
    {"UnderscoreInName", "abc_def", "abcdef", "用户名和密码只能包含字母和数字！"},
    {"ChineseInPassword", "abcdef", "密码密码密码", "用户名和密码只能包含字母和数字！"},
    {"TrailingLineFeed", "abcdef\n", "abcdef", "用户名和密码只能包含字母和数字！"},
    {"EmptyPasswordBeforeLength", "abc", "", "用户名和密码不能为空！"},
    {"EmptyName", "", "abcdef", "用户名和密码不能为空！"},
};

class Credentials : public ::testing::TestWithParam<CredentialCase>
{
};

TEST_P(Credentials, FirstFailingRuleGivesItsToast)
{
    const CredentialCase &c = GetParam();
    EXPECT_EQ(AccountInput::CheckCredentials(QString::fromUtf8(c.username),
                                             QString::fromUtf8(c.password)),
              QString::fromUtf8(c.toast));
}

INSTANTIATE_TEST_SUITE_P(Table,
                         Credentials,
                         ::testing::ValuesIn(kCredentialCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The first row has a good number, so only the missing name can give its toast. Lengths 17 and 19
// fail on either side of 18, while eighteen plain letters pass: neither digits nor a checksum are
// asked for at this step.
TEST(VerificationInput, NameThenNumberThenEighteenCharactersOfAnyKind)
{
    const struct
    {
        const char *name;
        const char *id;
        const char *toast;
    } cases[] = {
        {"", "11010519491231002X", "请输入真实姓名"},
        {"张三", "", "请输入身份证号"},
        {"张三", "11010519491231002", "请输入正确的18位身份证号"},
        {"张三", "1101051949123100234", "请输入正确的18位身份证号"},
        {"张三", "ABCDEFGHIJKLMNOPQR", ""},
        {"张三", "11010519491231002X", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            AccountInput::CheckVerification(QString::fromUtf8(c.name), QString::fromUtf8(c.id)),
            QString::fromUtf8(c.toast))
            << c.id;
    }
}

// Only 404 and 500 have their own toasts. The list includes 502 and 503 to show that other server
// errors get the general one, as does status 0.
TEST(TransportFailure, ToastByStatus)
{
    EXPECT_EQ(AccountApi::TransportFailureToast(404), QStringLiteral("服务器连接失败，请稍后重试"));
    EXPECT_EQ(AccountApi::TransportFailureToast(500),
              QStringLiteral("服务器内部错误，请联系管理员"));
    for (int status : {0, 400, 403, 502, 503}) {
        EXPECT_EQ(AccountApi::TransportFailureToast(status),
                  QStringLiteral("网络连接失败，请检查网络设置"))
            << status;
    }
}

// Broken text and a valid JSON array both give no reply. An object without a data member still
// parses, and HasDataObject reports the lack; the ASSERT guards the dereferences after it.
TEST(AccountReplies, OnlyJsonObjectsAreReplies)
{
    EXPECT_FALSE(AccountApi::ParseReply(QStringLiteral("<html>")).has_value());
    EXPECT_FALSE(AccountApi::ParseReply(QStringLiteral("[1,2]")).has_value());
    const auto reply
        = AccountApi::ParseReply(QStringLiteral(R"({"code":500,"message":"用户未实名认证"})"));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, 500);
    EXPECT_EQ(reply->message, QStringLiteral("用户未实名认证"));
    EXPECT_FALSE(reply->HasDataObject());
}

TEST(AccountReplies, MaskedBodyHidesOnlyTheSecret)
{
    const QString text
        = AccountApi::MaskedBodyText(QJsonObject{{"username", "hero01"}, {"password", "secret99"}},
                                     {QStringLiteral("password")});
    EXPECT_FALSE(text.contains(QStringLiteral("secret99")));
    EXPECT_TRUE(text.contains(QStringLiteral("hero01")));
}

// Strings are generated afresh on each pass, so many passes are made to catch a rare bad one. The
// size is asserted before indexing, since position 9 needs ten characters. isDigit also accepts
// digits of other scripts, hence the final pattern limited to 0-9.
TEST(CheckString, DigitsAtCheckPositionsAddUpToTheTotal)
{
    for (int i = 0; i < 2000; ++i) {
        const QString s = StringGeneratorUntil::GenerateValidString(kPositions, kTotal);
        ASSERT_EQ(s.size(), 10);
        int sum = 0;
        for (int p : kPositions) {
            ASSERT_TRUE(s[p].isDigit());
            sum += s[p].digitValue();
        }
        ASSERT_EQ(sum, kTotal) << s.toStdString();
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{10}$")).match(s).hasMatch());
    }
}

// A total of 0 forces five zeros and 45 forces five nines, leaving the generator no choice at
// these positions. The rejected rules are a repeated position, a total above 5 x 9, and position
// 10, which lies outside a ten-character string.
TEST(CheckString, ExtremeTotalsAreReachable)
{
    for (int total : {0, 45}) {
        const QString s = StringGeneratorUntil::GenerateValidString(kPositions, total);
        int sum = 0;
        for (int p : kPositions) {
            sum += s[p].digitValue();
        }
        EXPECT_EQ(sum, total);
    }
    EXPECT_FALSE(StringGeneratorUntil::IsValidRule({1, 1, 2, 3, 4}, 10));
    EXPECT_FALSE(StringGeneratorUntil::IsValidRule(kPositions, 46));
    EXPECT_FALSE(StringGeneratorUntil::IsValidRule({0, 1, 2, 3, 10}, 10));
}

// The time is appended to the text before hashing and again in clear after a colon, so a reader
// can repeat the digest. The result has 32 + 1 + 10 = 43 characters.
TEST(Digest, UpperCaseMd5OfTheUtf8Bytes)
{
    EXPECT_EQ(StringGeneratorUntil::GetMD5Hash(QStringLiteral("a")),
              QStringLiteral("0CC175B9C0F1B6A831C399E269772661"));
    const QString withTime
        = StringGeneratorUntil::GenerateMD5WithTimestamp(QStringLiteral("hero01pass99"),
                                                         1734912000);
    EXPECT_EQ(withTime,
              StringGeneratorUntil::GetMD5Hash(QStringLiteral("hero01pass991734912000"))
                  + QStringLiteral(":1734912000"));
}

// Collects logged messages so that a test can tell an input returned on error from one returned
// unchanged by a valid call. The listener captures this fixture and has to be removed in TearDown,
// before the fixture is destroyed.
class Reorganize : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Log::SetStderrEnabled(false);
        handle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { errors << e.message; });
    }
    void TearDown() override
    {
        Platform::Log::RemoveListener(handle);
        Platform::Log::SetStderrEnabled(true);
    }
    QStringList errors;
    int handle = 0;
};

TEST_F(Reorganize, ShortInputOutOfRangeAndPositionZero)
{
    EXPECT_EQ(StringGeneratorUntil::ReorganizeString(QStringLiteral("123456789"), 1),
              QStringLiteral("123456789"));
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Input string must be at least 10 characters long.")});
    errors.clear();

    // The first ten characters are the block to move and "ABC" is the rest, so positions 0 to 3
    // are valid and 4 and -1 are not. Position 1 puts the block after "A", giving A, 0123456789,
    // BC. Position 0 returns the input too, and only the empty error list tells it from a failure.
    const QString input = QStringLiteral("0123456789ABC");
    EXPECT_EQ(StringGeneratorUntil::ReorganizeString(input, 4), input);
    EXPECT_EQ(StringGeneratorUntil::ReorganizeString(input, -1), input);
    EXPECT_EQ(errors.count(QStringLiteral(
                  "Position must be within the range of the remaining string length.")),
              2);
    errors.clear();

    EXPECT_EQ(StringGeneratorUntil::ReorganizeString(input, 0), input);
    EXPECT_EQ(StringGeneratorUntil::ReorganizeString(input, 3), QStringLiteral("ABC0123456789"));
    EXPECT_EQ(StringGeneratorUntil::ReorganizeString(input, 1), QStringLiteral("A0123456789BC"));
    EXPECT_TRUE(errors.isEmpty());
}

// Takes a line apart as the game server does and checks every field.
void CheckLine(const QString &line, const GameLoginLine::Parts &parts)
{
    // Splitting keeps empty fields, so an account without name and password still gives six. A
    // failed ASSERT leaves only this function, not the test that called it.
    const QStringList fields = line.split(QChar(GameLoginLine::SEPARATOR));
    ASSERT_EQ(fields.size(), 6) << line.toStdString();
    EXPECT_EQ(fields[0], parts.username);
    EXPECT_EQ(fields[1], parts.password);
    EXPECT_EQ(fields[2], QStringLiteral("20241108001"));
    EXPECT_EQ(fields[3], parts.clientIp);
    // The position is the last field but is read first, because the token can't be taken apart
    // without it.
    const int p = fields[5].toInt();
    EXPECT_EQ(p, parts.position);
    const QString token = fields[4];
    // 53 is the ten-digit check string plus the 43 characters of digest, colon and time. Positions
    // up to 9 fall within the 32 digest characters, so what precedes the check string must be
    // upper-case hex.
    EXPECT_EQ(token.size(), 53);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{%1}").arg(p)).match(token).hasMatch());
    const QString check = token.mid(p, 10);
    EXPECT_EQ(check, parts.checkString);
    int sum = 0;
    for (int i : kPositions) {
        sum += check[i].digitValue();
    }
    EXPECT_EQ(sum, kTotal);
    // Cutting the ten characters out restores the digest with its time: for position 5 that is the
    // first 5 characters joined to those from index 15 on.
    const QString rest = token.left(p) + token.mid(p + 10);
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("^([0-9A-F]{32}):([0-9]{10})$")).match(rest);
    ASSERT_TRUE(m.hasMatch()) << rest.toStdString();
    // The server recomputes the digest from the account it knows and the time after ":".
    EXPECT_EQ(m.captured(1),
              Platform::Md5::Hex(parts.username + parts.password + m.captured(2),
                                 Platform::Md5::LetterCase::Upper));
}

TEST(LoginLine, TokenHidesTheCheckStringAtThePosition)
{
    // The lowest, a middle and the highest position tried here; the trace names the one that
    // failed.
    for (int p : {1, 5, 9}) {
        GameLoginLine::Parts parts;
        parts.username = QStringLiteral("hero01");
        parts.password = QStringLiteral("pass99");
        parts.fixedField = QStringLiteral("20241108001");
        parts.clientIp = QStringLiteral("192.168.1.20");
        parts.checkString = StringGeneratorUntil::GenerateValidString(kPositions, kTotal);
        parts.md5WithTime
            = StringGeneratorUntil::GenerateMD5WithTimestamp(parts.username + parts.password);
        parts.position = p;
        SCOPED_TRACE(p);
        CheckLine(GameLoginLine::Compose(parts), parts);
    }
}

// Empty name and password must still leave their two separators, or the later fields would shift.
// The digest then covers the time alone, which CheckLine confirms by rebuilding it from the empty
// fields.
TEST(LoginLine, NeverLoggedInAccountStartsWithTwoSeparators)
{
    GameLoginLine::Parts parts;
    parts.fixedField = QStringLiteral("20241108001");
    parts.clientIp = QStringLiteral("127.0.0.1");
    parts.checkString = StringGeneratorUntil::GenerateValidString(kPositions, kTotal);
    parts.md5WithTime = StringGeneratorUntil::GenerateMD5WithTimestamp(QString());
    parts.position = 9;
    const QString line = GameLoginLine::Compose(parts);
    EXPECT_TRUE(line.startsWith(QStringLiteral("║║20241108001║"))) << line.toStdString();
    CheckLine(line, parts);
}

// Lines made within one second (a reconnect right after a log-in, a quick restart that finds
// the last time in the preference file) still carry distinct times, never behind the clock and
// never far ahead of it; a kept time far ahead (the clock was set back) is not followed.
TEST(LoginLine, LinesNeverShareATime)
{
    // Make keeps its last time under this key, so the test clears it first to start from the clock
    // and again at the end to leave no time far ahead for later lines.
    const QString key = QString::fromLatin1(GameLoginLine::LAST_LINE_TIME_KEY);
    const auto timeOfNextLine = [] {
        const GameLoginLine::Parts parts
            = GameLoginLine::Make(QStringLiteral("hero01"), QStringLiteral("pass99"));
        return parts.md5WithTime.section(u':', 1).toLongLong();
    };
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    Platform::PreferenceStore::DeleteKey(key);
    std::vector<std::int64_t> times;
    for (int i = 0; i < 3; ++i) {
        times.push_back(timeOfNextLine());
    }
    // Within one second the three times can run now, now + 1, now + 2, which is why the last may
    // be ahead of the clock but by no more than 3.
    EXPECT_GE(times[0], now);
    EXPECT_LT(times[0], times[1]);
    EXPECT_LT(times[1], times[2]);
    EXPECT_LE(times[2], QDateTime::currentSecsSinceEpoch() + 3);

    Platform::PreferenceStore::SetString(key, QString::number(now + 1)); // a run just before
    // The kept time plus one is used when the clock has not passed it: now + 1 gives now + 2. A
    // time an hour ahead is dropped instead, so the next line is not ahead of the clock.
    EXPECT_EQ(timeOfNextLine(), now + 2);
    Platform::PreferenceStore::SetString(key, QString::number(now + 3600));
    EXPECT_LE(timeOfNextLine(), QDateTime::currentSecsSinceEpoch());
    Platform::PreferenceStore::DeleteKey(key);
}

TEST(LoginLine, ClientAddressIsDottedIPv4)
{
    // Checks the shape only, four groups of digits with dots; the value depends on the machine.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(GameLoginLine::GetClientIP())
                    .hasMatch());
}

// Besides length, the cases test the character range: U+4E00 and U+9FFF pass, while U+4DFF, just
// below, spoils a name of the right length. "Li" and the name with a space also have an allowed
// length and fail by their characters alone.
TEST(CharacterName, TwoToFourChineseCharacters)
{
    const struct
    {
        const char *name;
        bool ok;
    } cases[] = {{"李白", true},
                 {"欧阳锋客", true},
                 {"李", false},
                 {"欧阳锋大侠", false},
                 {"李1", false},
                 {"Li", false},
                 {"LiBai", false},
                 {"李 白", false},
                 {"\u4E00\u9FFF", true},
                 {"\u4DFF\u4E00", false}};
    for (const auto &c : cases) {
        EXPECT_EQ(CreateCharacterUI::ValidateChineseName(QString::fromUtf8(c.name)), c.ok)
            << c.name;
    }
}

// Sixteen lines mean fifteen CR LF pairs. A blank line then reads CR LF CR LF, so two line feeds
// in a row would reveal a break written without its CR. The mask keeps the first and last
// characters and the length of 18.
TEST(VerifyNotice, SixteenLinesJoinedByCrLf)
{
    const QStringList lines = UI::Example::Verify::NoticeText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[0], QStringLiteral("江湖告示："));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[13], QStringLiteral("• 未满18岁的少侠将受到防沉迷系统的保护"));
    EXPECT_FALSE(UI::Example::Verify::NoticeText().contains(QStringLiteral("\n\n")));
    EXPECT_EQ(UI::Example::Verify::MaskIdCard(QStringLiteral("11010519491231002X")),
              QStringLiteral("1****************X"));
}

} // namespace
