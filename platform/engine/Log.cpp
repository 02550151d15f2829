/*
 * Formats a message into one text line for standard error and an open file, then passes the
 * structured entry to the listeners. Info, Warning and Error funnel into Write, which does all of
 * this on the calling thread under one lock. Sinks, listeners and lock live in a single shared
 * state object, and the setters take the same lock, so a sink cannot be swapped in the middle of a
 * line.
 */
#include "platform/engine/Log.h"

#include "platform/engine/ScreenObject.h"

#include <cstdio>
#include <map>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Platform {
namespace {

struct LogState
{
    // Recursive because Write calls listeners with the lock held, and a listener may log or remove
    // itself on the same thread.
    std::recursive_mutex mutex;
    std::map<int, Log::Listener> listeners;
    int nextHandle = 1;
    bool stderrEnabled = true;
    QString filePath;
    qint64 maxBytes = 1024 * 1024;
    QFile file;
};

LogState &State()
{
    static LogState state;
    return state;
}

// Callers hold the mutex. The check runs after a write, so a file may overshoot: with a limit of
// 100, 90 bytes plus a 20-byte line make 110, and only then is it moved.
void RotateIfNeeded(LogState &s)
{
    if (!s.file.isOpen() || s.file.size() < s.maxBytes) {
        return;
    }
    s.file.close();
    const QString old = s.filePath + QStringLiteral(".1");
    // QFile::rename does not overwrite an existing file, so the previous backup has to go first.
    QFile::remove(old);
    QFile::rename(s.filePath, old);
    s.file.setFileName(s.filePath);
    s.file.open(QIODevice::Append | QIODevice::Text);
}

} // namespace

const char *Log::LevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, const QString &message, const ScreenObject *context)
{
    LogEntry entry{level, message, context ? context->Path() : QString()};
    LogState &s = State();
    std::lock_guard lock(s.mutex);
    QByteArray line = QByteArray("[") + LevelName(level) + "] " + message.toUtf8();
    if (!entry.contextPath.isEmpty()) {
        line += " (" + entry.contextPath.toUtf8() + ")";
    }
    line += '\n';
    if (s.stderrEnabled) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    if (s.file.isOpen()) {
        s.file.write(line);
        s.file.flush();
        RotateIfNeeded(s);
    }
    // Copy so that a listener may remove itself.
    const auto listeners = s.listeners;
    // A listener removed by an earlier one during this loop still receives this entry, because the
    // copy holds it.
    for (const auto &[handle, listener] : listeners) {
        listener(entry);
    }
}

void Log::Info(const QString &message, const ScreenObject *context)
{
    Write(LogLevel::Info, message, context);
}

void Log::Warning(const QString &message, const ScreenObject *context)
{
    Write(LogLevel::Warning, message, context);
}

void Log::Error(const QString &message, const ScreenObject *context)
{
    Write(LogLevel::Error, message, context);
}

int Log::AddListener(Listener listener)
{
    LogState &s = State();
    std::lock_guard lock(s.mutex);
    const int handle = s.nextHandle++;
    s.listeners.emplace(handle, std::move(listener));
    return handle;
}

void Log::RemoveListener(int handle)
{
    LogState &s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(handle);
}

void Log::SetStderrEnabled(bool enabled)
{
    LogState &s = State();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

void Log::SetFileSink(const QString &path, qint64 maxBytes)
{
    LogState &s = State();
    std::lock_guard lock(s.mutex);
    s.file.close();
    s.filePath = path;
    s.maxBytes = maxBytes;
    QDir().mkpath(QFileInfo(path).absolutePath());
    s.file.setFileName(path);
    s.file.open(QIODevice::Append | QIODevice::Text);
    // An existing file is appended to, so it may already be at the limit here.
    RotateIfNeeded(s);
}

void Log::CloseFileSink()
{
    LogState &s = State();
    std::lock_guard lock(s.mutex);
    s.file.close();
    s.filePath.clear();
}

} // namespace Platform
