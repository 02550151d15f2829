#pragma once

#include <cstdint>

#include <QString>

// The line that identifies the player to the game server once the connection is open:
// user name ║ password ║ fixed field ║ client address ║ token ║ position. The server selection
// and the character creation screens send it; only their line endings differ.
class GameLoginLine final
{
public:
    GameLoginLine() = delete;

    // The field separator "║" (U+2551).
    static constexpr char16_t SEPARATOR = u'\u2551';

    enum class Path
    {
        ServerSelect,     // written as it is with one LF: bytes ... 0A
        CharacterCreation // its own LF, then the connection's CR LF: bytes ... 0A 0D 0A
    };

    // Everything one line is made of; Compose puts them together.
    struct Parts
    {
        QString username;
        QString password;
        QString fixedField;
        QString clientIp;
        QString checkString; // ten digits
        QString md5WithTime; // 32 hexadecimal digits, ":", the time
        int position = 1;    // 1..9
    };

    // The line without its ending.
    [[nodiscard]] static QString Compose(const Parts &parts);
    // Fresh parts for this account: a new check string, the current time, a new position and
    // the device's address; the fixed field comes from the configuration record.
    [[nodiscard]] static Parts Make(const QString &username, const QString &password);
    // Preference key of the time of the last line sent, in seconds since 1970.
    static constexpr const char *LAST_LINE_TIME_KEY = "LastLoginLineTime";
    // How far ahead of the clock a line's time may be pushed, in seconds.
    static constexpr std::int64_t MAX_LEAD_SECONDS = 60;

    // The time of the next line, in seconds since 1970: now, or one more than the last line's
    // when that is not earlier (and not far ahead), so that no two lines carry the same time.
    [[nodiscard]] static std::int64_t NextLoginTime();
    // The device's first IPv4 address, "127.0.0.1" when it has none or the lookup fails.
    [[nodiscard]] static QString GetClientIP();
    // Builds a line from the stored account and sends it on the open game connection with the
    // ending of `path`. False when there is no game connection to send on.
    static bool Send(Path path);
};
