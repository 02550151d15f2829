#include "platform/access/Announcer.h"

#include "platform/engine/Engine.h"
#include "platform/richtext/RichTextParser.h"
#include "platform/storage/PreferenceStore.h"

#include <limits>

namespace Platform {
namespace {

struct State
{
    std::deque<QString> pending;
    std::function<void(const QString &)> sink;
    // Minus infinity lets the first Pump send at once, whatever the clock shows.
    double lastTime = -std::numeric_limits<double>::infinity();
    std::uint64_t sent = 0;
    std::uint64_t dropped = 0;
    QString last;
};

State &S()
{
    static State state;
    return state;
}

} // namespace

void Announcer::Announce(const QString &markup, Kind kind)
{
    static const QString muteKey = QString::fromLatin1(MUTE_FIGHT_KEY);
    if (kind == Kind::Fight && PreferenceStore::GetInt(muteKey, 0) == 1) {
        return;
    }
    if (markup.isEmpty()) {
        return;
    }
    // Kept as markup: of a burst only the newest few are ever read, so only those are made
    // plain, when their turn comes.
    State &s = S();
    if (kind == Kind::Screen) {
        s.pending.push_front(markup);
    } else {
        s.pending.push_back(markup);
    }
    while (int(s.pending.size()) > PENDING_LIMIT) {
        // The oldest game text gives way; an opened screen is said first.
        s.pending.erase(s.pending.begin() + (kind == Kind::Screen ? 1 : 0));
        ++s.dropped;
    }
}

void Announcer::SetSink(std::function<void(const QString &)> sink)
{
    S().sink = std::move(sink);
}

void Announcer::Pump()
{
    State &s = S();
    if (s.pending.empty() || !Engine::Exists()) {
        return;
    }
    const double now = Engine::Current().unscaledTime();
    if (now - s.lastTime < MIN_INTERVAL) {
        return;
    }
    QString text;
    while (text.isEmpty() && !s.pending.empty()) {
        // Markup with nothing to read (only tags) is passed over.
        text = RichTextParser::PlainText(s.pending.front()).simplified();
        s.pending.pop_front();
    }
    if (text.isEmpty()) {
        return;
    }
    s.lastTime = now;
    s.last = std::move(text);
    ++s.sent;
    if (s.sink) {
        s.sink(s.last);
    }
}

std::uint64_t Announcer::sentCount()
{
    return S().sent;
}

std::uint64_t Announcer::droppedCount()
{
    return S().dropped;
}

int Announcer::pendingCount()
{
    return int(S().pending.size());
}

QString Announcer::lastSent()
{
    return S().last;
}

void Announcer::Reset()
{
    // The sink stays set; only the queue, the counters and the clock start afresh.
    State &s = S();
    s.pending.clear();
    s.sent = 0;
    s.dropped = 0;
    s.last.clear();
    s.lastTime = -std::numeric_limits<double>::infinity();
}

} // namespace Platform
