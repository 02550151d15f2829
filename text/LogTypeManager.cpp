/*
 * Stamps each message with the time and sends it three ways: into the capped list of its channel,
 * to the log view if that channel is selected, and to the channel's file for the day. Changing the
 * drop-down empties the view and refills it from the chosen list. Awake picks the single instance
 * and sets the directory the file paths need, Start connects the controls, and OnDestroy
 * disconnects them.
 */
#include "text/LogTypeManager.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/DataFiles.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/ContainerResizer.h"

#include <QJsonObject>

void LogTypeManager::Awake()
{
    // The first instance stays. A later one has its own object destroyed and leaves `instance`
    // alone.
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    // Replaces a value set before Awake, so a different directory has to be given afterwards.
    logDirectory = QStringLiteral("TypeLogs");
}

void LogTypeManager::Start()
{
    if (instance != this) {
        return;
    }
    if (Platform::Dropdown *dropdown = logTypeDropdown.Get()) {
        dropdown->ClearOptions();
        dropdown->AddOptions(
            {QStringLiteral("全部"), QStringLiteral("战斗"), QStringLiteral("系统")});
        dropdown->SetValueWithoutNotify(0);
        dropdown->RefreshShownValue();
        // Connected after the options and the value are in place, so filling the list does not run
        // OnLogTypeChanged. The listener captures `this`, hence the handle kept for OnDestroy.
        _dropdownHandle = dropdown->onValueChanged.AddListener(
            [this](int option) { OnLogTypeChanged(option); });
    }
    if (Platform::Button *button = showMapDescriptionBtn.Get()) {
        _buttonHandle = button->onClick.AddListener([this] { ToggleMapDescription(); });
    }
}

void LogTypeManager::OnDestroy()
{
    if (Platform::Dropdown *dropdown = logTypeDropdown.Get()) {
        dropdown->onValueChanged.RemoveListener(_dropdownHandle);
    }
    if (Platform::Button *button = showMapDescriptionBtn.Get()) {
        button->onClick.RemoveListener(_buttonHandle);
    }
    // A duplicate going away must not clear the pointer to the live instance.
    if (instance == this) {
        instance = nullptr;
    }
}

std::deque<LogManager::LogData> &LogTypeManager::Logs(LogType type)
{
    switch (type) {
    case LogType::System:
        return systemLogs;
    case LogType::Battle:
        return battleLogs;
    case LogType::Normal:
        break;
    }
    // Reached for Normal and for a value outside the enum. The reference is to the member itself,
    // so callers change the stored list.
    return normalLogs;
}

QString LogTypeManager::TypeName(LogType type)
{
    switch (type) {
    case LogType::System:
        return QStringLiteral("System");
    case LogType::Battle:
        return QStringLiteral("Battle");
    case LogType::Normal:
        break;
    }
    return QStringLiteral("Normal");
}

QString LogTypeManager::LogFilePath(LogType type, const QDateTime &when) const
{
    const QString name = TypeName(type);
    // For Battle this gives "TypeLogs/Battle/logs_Battle_" followed by year, month and day as
    // eight digits and ".txt".
    return logDirectory + u'/' + name + u'/'
           + QStringLiteral("logs_%1_%2.txt").arg(name, when.toString(QStringLiteral("yyyyMMdd")));
}

void LogTypeManager::AddNormalLog(const QString &message)
{
    AddTypeLog(message, LogType::Normal);
}

void LogTypeManager::AddTypeLog(const QString &message, LogType type)
{
    // Read once, so that the time in the prefix and the day in the file name agree even around
    // midnight.
    const QDateTime now = clock();
    const QString full = QStringLiteral("<color=black>[") + now.toString(QStringLiteral("HH:mm:ss"))
                         + QStringLiteral("]</color> ") + message;
    // Memory and view hold the shown form; the file keeps the whole text.
    const QString shown = LogManager::ShownText(full);
    LogManager::LogData entry;
    if (LogManager *view = LogManager::Instance()) {
        entry = view->Measure(shown);
    } else {
        entry.message = shown; // measured by the view when it is shown
    }

    std::deque<LogManager::LogData> &logs = Logs(type);
    logs.push_back(entry);
    // A loop, not a single removal, so the list also shrinks to fit when maxTypeLogsInMemory has
    // been lowered. At 1000, the 1001st entry drops the oldest one. `entry` is a separate copy and
    // stays usable below.
    while (int(logs.size()) > maxTypeLogsInMemory) {
        logs.pop_front();
    }
    if (type == currentLogType) {
        if (LogManager *view = LogManager::Instance()) {
            view->AddLogsBatch({entry});
        }
    }
    SaveToFile(type, full, now);
}

void LogTypeManager::SaveToFile(LogType type, const QString &message, const QDateTime &when)
{
    const QString path = LogFilePath(type, when);
    // A failed write is only reported; the entry is already in memory and, if its channel is
    // selected, in the view.
    if (!Platform::DataFiles::AppendLine(path, message)) {
        Platform::Log::Error(QStringLiteral("Failed to save %1 log to file: ").arg(TypeName(type))
                             + QStringLiteral("cannot append to ") + path);
    }
}

void LogTypeManager::OnLogTypeChanged(int option)
{
    // These are drop-down positions, not LogType values: position 1 is Battle, although
    // LogType::Battle is 2. Other numbers select Normal.
    switch (option) {
    case 1:
        currentLogType = LogType::Battle;
        break;
    case 2:
        currentLogType = LogType::System;
        break;
    default:
        currentLogType = LogType::Normal;
        break;
    }
    if (LogManager *view = LogManager::Instance()) {
        // Cleared first, or the new channel would be added below the old one. Only entries still
        // in memory come back.
        view->ClearLogs();
        view->AddLogsBatch(Logs(currentLogType));
    }
}

void LogTypeManager::ToggleMapDescription()
{
    Platform::ScreenObject *holder = mapDescriptionContainer.Get();
    auto *resizer = holder ? holder->GetComponent<Utils::ContainerResizer>() : nullptr;
    Platform::ScreenObject *area = resizer ? resizer->firstContainer.Get() : nullptr;
    // Also covers a missing holder or resizer, since each leaves `area` null; past this point
    // `resizer` can be used without a test.
    if (!area) {
        return;
    }
    const bool shown = !area->ActiveSelf();
    area->SetActive(shown);
    // Comes after SetActive so that the layout is worked out with the area's new state.
    resizer->AdjustLayout();
    if (Platform::Button *button = showMapDescriptionBtn.Get()) {
        if (auto *caption = button->gameObject()->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes)) {
            caption->SetText(shown ? QStringLiteral("地图描述(<color=blue>开</color>)")
                                   : QStringLiteral("地图描述(<color=blue>关</color>)"));
        }
    }
}

void LogTypeManager::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("channel"), TypeName(currentLogType));
    // A plain size_t would be ambiguous between QJsonValue's number constructors.
    out.insert(QStringLiteral("normal"), int(normalLogs.size()));
    out.insert(QStringLiteral("system"), int(systemLogs.size()));
    out.insert(QStringLiteral("battle"), int(battleLogs.size()));
}
