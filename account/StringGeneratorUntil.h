#pragma once

#include <cstdint>
#include <vector>

#include <QString>

// The one-time token of the game-server log-in line: a check string of ten digits whose digits
// at the check positions add up to the check total, hidden inside an MD5 digest with its time.
// The positions and the total are build constants shared with the game server; the overloads
// without them read the configuration record.
class StringGeneratorUntil final
{
public:
    StringGeneratorUntil() = delete;

    static constexpr int CHECK_LENGTH = 10;

    // A fresh check string of ten ASCII digits.
    [[nodiscard]] static QString GenerateValidString();
    [[nodiscard]] static QString GenerateValidString(const std::vector<int> &checkPositions,
                                                     int checkTotal);
    // MD5 of input followed by the current UTC time in whole seconds, then ":" and that time.
    [[nodiscard]] static QString GenerateMD5WithTimestamp(const QString &input);
    [[nodiscard]] static QString GenerateMD5WithTimestamp(const QString &input,
                                                          std::int64_t unixSeconds);
    // 32 upper-case hexadecimal digits of the MD5 of the UTF-8 bytes of input.
    [[nodiscard]] static QString GetMD5Hash(const QString &input);
    // Input with its first ten characters moved to index `position` of the rest; input itself
    // (and an error line) when it is shorter than ten or `position` is out of range.
    [[nodiscard]] static QString ReorganizeString(const QString &input, int position);

    // Whether the positions are five distinct indexes 0..9 and the total is reachable by five
    // digits; a build with anything else cannot produce a valid check string.
    [[nodiscard]] static bool IsValidRule(const std::vector<int> &checkPositions, int checkTotal);
};
