/*
 * Runs JSON commands against a live engine and answers each with a JSON object. Submit queues a
 * line, Drain takes the queue one line at a time, and Execute parses the line, looks its "op" up
 * in _ops and calls the matching handler. Handlers check their arguments first, then find their
 * object through Target and act through the current EventSystem, the engine or a function set from
 * outside. Those that need time to pass call StepOne, which also runs Qt events, so new lines can
 * arrive in mid-command; _running keeps them queued. _quit ends the queue.
 */
#include "platform/automation/AutomationChannel.h"

#include "platform/automation/TreeDump.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimer>

namespace Platform {
namespace {

// Sets "ok" itself, so Execute, which adds "ok": true where the key is absent, leaves a failure as
// it is.
QJsonObject Failure(const QString &message)
{
    return QJsonObject{{"ok", false}, {"error", message}};
}

// A whole number field, or none when absent or not a whole number.
std::optional<qint64> WholeNumber(const QJsonObject &command, const QString &key)
{
    // A missing key gives an undefined value, which is not a double, so absent and wrongly typed
    // fields end the same way. Callers that have a default must check contains() first, to tell an
    // absent field from a bad one.
    const QJsonValue value = command.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double d = value.toDouble();
    // The bound of 1e15 lies below 2^53, where a double still holds each whole number exactly, so
    // the cast to qint64 neither rounds nor overflows. 3 and 3.0 pass; 3.5 does not.
    if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e15) {
        return std::nullopt;
    }
    return qint64(d);
}

// A null object gives an empty string, which is how a reply says that nothing was hit or selected.
QString PathOf(const ScreenObject *object)
{
    return object ? object->Path() : QString();
}

// The `nth` (from 1) child of `children` named `name` that is not being destroyed.
template <class Children>
ScreenObject *NthNamed(const Children &children, const QString &name, int nth)
{
    for (const auto &child : children) {
        ScreenObject *object = &*child;
        // The order of the tests matters: nth is counted down just for live children of the right
        // name. With children Row, Row (being destroyed), Row, an nth of 2 finds the third child.
        if (object->Name() == name && !object->IsPendingDestroy() && --nth == 0) {
            return object;
        }
    }
    return nullptr;
}

// One step of a path: a name, or "Name[k]" for the k-th sibling of that name (from 1). A name
// that really ends in brackets is matched as written first.
template <class Children> ScreenObject *FindStep(const Children &children, const QString &part)
{
    if (ScreenObject *exact = NthNamed(children, part, 1)) {
        return exact;
    }
    // The index is 1 to 999999, so toInt cannot overflow, and "Row[0]" is no index at all. The
    // name part is greedy, so just the last bracket counts: "A[1][2]" means the second sibling
    // named "A[1]".
    static const QRegularExpression indexed(QStringLiteral("^(.+)\\[([1-9][0-9]{0,5})\\]$"));
    const QRegularExpressionMatch match = indexed.match(part);
    if (!match.hasMatch()) {
        return nullptr;
    }
    return NthNamed(children, match.captured(1), match.captured(2).toInt());
}

// The object at a slash-separated path from a root, each step optionally indexed.
ScreenObject *FindIndexed(const Engine &engine, const QString &path)
{
    // Empty parts are dropped, so "/A//B" means the same as "A/B", and a path of slashes alone
    // finds nothing.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return nullptr;
    }
    ScreenObject *object = FindStep(engine.Roots(), parts.front());
    // The search commits to one object per step and does not go back. If two roots are named A and
    // just the second has a child B, "A/B" finds nothing and "A[2]/B" is needed.
    for (qsizetype i = 1; object && i < parts.size(); ++i) {
        object = FindStep(object->Children(), parts[i]);
    }
    return object;
}

