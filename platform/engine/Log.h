#pragma once

#include <cstdint>
#include <functional>

#include <QString>

namespace Platform {

class ScreenObject;

enum class LogLevel
{
    Info,
    Warning,
    Error
};

// One line of the engine log, as handed to listeners.
struct LogEntry
{
    LogLevel level = LogLevel::Info;
    QString message;
    QString contextPath; // path of the context object, empty when untied
};

// The engine log: standard error, an optional size-capped file, and listeners (the debug console).
class Log final
{
public:
    using Listener = std::function<void(const LogEntry &)>;

    static void Write(LogLevel level, const QString &message, const ScreenObject *context = nullptr);
    static void Info(const QString &message, const ScreenObject *context = nullptr);
    static void Warning(const QString &message, const ScreenObject *context = nullptr);
    static void Error(const QString &message, const ScreenObject *context = nullptr);

    // Returns a handle for RemoveListener. Listeners run on the writing thread.
    static int AddListener(Listener listener);
    static void RemoveListener(int handle);

    // Standard error is on by default.
    static void SetStderrEnabled(bool enabled);
    // Appends to `path`; when it passes `maxBytes` it is moved to `path.1` and started anew.
    static void SetFileSink(const QString &path, qint64 maxBytes = 1024 * 1024);
    static void CloseFileSink();

    [[nodiscard]] static const char *LevelName(LogLevel level);
};

} // namespace Platform
