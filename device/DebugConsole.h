#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Log.h"

#include <cstdint>
#include <deque>
#include <mutex>

#include <QPointF>
#include <QString>

// A console over the top 70 % of the screen that collects the log lines of the program (with a
// stack trace after errors), and copies or clears them. Closed, it is one button in the corner.
// It keeps the newest MAX_LOG_LINES lines, each cut to MAX_LINE_CHARS, so a long session or a
// flood of lines cannot make it grow without end.
class DebugConsole final : public Platform::Component
{
public:
    // The kind of a log line as the console names it.
    enum class LogType
    {
        Error,
        Assert,
        Warning,
        Log,
        Exception
    };

    // The kept lines, oldest first.
    [[nodiscard]] QString GetCurrentLog() const;
    // How many lines are kept.
    [[nodiscard]] int LineCount() const;
    // Puts the whole log on the clipboard; nothing when the log is empty.
    void CopyToClipboard();
    // Appends one line as the log listener does ("[kind] message", then the trace for errors).
    void HandleLog(const QString &message, const QString &stackTrace, LogType type);
    void Clear();

    [[nodiscard]] static const char *LogTypeName(LogType type);
    [[nodiscard]] static LogType TypeOf(Platform::LogLevel level);
    // Whether the copy notice shows now.
    [[nodiscard]] bool NoticeShowing() const;

    bool showConsole = false;
    bool collapse = false;
    QPointF scrollPosition;
    float copyNotificationTime = 0; // frame time of the last copy
    float notificationDuration = 2; // seconds the copy notice stays
    int fontSize = 24;

    static constexpr float BUTTON_WIDTH = 150;
    static constexpr float BUTTON_HEIGHT = 70;
    // Frames the log listener captures beyond its own.
    static constexpr int MAX_TRACE_FRAMES = 24;
    // Lines kept, newest last; an error's stack trace belongs to its line.
    static constexpr int MAX_LOG_LINES = 3000;
    // Characters kept of one message; the rest is replaced by a note of how much was cut.
    static constexpr qsizetype MAX_LINE_CHARS = 2000;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Draw();

    // The kept lines joined; rebuilt at most once per change when read.
    [[nodiscard]] QString JoinedLocked() const;

    // Lines may be written on any thread; the listener and the frame share the log under this.
    mutable std::mutex _mutex;
    std::deque<QString> _lines; // each "[kind] message\n", with its trace after errors
    mutable QString logStr;     // _lines joined, for _joinedRevision
    mutable std::uint64_t _joinedRevision = 0;
    bool _jumpToBottom = false;
    std::uint64_t _revision = 0; // grows with every change of _lines
    int _listener = 0;
    bool _copied = false; // a copy happened, so copyNotificationTime means something

    // The wrapped log's height for the last revision, width and font size.
    std::uint64_t _measuredRevision = ~std::uint64_t(0);
    qreal _measuredWidth = -1;
    int _measuredFontSize = -1;
    qreal _measuredHeight = 0;
};
