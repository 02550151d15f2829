/*
 * Lets the player pick a server and enter the game: it fetches the list, builds a toggle for each
 * server, connects to the chosen one, sends the log-in line and waits for the answer. Two
 * variables steer this: isConnectingOrConnected marks a connection under way or up, and _phase
 * tells whether socket lines and closings concern this screen. Incoming lines only record an
 * answer; AwaitAnswer, looking once a frame, acts on it. A refusal, a timeout or a lost connection
 * ends in Recover, which makes the screen usable again.
 */
#include "account/ServerSelect.h"

#include "account/AccountApi.h"
#include "account/AccountPreferences.h"
#include "account/BusyButton.h"
#include "account/BackToLogin.h"
#include "account/GameLoginLine.h"
#include "launcher/LogUtils.h"
#include "net/LoginAnswer.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/net/WebRequest.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/PopupManger.h"

namespace UI::Example {

namespace {

// SaveSelectedServerInfo writes these four keys together; this screen reads back only the id, in
// Start.
const QString kLastSelectedServerId = QStringLiteral("LastSelectedServerId");
const QString kSelectedServerName = QStringLiteral("SelectedServerName");
const QString kSelectedServerIP = QStringLiteral("SelectedServerIP");
const QString kSelectedServerPort = QStringLiteral("SelectedServerPort");
const QColor kDisabledGrey = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f);

// Asks the socket itself, because a connection made elsewhere after Start does not show in
// isConnectingOrConnected.
bool SocketConnected()
{
    Manager::SocketManager *socket = Manager::SocketManager::Instance();
    return socket && socket->IsConnected();
}

} // namespace

// Missing or mistyped fields do not fail but take Qt's defaults: id and port become 0, the strings
// empty, openTime invalid and isActive false. An entry without isActive therefore gives a button
// that cannot be tapped.
ServerSelect::ServerInfo ServerSelect::ServerInfo::FromJson(const QJsonObject &json)
{
    ServerInfo info;
    info.id = json.value(QStringLiteral("id")).toInt();
    info.name = json.value(QStringLiteral("name")).toString();
    info.ip = json.value(QStringLiteral("ip")).toString();
    info.port = json.value(QStringLiteral("port")).toInt();
    info.openTime
        = QDateTime::fromString(json.value(QStringLiteral("openTime")).toString(), Qt::ISODate);
    info.isActive = json.value(QStringLiteral("isActive")).toBool();
    return info;
}

// The name and the opening day stand on two lines. The time of day is dropped, and an invalid
// openTime formats to an empty string, which leaves the second line blank.
QString ServerSelect::ButtonCaption(const ServerInfo &server)
{
    return server.name + QLatin1Char('\n')
           + server.openTime.toString(QStringLiteral("yyyy年MM月dd日开服"));
}

