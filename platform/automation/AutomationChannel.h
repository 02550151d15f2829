#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QSize>
#include <QString>

namespace Platform {

class Engine;
class ScreenObject;

// The control channel of end-to-end tests: one JSON command per line in, one JSON reply per
// line out. Frames advance only through "step" and "wait", so a session is repeatable.
// Every reply has "ok"; a failed one has "error". Replies echo the command's "op" and "id".
// "wait_for" is the one command paced by real time: it steps frames at the target rate of wall
// clock time until an object at "path" is there (and active, and shows "text"), or is "gone",
// so that replies from other processes (HTTP, the game server) can arrive in between.
// Pointer commands go through the event system as a finger would: "tap" presses and releases
// at the object's centre, "drag" moves by dx, dy canvas units (y up) over DRAG_FRAMES frames
// or the given "frames" (with dx and dy 0 it is a press held that long),
// "type" selects the input, composes and commits the text through the input method and presses
// Return unless "enter" is false (typing into the field that is selected already starts its editing again). A path
// step "Name[k]" names the k-th sibling called Name, from 1. "key" sends a named key ("Up",
// "PageUp", "End", ...) to the selected object, "wheel" turns the mouse wheel by "notches" (up
// is positive) over the object at "path", "window" reports (and with "width" and "height"
// resizes) the client's window and where its canvas lies in it.
class AutomationChannel final : public QObject
{
    Q_OBJECT

public:
    using ReplyFn = std::function<void(const QByteArray &line)>;
    // Saves the current frame as a PNG; false with `error` set when it cannot.
    using ScreenshotFn = std::function<bool(const QString &file, QString &error)>;

    explicit AutomationChannel(Engine &engine, QObject *parent = nullptr);
    ~AutomationChannel() override;

    // Runs one command line and returns its reply (one line of JSON, no line feed). Blank lines
    // are not commands: they give an empty result.
    [[nodiscard]] QByteArray Execute(const QByteArray &line);
    // Queues a line from a transport; replies go to `reply` in order. A line that arrives while
    // a command runs (its frames let Qt deliver input) waits for that command to end.
    void Submit(const QByteArray &line, ReplyFn reply);

    // Seconds of one stepped frame: 1 / target frame rate, 60 by default.
    [[nodiscard]] double FrameTime() const;
    [[nodiscard]] bool QuitReceived() const { return _quit; }
    // Where "screenshot" renders; without one the command fails.
    void SetScreenshotFunction(ScreenshotFn fn) { _screenshot = std::move(fn); }
    // Resizes the window when given a size, then describes it; without one "window" fails.
    using WindowFn = std::function<QJsonObject(std::optional<QSize> resizeTo)>;
    void SetWindowFunction(WindowFn fn) { _window = std::move(fn); }

    // Frames a "drag" takes from press to release unless it names its own, one pointer move
    // per frame.
    static constexpr int DRAG_FRAMES = 10;
    // Upper bounds that keep a mistyped command from hanging the client.
    static constexpr int MAX_STEP_FRAMES = 100000;
    static constexpr double MAX_WAIT_SECONDS = 600;
    // Real seconds a "wait_for" without "timeout" gives its condition.
    static constexpr double DEFAULT_WAIT_FOR_SECONDS = 10;

signals:
    // "quit" was answered; the transport has its reply already.
    void quitRequested(int exitCode);

private:
    using Op = QJsonObject (AutomationChannel::*)(const QJsonObject &command);

    void Drain();
    void StepOne();
    // The object at command["path"], or nullptr with `error` set.
    ScreenObject *Target(const QJsonObject &command, QString &error, bool requireActive) const;

    QJsonObject OpStep(const QJsonObject &command);
    QJsonObject OpWait(const QJsonObject &command);
    QJsonObject OpWaitFor(const QJsonObject &command);
    QJsonObject OpDump(const QJsonObject &command);
    QJsonObject OpQuit(const QJsonObject &command);
    QJsonObject OpTap(const QJsonObject &command);
    QJsonObject OpTapLink(const QJsonObject &command);
    QJsonObject OpType(const QJsonObject &command);
    QJsonObject OpDrag(const QJsonObject &command);
    QJsonObject OpScreenshot(const QJsonObject &command);
    QJsonObject OpKey(const QJsonObject &command);
    QJsonObject OpWheel(const QJsonObject &command);
    QJsonObject OpWindow(const QJsonObject &command);

    Engine &_engine;
    std::map<QString, Op> _ops;
    std::deque<std::pair<QByteArray, ReplyFn>> _queue;
    bool _running = false;
    bool _quit = false;
    ScreenshotFn _screenshot;
    WindowFn _window;
};

} // namespace Platform
