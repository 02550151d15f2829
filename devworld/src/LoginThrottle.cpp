/*
 * Counts failed log-ins per name and turns too many in one window into a timed lock. IsLocked is
 * to be asked before the password is looked at, and the outcome reported through RecordFailure or
 * RecordSuccess; nothing here refuses an attempt by itself. The caller passes the time in, and all
 * state sits in one hash that MakeRoom keeps within its cap.
 */
#include "LoginThrottle.h"

#include <limits>

namespace MudWorld {

namespace {

// How long a record is kept after its last failure: after a day an account starts afresh.
constexpr qint64 kForgetMs = 24 * 60 * 60 * 1000;

} // namespace

bool LoginThrottle::IsLocked(const QString &username, qint64 nowMs) const
{
    const auto found = _records.constFind(username);
    return found != _records.cend() && found->lockedUntil > nowMs;
}

qint64 LoginThrottle::LockedUntil(const QString &username) const
{
    return _records.value(username).lockedUntil;
}

void LoginThrottle::RecordFailure(const QString &username, qint64 nowMs)
{
    if (!_records.contains(username) && _records.size() >= MAX_TRACKED) {
        MakeRoom(nowMs);
    }
    Record &record = _records[username];
    if (nowMs - record.lastFailure > kForgetMs) {
        record = Record{};
    }
    record.lastFailure = nowMs;
    if (record.failures == 0 || nowMs - record.windowStart > WINDOW_MS) {
        record.failures = 0;
        record.windowStart = nowMs;
    }
    if (++record.failures < MAX_FAILURES) {
        return;
    }
    // Locks last 1, 2, 4, 8, 16 and 32 minutes, then 60, as 64 is over the cap. The test for 16
    // keeps the shift from overflowing as `locks` grows.
    const qint64 lock
        = record.locks >= 16 ? MAX_LOCK_MS : qMin(MAX_LOCK_MS, FIRST_LOCK_MS << record.locks);
    record.lockedUntil = nowMs + lock;
    ++record.locks;
    record.failures = 0;
}

void LoginThrottle::RecordSuccess(const QString &username)
{
    _records.remove(username);
}

void LoginThrottle::MakeRoom(qint64 nowMs)
{
    _records.removeIf([nowMs](const auto &entry) {
        return entry.value().lockedUntil <= nowMs && nowMs - entry.value().lastFailure > kForgetMs;
    });
    if (_records.size() < MAX_TRACKED) {
        return;
    }
    // Still full: the one that failed longest ago goes (not a locked one, while any is not).
    auto oldest = _records.end();
    qint64 oldestTime = std::numeric_limits<qint64>::max();
    for (auto it = _records.begin(); it != _records.end(); ++it) {
        // A locked name failed within the last hour, so the added day ranks it behind every
        // unlocked one.
        const qint64 rank = it->lockedUntil > nowMs ? it->lastFailure + kForgetMs : it->lastFailure;
        if (rank < oldestTime) {
            oldestTime = rank;
            oldest = it;
        }
    }
    if (oldest != _records.end()) {
        _records.erase(oldest);
    }
}

} // namespace MudWorld
