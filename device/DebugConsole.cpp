/*
 * Collects log lines from whatever thread writes them and draws them as a scrolling console. While
 * enabled, a log listener passes each entry to HandleLog, which formats it and stores it in _lines
 * under _mutex. On the frame side, Update calls Draw, which takes the joined text and its revision
 * under the same lock and lays them out after releasing it. _revision links the two sides: every
 * change of _lines raises it, and the text is joined again only when it has moved on.
 */
#include "device/DebugConsole.h"

#include "platform/device/Clipboard.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ExceptionText.h"
#include "platform/overlay/Overlay.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#if __has_include(<execinfo.h>) && __has_include(<cxxabi.h>)
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#define MUD_HAVE_BACKTRACE 1
#endif

namespace {

// The calls that led to the log line, innermost first, without the logging machinery's own.
QString CaptureStackTrace(int skip, int maxFrames)
{
#ifdef MUD_HAVE_BACKTRACE
    void *frames[64];
    // With the listener's values of 4 and 24 this asks for 28 frames. If no more than skip come
    // back, the loop below adds nothing and the trace is empty.
    const int count = backtrace(frames, std::min(64, skip + maxFrames));
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols) {
        return {};
    }
    QStringList lines;
    for (int i = skip; i < count; ++i) {
        QString line = QString::fromLocal8Bit(symbols[i]);
        // "binary(mangled+0x1f) [0x...]": show the function's readable name where there is one.
        const char *open = std::strchr(symbols[i], '(');
        const char *plus = open ? std::strchr(open, '+') : nullptr;
        // An entry such as "binary(+0x1f)" has no name between the bracket and the plus sign, so
        // it keeps its raw text.
        if (open && plus && plus > open + 1) {
            const std::string mangled(open + 1, plus);
            int status = 0;
            char *readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
            if (status == 0 && readable) {
                line = QString::fromLocal8Bit(readable);
            }
            std::free(readable);
        }
        lines << line;
    }
    // backtrace_symbols returns one block that holds the strings as well, so only the array is
    // freed, and not before the last line is built.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    Q_UNUSED(skip);
    Q_UNUSED(maxFrames);
    return {};
#endif
}

} // namespace

const char *DebugConsole::LogTypeName(LogType type)
{
    switch (type) {
    case LogType::Error:
        return "Error";
    case LogType::Assert:
        return "Assert";
    case LogType::Warning:
        return "Warning";
    case LogType::Log:
        return "Log";
    case LogType::Exception:
        return "Exception";
    }
    return "Log";
}

DebugConsole::LogType DebugConsole::TypeOf(Platform::LogLevel level)
{
    switch (level) {
    case Platform::LogLevel::Error:
        return LogType::Error;
    case Platform::LogLevel::Warning:
        return LogType::Warning;
    case Platform::LogLevel::Info:
        break;
    }
    return LogType::Log;
}

void DebugConsole::OnEnable()
{
    // The listener runs on the writing thread: it only appends under the lock.
    _listener = Platform::Log::AddListener([this](const Platform::LogEntry &entry) {
        const LogType type = TypeOf(entry.level);
        // Only errors pay for a stack walk. It has to happen here, inside the logging call,
        // because the caller's frames may be gone once that call returns.
        const bool traced = type == LogType::Error || type == LogType::Exception;
        // Skips the capture itself, this listener, its std::function and Log::Write's frames.
        HandleLog(entry.message, traced ? CaptureStackTrace(4, MAX_TRACE_FRAMES) : QString(), type);
    });
}

void DebugConsole::OnDisable()
{
    // The listener holds a bare this pointer, so it has to be removed before the component goes
    // away.
    Platform::Log::RemoveListener(_listener);
    _listener = 0;
}

void DebugConsole::HandleLog(const QString &message, const QString &stackTrace, LogType type)
{
    QString line = QLatin1Char('[') + QLatin1String(LogTypeName(type)) + QLatin1String("] ");
    // The cut applies to the message alone, not to the trace: 2500 characters become the first
    // 2000 and " …(500 more characters)".
    if (message.size() > MAX_LINE_CHARS) {
        line += QStringView(message).first(MAX_LINE_CHARS);
        line += QStringLiteral(" …(%1 more characters)").arg(message.size() - MAX_LINE_CHARS);
    } else {
        line += message;
    }
    line += QLatin1Char('\n');
    if (type == LogType::Error || type == LogType::Exception) {
        line += QLatin1String("Stack Trace: ") + stackTrace + QLatin1Char('\n');
    }
    std::lock_guard lock(_mutex);
    _lines.push_back(std::move(line));
    while (_lines.size() > std::size_t(MAX_LOG_LINES)) {
        _lines.pop_front();
    }
    ++_revision;
    _jumpToBottom = true;
}

// The caller must hold _mutex; it is not recursive, so locking it again here would deadlock.
// Comparing revisions lets repeated reads between two changes return the same string. Both
// revisions start at 0, which suits the empty string and the empty list they start with.
QString DebugConsole::JoinedLocked() const
{
    if (_joinedRevision != _revision) {
        qsizetype size = 0;
        for (const QString &line : _lines) {
            size += line.size();
        }
        logStr.clear();
        logStr.reserve(size);
        for (const QString &line : _lines) {
            logStr += line;
        }
        _joinedRevision = _revision;
    }
    return logStr;
}

QString DebugConsole::GetCurrentLog() const
{
    std::lock_guard lock(_mutex);
    return JoinedLocked();
}

