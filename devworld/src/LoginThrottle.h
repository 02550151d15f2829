#pragma once

#include <QHash>
#include <QString>

namespace MudWorld {

// Wrong passwords per account name, whichever connection or service they come through: after
// MAX_FAILURES within WINDOW_MS the name is locked, and every log-in to it is refused without
// looking at the password, for FIRST_LOCK_MS; each further lock lasts twice as long, up to
// MAX_LOCK_MS. A right password outside a lock clears the record. Names that do not exist count
// alike, so the answers tell nothing about which do. Times are milliseconds since the epoch.
class LoginThrottle final
{
public:
    static constexpr int MAX_FAILURES = 5;
    static constexpr qint64 WINDOW_MS = 10 * 60 * 1000;
    static constexpr qint64 FIRST_LOCK_MS = 60 * 1000;
    static constexpr qint64 MAX_LOCK_MS = 60 * 60 * 1000;
    // Names remembered at most; the ones that failed longest ago go first.
    static constexpr int MAX_TRACKED = 4096;

    [[nodiscard]] bool IsLocked(const QString &username, qint64 nowMs) const;
    void RecordFailure(const QString &username, qint64 nowMs);
    void RecordSuccess(const QString &username);
    // When the name's current lock ends; 0 when it has none.
    [[nodiscard]] qint64 LockedUntil(const QString &username) const;
    [[nodiscard]] int TrackedCount() const { return int(_records.size()); }

private:
    struct Record
    {
        int failures = 0; // within the window that started at windowStart
        qint64 windowStart = 0;
        qint64 lockedUntil = 0;
        int locks = 0; // locks so far: each doubles the next
        qint64 lastFailure = 0;
    };

    void MakeRoom(qint64 nowMs);

    QHash<QString, Record> _records;
};

} // namespace MudWorld
