/*
 * Takes log messages into one bounded in-memory queue per channel and lets the costlier work wait
 * for a once-per-frame flush. AddTypeLog stamps and queues an entry, counts it as fresh and joins
 * its line to the text waiting for that day's file. Flush then gives fresh entries estimated
 * heights, passes the shown channel's ones to the LogManager view, resets the counts and appends
 * the waiting text to disk. Switching channels flushes first and reloads the view from the chosen
 * queue. Old day files are pruned along the way, and teardown writes what is still waiting.
 */
#include "logview/LogTypeManager.h"

#include "logview/LogRetention.h"
#include "logview/LogSearch.h"
#include "platform/access/Announcer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/DataFiles.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/ContainerResizer.h"

#include <algorithm>
#include <limits>

#include <QHash>
#include <QJsonObject>

void LogTypeManager::Awake()
{
    // A second manager destroys its own object and returns before adding a hook; Start and
    // OnDestroy test the same pointer, so the duplicate neither prunes nor clears the live
    // instance.
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    logDirectory = QStringLiteral("TypeLogs");
    // After the frame's tasks (the replay of cached text runs there) and before painting.
    _flushHook
        = Platform::Engine::Current().AddPhaseHook(Platform::FramePhase::LateUpdate,
                                                   [ref = RefAs<LogTypeManager>()] {
                                                       // The hook holds a weak reference, so a call after
                                                       // the manager is gone does nothing.
                                                       if (LogTypeManager *self = ref.Get()) {
                                                           self->Flush();
                                                       }
                                                   });
}

void LogTypeManager::Start()
{
    if (instance != this) {
        return;
    }
    PruneDayFiles();
    if (Platform::Dropdown *dropdown = logTypeDropdown.Get()) {
        dropdown->ClearOptions();
        dropdown->AddOptions(
            {QStringLiteral("全部"), QStringLiteral("战斗"), QStringLiteral("系统")});
        // The value is set silently and the listener added afterwards, so filling the options does
        // not run OnLogTypeChanged.
        dropdown->SetValueWithoutNotify(0);
        dropdown->RefreshShownValue();
        _dropdownHandle = dropdown->onValueChanged.AddListener(
            [this](int option) { OnLogTypeChanged(option); });
    }
    if (Platform::Button *button = showMapDescriptionBtn.Get()) {
        _buttonHandle = button->onClick.AddListener([this] { ToggleMapDescription(); });
    }
}

void LogTypeManager::OnDestroy()
{
    if (instance != this) {
        return;
    }
    // Writing comes before SaveIndexes because each successful append also adds its lines to the
    // search index, which is then saved with them. The view is not touched here.
    WritePendingFiles(); // what was received reaches the files even when the scene goes
    LogSearch::SaveIndexes();
    if (_flushHook != 0 && Platform::Engine::Exists()) {
        Platform::Engine::Current().RemovePhaseHook(_flushHook);
    }
    if (Platform::Dropdown *dropdown = logTypeDropdown.Get()) {
        dropdown->onValueChanged.RemoveListener(_dropdownHandle);
    }
    if (Platform::Button *button = showMapDescriptionBtn.Get()) {
        button->onClick.RemoveListener(_buttonHandle);
    }
    instance = nullptr;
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
    return normalLogs;
}

// The name serves as folder, as part of the file name and as the channel key for pruning. Changing
// one would leave files written under the old name outside retention.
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
    return logDirectory + u'/' + name + u'/'
           + QStringLiteral("logs_%1_%2.txt").arg(name, when.toString(QStringLiteral("yyyyMMdd")));
}

void LogTypeManager::AddNormalLog(const QString &message)
{
    AddTypeLog(message, LogType::Normal);
}

QDateTime LogTypeManager::LocalNow()
{
    // Local time needs the zone rules on every conversion; within one second it cannot change.
    static qint64 second = std::numeric_limits<qint64>::min();
    static QDateTime local;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        second = now;
        local = QDateTime::fromSecsSinceEpoch(now);
    }
    return local;
}

