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
        QString digest;  // 32 upper-case hexadecimal digits: MD5 of user name, password, time
        qint64 time = 0; // seconds since 1970 UTC, as the client wrote it
    };

    static constexpr qint64 MAX_CLOCK_SKEW_SECONDS = 300;

    [[nodiscard]] static Fault Check(const QString &line,
                                     const WorldConfig::LoginLine &rules,
                                     qint64 nowSeconds,
                                     Fields *fields);
    // What one use of a line is bound to: what its digest covers besides the password (the user
    // name and the time). The other fields (check string, position, address) are not covered,
    // so whoever saw a line could change them; they must not make a used line new again.
    [[nodiscard]] static QByteArray UseKey(const Fields &fields);
    // The reason shown to the player, in the game's words.
    [[nodiscard]] static QString Describe(Fault fault);
};

} // namespace MudWorld