void ServerSelect::Start()
{
    _started = true;
    // Only the first gap found is named. It ends Start before a listener is attached or the list
    // is fetched, so the screen stays inert.
    const char *missing = nullptr;
    if (!serverButtonContainer) {
        missing = "ServerSelect: serverButtonContainer is not assigned!";
    } else if (serverButtonPrefab.isEmpty() || !Platform::Templates::Has(serverButtonPrefab)) {
        missing = "ServerSelect: serverButtonPrefab is not assigned!";
    } else if (!enterGameButton) {
        missing = "ServerSelect: enterGameButton is not assigned!";
    }
    if (missing) {
        Platform::Log::Error(QString::fromLatin1(missing), gameObject());
        Platform::Log::Error(QStringLiteral("ServerSelect: Required components are missing!"),
                             gameObject());
        return;
    }

    Platform::ToggleGroup *group = serverButtonContainer->GetComponent<Platform::ToggleGroup>();
    if (!group) {
        group = serverButtonContainer->AddComponent<Platform::ToggleGroup>();
    }
    // With switching off disallowed, tapping the chosen toggle again does not leave the group
    // without a choice.
    group->allowSwitchOff = false;
    toggleGroup = group->RefAs<Platform::ToggleGroup>();

    Platform::Button *button = enterGameButton.Get();
    // Off until there is a server to enter: CreateServerButtons or OnServerSelected turns it on.
    button->SetInteractable(false);
    button->onClick.RemoveAllListeners();
    Platform::WeakRef<ServerSelect> self = RefAs<ServerSelect>();
    button->onClick.AddListener([self] {
        if (ServerSelect *screen = self.Get()) {
            screen->OnEnterGameClick();
        }
    });
    if (Platform::Image *image = button->gameObject()->GetComponent<Platform::Image>()) {
        enterGameButtonImage = image->RefAs<Platform::Image>();
        // Has to be read before SetEnterGameButtonState(false) runs further down, which paints the
        // image grey; this copy is what brings the colour back.
        originalButtonColor = image->color();
    } else {
        LogUtils::LogWarning(
            QStringLiteral("ServerSelect: enterGameButton Image component not found!"));
    }

    if (Platform::Button *retry = retryButton.Get()) {
        retry->onClick.RemoveAllListeners();
        retry->onClick.AddListener([self] {
            if (ServerSelect *screen = self.Get()) {
                screen->RetryServerList();
            }
        });
    }
    // Hidden until GetServerList reports a failure.
    ShowRetry(false);
    if (Platform::Button *back = backButton.Get()) {
        back->onClick.RemoveAllListeners();
        back->onClick.AddListener([] { BackToLogin::Go(); });
    }
    // Closed and LineReceived are reached through the class, so subscribing works without a
    // manager instance. The events can outlive this screen, which is why both handles are kept for
    // OnDestroy.
    _closedHandle = Manager::SocketManager::Closed().AddListener([self](const QString &) {
        if (ServerSelect *screen = self.Get()) {
            screen->OnConnectionClosed();
        }
    });
    _lineHandle = Manager::SocketManager::LineReceived().AddListener([self](const QString &line) {
        if (ServerSelect *screen = self.Get()) {
            screen->OnLine(line);
        }
    });

    // -1 stands for no remembered server. The value has to be in place before the list arrives,
    // since CreateServerButtons compares it with each id.
    lastSelectedServerId = Platform::PreferenceStore::GetInt(kLastSelectedServerId, -1);

    if (!Manager::SocketManager::Instance()) {
        Platform::Log::Error(QStringLiteral("ServerSelect: SocketManager instance is null!"),
                             gameObject());
    } else {
        // A socket that is already up when the screen opens counts as in use: the button goes
        // grey, but the list is still fetched and shown.
        isConnectingOrConnected = Manager::SocketManager::Instance()->IsConnected();
        if (isConnectingOrConnected) {
            SetEnterGameButtonState(false);
        }
    }
    _listTask = StartTask(GetServerList());
}

void ServerSelect::OnEnable()
{
    // Covers a screen that is shown again while a connection is up. Before Start has run, the
    // button's image and colour have not been taken yet, so _started holds this back.
    if (_started && enterGameButton && (isConnectingOrConnected || SocketConnected())) {
        SetEnterGameButtonState(false);
    }
}

void ServerSelect::OnDestroy()
{
    if (Platform::Button *button = enterGameButton.Get()) {
        button->onClick.RemoveAllListeners();
    }
    // Zero means that Start never got as far as subscribing, for instance because a component was
    // missing.
    if (_closedHandle != 0) {
        Manager::SocketManager::Closed().RemoveListener(_closedHandle);
    }
    if (_lineHandle != 0) {
        Manager::SocketManager::LineReceived().RemoveListener(_lineHandle);
    }
}

void ServerSelect::ShowRetry(bool shown)
{
    if (Platform::Button *retry = retryButton.Get()) {
        retry->gameObject()->SetActive(shown);
    }
}

void ServerSelect::RetryServerList()
{
    // A second fetch beside a running one would build the buttons twice, so the press is ignored.
    if (_listTask.IsRunning()) {
        return;
    }
    ShowRetry(false);
    _listTask = StartTask(GetServerList());
}

