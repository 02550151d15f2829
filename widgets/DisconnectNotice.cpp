/*
 * Shows a card when the server connection drops and tries to bring the session back. Socket events
 * and the two buttons drive one state, and a single retry task counts down, connects, logs in and
 * waits for the server's answer. Lines from the server reach that task through shared answer
 * fields, which OnLine fills only while a log-in is under way. A drop earns one automatic attempt;
 * pressing reconnect keeps the attempts going until the server lets the player in or refuses.
 * Going back to the log-in scene stops the task before closing the connection.
 */
#include "widgets/DisconnectNotice.h"

#include "launcher/LogUtils.h"
#include "net/LoginAnswer.h"
#include "net/SocketManager.h"
#include "platform/device/RandomSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/Palette.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"

#include <algorithm>
#include <cmath>

namespace {

using Manager::SocketManager;
using Platform::ScreenObject;

// A rectangle measured from the parent's top-left corner, y downwards.
ScreenObject *Place(ScreenObject *parent, const QString &name, double x, double y, double w, double h)
{
    // Anchor and pivot are both the top-left corner, where the engine's y points up, so a y of 88
    // is stored as -88.
    ScreenObject *object = ScreenObject::Create(name, parent);
    Platform::RectTransform &r = object->rect;
    r.anchorMin = r.anchorMax = QPointF(0, 1);
    r.pivot = QPointF(0, 1);
    r.anchoredPosition = QPointF(x, -y);
    r.sizeDelta = QSizeF(w, h);
    return object;
}

// Rich text is off because the status line can show text sent by the server, which has to appear
// literally and not act as markup.
Platform::RichTextLabel *Line(ScreenObject *object, double size, const QColor &color)
{
    Platform::RichTextLabel *label = Platform::Build::AddLabel(object, QString(), size, color);
    label->SetHorizontalAlignment(Platform::RichTextLabel::HorizontalAlignment::Center);
    label->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    label->SetRichText(false);
    return label;
}

// A null component gives an empty reference, so the template can pass on whatever a builder
// returned.
template <class T> Platform::WeakRef<T> Ref(T *component)
{
    return component ? component->template RefAs<T>() : Platform::WeakRef<T>();
}

} // namespace

// The wait doubles with each failure up to the maximum: failure 1 gives the first wait, failure 4
// gives 8 times that. The random part only ever shortens it, by at most the JITTER share, so the
// maximum holds.
double DisconnectNotice::BackoffSeconds(int failures, double random01)
{
    // Limiting the doublings to 16 keeps the shift within an int however many failures there are;
    // counts of 0 or less are treated like 1.
    const int doublings = std::clamp(failures - 1, 0, 16);
    const double base
        = std::min(MAX_BACKOFF_SECONDS, FIRST_BACKOFF_SECONDS * double(1 << doublings));
    return base * (1.0 - JITTER * std::clamp(random01, 0.0, 1.0));
}

// The handlers hold weak references, since the socket's events are static and do not belong to
// this object. The event handles are kept so that OnDestroy can take the listeners off again.
void DisconnectNotice::Start()
{
    const Platform::WeakRef<DisconnectNotice> self = RefAs<DisconnectNotice>();
    if (Platform::Button *button = reconnectButton.Get()) {
        button->onClick.AddListener([self] {
            if (DisconnectNotice *notice = self.Get()) {
                notice->Reconnect();
            }
        });
    }
    if (Platform::Button *button = backToLoginButton.Get()) {
        button->onClick.AddListener([self] {
            if (DisconnectNotice *notice = self.Get()) {
                notice->BackToLogin();
            }
        });
    }
    _closedHandle = SocketManager::Closed().AddListener([self](const QString &) {
        if (DisconnectNotice *notice = self.Get()) {
            notice->OnClosed();
        }
    });
    _unsentHandle = SocketManager::Unsent().AddListener([self](const QString &) {
        if (DisconnectNotice *notice = self.Get()) {
            notice->OnUnsent();
        }
    });
    _lineHandle = SocketManager::LineReceived().AddListener([self](const QString &line) {
        if (DisconnectNotice *notice = self.Get()) {
            notice->OnLine(line);
        }
    });
    // Hiding has to come before the check below: the other way round, it would wipe out the notice
    // that OnClosed had just put up.
    Hide();
    // A connection that dropped while the play scene was loading is news too.
    if (SocketManager *socket = SocketManager::Instance();
        socket && !socket->IsConnected()
        && socket->lastCloseReason() != SocketManager::CloseReason::None) {
        OnClosed();
    }
}

