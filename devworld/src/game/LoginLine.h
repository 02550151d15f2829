#pragma once

#include "WorldConfig.h"

#include <QString>

namespace MudWorld {

// Reads and checks the game server's log-in line: six fields separated by "║" (user name,
// password, the fixed field, the client's IPv4 address, the token, the position of the check
// string inside the token). The password itself is checked against the account by the caller.
class LoginLine final
{
public:
    enum class Fault
    {
        None,
        FieldCount,
        FixedField,
        ClientAddress,
        Position,
        CheckString,
        CheckTotal,
        Digest,
        StaleTime
    };

    struct Fields
    {
        QString username;
        QString password;
        QString digest;  // 32 upper-case hexadecimal digits; unique per line
        qint64 time = 0; // seconds since 1970 UTC, as the client wrote it
    };

    static constexpr qint64 MAX_CLOCK_SKEW_SECONDS = 300;

    [[nodiscard]] static Fault Check(const QString &line,
                                     const WorldConfig::LoginLine &rules,
                                     qint64 nowSeconds,
                                     Fields *fields);
    // The reason shown to the player, in the game's words.
    [[nodiscard]] static QString Describe(Fault fault);
};

} // namespace MudWorld