const QString &LogTypeManager::TimePrefix(const QDateTime &when)
{
    const qint64 day = when.date().toJulianDay();
    const int second = when.time().msecsSinceStartOfDay() / 1000;
    // Day and second together form the cache key: 01:02:03 is second 3723, and further entries in
    // that second reuse the string. The returned reference is to a member that the next second
    // overwrites, so callers use it at once.
    if (day != _prefixDay || second != _prefixSecond) {
        _prefixDay = day;
        _prefixSecond = second;
        _prefix = QString::fromUtf8(TIME_PREFIX_OPEN) + when.toString(QStringLiteral("HH:mm:ss"))
                  + QString::fromUtf8(TIME_PREFIX_CLOSE);
    }
    return _prefix;
}

void LogTypeManager::AddTypeLog(const QString &message, LogType type)
{
    const QDateTime now = clock();
    const QString full = TimePrefix(now) + message;
    LogManager::LogData entry;
    // Memory and view hold the shown form; the file keeps the whole text. Measured at the flush.
    entry.message = LogManager::ShownText(full);
    // Every entry reaches 全部 and one more channel: it is read out once, from the second.
    if (type != LogType::Normal) {
        Platform::Announcer::Announce(message,
                                      type == LogType::Battle ? Platform::Announcer::Kind::Fight
                                                              : Platform::Announcer::Kind::Game);
    }

    std::deque<LogManager::LogData> &logs = Logs(type);
    logs.push_back(std::move(entry));
    while (int(logs.size()) > maxTypeLogsInMemory) {
        logs.pop_front();
    }
    std::size_t &fresh = _fresh[std::size_t(type)];
    // The count is capped at the queue's length because trimming may already have dropped fresh
    // entries. With a limit of 1000 and 1500 arrivals in one frame it stays at 1000, which keeps
    // `end() - fresh` inside the queue.
    fresh = std::min(fresh + 1, logs.size());
    QueueFileLine(type, full, now);
}

void LogTypeManager::QueueFileLine(LogType type, const QString &message, const QDateTime &when)
{
    // The day is part of the match, so entries from either side of midnight in one frame go to
    // separate files.
    const qint64 day = when.date().toJulianDay();
    // Few files take lines in one frame (three channels, two days at midnight): a linear search.
    auto it = std::find_if(_pendingFiles.rbegin(), _pendingFiles.rend(), [&](const auto &file) {
        return file.type == type && file.day == day;
    });
    if (it == _pendingFiles.rend()) {
        _pendingFiles.push_back({type, day, LogFilePath(type, when), message});
        return;
    }
    it->text += u'\n';
    it->text += message;
}

void LogTypeManager::Flush()
{
    // Estimates come first because the view receives copies, which must already carry their
    // heights.
    EstimateFresh();
    LogManager *view = LogManager::Instance();
    const std::size_t shown = _fresh[std::size_t(currentLogType)];
    if (view && shown > 0) {
        const std::deque<LogManager::LogData> &logs = Logs(currentLogType);
        // The fresh entries are the queue's tail: with 1000 queued and 3 fresh, indexes 997 to 999
        // are passed on.
        view->AddLogsBatch(
            std::deque<LogManager::LogData>(logs.end() - std::ptrdiff_t(shown), logs.end()));
    }
    // Counts are cleared even without a view; the entries stay in their queues, and a later
    // channel switch can still load them.
    _fresh.fill(0);
    WritePendingFiles();
}

