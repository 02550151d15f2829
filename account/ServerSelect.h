#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <optional>
#include <vector>

#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace Platform {
class Button;
class Image;
class ScreenObject;
class Toggle;
class ToggleGroup;
} // namespace Platform

namespace UI::Example {

// The server list (popup "选择大区"): lists the game servers the account service knows,
// pre-selects the last one chosen, and on "enter" connects to the chosen one and sends the
// game-server log-in line. The server's answer decides what comes next. The screen never
// strands the player: a failed list offers a retry, a refused log-in, a closed connection or
// an answer that never comes enables the enter-game button again, and closing the screen goes
// back to the log-in page.
class ServerSelect final : public Platform::Component
{
public:
    struct ServerInfo
    {
        int id = 0;
        QString name;
        QString ip;
        int port = 0;
        QDateTime openTime;
        bool isActive = false;

        // Reads the six fields by name; `openTime` as the ISO 8601 date-time the reply states.
        [[nodiscard]] static ServerInfo FromJson(const QJsonObject &json);
    };

    static constexpr const char *API_ENDPOINT = "/api/servers/list";
    static constexpr const char *ACTIVE_MARKER = "Active";
    // Frame time the screen waits for the server's answer to the log-in line.
    static constexpr double ANSWER_TIMEOUT_SECONDS = 15.0;
    // The enter-game button's caption from the press until the play scene or the failure.
    static constexpr const char *CONNECTING_TEXT = "连接中…";

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> serverButtonContainer;
    QString serverButtonPrefab; // template name
    Platform::WeakRef<Platform::Button> enterGameButton;
    Platform::WeakRef<Platform::Button> retryButton; // shown while the list could not be fetched
    Platform::WeakRef<Platform::Button> backButton;  // back to the log-in page

    std::optional<ServerInfo> selectedServer;
    int lastSelectedServerId = -1;
    Platform::WeakRef<Platform::ToggleGroup> toggleGroup;
    int serverCount = 0;
    QColor originalButtonColor;
    Platform::WeakRef<Platform::Image> enterGameButtonImage;
    bool isConnectingOrConnected = false;

    // The caption of a server button: the name, LF, the opening date "yyyy年MM月dd日开服".
    [[nodiscard]] static QString ButtonCaption(const ServerInfo &server);

    void CreateServerButtons(const QJsonArray &servers);
    [[nodiscard]] Platform::Toggle *GetFirstActiveToggle() const;
    void OnServerSelected(const ServerInfo &server, Platform::Toggle *toggle);
    static void SaveSelectedServerInfo(const ServerInfo &server);
    void SetEnterGameButtonState(bool interactable);
    void OnEnterGameClick();
    static void SendLoginMessage();
    [[nodiscard]] static QString GetClientIP();
    // Fetches the list again (the retry button's action); nothing while a fetch runs.
    void RetryServerList();

    // The list fetch and the connection attempt, for tests that wait on them.
    [[nodiscard]] const Platform::TaskHandle &listTask() const { return _listTask; }
    [[nodiscard]] const Platform::TaskHandle &connectTask() const { return _connectTask; }
    // The server toggles of the current list, in list order.
    [[nodiscard]] std::vector<Platform::Toggle *> ServerToggles() const;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    struct Entry
    {
        ServerInfo server;
        Platform::WeakRef<Platform::Toggle> toggle;
        Platform::WeakRef<Platform::ScreenObject> button;
    };

    enum class Phase
    {
        Idle,
        Connecting,
        AwaitingAnswer // the log-in line is sent, the answer has not come
    };
    enum class Answer
    {
        None,
        Entered, // "登录成功" or "建立角色"
        Refused  // a notice instead: the server said no
    };

    Platform::FrameTask GetServerList();
    Platform::FrameTask ConnectToServerAndLogin();
    Platform::FrameTask AwaitAnswer();
    void ShowActiveMarkers(Platform::Toggle *chosen);
    void ShowRetry(bool shown);
    void OnLine(const QString &line);
    void OnConnectionClosed();
    // Back to "chosen": the button enabled again, with a toast when one is given.
    void Recover(const QString &toast);
    // Shows CONNECTING_TEXT on the enter-game button, or its own caption again.
    void ShowConnecting(bool connecting);

    std::vector<Entry> _entries;
    Platform::TaskHandle _listTask;
    Platform::TaskHandle _connectTask;
    Platform::TaskHandle _answerTask;
    bool _started = false;
    Phase _phase = Phase::Idle;
    Answer _answer = Answer::None;
    QString _refusal;
    QString _serverText; // the last game text of this log-in, plain: often why it was closed
    int _closedHandle = 0;
    int _lineHandle = 0;
    QString _enterCaption;
    bool _showsConnecting = false;
};

} // namespace UI::Example