void DisconnectNotice::OnDestroy()
{
    SocketManager::Closed().RemoveListener(_closedHandle);
    SocketManager::Unsent().RemoveListener(_unsentHandle);
    SocketManager::LineReceived().RemoveListener(_lineHandle);
    _closedHandle = _unsentHandle = _lineHandle = 0;
    // The buttons' handles were not kept, so all their listeners are cleared at once.
    for (const auto &button : {reconnectButton, backToLoginButton}) {
        if (Platform::Button *b = button.Get()) {
            b->onClick.RemoveAllListeners();
        }
    }
}

void DisconnectNotice::OnClosed()
{
    // An attempt of ours that fails closes its own connection; the attempt reports it.
    if (_state == State::Connecting || _state == State::LoggingIn) {
        return;
    }
    // Without a socket manager the drop is treated as a close by the peer, which leads to an
    // automatic attempt.
    SocketManager *socket = SocketManager::Instance();
    const SocketManager::CloseReason reason
        = socket ? socket->lastCloseReason() : SocketManager::CloseReason::PeerClosed;
    // The address is copied now, so that the attempts use the server that was lost.
    if (socket) {
        _host = socket->serverIp;
        _port = socket->port;
    }
    LogUtils::LogWarning(QStringLiteral("[DisconnectNotice] Connection lost: ")
                         + SocketManager::CloseReasonText(reason));
    _attempts = 0;
    // A loop still counting down from an earlier drop must not run beside the new one.
    _loop.Stop();
    Show(SocketManager::CloseReasonText(reason));
    if (reason == SocketManager::CloseReason::ClientClosed) {
        // Closed on purpose here: the player decides what comes next.
        _state = State::Stopped;
        SetStatus(QString());
        UpdateButtons();
        return;
    }
    // The single automatic attempt waits about as long as after one failure, with a random part so
    // that many clients dropped together do not all return at the same moment.
    StartRetries(Retries::Once, BackoffSeconds(1, Platform::RandomSource::Double()));
}

// Only records what arrived; Attempt polls the fields each frame and acts on them. The first entry
// or refusal stands and later ones are ignored, while for plain text the latest line is kept as a
// possible explanation if the connection then closes.
void DisconnectNotice::OnLine(const QString &line)
{
    if (_state != State::LoggingIn) {
        return;
    }
    const Manager::LoginAnswer answer = Manager::LoginAnswer::FromLine(line);
    switch (answer.kind) {
    case Manager::LoginAnswer::Kind::Entered:
        if (_answer == Answer::None) {
            _answer = Answer::Entered;
        }
        break;
    case Manager::LoginAnswer::Kind::Refused:
        if (_answer == Answer::None) {
            _answer = Answer::Refused;
            _refusal = answer.text;
        }
        break;
    case Manager::LoginAnswer::Kind::Text:
        _serverText = answer.text;
        break;
    case Manager::LoginAnswer::Kind::Other:
        break;
    }
}

void DisconnectNotice::OnUnsent()
{
    // Taps while the notice tells of a drop; the scene's own first "look" on a connection that
    // never opened is no tap. One toast at a time: a player tapping on gets one message, not a
    // stack of them.
    if (_state == State::Hidden) {
        return;
    }
    // A toast already marked for destruction counts as gone, so the next tap may show a new one.
    if (ScreenObject *last = _lastToast.Get(); last && !last->IsPendingDestroy()) {
        return;
    }
    if (PopupManger *popups = PopupManger::Instance()) {
        if (ScreenObject *toast = popups->ShowToast(QStringLiteral("连接已断开，指令没有发出"))) {
            _lastToast = toast->Ref();
        }
    }
}