Platform::FrameTask ServerSelect::GetServerList()
{
    const QString url = AccountApi::Url(QString::fromLatin1(API_ENDPOINT));
    LogUtils::Log(QStringLiteral("Fetching server list from: ") + url);
    auto request = Platform::WebRequest::Get(url);
    co_await request;
    // No connection and a reply without success get different toasts, but both bring up the retry
    // button.
    if (AccountApi::IsTransportFailure(*request)) {
        LogUtils::LogError(QStringLiteral("Failed to fetch server list: ") + request->ErrorText());
        AccountApi::ShowToast(QStringLiteral("网络连接失败，请检查网络设置"));
        ShowRetry(true);
        co_return;
    }
    LogUtils::Log(QStringLiteral("Server list response: ") + request->Text());
    const auto reply = AccountApi::ParseReply(request->Text());
    if (reply && reply->IsSuccess()) {
        CreateServerButtons(reply->data.toArray());
    } else {
        AccountApi::ShowToast(QStringLiteral("获取服务器列表失败"));
        ShowRetry(true);
    }
}

// Replaces the whole list and settles the first choice. The remembered id qualifies, and so does a
// sole server if it is active; failing both, the first tappable one is taken. With id 3
// remembered, a list of 1, 2, 3 starts on 3; with nothing remembered and 1 inactive, it starts on
// 2.
void ServerSelect::CreateServerButtons(const QJsonArray &servers)
{
    Platform::ScreenObject *container = serverButtonContainer.Get();
    // Both are weak references and may have died while the reply was awaited.
    Platform::ToggleGroup *group = toggleGroup.Get();
    if (!container || !group) {
        return;
    }
    Platform::Engine &engine = Platform::Engine::Current();
    for (const auto &child : container->Children()) {
        engine.Destroy(child.get());
    }
    _entries.clear();
    // Counts what the service sent, so it can exceed _entries, which leaves out servers whose
    // button could not be made or has no toggle.
    serverCount = int(servers.size());

    bool preselected = false;
    for (const QJsonValue &value : servers) {
        Platform::ScreenObject *button
            = Platform::Templates::Instantiate(serverButtonPrefab, container);
        if (!button) {
            continue;
        }
        Entry entry;
        entry.server = ServerInfo::FromJson(value.toObject());
        entry.button = button->Ref();
        if (auto *label = button->GetComponentInChildren<Platform::RichTextLabel>()) {
            label->SetText(ButtonCaption(entry.server));
        }
        Platform::Toggle *toggle = button->GetComponentInChildren<Platform::Toggle>();
        if (!toggle) {
            Platform::Log::Error(QStringLiteral("ServerSelect: server button has no toggle"),
                                 button);
            continue;
        }
        entry.toggle = toggle->RefAs<Platform::Toggle>();
        toggle->SetGroup(group);
        toggle->SetInteractable(entry.server.isActive);

        // The remembered server is chosen even while inactive: the player sees where they
        // were, although they cannot tap it.
        const bool qualifies = entry.server.id == lastSelectedServerId
                               || (servers.size() == 1 && entry.server.isActive);
        // The first match wins, so an id that occurs twice in the list does not switch on two
        // toggles of one group.
        if (qualifies && !preselected) {
            preselected = true;
            toggle->SetIsOn(true);
            // The listener is attached further down, so switching the toggle on above does not
            // reach OnServerSelected; the choice is recorded here by hand.
            selectedServer = entry.server;
            if (Platform::Button *enter = enterGameButton.Get()) {
                enter->SetInteractable(true);
            }
        } else {
            toggle->SetIsOnWithoutNotify(false);
        }

        // The listener needs its own copy: entry is moved into _entries at the end of this pass,
        // while the listener lives on with the toggle.
        const ServerInfo server = entry.server;
        Platform::WeakRef<ServerSelect> self = RefAs<ServerSelect>();
        Platform::WeakRef<Platform::Toggle> toggleRef = entry.toggle;
        toggle->onValueChanged.AddListener([self, server, toggleRef](bool on) {
            ServerSelect *screen = self.Get();
            // The toggle that goes off when the choice changes reports as well; only the one going
            // on names the new server.
            if (on && screen) {
                screen->OnServerSelected(server, toggleRef.Get());
            }
        });
        if (Platform::ScreenObject *marker
            = button->FindInDescendants(QString::fromLatin1(ACTIVE_MARKER))) {
            marker->SetActive(toggle->isOn());
        }
        _entries.push_back(std::move(entry));
    }

    // Reached, for example, when the remembered server has left the list. The listeners are
    // attached by now, so switching the toggle on runs OnServerSelected, which marks and saves the
    // choice. If all servers are inactive, nothing is chosen.
    if (!preselected && !_entries.empty()) {
        if (Platform::Toggle *first = GetFirstActiveToggle()) {
            first->SetIsOn(true);
        }
    }
}

