#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "logview/LogManager.h"

#include <array>
#include <deque>
#include <functional>
#include <vector>

#include <QDateTime>
#include <QString>

namespace Platform {
class Button;
class Dropdown;
class ScreenObject;
} // namespace Platform

// The three log channels: keeps the newest entries of each in memory, appends every entry to
// a daily file per channel under "TypeLogs", and tells the view which channel to show.
class LogTypeManager final : public Platform::Component
{
public:
    enum class LogType
    {
        Normal = 0,
        System = 1,
        Battle = 2
    };

    // Opens each entry's time prefix: a muted grey that stays readable on the dark log.
    static constexpr const char *TIME_PREFIX_OPEN = "<color=#9A917F>[";
    static constexpr const char *TIME_PREFIX_CLOSE = "]</color> ";
    // The map description switch's captions; the state word is light enough for its button.
    static constexpr const char *MAP_DESCRIPTION_SHOWN = "地图描述(<color=#8FD0FF>开</color>)";
    static constexpr const char *MAP_DESCRIPTION_HIDDEN = "地图描述(<color=#8FD0FF>关</color>)";

    [[nodiscard]] static LogTypeManager *Instance() { return instance; }

    // Scene settings.
    Platform::WeakRef<Platform::Dropdown> logTypeDropdown;
    Platform::WeakRef<Platform::Button> showMapDescriptionBtn;
    Platform::WeakRef<Platform::ScreenObject> mapDescriptionContainer; // carries the resizer

    LogType currentLogType = LogType::Normal;
    std::deque<LogManager::LogData> normalLogs;
    std::deque<LogManager::LogData> systemLogs;
    std::deque<LogManager::LogData> battleLogs;
    int maxTypeLogsInMemory = 1000;
    QString logDirectory; // "TypeLogs", relative to the data folder

    // Local time for the entries' prefix and the files' dates; replaceable for tests.
    std::function<QDateTime()> clock = [] { return LocalNow(); };

    // Entries join their channel's queue at once; measuring, the view and the files follow
    // once per frame (Flush), so a read of a thousand short lines costs one pass, not a
    // thousand.
    void AddNormalLog(const QString &message);
    void AddTypeLog(const QString &message, LogType type);
    // Gives this frame's new entries an estimated height, hands the shown channel's ones to the
    // view as one batch (it lays out what it shows) and appends each channel's lines to its
    // files. Runs after the frame's tasks.
    void Flush();

    // The drop-down's options in order: 全部, 战斗, 系统.
    void OnLogTypeChanged(int option);
    // Shows or hides the map description area and captions the button accordingly.
    void ToggleMapDescription();

    [[nodiscard]] std::deque<LogManager::LogData> &Logs(LogType type);
    [[nodiscard]] static QString TypeName(LogType type);
    // The channel's file for the day of `when`, relative to the data folder.
    [[nodiscard]] QString LogFilePath(LogType type, const QDateTime &when) const;
    // Removes the day files that are older or more than the retention preferences allow
    // (LogRetention), today's never. Runs when the channels start, when a new day's file is
    // begun and after every PRUNE_EVERY_BYTES written; returns how many files went.
    int PruneDayFiles();

    // Characters appended to the files between two prunes within one day.
    static constexpr qint64 PRUNE_EVERY_BYTES = 16 << 20;

    // The local time to the second. Cheap to call per entry: the zone is consulted once a second.
    [[nodiscard]] static QDateTime LocalNow();

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Lines waiting for one file: one append per file per frame.
    struct PendingFile
    {
        LogType type;
        qint64 day; // Julian day of the entries' local date
        QString path;
        QString text; // lines joined by line feeds, without the last one
    };

    // The time prefix of an entry stamped `when`, formatted once per second.
    [[nodiscard]] const QString &TimePrefix(const QDateTime &when);
    void QueueFileLine(LogType type, const QString &message, const QDateTime &when);
    void EstimateFresh();
    void WritePendingFiles();

    // Per channel: how many entries at the back of its queue were added since the last flush.
    std::array<std::size_t, 3> _fresh{};
    std::vector<PendingFile> _pendingFiles;
    qint64 _prefixDay = -1;
    int _prefixSecond = -1;
    QString _prefix;
    int _dropdownHandle = 0;
    int _buttonHandle = 0;
    int _flushHook = 0;
    qint64 _prunedDay = -1;        // the day of the last prune
    qint64 _writtenSincePrune = 0; // characters

    static inline LogTypeManager *instance = nullptr;
};