void DisconnectNotice::Show(const QString &reason)
{
    if (ScreenObject *object = panel.Get()) {
        object->SetActive(true);
    }
    if (Platform::RichTextLabel *label = reasonText.Get()) {
        label->SetText(QStringLiteral("原因：") + reason);
    }
}

// Does not stop the retry task. RetryLoop calls this itself on success and returns right after.
void DisconnectNotice::Hide()
{
    _state = State::Hidden;
    _remaining = 0;
    if (ScreenObject *object = panel.Get()) {
        object->SetActive(false);
    }
}

void DisconnectNotice::SetStatus(const QString &status)
{
    // The countdown calls this every frame, but the label is touched only when the text changes,
    // about once a second.
    if (Platform::RichTextLabel *label = statusText.Get(); label && label->text() != status) {
        label->SetText(status);
    }
}

void DisconnectNotice::UpdateButtons()
{
    // One attempt at a time: the button rests while one runs.
    const bool attempting = _state == State::Connecting || _state == State::LoggingIn;
    if (Platform::Button *button = reconnectButton.Get()) {
        button->SetInteractable(!attempting);
    }
}

// Does nothing during an attempt, cuts a running countdown short, and otherwise starts a new loop
// without a first wait.
void DisconnectNotice::Reconnect()
{
    if (_state == State::Connecting || _state == State::LoggingIn) {
        return;
    }
    if (_state == State::Waiting && _loop.IsRunning()) {
        // The player does not want to wait: the next attempt now, and retries after it.
        _retries = Retries::UntilSettled;
        _skipWait = true;
        return;
    }
    // Fills in the address if no drop has recorded one yet.
    if (_host.isEmpty()) {
        if (SocketManager *socket = SocketManager::Instance()) {
            _host = socket->serverIp;
            _port = socket->port;
        }
    }
    StartRetries(Retries::UntilSettled, 0);
}

void DisconnectNotice::BackToLogin()
{
    // The loop goes first, so that it cannot start another attempt once the connection is closed
    // below.
    _loop.Stop();
    _state = State::Stopped;
    // Our own close is no drop to report.
    SocketManager::Closed().RemoveListener(_closedHandle);
    _closedHandle = 0;
    if (SocketManager *socket = SocketManager::Instance()) {
        socket->Disconnect();
    }
    Platform::Engine &engine = Platform::Engine::Current();
    // The connection is already closed at this point. If the scene is missing, only an error is
    // logged and the card stays up.
    if (loginScene.isEmpty() || !engine.HasScene(loginScene)) {
        Platform::Log::Error(QStringLiteral("[DisconnectNotice] No log-in scene to return to: ")
                                 + loginScene,
                             gameObject());
        return;
    }
    engine.LoadScene(loginScene);
}

void DisconnectNotice::StartRetries(Retries retries, double firstWait)
{
    // At most one loop may run, as they would share the state, the countdown and the answer
    // fields. The retry mode is set before the new one starts because the loop reads it.
    _loop.Stop();
    _retries = retries;
    _loop = StartTask(RetryLoop(firstWait));
}