// What a pointer at `screen` would hit, as the reply's "hit" (empty when nothing catches it).
QJsonObject TapAt(EventSystem &events, QPointF screen)
{
    // The path is read before the press, because the handlers that the press and release run may
    // move, hide or destroy what was hit. It is kept as a string, so no pointer has to outlive
    // them.
    const QString hit = PathOf(events.RaycastObject(screen));
    events.PointerDown(screen);
    events.PointerUp(screen);
    return QJsonObject{{"hit", hit}, {"x", screen.x()}, {"y", screen.y()}};
}

// The plain text of every label in the object and under it that is drawn, in tree order.
void CollectShownText(const ScreenObject &object, QStringList &out)
{
    // Returning here skips the whole subtree, so an inactive parent hides the text of all its
    // descendants.
    if (!object.ActiveInHierarchy() || object.IsPendingDestroy()) {
        return;
    }
    for (const auto &component : object.Components()) {
        if (const auto *label = dynamic_cast<const RichTextLabel *>(component.get());
            label && !component->IsDestroyed() && component->enabled()) {
            out << label->plainText();
        }
    }
    for (const auto &child : object.Children()) {
        CollectShownText(*child, out);
    }
}

// What a "wait_for" waits for, read from its command.
struct WaitCondition
{
    QString path;
    QString text; // empty: any text
    bool active = true;
    bool gone = false;

    // Gives a phrase that completes "waiting for ..." in the failure messages of OpWaitFor, such
    // as "Menu/Title to be active showing "Ready"". It checks "gone" first, as Holds does.
    [[nodiscard]] QString Describe() const
    {
        if (gone) {
            return path + QStringLiteral(" to be gone");
        }
        QString what
            = path + (active ? QStringLiteral(" to be active") : QStringLiteral(" to exist"));
        if (!text.isEmpty()) {
            what += QStringLiteral(" showing \"") + text + QLatin1Char('"');
        }
        return what;
    }

    // Whether it holds now; `seen` gets what the object shows, for the timeout message.
    [[nodiscard]] bool Holds(const Engine &engine, QString &seen) const
    {
        const ScreenObject *object = FindIndexed(engine, path);
        const bool exists = object && !object->IsPendingDestroy();
        // An object that still exists but is inactive counts as gone too. This branch leaves
        // `seen` untouched, so a timeout on "gone" has no "(now: ...)" part.
        if (gone) {
            return !exists || !object->ActiveInHierarchy();
        }
        if (!exists) {
            seen = QStringLiteral("no such path");
            return false;
        }
        // With "active" false this check is skipped, and an inactive object is enough as long as
        // no text is asked for. With a text it cannot succeed, since CollectShownText gathers
        // nothing from an inactive object.
        if (active && !object->ActiveInHierarchy()) {
            seen = QStringLiteral("inactive");
            return false;
        }
        if (text.isEmpty()) {
            return true;
        }
        QStringList shown;
        CollectShownText(*object, shown);
        // Labels are joined by line feeds before the search, so the text may be part of one label
        // or span several, as in "Name\nScore". The match is case-sensitive.
        seen = shown.join(QLatin1Char('\n'));
        return seen.contains(text);
    }
};

} // namespace

AutomationChannel::AutomationChannel(Engine &engine, QObject *parent)
    : QObject(parent), _engine(engine)
{
    // The names a client may send as "op". A new command needs an entry here as well as its
    // handler; without one Execute answers "unknown op".
    _ops = {
        {QStringLiteral("step"), &AutomationChannel::OpStep},
        {QStringLiteral("wait"), &AutomationChannel::OpWait},
        {QStringLiteral("wait_for"), &AutomationChannel::OpWaitFor},
        {QStringLiteral("dump"), &AutomationChannel::OpDump},
        {QStringLiteral("quit"), &AutomationChannel::OpQuit},
        {QStringLiteral("tap"), &AutomationChannel::OpTap},
        {QStringLiteral("tap_link"), &AutomationChannel::OpTapLink},
        {QStringLiteral("type"), &AutomationChannel::OpType},
        {QStringLiteral("drag"), &AutomationChannel::OpDrag},
        {QStringLiteral("screenshot"), &AutomationChannel::OpScreenshot},
        {QStringLiteral("key"), &AutomationChannel::OpKey},
        {QStringLiteral("wheel"), &AutomationChannel::OpWheel},
        {QStringLiteral("window"), &AutomationChannel::OpWindow},
    };
}