// Toggles that are gone are skipped, so a position in the result need not match the one in
// _entries.
std::vector<Platform::Toggle *> ServerSelect::ServerToggles() const
{
    std::vector<Platform::Toggle *> toggles;
    for (const Entry &entry : _entries) {
        if (Platform::Toggle *toggle = entry.toggle.Get()) {
            toggles.push_back(toggle);
        }
    }
    return toggles;
}

// A toggle's interactable state was set from the server's isActive, so this finds the first active
// server in list order, or null when there is none.
Platform::Toggle *ServerSelect::GetFirstActiveToggle() const
{
    for (Platform::Toggle *toggle : ServerToggles()) {
        if (toggle->interactable()) {
            return toggle;
        }
    }
    return nullptr;
}

// Visits the whole list, so the previous choice loses its marker without anything having to
// remember which it was.
void ServerSelect::ShowActiveMarkers(Platform::Toggle *chosen)
{
    for (const Entry &entry : _entries) {
        Platform::ScreenObject *button = entry.button.Get();
        if (!button) {
            continue;
        }
        if (Platform::ScreenObject *marker
            = button->FindInDescendants(QString::fromLatin1(ACTIVE_MARKER))) {
            marker->SetActive(entry.toggle.Get() == chosen);
        }
    }
}

void ServerSelect::OnServerSelected(const ServerInfo &server, Platform::Toggle *toggle)
{
    selectedServer = server;
    // During a connection the new choice is still marked and saved, but the button stays grey. An
    // attempt under way keeps the server it began with.
    if (!isConnectingOrConnected && !SocketConnected()) {
        SetEnterGameButtonState(true);
    }
    ShowActiveMarkers(toggle);
    SaveSelectedServerInfo(server);
}

void ServerSelect::SaveSelectedServerInfo(const ServerInfo &server)
{
    using Platform::PreferenceStore;
    PreferenceStore::SetInt(kLastSelectedServerId, server.id);
    PreferenceStore::SetString(kSelectedServerName, server.name);
    PreferenceStore::SetString(kSelectedServerIP, server.ip);
    PreferenceStore::SetInt(kSelectedServerPort, server.port);
    PreferenceStore::Save();
}

// Locks or unlocks the button as a whole: its interactable flag, the image's colour and hit test,
// the colour transitions and the click listener. With the transitions off, the selectables do not
// tint over the grey set here. Repeated calls do not stack listeners, because the list is cleared
// before one is added; a listener that other code put on this button is lost with it.
void ServerSelect::SetEnterGameButtonState(bool interactable)
{
    Platform::Button *button = enterGameButton.Get();
    if (!button) {
        return;
    }
    button->SetInteractable(interactable);
    if (Platform::Image *image = enterGameButtonImage.Get()) {
        image->SetColor(interactable ? originalButtonColor : kDisabledGrey);
        image->raycastTarget = interactable;
    }
    std::vector<Platform::Selectable *> selectables;
    // Inactive children are included, since one shown later would otherwise still have its old
    // transition.
    button->gameObject()->GetComponentsInChildren<Platform::Selectable>(
        selectables,
        Platform::IncludeInactive::Yes);
    for (Platform::Selectable *selectable : selectables) {
        selectable->transition = interactable ? Platform::Selectable::Transition::ColorTint
                                              : Platform::Selectable::Transition::None;
    }
    button->onClick.RemoveAllListeners();
    if (interactable) {
        Platform::WeakRef<ServerSelect> self = RefAs<ServerSelect>();
        button->onClick.AddListener([self] {
            if (ServerSelect *screen = self.Get()) {
                screen->OnEnterGameClick();
            }
        });
    }
}

