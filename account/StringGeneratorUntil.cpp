/*
 * Makes the parts of a log-in token with static functions that keep no state between calls.
 * GenerateValidString draws ten digits under a rule of positions and total, taken from the
 * launcher's configuration or from a fixed fallback. GenerateMD5WithTimestamp hashes text together
 * with a time, and ReorganizeString moves the leading ten characters, the length of a check
 * string, deeper into the text. These steps don't call one another, so the caller decides their
 * order.
 */
#include "account/StringGeneratorUntil.h"

#include "launcher/GameLauncher.h"
#include "platform/device/Md5.h"
#include "platform/device/RandomSource.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <array>
#include <set>

#include <QDateTime>

namespace {

// Rule of a build whose configuration lacks one: any five positions would do, but the game
// server refuses lines made without its own rule, so this only keeps the client from looping.
const std::vector<int> kFallbackPositions{0, 2, 4, 6, 8};
constexpr int kFallbackTotal = 25;

} // namespace

bool StringGeneratorUntil::IsValidRule(const std::vector<int> &checkPositions, int checkTotal)
{
    // Five digits of at most 9 can reach 0 to 45. The size test also ensures the set below isn't
    // empty when its smallest and largest positions are read.
    if (checkPositions.size() != 5 || checkTotal < 0 || checkTotal > 45) {
        return false;
    }
    const std::set<int> distinct(checkPositions.begin(), checkPositions.end());
    return distinct.size() == 5 && *distinct.begin() >= 0 && *distinct.rbegin() < CHECK_LENGTH;
}

QString StringGeneratorUntil::GenerateValidString()
{
    GameLauncher *launcher = GameLauncher::Instance();
    if (launcher && launcher->gameConfig()) {
        const GameConfig &config = *launcher->gameConfig();
        return GenerateValidString(config.loginCheckPositions, config.loginCheckTotal);
    }
    return GenerateValidString(kFallbackPositions, kFallbackTotal);
}

QString StringGeneratorUntil::GenerateValidString(const std::vector<int> &checkPositions,
                                                  int checkTotal)
{
    if (!IsValidRule(checkPositions, checkTotal)) {
        // Drawing against an impossible rule would never end.
        Platform::Log::Error(QStringLiteral("Login check rule is invalid; using the fallback."));
        // This recursion goes one level deep, because the fallback's five distinct positions and
        // total of 25 pass IsValidRule.
        return GenerateValidString(kFallbackPositions, kFallbackTotal);
    }
    std::array<int, CHECK_LENGTH> digits{};
    for (;;) {
        digits.fill(0);
        int sum = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = Platform::RandomSource::Int(0, 9);
            digits[std::size_t(checkPositions[std::size_t(i)])] = digit;
            sum += digit;
        }
        // The fifth digit is derived, not drawn: with a total of 25 and draws 3, 7, 1, 6 the sum
        // is 17 and it becomes 8. Draws of 9, 9, 9, 9 would need -11, so all four are drawn again.
        const int last = checkTotal - sum;
        if (last < 0 || last > 9) {
            continue;
        }
        digits[std::size_t(checkPositions[4])] = last;
        break;
    }
    for (int index = 0; index < CHECK_LENGTH; ++index) {
        if (std::find(checkPositions.begin(), checkPositions.end(), index)
            == checkPositions.end()) {
            digits[std::size_t(index)] = Platform::RandomSource::Int(0, 9);
        }
    }
    QString result;
    result.reserve(CHECK_LENGTH);
    for (int digit : digits) {
        result.append(QChar(u'0' + digit));
    }
    return result;
}

QString StringGeneratorUntil::GenerateMD5WithTimestamp(const QString &input)
{
    return GenerateMD5WithTimestamp(input, QDateTime::currentSecsSinceEpoch());
}

QString StringGeneratorUntil::GenerateMD5WithTimestamp(const QString &input,
                                                       std::int64_t unixSeconds)
{
    const QString t = QString::number(unixSeconds);
    // The same t goes into the digest and after the colon, so the two can't disagree: abc at
    // 1700000000 hashes abc1700000000 and ends in :1700000000.
    return GetMD5Hash(input + t) + QLatin1Char(':') + t;
}

QString StringGeneratorUntil::GetMD5Hash(const QString &input)
{
    return Platform::Md5::Hex(input, Platform::Md5::LetterCase::Upper);
}

QString StringGeneratorUntil::ReorganizeString(const QString &input, int position)
{
    if (input.size() < CHECK_LENGTH) {
        Platform::Log::Error(QStringLiteral("Input string must be at least 10 characters long."));
        return input;
    }
    const QString head = input.left(CHECK_LENGTH);
    const QString rest = input.mid(CHECK_LENGTH);
    // Position may equal the rest's length, which puts the head at the end; an input of exactly
    // ten characters accepts only 0. For 0123456789ABCD and position 2 the result is
    // AB0123456789CD.
    if (position < 0 || position > rest.size()) {
        Platform::Log::Error(
            QStringLiteral("Position must be within the range of the remaining string length."));
        return input;
    }
    return rest.left(position) + head + rest.mid(position);
}