AutomationChannel::~AutomationChannel() = default;

double AutomationChannel::FrameTime() const
{
    // A target rate of zero or less counts as 60, which also keeps the division below from
    // dividing by zero. A rate of 30 gives frames of about 0.033 s.
    const int fps = _engine.targetFrameRate() > 0 ? _engine.targetFrameRate() : 60;
    return 1.0 / fps;
}

// Runs the line at once, past the queue and the _running check that Submit relies on. Errors come
// back as a reply with "ok" false, whether they arise from the JSON, the op or the handler.
QByteArray AutomationChannel::Execute(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed, &parseError);
    QJsonObject reply;
    if (parseError.error != QJsonParseError::NoError) {
        reply = Failure(QStringLiteral("malformed line: ") + parseError.errorString());
    } else if (!document.isObject()) {
        reply = Failure(QStringLiteral("malformed line: a command is a JSON object"));
    } else {
        const QJsonObject command = document.object();
        const QJsonValue op = command.value(QStringLiteral("op"));
        if (!op.isString()) {
            reply = Failure(QStringLiteral("missing op: a command needs \"op\" as a string"));
        } else if (auto it = _ops.find(op.toString()); it == _ops.end()) {
            reply = Failure(QStringLiteral("unknown op: ") + op.toString());
        } else {
            reply = (this->*(it->second))(command);
            // Handlers that succeed may return an empty object or just their own fields; success
            // is filled in here, while a Failure already carries its "ok".
            if (!reply.contains(QStringLiteral("ok"))) {
                reply.insert(QStringLiteral("ok"), true);
            }
        }
        if (op.isString()) {
            reply.insert(QStringLiteral("op"), op.toString());
        }
        // The id is copied as the JSON value it came as, so a number stays a number. A line that
        // did not parse to an object has no id to copy, and its reply carries neither "op" nor
        // "id".
        if (command.contains(QStringLiteral("id"))) {
            reply.insert(QStringLiteral("id"), command.value(QStringLiteral("id")));
        }
    }
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

void AutomationChannel::Submit(const QByteArray &line, ReplyFn reply)
{
    _queue.emplace_back(line, std::move(reply));
    Drain();
}

void AutomationChannel::Drain()
{
    // A handler that steps frames or waits runs Qt events, and a transport may call Submit from
    // there. Without this check a second command would start in the middle of the first, and
    // replies would come out of order.
    if (_running) {
        return; // the outer Drain picks it up when the running command ends
    }
    _running = true;
    while (!_queue.empty() && !_quit) {
        // The entry is moved out and popped before it runs, so lines submitted during the command
        // are simply appended behind it.
        auto [line, reply] = std::move(_queue.front());
        _queue.pop_front();
        const QByteArray answer = Execute(line);
        // A blank line has an empty answer and gets no reply call. The reply is handed over before
        // quitRequested is emitted below, so a client that sent "quit" has its answer before the
        // shutdown starts.
        if (!answer.isEmpty() && reply) {
            reply(answer);
        }
        // The game may end itself during stepped frames too.
        if (_quit || _engine.QuitRequested()) {
            // Setting _quit here covers a quit that came from the engine rather than from OpQuit.
            // It ends the loop and keeps later calls from entering it, so the signal is emitted at
            // most once and lines still queued are not run.
            _quit = true;
            emit quitRequested(_engine.ExitCode());
        }
    }
    _running = false;
}

void AutomationChannel::StepOne()
{
    // What the application loop does between frames: deliver sockets, timers and paints.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    _engine.Step(FrameTime());
}