void ServerSelect::OnEnterGameClick()
{
    if (!selectedServer) {
        return;
    }
    LogUtils::LogFormat(QStringLiteral("Attempting to connect to server: {0}:{1}"),
                        selectedServer->ip,
                        selectedServer->port);
    // A key that was never written reads as 0, so the player counts as unverified. Nothing has
    // been changed at this point, and the next press checks again.
    if (Platform::PreferenceStore::GetInt(QString::fromLatin1(AccountPreferences::IS_VERIFIED), 0)
        != 1) {
        AccountApi::ShowToast(QStringLiteral("请先完成实名认证"));
        if (PopupManger *popups = PopupManger::Instance()) {
            popups->OpenPopup(QStringLiteral("实名认证"));
        }
        return;
    }
    // The flag and the button are set before the task starts, so a second press cannot begin
    // another attempt beside it.
    isConnectingOrConnected = true;
    SetEnterGameButtonState(false);
    ShowConnecting(true);
    AccountApi::ShowToast(QStringLiteral("正在进入") + selectedServer->name
                          + QStringLiteral("..."));
    _connectTask = StartTask(ConnectToServerAndLogin());
}

Platform::FrameTask ServerSelect::ConnectToServerAndLogin()
{
    // Copied because the toggles stay usable during the wait, and a tap would change
    // selectedServer under this coroutine.
    const ServerInfo server = *selectedServer;
    bool connected = false;
    _phase = Phase::Connecting;
    if (Manager::SocketManager *socket = Manager::SocketManager::Instance()) {
        // The callback may write to connected by reference: the variable lives in the coroutine
        // frame, which is only suspended during the wait. Without a manager it stays false and the
        // failure path below runs.
        co_await socket->ConnectToServerCoroutine(server.ip, server.port, [&connected](bool ok) {
            connected = ok;
        });
    } else {
        Platform::Log::Error(QStringLiteral("ServerSelect: SocketManager instance is null!"),
                             gameObject());
    }
    if (connected) {
        // Phase and answer are reset before the line is sent. Otherwise OnLine could ignore a
        // quick reply, or AwaitAnswer could act on an answer left from an earlier attempt.
        _phase = Phase::AwaitingAnswer;
        _answer = Answer::None;
        _serverText.clear();
        SendLoginMessage();
        LogUtils::Log(QStringLiteral("Successfully connected to server ") + server.name
                      + QStringLiteral(", button remains disabled"));
        _answerTask = StartTask(AwaitAnswer());
        co_return;
    }
    _phase = Phase::Idle;
    isConnectingOrConnected = false;
    ShowConnecting(false);
    AccountApi::ShowToast(QStringLiteral("连接服务器失败，请尝试选择其他服务器"));
    SetEnterGameButtonState(true);
    LogUtils::Log(QStringLiteral("Failed to connect to server ") + server.name
                  + QStringLiteral(", re-enabling button"));
}

// Looks at the recorded answer once a frame. The loop also ends when another path moves the phase
// on: if the connection drops, OnConnectionClosed has already reported it through Recover, and
// nothing is said twice.
Platform::FrameTask ServerSelect::AwaitAnswer()
{
    double waited = 0;
    while (_phase == Phase::AwaitingAnswer) {
        // Checked before the timeout, so an entry that arrives in the very last frame still
        // counts.
        if (_answer == Answer::Entered) {
            // The play scene or character creation takes over; the button stays grey.
            _phase = Phase::Idle;
            // isConnectingOrConnected stays true here, so a later loss of the connection is still
            // reported and frees the button.
            ShowConnecting(false);
            co_return;
        }
        if (_answer == Answer::Refused || waited >= ANSWER_TIMEOUT_SECONDS) {
            const bool refused = _answer == Answer::Refused;
            LogUtils::LogWarning(refused ? QStringLiteral("[ServerSelect] Log-in refused: ")
                                               + _refusal
                                         : QStringLiteral("[ServerSelect] No answer to the log-in "
                                                          "line; closing the connection"));
            // The notice that refused it is on screen already.
            Recover(refused ? QString() : QStringLiteral("服务器没有回应，请稍后再试"));
            // Closed here, so that the next press starts a fresh connection.
            if (Manager::SocketManager *socket = Manager::SocketManager::Instance()) {
                // Comes after Recover, which has cleared isConnectingOrConnected; the closing this
                // causes is then ignored by OnConnectionClosed and raises no second toast.
                socket->Disconnect();
            }
            co_return;
        }
        co_await Platform::NextFrame{};
        // Adds up frame time, so the limit is in seconds whatever the frame rate: fifty frames of
        // 0.02 s count as one second.
        waited += Platform::Engine::Current().deltaTime();
    }
}

