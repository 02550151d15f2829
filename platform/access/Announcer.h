#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include <QString>

namespace Platform {

// Speaks new text through the screen reader: one announcement per entry, markup stripped
// (links read as their text), throttled so that a burst does not flood the reader. At most one
// announcement goes out per MIN_INTERVAL seconds of frame time; of what waits, only the newest
// PENDING_LIMIT entries are kept, so the reader stays with what just happened.
class Announcer final
{
public:
    enum class Kind
    {
        Game,  // text of the game's log
        Fight, // text received during a fight; muted by MUTE_FIGHT_KEY
        Screen // a popup or toast that opened
    };

    // Preference (integer 1 mutes): the fight's text is not read out.
    static constexpr const char *MUTE_FIGHT_KEY = "Access_Mute_Fight";
    static constexpr double MIN_INTERVAL = 0.5; // seconds of frame time
    static constexpr int PENDING_LIMIT = 3;

    Announcer() = delete;

    // Queues `markup` (rich text; shown characters only are read). Screens go before game text.
    static void Announce(const QString &markup, Kind kind = Kind::Game);
    // Where announcements go (the window's accessibility events); none: they are only counted.
    static void SetSink(std::function<void(const QString &)> sink);
    // Sends the next waiting entry when the interval has passed; the window calls it each frame.
    static void Pump();

    [[nodiscard]] static std::uint64_t sentCount();
    [[nodiscard]] static std::uint64_t droppedCount();
    [[nodiscard]] static int pendingCount();
    [[nodiscard]] static QString lastSent();
    // Forgets what waits and the counters (tests).
    static void Reset();
};

} // namespace Platform