// Shared by the handlers that act on an object. Bad arguments, unknown paths and inactive objects
// get different messages, and `error` is written just when the result is nullptr.
ScreenObject *
AutomationChannel::Target(const QJsonObject &command, QString &error, bool requireActive) const
{
    const QJsonValue pathValue = command.value(QStringLiteral("path"));
    if (!pathValue.isString() || pathValue.toString().isEmpty()) {
        error = QStringLiteral("missing path: give \"path\" as a string");
        return nullptr;
    }
    const QString path = pathValue.toString();
    ScreenObject *object = FindIndexed(_engine, path);
    // FindIndexed already skips objects that are being destroyed, step by step; the second test
    // repeats that rule for the final object.
    if (!object || object->IsPendingDestroy()) {
        error = QStringLiteral("no such path: ") + path;
        return nullptr;
    }
    if (requireActive && !object->ActiveInHierarchy()) {
        error = QStringLiteral("object inactive: ") + path;
        return nullptr;
    }
    return object;
}

// Without "frames" one frame is stepped; 0 steps none and just reports the current frame and time.
// A quit ends the loop early, so the reply gives the frame reached, not the one asked for.
QJsonObject AutomationChannel::OpStep(const QJsonObject &command)
{
    qint64 frames = 1;
    if (command.contains(QStringLiteral("frames"))) {
        const auto value = WholeNumber(command, QStringLiteral("frames"));
        if (!value || *value < 0 || *value > MAX_STEP_FRAMES) {
            return Failure(
                QStringLiteral("bad frames: a whole number from 0 to %1").arg(MAX_STEP_FRAMES));
        }
        frames = *value;
    }
    for (qint64 i = 0; i < frames && !_engine.QuitRequested(); ++i) {
        StepOne();
    }
    return QJsonObject{{"frame", qint64(_engine.frameCount())}, {"time", _engine.time()}};
}

QJsonObject AutomationChannel::OpWait(const QJsonObject &command)
{
    const QJsonValue value = command.value(QStringLiteral("seconds"));
    // The default of -1 falls outside the allowed range, so a missing or non-numeric value is
    // refused and not taken as a wait of 0.
    const double seconds = value.toDouble(-1);
    if (!value.isDouble() || !std::isfinite(seconds) || seconds < 0 || seconds > MAX_WAIT_SECONDS) {
        return Failure(QStringLiteral("bad seconds: a number from 0 to %1").arg(MAX_WAIT_SECONDS));
    }
    // Unscaled time, so a paused game (time scale 0) cannot make a wait endless; the small
    // tolerance keeps 0.5 s at 60 frames per second at 30 frames despite rounding.
    const double end = _engine.unscaledTime() + seconds - 1e-9;
    int stepped = 0;
    // The number of frames follows from engine time and not from a count worked out beforehand, so
    // it adapts if the frame rate changes during the wait. With 0 seconds `end` lies just before
    // the current time and no frame is stepped.
    while (_engine.unscaledTime() < end && !_engine.QuitRequested()) {
        StepOne();
        ++stepped;
    }
    return QJsonObject{{"frames", stepped},
                       {"frame", qint64(_engine.frameCount())},
                       {"time", _engine.time()}};
}