// Each round is an optional wait followed by one attempt. An entry or a refusal ends the loop; any
// other result is a failure, which ends it in Once mode and otherwise leads to a longer wait.
Platform::FrameTask DisconnectNotice::RetryLoop(double firstWait)
{
    double wait = firstWait;
    int failures = 0;
    QString lastFailure;
    for (;;) {
        if (wait > 0) {
            _state = State::Waiting;
            _remaining = wait;
            _skipWait = false;
            UpdateButtons();
            while (_remaining > 0 && !_skipWait) {
                // Rounded up, so 2.3 seconds left reads as 3 and the display never shows 0 while
                // still waiting.
                const QString seconds = QString::number(int(std::ceil(_remaining)));
                SetStatus(failures == 0 ? seconds + QStringLiteral(" 秒后自动重新连接…")
                                        : lastFailure + QStringLiteral("，") + seconds
                                              + QStringLiteral(" 秒后再试…"));
                co_await Platform::NextFrame{};
                _remaining -= Platform::Engine::Current().deltaTime();
            }
            _remaining = 0;
        }
        // Made anew for each round, so nothing of an earlier attempt carries over. It lives in
        // this coroutine's frame, which stays in place while Attempt writes to it.
        Outcome outcome;
        co_await Attempt(&outcome);
        if (outcome.answer == Answer::Entered) {
            LogUtils::Log(QStringLiteral("[DisconnectNotice] Reconnected after %1 attempt(s)")
                              .arg(_attempts));
            // The server sends the room again after such a log-in; the log, the channels and the
            // open panels carry on as they were.
            Hide();
            co_return;
        }
        // A refusal ends the loop in either mode; only attempts that got no verdict are repeated.
        if (outcome.answer == Answer::Refused) {
            LogUtils::LogWarning(QStringLiteral("[DisconnectNotice] Log-in refused: ")
                                 + outcome.why);
            _state = State::Stopped;
            SetStatus(QStringLiteral("服务器拒绝登录：") + outcome.why);
            UpdateButtons();
            co_return;
        }
        ++failures;
        lastFailure = QStringLiteral("重新连接失败（") + outcome.why + QStringLiteral("）");
        // Read after the attempt and not once at the start, because Reconnect may have changed the
        // mode during the countdown.
        if (_retries == Retries::Once) {
            _state = State::Stopped;
            SetStatus(lastFailure + QStringLiteral("，请点「重新连接」再试"));
            UpdateButtons();
            co_return;
        }
        // Before the random part, the waits after failures 1, 2 and 3 are 1, 2 and 4 times the
        // first one, up to the maximum.
        wait = BackoffSeconds(failures, Platform::RandomSource::Double());
    }
}

// Reports through the outcome and leaves the final state to RetryLoop. While the state is
// Connecting or LoggingIn, OnClosed ignores closes, so each failure path here has to give its own
// reason.
Platform::FrameTask DisconnectNotice::Attempt(Outcome *outcome)
{
    ++_attempts;
    _state = State::Connecting;
    SetStatus(QStringLiteral("正在重新连接…"));
    UpdateButtons();
    SocketManager *socket = SocketManager::Instance();
    if (!socket) {
        outcome->why = QStringLiteral("没有可用的连接");
        co_return;
    }
    bool connected = false;
    // Capturing the local by reference works because this coroutine stays suspended, with its
    // frame intact, until the connection attempt has finished.
    co_await socket->ConnectToServerCoroutine(_host, _port, [&connected](bool ok) {
        connected = ok;
    });
    // Fetched again, as the manager may have been replaced or destroyed during the wait.
    socket = SocketManager::Instance();
    if (!connected || !socket) {
        outcome->why = QStringLiteral("连不上服务器");
        co_return;
    }
    // With no log-in function set, being connected is already success.
    if (!logIn) {
        outcome->answer = Answer::Entered;
        co_return;
    }
    // The state and the cleared answer must be in place before logIn sends anything: OnLine drops
    // lines in any other state, and an answer left from an earlier attempt would end the wait at
    // once.
    _state = State::LoggingIn;
    _answer = Answer::None;
    _serverText.clear();
    SetStatus(QStringLiteral("正在登录…"));
    if (!logIn()) {
        outcome->why = QStringLiteral("登录信息发不出去");
        socket->Disconnect();
        co_return;
    }
    double waited = 0;
    // Ends on a verdict, on a lost connection or on the timeout; the code after the loop tells
    // these apart.
    while (_answer == Answer::None && socket->IsConnected() && waited < ANSWER_TIMEOUT_SECONDS) {
        co_await Platform::NextFrame{};
        waited += Platform::Engine::Current().deltaTime();
        socket = SocketManager::Instance();
        if (!socket) {
            outcome->why = QStringLiteral("没有可用的连接");
            co_return;
        }
    }
    // The verdict is looked at before the connection, so a server that refuses and then hangs up
    // is still reported as refusing.
    switch (_answer) {
    case Answer::Entered:
        outcome->answer = Answer::Entered;
        co_return;
    case Answer::Refused:
        outcome->answer = Answer::Refused;
        outcome->why = _refusal;
        // A refused log-in leaves the connection open: closed here, so that nothing is sent
        // on it by mistake.
        socket->Disconnect();
        co_return;
    case Answer::None:
        break;
    }
    // Still connected here means that the time ran out. Otherwise the server closed without a
    // verdict, and its last text explains that better than the general close reason, which is used
    // when there was none.
    if (socket->IsConnected()) {
        socket->Disconnect();
        outcome->why = QStringLiteral("服务器没有回应");
    } else {
        outcome->why = _serverText.isEmpty()
                           ? SocketManager::CloseReasonText(socket->lastCloseReason())
                           : _serverText;
    }
}

