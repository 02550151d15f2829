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
// game-server log-in line. The server's answer decides what comes next.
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

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> serverButtonContainer;
    QString serverButtonPrefab; // template name
    Platform::WeakRef<Platform::Button> enterGameButton;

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

    Platform::FrameTask GetServerList();
    Platform::FrameTask ConnectToServerAndLogin();
    void ShowActiveMarkers(Platform::Toggle *chosen);

    std::vector<Entry> _entries;
    Platform::TaskHandle _listTask;
    Platform::TaskHandle _connectTask;
    bool _started = false;
};

} // namespace UI::Example