QJsonObject AutomationChannel::OpWaitFor(const QJsonObject &command)
{
    WaitCondition condition;
    const QJsonValue path = command.value(QStringLiteral("path"));
    if (!path.isString() || path.toString().isEmpty()) {
        return Failure(QStringLiteral("missing path: give \"path\" as a string"));
    }
    condition.path = path.toString();
    double timeout = DEFAULT_WAIT_FOR_SECONDS;
    if (command.contains(QStringLiteral("timeout"))) {
        const QJsonValue value = command.value(QStringLiteral("timeout"));
        timeout = value.toDouble(-1);
        if (!value.isDouble() || !std::isfinite(timeout) || timeout < 0
            || timeout > MAX_WAIT_SECONDS) {
            return Failure(QStringLiteral("bad timeout: a number of seconds from 0 to %1")
                               .arg(MAX_WAIT_SECONDS));
        }
    }
    // The types are checked here because toBool below would turn a wrong one, such as the string
    // "false", into the default without a word.
    for (const char *flag : {"active", "gone"}) {
        const QJsonValue value = command.value(QLatin1String(flag));
        if (!value.isUndefined() && !value.isBool()) {
            return Failure(QStringLiteral("bad %1: true or false").arg(QLatin1String(flag)));
        }
    }
    condition.active = command.value(QStringLiteral("active")).toBool(true);
    condition.gone = command.value(QStringLiteral("gone")).toBool(false);
    if (command.contains(QStringLiteral("text"))) {
        const QJsonValue text = command.value(QStringLiteral("text"));
        if (!text.isString()) {
            return Failure(QStringLiteral("bad text: give \"text\" as a string"));
        }
        // Holds does not look at the text when "gone" is set, so the combination is refused rather
        // than half obeyed.
        if (condition.gone) {
            return Failure(QStringLiteral("bad text: \"gone\" waits for no text"));
        }
        condition.text = text.toString();
    }

    // Frame n is due n frame times of real time after the start: a slow frame is caught up,
    // never skipped, so the frame count stays a function of real time and the game's own pace.
    const double frameMs = FrameTime() * 1000;
    QElapsedTimer clock;
    clock.start();
    int stepped = 0;
    QString seen;
    // Checked before the first frame, so a condition that holds already succeeds with 0 frames,
    // even with a timeout of 0.
    bool holds = condition.Holds(_engine, seen);
    while (!holds && !_engine.QuitRequested() && clock.elapsed() < timeout * 1000) {
        // The due time is counted from the start, not from the last frame, so rounding does not
        // add up. At 60 frames per second, frames 1, 2 and 3 are due at 17, 34 and 50 ms. If frame
        // 2 comes up at 40 ms, `due` is -6 and it is stepped at once.
        const qint64 due = qint64(std::ceil((stepped + 1) * frameMs)) - clock.elapsed();
        if (due > 0) {
            // Sleeps in the event loop, so sockets and replies keep being delivered.
            QEventLoop pause;
            // `pause` is the timer's context object, so the timer cannot fire into a loop that no
            // longer exists. The loop lets Submit be called, which then just queues its line.
            QTimer::singleShot(int(due), Qt::PreciseTimer, &pause, &QEventLoop::quit);
            pause.exec();
        }
        StepOne();
        ++stepped;
        holds = condition.Holds(_engine, seen);
    }
    // A quit is reported ahead of a timeout when both apply. If the condition came true in the
    // very frame that quit the game, the command still succeeds.
    if (!holds) {
        QString message
            = _engine.QuitRequested()
                  ? QStringLiteral("the game quit while waiting for %1").arg(condition.Describe())
                  : QStringLiteral("timed out after %1 s waiting for %2")
                        .arg(timeout)
                        .arg(condition.Describe());
        if (!seen.isEmpty()) {
            // Cut to 200 characters, since `seen` may hold all the text of a large subtree.
            message += QStringLiteral(" (now: ") + seen.left(200) + QLatin1Char(')');
        }
        QJsonObject failure = Failure(message);
        failure.insert(QStringLiteral("frames"), stepped);
        return failure;
    }
    return QJsonObject{{"frames", stepped},
                       {"frame", qint64(_engine.frameCount())},
                       {"time", _engine.time()},
                       {"seconds", double(clock.elapsed()) / 1000}};
}