void DisconnectNotice::Describe(QJsonObject &out) const
{
    // Indexed by the numeric value of State, so the names must follow the order of its
    // enumerators, and a new state needs an entry here.
    static const char *const names[] = {"hidden", "waiting", "connecting", "loggingIn", "stopped"};
    out.insert(QStringLiteral("state"), QString::fromLatin1(names[int(_state)]));
    out.insert(QStringLiteral("attempts"), _attempts);
    out.insert(QStringLiteral("secondsToNextAttempt"), _remaining);
}

void DisconnectNotice::RegisterTemplate()
{
    Platform::Templates::Register(QString::fromLatin1(TEMPLATE_NAME), &BuildTemplate);
}

void DisconnectNotice::BuildTemplate(ScreenObject &root)
{
    // The host covers the play area but takes no taps; only the card does, so the log stays
    // readable and the rest of the screen usable beside it.
    root.rect.Stretch();
    // Over the oldest lines of the log, under the status bars: the newest lines and the
    // controls near the thumbs stay in view.
    constexpr double W = 1000;
    constexpr double H = 330;
    ScreenObject *card = ScreenObject::Create(QStringLiteral("Panel"), &root);
    // Anchor and pivot are at the top centre, so the card hangs 170 units below the upper edge and
    // reaches down to 500.
    Platform::RectTransform &r = card->rect;
    r.anchorMin = r.anchorMax = QPointF(0.5, 1);
    r.pivot = QPointF(0.5, 1);
    r.anchoredPosition = QPointF(0, -170);
    r.sizeDelta = QSizeF(W, H);
    Platform::Build::AddImage(card, Palette::kCinnabar, Platform::Build::Hits::Catch);
    ScreenObject *face = Platform::Build::AddFill(card, QStringLiteral("Face"), 4);
    Platform::Build::AddImage(face, QColor(24, 22, 24, 245));

    // The rows are placed by hand from the card's top: title 14 to 86, reason 88 to 142, status
    // 144 to 198, buttons 214 to 306 out of 330. Changing one height means moving the rows below
    // it.
    Platform::RichTextLabel *title
        = Line(Place(card, QStringLiteral("Title"), 0, 14, W, 72), 50, Palette::kGold);
    title->SetText(QStringLiteral("连接已断开"));
    Platform::RichTextLabel *reason = Line(Place(card, QStringLiteral("Reason"), 30, 88, W - 60, 54),
                                           34,
                                           Palette::kParchment);
    Platform::RichTextLabel *status
        = Line(Place(card, QStringLiteral("Status"), 30, 144, W - 60, 54), 30, Palette::kMuted);

    Platform::Button *reconnect = PopupTemplates::AddButton(
        Place(card, QStringLiteral("ReconnectButton"), 50, 214, 430, 92),
        QStringLiteral("重新连接"),
        40);
    // W - 480 is 520, so this button spans 520 to 950 and the other 50 to 480: margins of 50 at
    // the sides and a gap of 40 between them.
    Platform::Button *back = PopupTemplates::AddButton(
        Place(card, QStringLiteral("BackToLoginButton"), W - 480, 214, 430, 92),
        QStringLiteral("返回登录"),
        40);

    // Start hooks up the buttons through these references, so they have to be set before it runs.
    auto *notice = root.AddComponent<DisconnectNotice>();
    notice->panel = card->Ref();
    notice->reasonText = Ref(reason);
    notice->statusText = Ref(status);
    notice->reconnectButton = Ref(reconnect);
    notice->backToLoginButton = Ref(back);
}
