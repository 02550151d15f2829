#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <functional>

#include <QString>

namespace Platform {
class Button;
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// The play scene's answer to a dropped game connection: a notice "连接已断开" with the reason in
// a player's words and two buttons. "重新连接" reconnects to the last server and logs in with a
// fresh log-in line, retrying after 1, 2, 4, 8 ... up to 30 s of frame time (with jitter) and
// counting down in view, one attempt at a time; success lets the play scene go on as it was.
// After an unexpected drop one attempt is made on its own. A log-in the server refuses stops the
// retries and says why. "返回登录" closes the connection and loads the log-in scene. Commands
// tapped while there is no connection bring a toast.
class DisconnectNotice final : public Platform::Component
{
public:
    static constexpr const char *TEMPLATE_NAME = "DisconnectNotice";
    static constexpr double FIRST_BACKOFF_SECONDS = 1.0; // of frame time
    static constexpr double MAX_BACKOFF_SECONDS = 30.0;
    // A wait is drawn from [(1 - JITTER) x d, d]: clients dropped together do not return together.
    static constexpr double JITTER = 0.25;
    // Frame time an attempt waits for the server's answer to its log-in line.
    static constexpr double ANSWER_TIMEOUT_SECONDS = 15.0;

    enum class State
    {
        Hidden,     // connected, or never was
        Waiting,    // counting down to the next attempt
        Connecting, // an attempt is opening the connection
        LoggingIn,  // the log-in line is sent, the answer has not come
        Stopped     // shown, nothing running: the player chooses
    };

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> panel; // the notice, shown while disconnected
    Platform::WeakRef<Platform::RichTextLabel> reasonText;
    Platform::WeakRef<Platform::RichTextLabel> statusText;
    Platform::WeakRef<Platform::Button> reconnectButton;
    Platform::WeakRef<Platform::Button> backToLoginButton;
    // Sends a fresh log-in line on the open connection; false when it could not. Empty when the
    // server takes the player without one (the developer's direct entry).
    std::function<bool()> logIn;
    QString loginScene; // the scene "返回登录" loads

    // The wait before attempt `failures` + 1, after `failures` failed ones (1 or more), for a
    // uniform `random01` in [0, 1): min(30, 2^(failures - 1)) s shortened by up to JITTER.
    [[nodiscard]] static double BackoffSeconds(int failures, double random01);

    // "重新连接": an attempt now, then retries with back-off until one succeeds or is refused.
    // Nothing while an attempt runs.
    void Reconnect();
    // "返回登录".
    void BackToLogin();

    [[nodiscard]] State state() const { return _state; }
    // Attempts made since the connection dropped.
    [[nodiscard]] int attempts() const { return _attempts; }
    // Frame time left before the next attempt while Waiting.
    [[nodiscard]] double secondsToNextAttempt() const { return _remaining; }

    static void RegisterTemplate();
    static void BuildTemplate(Platform::ScreenObject &root);

    void Describe(QJsonObject &out) const override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    enum class Retries
    {
        Once,         // the automatic attempt after a drop: one only
        UntilSettled, // the player's: until success or refusal
    };
    enum class Answer
    {
        None,
        Entered,
        Refused
    };

    void OnClosed();
    void OnLine(const QString &line);
    void OnUnsent();
    void Show(const QString &reason);
    void Hide();
    void SetStatus(const QString &status);
    void StartRetries(Retries retries, double firstWait);
    Platform::FrameTask RetryLoop(double firstWait);
    struct Outcome
    {
        Answer answer = Answer::None; // Entered on success
        QString why;                  // otherwise, in a player's words
    };
    // One attempt: connect, log in, wait for the answer.
    Platform::FrameTask Attempt(Outcome *outcome);
    void UpdateButtons();

    State _state = State::Hidden;
    Retries _retries = Retries::Once;
    int _attempts = 0;
    double _remaining = 0;
    bool _skipWait = false;
    QString _host;
    int _port = 0;
    Answer _answer = Answer::None;
    QString _refusal;
    QString _serverText; // the last game text during a log-in, plain
    Platform::TaskHandle _loop;
    Platform::WeakRef<Platform::ScreenObject> _lastToast;
    int _closedHandle = 0;
    int _unsentHandle = 0;
    int _lineHandle = 0;
};