void LogTypeManager::EstimateFresh()
{
    LogManager *view = LogManager::Instance();
    if (!view) {
        return; // the view lays them out when it is given them
    }
    // Every channel's entries carry a height at once (cheap: from their length), so a switch
    // of channel has a scroll range without laying out what it does not show.
    const float width = view->ContentWidth();
    for (LogType type : {LogType::Normal, LogType::System, LogType::Battle}) {
        std::deque<LogManager::LogData> &logs = Logs(type);
        const std::size_t fresh = _fresh[std::size_t(type)];
        for (auto it = logs.end() - std::ptrdiff_t(fresh); it != logs.end(); ++it) {
            it->height = view->EstimatedHeight(it->message, width);
            // Zero marks the height as not measured yet.
            it->fontSize = 0; // an estimate, made for `width`
            it->width = width;
        }
    }
}

void LogTypeManager::WritePendingFiles()
{
    std::vector<PendingFile> files;
    // The swap empties the member before any writing, so each group is attempted once. A failed
    // append is logged and the loop goes on to the next file.
    files.swap(_pendingFiles);
    bool newDay = false;
    for (const PendingFile &file : files) {
        newDay = newDay || file.day != _prunedDay;
        _writtenSincePrune += file.text.size() + 1;
        if (!Platform::DataFiles::AppendLine(file.path, file.text)) {
            Platform::Log::Error(
                QStringLiteral("Failed to save %1 log to file: ").arg(TypeName(file.type))
                + QStringLiteral("cannot append to ") + file.path);
            continue;
        }
        // The search index follows the file, so a search need not read the day again.
        LogSearch::NoteAppended(file.path, file.text, file.text.toUtf8().size() + 1);
    }
    // Pruning follows the appends, so a new day's file already counts towards the total size.
    if (newDay || _writtenSincePrune >= PRUNE_EVERY_BYTES) {
        PruneDayFiles();
    }
}

int LogTypeManager::PruneDayFiles()
{
    // Today comes from the same clock that dates the entries, so a replaced clock moves both
    // together.
    const qint64 today = clock().date().toJulianDay();
    _prunedDay = today;
    _writtenSincePrune = 0;
    return LogRetention::Prune(
        logDirectory,
        {TypeName(LogType::Normal), TypeName(LogType::System), TypeName(LogType::Battle)},
        today,
        LogRetention::ReadLimits());
}

void LogTypeManager::OnLogTypeChanged(int option)
{
    // This frame's entries go to the channel that was shown, so the reload holds them once.
    Flush();
    // Options are mapped by hand because their order differs from the enum's: option 1 is Battle,
    // whose value is 2.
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
        // AddLogsBatch appends, so the previous channel's entries must be cleared first.
        view->ClearLogs();
        view->AddLogsBatch(Logs(currentLogType));
    }
}

void LogTypeManager::ToggleMapDescription()
{
    Platform::ScreenObject *holder = mapDescriptionContainer.Get();
    auto *resizer = holder ? holder->GetComponent<Utils::ContainerResizer>() : nullptr;
    Platform::ScreenObject *area = resizer ? resizer->firstContainer.Get() : nullptr;
    // A missing container, resizer or area ends the call before anything changes, so the caption
    // cannot disagree with the area.
    if (!area) {
        return;
    }
    const bool shown = !area->ActiveSelf();
    // Visibility changes before AdjustLayout, so the resizer works from the new state.
    area->SetActive(shown);
    resizer->AdjustLayout();
    if (Platform::Button *button = showMapDescriptionBtn.Get()) {
        if (auto *caption = button->gameObject()->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes)) {
            caption->SetText(
                QString::fromUtf8(shown ? MAP_DESCRIPTION_SHOWN : MAP_DESCRIPTION_HIDDEN));
        }
    }
}

void LogTypeManager::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("channel"), TypeName(currentLogType));
    out.insert(QStringLiteral("normal"), int(normalLogs.size()));
    out.insert(QStringLiteral("system"), int(systemLogs.size()));
    out.insert(QStringLiteral("battle"), int(battleLogs.size()));
    // This counts waiting files, not lines: a thousand lines for one channel and day count as 1.
    out.insert(QStringLiteral("pendingFiles"), int(_pendingFiles.size()));
}