int DebugConsole::LineCount() const
{
    std::lock_guard lock(_mutex);
    return int(_lines.size());
}

void DebugConsole::Clear()
{
    std::lock_guard lock(_mutex);
    _lines.clear();
    ++_revision;
    scrollPosition = QPointF();
}

void DebugConsole::CopyToClipboard()
{
    // Works on a snapshot, so the success line logged below is not part of what was copied.
    const QString text = GetCurrentLog();
    if (text.isEmpty()) {
        return;
    }
    try {
        Platform::Clipboard::SetText(text);
        // Reading the text back turns a clipboard that silently dropped or changed it into an
        // exception, so the failure is logged and no new notice starts.
        if (Platform::Clipboard::Text() != text) {
            throw std::runtime_error("the clipboard did not keep the text");
        }
        copyNotificationTime = float(Platform::Engine::Current().unscaledTime());
        _copied = true;
        // Outside the lock: the console's own listener receives this line.
        Platform::Log::Info(QStringLiteral("Log content copied to clipboard"));
    } catch (...) {
        Platform::Log::Error(QStringLiteral("Failed to copy to clipboard: ")
                             + Platform::ExceptionText(std::current_exception()));
    }
}

bool DebugConsole::NoticeShowing() const
{
    if (!_copied || !Platform::Engine::Exists()) {
        return false;
    }
    const double now = Platform::Engine::Current().unscaledTime();
    // With the default 2 seconds, a copy at 10.0 shows the notice at 11.9 and no longer at 12.0.
    return now - copyNotificationTime < notificationDuration;
}

void DebugConsole::Update()
{
    Draw();
}

void DebugConsole::Draw()
{
    using Platform::Overlay;
    Overlay::Style buttonStyle;
    buttonStyle.fontSize = fontSize;

    // While closed, the method returns before it touches _jumpToBottom, so lines that arrive
    // meanwhile still bring the view to the bottom on opening.
    if (!showConsole) {
        if (Overlay::Button(QRectF(0, 0, BUTTON_WIDTH, BUTTON_HEIGHT),
                            QStringLiteral("Show Console"),
                            buttonStyle)) {
            showConsole = true;
        }
        return;
    }

    const qreal w = Platform::Screen::width();
    const qreal h = Platform::Screen::height() * 0.7;
    Overlay::Box(QRectF(0, 0, w, h), QColor(0, 0, 0, 200), QStringLiteral("Debug Console"));

    Overlay::Style logStyle;
    logStyle.fontSize = fontSize;
    logStyle.wrap = Overlay::Wrap::Yes;
    const QRectF view(0, BUTTON_HEIGHT, w, h - BUTTON_HEIGHT);
    const qreal textWidth = std::max<qreal>(1, w - 30);

    QString text;
    bool jump = false;
    std::uint64_t revision = 0;
    {
        // Text and revision are read under one lock so that they match; a line slipping in between
        // would file the old text's height under the new revision.
        std::lock_guard lock(_mutex);
        text = JoinedLocked(); // shared, not copied
        // Taking the flag resets it, so a new line scrolls the view once and the user can then
        // scroll back up until the next one arrives.
        jump = std::exchange(_jumpToBottom, false);
        revision = _revision;
    }
    // Wrapping a long log is costly: measure it again only when it, the width or the size change.
    if (revision != _measuredRevision || textWidth != _measuredWidth
        || fontSize != _measuredFontSize) {
        _measuredHeight = Overlay::TextHeight(text, logStyle, textWidth);
        _measuredRevision = revision;
        _measuredWidth = textWidth;
        _measuredFontSize = fontSize;
    }
    const qreal contentHeight = std::max(_measuredHeight, view.height());
    if (jump) {
        scrollPosition.setY(contentHeight); // clamped to the bottom by the view
    }
    scrollPosition = Overlay::BeginScroll(view, scrollPosition, QSizeF(textWidth, contentHeight));
    Overlay::Label(QRectF(10, 0, textWidth, contentHeight), text, logStyle);
    Overlay::EndScroll();

    // The three buttons sit side by side at the right edge: with a width of 1000 they start at
    // 550, 700 and 850. The log has been drawn by now, so a click on Clear or Close shows from the
    // next frame.
    if (Overlay::Button(QRectF(w - 3 * BUTTON_WIDTH, 0, BUTTON_WIDTH, BUTTON_HEIGHT),
                        QStringLiteral("Copy"),
                        buttonStyle)) {
        CopyToClipboard();
    }
    if (Overlay::Button(QRectF(w - 2 * BUTTON_WIDTH, 0, BUTTON_WIDTH, BUTTON_HEIGHT),
                        QStringLiteral("Close"),
                        buttonStyle)) {
        showConsole = false;
    }
    if (Overlay::Button(QRectF(w - BUTTON_WIDTH, 0, BUTTON_WIDTH, BUTTON_HEIGHT),
                        QStringLiteral("Clear"),
                        buttonStyle)) {
        Clear();
    }
    if (NoticeShowing()) {
        Overlay::Style notice;
        notice.fontSize = fontSize;
        notice.align = Overlay::Align::Center;
        notice.color = QColor(255, 230, 120);
        notice.background = QColor(0, 0, 0, 220);
        Overlay::Label(QRectF(w - 450, 80, 300, 40),
                       QStringLiteral("Copied to clipboard!"),
                       notice);
    }
}
