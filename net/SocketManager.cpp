#include "net/SocketManager.h"

#include "launcher/LogUtils.h"
#include "net/LineFramer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ExceptionText.h"
#include "platform/engine/IntakeBudget.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/net/TcpClient.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <QStringList>

namespace Manager {

namespace {

// Compares with '0' to '9' directly because QChar::isDigit also accepts digits of other scripts.
// Empty text gives false.
bool IsAsciiDigits(QStringView text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return !text.isEmpty();
}

constexpr QChar kFieldSeparator = QChar(0x2551); // "║"
constexpr qsizetype kFixedFieldLength = 11;

} // namespace

// The most recently awakened manager becomes Instance(). Timeouts and the queue advance with
// frames, hence the request to keep running in the background.
void SocketManager::Awake()
{
    s_instance = this;
    Platform::Engine::Current().SetRunInBackground(true);
    gameObject()->DontDestroyOnLoad();
}

// The receive task stops before the socket closes, so it does not take this closing for a lost
// connection. A connect task still waiting is not stopped here; it notices the loss through its
// weak reference.
void SocketManager::OnDestroy()
{
    _receiveTask.Stop();
    if (_tcpClient) {
        _tcpClient->Close();
    }
    _networkStream.reset();
    _tcpClient.reset();
    // A newer manager may have taken the slot in its own Awake, and destroying an older one must
    // not clear it.
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

// The parameters are taken by value because the coroutine reads them again after its waits, when a
// caller's references could be gone. Each attempt that runs to its end calls onComplete once.
Platform::FrameTask SocketManager::ConnectToServerCoroutine(QString serverIp,
                                                            int port,
                                                            std::function<void(bool)> onComplete)
{
    // The task is hosted by the caller's object and may outlive this manager.
    const Platform::WeakRef<SocketManager> self = RefAs<SocketManager>();
    const auto complete = [&onComplete](bool connected) {
        if (onComplete) {
            onComplete(connected);
        }
    };

    this->serverIp = serverIp;
    this->port = port;
    // One connection at a time: an open one ends here, and a waiting attempt gives way below.
    EndConnection(CloseReason::ClientClosed, QStringLiteral("a new connection attempt"));
    // The local shared pointer keeps this attempt's client alive even if Disconnect or a newer
    // attempt replaces _tcpClient during the wait. That replacement is also how the older attempt
    // learns that it has lost.
    auto client = std::make_shared<Platform::TcpClient>();
    _tcpClient = client;
    client->ConnectAsync(serverIp, port);

    // Counts frame time, not wall time: at 0.02 s a frame the limit is reached after about 500
    // frames. The state is looked at again after the loop, so a connection that completes in the
    // last frame still counts as a success.
    double elapsed = 0;
    while (client->GetState() == Platform::TcpClient::State::Connecting
           && elapsed < CONNECT_TIMEOUT_SECONDS) {
        elapsed += Platform::Engine::Current().deltaTime();
        co_await Platform::NextFrame{};
        // After a wait the manager may be destroyed, so this test must come before the next use of
        // a member.
        if (!self) {
            client->Close();
            complete(false);
            co_return;
        }
    }
    if (_tcpClient != client) {
        // A newer attempt took over while this one waited.
        client->Close();
        complete(false);
        co_return;
    }

    switch (client->GetState()) {
    case Platform::TcpClient::State::Connected:
    // A server may send its reason and close at once. Treating this as opened lets the receive
    // task deliver those bytes before it reports the end.
    case Platform::TcpClient::State::Disconnected: // connected, then closed: the receive task sees
                                                   // it
        _networkStream = client;
        // Set together with the stream before Opened is raised, so a listener can already send
        // from its handler.
        isConnected = true;
        s_reportedNoConnection = false;
        LogUtils::LogFormat(QStringLiteral("Successfully connected to server at {0}:{1}"),
                            serverIp,
                            port);
        // Opened first: a connection closed before this check ends in the receive task's
        // first step, and Closed must follow Opened.
        Opened().Invoke();
        _receiveTask = StartTask(ReceiveTask(client));
        complete(true);
        break;
    case Platform::TcpClient::State::Connecting:
        LogUtils::LogError(LogUtils::Format(
            QStringLiteral("Connection attempt to server at {0}:{1} timed out after {2} seconds."),
            {serverIp, QString::number(port), QString::number(CONNECT_TIMEOUT_SECONDS)}));
        isConnected = false;
        client->Close();
        complete(false);
        break;
    case Platform::TcpClient::State::Failed:
    case Platform::TcpClient::State::Idle:
        LogUtils::LogError(QStringLiteral("Error connecting to server: ") + client->ErrorText());
        isConnected = false;
        complete(false);
        break;
    }
}

// A function-local static is built on first use and shared by all managers, so listeners can
// subscribe before a manager exists and stay subscribed when it is replaced. The three events
// below work the same way.
Platform::UIEvent<> &SocketManager::Opened()
{
    static Platform::UIEvent<> event;
    return event;
}

Platform::UIEvent<const QString &> &SocketManager::Closed()
{
    static Platform::UIEvent<const QString &> event;
    return event;
}

Platform::UIEvent<const QString &> &SocketManager::Unsent()
{
    static Platform::UIEvent<const QString &> event;
    return event;
}

Platform::UIEvent<const QString &> &SocketManager::LineReceived()
{
    static Platform::UIEvent<const QString &> event;
    return event;
}

// The switch has no default, which lets a compiler warn when a new reason lacks a text. None
// leaves the switch and gets the general sentence at the end.
QString SocketManager::CloseReasonText(CloseReason reason)
{
    switch (reason) {
    case CloseReason::PeerClosed:
        return QStringLiteral("服务器断开了连接，或网络已中断");
    case CloseReason::ReadError:
        return QStringLiteral("接收服务器数据时出错");
    case CloseReason::WriteError:
        return QStringLiteral("指令发不出去，网络可能已中断");
    case CloseReason::Silence:
        return QStringLiteral("服务器长时间没有回应");
    case CloseReason::ClientClosed:
        return QStringLiteral("已断开与服务器的连接");
    case CloseReason::None:
        break;
    }
    return QStringLiteral("与服务器的连接中断了");
}

// An open connection raises Closed through EndConnection. An attempt still waiting has no
// _networkStream, so it raises nothing and its caller hears of the end through onComplete(false).
void SocketManager::Disconnect()
{
    if (_networkStream) {
        LogUtils::LogFormat(QStringLiteral("[SocketManager] Closing the connection to {0}:{1}"),
                            serverIp,
                            port);
        EndConnection(CloseReason::ClientClosed, QStringLiteral("closed by the client"));
    }
    if (_tcpClient) {
        // An attempt still waiting sees another client in its place and reports failure.
        _tcpClient->Close();
        _tcpClient.reset();
    }
}

// The null stream is the mark of an ended connection, so a second call, even from a Closed
// listener, returns without raising the event again. Lines already in messageQueue stay there and
// are still dispatched by Update.
void SocketManager::EndConnection(CloseReason reason, const QString &why)
{
    if (!_networkStream) {
        return;
    }
    _receiveTask.Stop();
    // The local copy keeps the client alive while the members are cleared. All state, including
    // the reason, is settled before Closed is raised, so listeners see IsConnected() false and the
    // right lastCloseReason(), and can start a new attempt.
    const std::shared_ptr<Platform::TcpClient> stream = std::move(_networkStream);
    _networkStream.reset();
    isConnected = false;
    stream->Close();
    _lastCloseReason = reason;
    Closed().Invoke(why);
}

Platform::FrameTask SocketManager::ReceiveTask(std::shared_ptr<Platform::TcpClient> client)
{
    LineFramer framer;
    QStringList lines;
    Platform::IntakeBudget budget(READ_BUFFER_SIZE);
    double quiet = 0; // frame time since the last byte arrived
    for (;;) {
        try {
            if (client->BytesAvailable() > 0) {
                quiet = 0;
                // One read every frame; more while the frame's intake budget lasts, so that a
                // burst drains in seconds instead of minutes.
                budget.BeginFrame();
                qint64 taken = 0;
                // Lines still waiting from the last frames count against this frame's
                // allowance (about two bytes a character), so what waits stays about a frame's
                // worth; the one read of the rule is always made.
                qint64 waiting = 0;
                for (const QString &line : messageQueue) {
                    waiting += 2 * line.size();
                }
                while ((taken == 0 || budget.Allows(taken + waiting))
                       && (taken == 0 || client->ReceiveWaiting() > 0)) {
                    const QByteArray bytes = client->Read(READ_BUFFER_SIZE);
                    taken += bytes.size();
                    lines.clear();
                    if (const int dropped = framer.Feed(bytes, lines); dropped > 0) {
                        LogUtils::LogError(LogUtils::Format(
                            QStringLiteral("[SocketManager] Dropped {0} received line(s) "
                                           "longer than {1} characters."),
                            {QString::number(dropped),
                             QString::number(LineFramer::MAX_PENDING_LINE)}));
                    }
                    const bool debug = LogUtils::IsDebugMode();
                    for (QString &line : lines) {
                        if (debug) {
                            LogUtils::Log(QStringLiteral("Received message from server: ")
                                          + line);
                        }
                        messageQueue.push_back(std::move(line));
                    }
                }
                budget.EndFrame(taken);
            } else if (client->GetState() != Platform::TcpClient::State::Connected) {
                // Everything the peer sent has been read; it has closed the connection.
                LogUtils::LogWarning(LogUtils::Format(
                    QStringLiteral("[SocketManager] Connection to {0}:{1} closed: {2}"),
                    {serverIp, QString::number(port), client->ErrorText()}));
                EndConnection(CloseReason::PeerClosed, client->ErrorText());
                co_return;
            } else if (silenceLimitSeconds > 0 && quiet >= silenceLimitSeconds) {
                const QString why = LogUtils::Format(
                    QStringLiteral("nothing received for {0} seconds"),
                    {QString::number(silenceLimitSeconds)});
                LogUtils::LogWarning(LogUtils::Format(
                    QStringLiteral("[SocketManager] Connection to {0}:{1} closed: {2}"),
                    {serverIp, QString::number(port), why}));
                EndConnection(CloseReason::Silence, why);
                co_return;
            }
        } catch (...) {
            const QString why = Platform::ExceptionText(std::current_exception());
            LogUtils::LogError(QStringLiteral("Error receiving data: ") + why);
            EndConnection(CloseReason::ReadError, why);
            co_return;
        }
        if (client->BytesAvailable() > 0
            || client->GetState() != Platform::TcpClient::State::Connected) {
            co_await Platform::NextFrame{};
            quiet += Platform::Engine::Current().deltaTime();
        } else {
            // Nothing to read: no frames are spent on the connection until it has news, or
            // until the silence limit is up.
            const double from = Platform::Engine::Current().time();
            co_await Platform::WaitForSignal{
                &client->ActivitySignal(),
                silenceLimitSeconds > 0 ? std::max(silenceLimitSeconds - quiet, 1e-6) : 0.0};
            quiet += Platform::Engine::Current().time() - from;
        }
    }
}

void SocketManager::Update()
{
    // Under the frame loop's pacing, lines stop for this frame once its work is due to reach
    // its target, and wait in order for the next; a backlog past MAX_BACKLOG_LINES is taken
    // whatever it costs, so what waits stays bounded.
    const bool paced = Platform::IntakeBudget::Paced();
    bool first = true;
    while (!messageQueue.empty()) {
        if (paced && !first && messageQueue.size() <= MAX_BACKLOG_LINES
            && !Platform::IntakeBudget::FrameHasRoom()) {
            Platform::Engine::Current().RequestFrame();
            break;
        }
        first = false;
        const QString line = std::move(messageQueue.front());
        messageQueue.pop_front();
        if (ProcessMessage(line)) {
            _droppingUncoded = false;
            continue;
        }
        // A line that cannot be dispatched must not hold back the lines behind it; a run of
        // them is reported once, not once per line.
        if (!_droppingUncoded) {
            _droppingUncoded = true;
            LogUtils::LogWarning(
                QStringLiteral("[SocketManager] Dropping received lines without a code (first: ")
                + line.left(UNCODED_SHOWN_CHARS) + QLatin1Char(')'));
        }
    }
}

// LineReceived is raised even when no dispatch is set. That case returns true because false would
// make Update report the line as one without a code.
bool SocketManager::ProcessMessage(const QString &line)
{
    LineReceived().Invoke(line);
    if (!dispatch) {
        if (!_reportedNoDispatch) {
            _reportedNoDispatch = true;
            Platform::Log::Error(QStringLiteral("[SocketManager] No dispatch set: received lines are dropped"));
        }
        return true;
    }
    return dispatch(line);
}

// The log line appears once until a connection opens, but Unsent is raised for each command that
// fails. When the send itself breaks the connection, Closed has already been raised by the time
// Unsent is.
bool SocketManager::SendCommand(const QString &command)
{
    SocketManager *socket = Instance();
    if (!socket || !socket->IsConnected() || !socket->Send(command)) {
        if (!s_reportedNoConnection) {
            s_reportedNoConnection = true;
            LogUtils::LogWarning(QStringLiteral("[SocketManager] No game connection: commands are "
                                                "dropped until one opens (first: ")
                                 + command + QLatin1Char(')'));
        }
        Unsent().Invoke(command);
        return false;
    }
    return true;
}

bool SocketManager::Send(const QString &message)
{
    return SendMessageToServer(message + QStringLiteral("\r\n"));
}

// True means that the stream accepted the bytes, not that the server received them. A failure on
// an open stream raises Closed before this returns, so callers must expect listeners to have run.
bool SocketManager::SendMessageToServer(const QString &message)
{
    if (!isConnected) {
        LogUtils::LogWarning(QStringLiteral("Socket is not connected."));
        return false;
    }
    if (!_networkStream || _networkStream->GetState() != Platform::TcpClient::State::Connected) {
        LogUtils::LogError(QStringLiteral("Not connected to the server."));
        // The peer has gone and the receive task has not seen it yet: end it now, so that the
        // player is told at once.
        EndConnection(CloseReason::PeerClosed,
                      _networkStream ? _networkStream->ErrorText() : QString());
        return false;
    }
    try {
        if (!_networkStream->Write(message.toUtf8())) {
            const QString why = _networkStream->ErrorText();
            // A refused write is turned into an exception so that it shares the handler below with
            // errors thrown by the write itself.
            throw std::runtime_error(why.isEmpty() ? std::string("the write was not accepted")
                                                   : why.toStdString());
        }
        if (LogUtils::IsDebugMode()) {
            LogUtils::Log(QStringLiteral("Sent message to server: ") + MaskForLog(message));
        }
        return true;
    } catch (...) {
        const QString why = Platform::ExceptionText(std::current_exception());
        LogUtils::LogError(QStringLiteral("Error sending message to server: ") + why);
        // A stream that refuses a write is broken; the player must hear of it now, not at the
        // next read.
        EndConnection(CloseReason::WriteError, why);
        return false;
    }
}

// Returns the message unchanged unless it has at least six fields and the fourth from the right is
// exactly 11 ASCII digits. Another message of that shape is masked too.
QString SocketManager::MaskForLog(const QString &message)
{
    // The log-in line: name ║ password ║ 11 digits ║ address ║ token ║ position, then its line
    // end. Counted from the right, so that a "║" inside the password still gets it masked.
    qsizetype bodyEnd = message.size();
    while (bodyEnd > 0 && (message[bodyEnd - 1] == u'\n' || message[bodyEnd - 1] == u'\r')) {
        --bodyEnd;
    }
    const QStringView body = QStringView(message).first(bodyEnd);
    const QList<QStringView> fields = body.split(kFieldSeparator);
    if (fields.size() < 6) {
        return message;
    }
    const qsizetype n = fields.size();
    // For a║b║c║12345678901║h║t║p there are 7 fields, so n - 4 is 3 and finds the digits although
    // the password b║c was split in two. The result is a║******║12345678901║h║******║p, with one
    // mask for both password parts.
    const QStringView fixed = fields[n - 4];
    if (fixed.size() != kFixedFieldLength || !IsAsciiDigits(fixed)) {
        return message;
    }
    const QString mask = QStringLiteral("******");
    QString out = fields[0].toString();
    for (const QString &field :
         {mask, fixed.toString(), fields[n - 3].toString(), mask, fields[n - 1].toString()}) {
        out += kFieldSeparator;
        out += field;
    }
    // Puts back the line end that was cut off before splitting, so that it was not counted as part
    // of the last field.
    out += QStringView(message).sliced(bodyEnd);
    return out;
}

} // namespace Manager