void ServerSelect::OnLine(const QString &line)
{
    // Lines outside the wait belong to other parts of the game and must not leave an answer
    // behind.
    if (_phase != Phase::AwaitingAnswer) {
        return;
    }
    const Manager::LoginAnswer answer = Manager::LoginAnswer::FromLine(line);
    switch (answer.kind) {
    case Manager::LoginAnswer::Kind::Entered:
        // An entry replaces a refusal not yet acted on, while a refusal counts only if nothing is
        // recorded. Of two refusals, the first one's text is kept.
        _answer = Answer::Entered;
        break;
    case Manager::LoginAnswer::Kind::Refused:
        if (_answer == Answer::None) {
            _answer = Answer::Refused;
            _refusal = answer.text;
        }
        break;
    case Manager::LoginAnswer::Kind::Text:
        // Each text replaces the one before. The last is kept because OnConnectionClosed shows it
        // in place of the general reason.
        _serverText = answer.text;
        break;
    case Manager::LoginAnswer::Kind::Other:
        break;
    }
}

void ServerSelect::OnConnectionClosed()
{
    // Closing while connecting is the attempt's own business (a failed attempt says so).
    if (!isConnectingOrConnected || _phase == Phase::Connecting) {
        return;
    }
    Manager::SocketManager *socket = Manager::SocketManager::Instance();
    // The server's own last words come first, then the socket's reason; with no manager left to
    // ask, the peer is taken to have closed.
    const QString why
        = !_serverText.isEmpty()
              ? _serverText
              : Manager::SocketManager::CloseReasonText(
                    socket ? socket->lastCloseReason()
                           : Manager::SocketManager::CloseReason::PeerClosed);
    LogUtils::LogWarning(QStringLiteral("[ServerSelect] Game connection closed: ") + why);
    Recover(QStringLiteral("连接已断开：") + why);
}

// The shared way back to a usable screen once a connection has been up. Setting the phase to Idle
// also stops a running AwaitAnswer. An empty toast means the player has already been told.
void ServerSelect::Recover(const QString &toast)
{
    _phase = Phase::Idle;
    isConnectingOrConnected = false;
    ShowConnecting(false);
    if (!toast.isEmpty()) {
        AccountApi::ShowToast(toast);
    }
    // A socket that was open before this screen can close before a server is chosen; the button
    // then stays off, as there is nothing to enter.
    SetEnterGameButtonState(selectedServer.has_value());
}

void ServerSelect::ShowConnecting(bool connecting)
{
    Platform::RichTextLabel *caption = BusyButton::CaptionOf(enterGameButton.Get());
    if (!caption) {
        return;
    }
    if (connecting) {
        // The caption is saved only on the first of several calls; a second would store the
        // connecting text as the original. The flag likewise keeps a call with false from writing
        // back a caption that was never saved.
        if (!_showsConnecting) {
            _enterCaption = caption->text();
        }
        caption->SetText(QString::fromUtf8(CONNECTING_TEXT));
        _showsConnecting = true;
    } else if (_showsConnecting) {
        caption->SetText(_enterCaption);
        _showsConnecting = false;
    }
}

void ServerSelect::SendLoginMessage()
{
    GameLoginLine::Send(GameLoginLine::Path::ServerSelect);
}

QString ServerSelect::GetClientIP()
{
    return GameLoginLine::GetClientIP();
}

} // namespace UI::Example