QJsonObject AutomationChannel::OpDump(const QJsonObject &command)
{
    if (command.contains(QStringLiteral("path"))) {
        QString error;
        // Inactive objects are accepted here, so hidden parts of the tree can be inspected. With a
        // path the reply holds just that subtree, without the scene name and frame number.
        ScreenObject *object = Target(command, error, false);
        if (!object) {
            return Failure(error);
        }
        return QJsonObject{{"objects", TreeDump::Objects(*object)}};
    }
    return QJsonObject{{"scene", _engine.ActiveSceneName()},
                       {"frame", qint64(_engine.frameCount())},
                       {"objects", TreeDump::Objects(_engine)}};
}

// Taps the middle of the object's screen rectangle, whatever lies on top there. The reply is "ok"
// even if another object catches the tap, so the caller must compare "hit" with the path it meant.
// Press and release are sent with no frame between them.
QJsonObject AutomationChannel::OpTap(const QJsonObject &command)
{
    QString error;
    ScreenObject *object = Target(command, error, true);
    if (!object) {
        return Failure(error);
    }
    EventSystem *events = EventSystem::current();
    if (!events) {
        return Failure(QStringLiteral("no event system in the scene"));
    }
    return TapAt(*events, RectUtility::ScreenRect(object).center());
}

QJsonObject AutomationChannel::OpTapLink(const QJsonObject &command)
{
    QString error;
    ScreenObject *object = Target(command, error, true);
    if (!object) {
        return Failure(error);
    }
    const QJsonValue link = command.value(QStringLiteral("link"));
    if (!link.isString()) {
        return Failure(QStringLiteral("missing link: give \"link\" as a string"));
    }
    auto *label = object->GetComponent<RichTextLabel>();
    if (!label) {
        return Failure(QStringLiteral("not a label: ") + object->Path());
    }
    // A link has its own place inside the label, so the label's centre would not do. An empty
    // result means that there is no point to tap, and the message then lists the link ids that the
    // label reports.
    const std::optional<QPointF> at = label->LinkCenterOnScreen(link.toString());
    if (!at) {
        return Failure(QStringLiteral("no such link: %1 (shown: %2)")
                           .arg(link.toString(), label->LinkIds().join(QStringLiteral(", "))));
    }
    EventSystem *events = EventSystem::current();
    if (!events) {
        return Failure(QStringLiteral("no event system in the scene"));
    }
    return TapAt(*events, *at);
}

