#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "text/LogManager.h"

#include <deque>
#include <functional>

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
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    void AddNormalLog(const QString &message);
    void AddTypeLog(const QString &message, LogType type);

    // The drop-down's options in order: 全部, 战斗, 系统.
    void OnLogTypeChanged(int option);
    // Shows or hides the map description area and captions the button accordingly.
    void ToggleMapDescription();

    [[nodiscard]] std::deque<LogManager::LogData> &Logs(LogType type);
    [[nodiscard]] static QString TypeName(LogType type);
    // The channel's file for the day of `when`, relative to the data folder.
    [[nodiscard]] QString LogFilePath(LogType type, const QDateTime &when) const;

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void SaveToFile(LogType type, const QString &message, const QDateTime &when);

    int _dropdownHandle = 0;
    int _buttonHandle = 0;

    static inline LogTypeManager *instance = nullptr;
};