QJsonObject AutomationChannel::OpType(const QJsonObject &command)
{
    QString error;
    ScreenObject *object = Target(command, error, true);
    if (!object) {
        return Failure(error);
    }
    const QJsonValue text = command.value(QStringLiteral("text"));
    if (!text.isString()) {
        return Failure(QStringLiteral("missing text: give \"text\" as a string"));
    }
    // Looks for a live component that handles keys before anything is selected, so a wrong path
    // fails without moving the selection.
    bool takesKeys = false;
    for (const auto &component : object->Components()) {
        takesKeys = takesKeys
                    || (!component->IsDestroyed()
                        && dynamic_cast<IKeyInputHandler *>(component.get()) != nullptr);
    }
    if (!takesKeys) {
        return Failure(QStringLiteral("not a text input: ") + object->Path());
    }
    EventSystem *events = EventSystem::current();
    if (!events) {
        return Failure(QStringLiteral("no event system in the scene"));
    }
    if (events->currentSelectedGameObject() == object) {
        // Selected already, but its editing may have ended with the last Return: a finger
        // tapping the field again starts editing anew.
        ExecuteEvents::Execute<ISelectHandler>(object, [](ISelectHandler &h) { h.OnSelect(); });
    } else {
        events->SetSelectedGameObject(object);
    }
    // As an input method delivers Chinese: first the composition, then the committed text.
    events->SendInputMethod(text.toString(), QString());
    // The empty first argument ends the composition sent above, and the second commits the text.
    // No frame is stepped in between or afterwards, so effects that need a frame show after a
    // later "step" or "wait".
    events->SendInputMethod(QString(), text.toString());
    // "enter": false fills a field without submitting it, to show a form before its button.
    if (command.value(QStringLiteral("enter")).toBool(true)) {
        events->SendKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
    return {};
}

QJsonObject AutomationChannel::OpDrag(const QJsonObject &command)
{
    QString error;
    ScreenObject *object = Target(command, error, true);
    if (!object) {
        return Failure(error);
    }
    const QJsonValue dx = command.value(QStringLiteral("dx"));
    const QJsonValue dy = command.value(QStringLiteral("dy"));
    if (!dx.isDouble() || !dy.isDouble() || !std::isfinite(dx.toDouble())
        || !std::isfinite(dy.toDouble())) {
        return Failure(QStringLiteral("bad dx, dy: give both as numbers of canvas units"));
    }
    qint64 frames = DRAG_FRAMES;
    if (command.contains(QStringLiteral("frames"))) {
        const auto value = WholeNumber(command, QStringLiteral("frames"));
        if (!value || *value < 1 || *value > MAX_STEP_FRAMES) {
            return Failure(
                QStringLiteral("bad frames: a whole number from 1 to %1").arg(MAX_STEP_FRAMES));
        }
        frames = *value;
    }
    EventSystem *events = EventSystem::current();
    if (!events) {
        return Failure(QStringLiteral("no event system in the scene"));
    }
    // The start point and the distance are worked out before the press, and `object` is not used
    // after it, since the stepped frames may move or destroy it.
    const QPointF from = RectUtility::ScreenRect(object).center();
    // Canvas units are turned into screen units here: at a scale factor of 2, a dx of 100 moves
    // the pointer by 200.
    const QPointF by = QPointF(dx.toDouble(), dy.toDouble()) * RectUtility::ScaleFactor(object);
    const QString hit = PathOf(events->RaycastObject(from));
    events->PointerDown(from);
    // A frame runs before each move, so the game sees the press at rest for one frame first.
    // Positions are taken as a share of the whole way: with 10 frames and 200 to go, the third
    // move is at 60 and the tenth at 200.
    for (qint64 i = 1; i <= frames && !_engine.QuitRequested(); ++i) {
        StepOne();
        events->PointerMove(from + by * (double(i) / double(frames)));
    }
    // Sent even when a quit cut the loop short, so the press does not stay open. After a full run
    // it is at the same point as the last move.
    events->PointerUp(from + by);
    return QJsonObject{{"hit", hit}, {"frames", frames}};
}

QJsonObject AutomationChannel::OpScreenshot(const QJsonObject &command)
{
    const QJsonValue file = command.value(QStringLiteral("file"));
    if (!file.isString() || file.toString().isEmpty()) {
        return Failure(QStringLiteral("missing file: give \"file\" as a string"));
    }
    // The function comes from SetScreenshotFunction, and saving is left to it entirely; this
    // handler passes on the file name and any error text.
    if (!_screenshot) {
        return Failure(QStringLiteral("no presenter: screenshots need the client's window"));
    }
    QString error;
    if (!_screenshot(file.toString(), error)) {
        return Failure(QStringLiteral("screenshot failed: ") + error);
    }
    return QJsonObject{{"file", file.toString()}};
}

QJsonObject AutomationChannel::OpKey(const QJsonObject &command)
{
    static const std::map<QString, int> keys = {
        {QStringLiteral("Up"), Qt::Key_Up},
        {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left},
        {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("PageUp"), Qt::Key_PageUp},
        {QStringLiteral("PageDown"), Qt::Key_PageDown},
        {QStringLiteral("Home"), Qt::Key_Home},
        {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Return"), Qt::Key_Return},
        {QStringLiteral("Escape"), Qt::Key_Escape},
        {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Tab"), Qt::Key_Tab},
    };
    // A missing or non-string "key" becomes an empty string, which is not in the map, so it gets
    // the same message as an unknown name.
    const auto it = keys.find(command.value(QStringLiteral("key")).toString());
    if (it == keys.end()) {
        return Failure(QStringLiteral("bad key: one of Up, Down, Left, Right, PageUp, PageDown, "
                                      "Home, End, Return, Escape, Backspace, Tab"));
    }
    EventSystem *events = EventSystem::current();
    if (!events) {
        return Failure(QStringLiteral("no event system in the scene"));
    }
    const Qt::KeyboardModifiers modifiers = command.value(QStringLiteral("ctrl")).toBool()
                                                ? Qt::ControlModifier
                                                : Qt::NoModifier;
    // Return carries a carriage return as its text, as it does in OpType; the other keys are sent
    // without text.
    const QString text = it->second == Qt::Key_Return ? QStringLiteral("\r") : QString();
    events->SendKey(it->second, modifiers, text);
    // Read after the key was sent, so the reply shows where the selection is now if the key moved
    // it.
    return QJsonObject{{"selected", PathOf(events->currentSelectedGameObject())}};
}

QJsonObject AutomationChannel::OpWheel(const QJsonObject &command)
{
    QString error;
    ScreenObject *object = Target(command, error, true);
    if (!object) {
        return Failure(error);
    }
    const auto notches = WholeNumber(command, QStringLiteral("notches"));
    // The bound matters because the loop below sends one event per notch.
    if (!notches || std::abs(*notches) > 1000) {
        return Failure(QStringLiteral("bad notches: a whole number from -1000 to 1000"));
    }
    EventSystem *events = EventSystem::current();
    if (!events) {
        return Failure(QStringLiteral("no event system in the scene"));
    }
    const QPointF at = RectUtility::ScreenRect(object).center();
    // One event per notch, as a wheel delivers them.
    const int step = *notches > 0 ? 1 : -1;
    // Counts towards `notches` from either side: -3 sends three events of one notch down, and 0
    // sends none. The hit in the reply is looked up after the scrolling, so it names what lies
    // under the pointer then.
    for (qint64 i = 0; i != *notches; i += step) {
        events->Scroll(at, QPointF(0, step * EventSystem::SCROLL_UNITS_PER_NOTCH));
    }
    return QJsonObject{{"hit", PathOf(events->RaycastObject(at))}};
}

QJsonObject AutomationChannel::OpWindow(const QJsonObject &command)
{
    if (!_window) {
        return Failure(QStringLiteral("no window: start the client with --window"));
    }
    std::optional<QSize> size;
    // Giving one of the two makes both required, because WholeNumber finds nothing for the missing
    // one. With neither, `size` stays empty and the window is described without being resized.
    if (command.contains(QStringLiteral("width")) || command.contains(QStringLiteral("height"))) {
        const auto width = WholeNumber(command, QStringLiteral("width"));
        const auto height = WholeNumber(command, QStringLiteral("height"));
        if (!width || !height || *width < 1 || *height < 1 || *width > 16384 || *height > 16384) {
            return Failure(QStringLiteral("bad size: width and height from 1 to 16384"));
        }
        size = QSize(int(*width), int(*height));
    }
    QJsonObject reply = _window(size);
    // A frame so that the game lays itself out at the new size before the next command.
    StepOne();
    return reply;
}

// Checks the code before changing anything, so a bad one leaves the session running. The range 0
// to 255 is what a process exit status can carry on Unix systems.
QJsonObject AutomationChannel::OpQuit(const QJsonObject &command)
{
    int code = 0;
    if (command.contains(QStringLiteral("code"))) {
        const auto value = WholeNumber(command, QStringLiteral("code"));
        if (!value || *value < 0 || *value > 255) {
            return Failure(QStringLiteral("bad code: a whole number from 0 to 255"));
        }
        code = int(*value);
    }
    // Stops Drain after this command. The exit code goes to the engine, and Drain reads it back
    // from there for quitRequested once the reply is out.
    _quit = true;
    _engine.Quit(code);
    return {};
}

} // namespace Platform
