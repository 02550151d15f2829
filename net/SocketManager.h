#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/ui/UIEvent.h"

#include <deque>
#include <functional>
#include <memory>

#include <QString>

namespace Platform {
class TcpClient;
}

namespace Manager {

// The one connection to the game server: connects with a time limit, reads at most one buffer
// per frame, cuts the stream into lines at CR LF and hands each line to `dispatch` in the next
// frame; writes command lines as UTF-8. Survives scene loads. The connection knows nothing of
// the handlers: whoever creates it (the composition root, a test) gives it its dispatch.
class SocketManager final : public Platform::Component
{
public:
    static constexpr double CONNECT_TIMEOUT_SECONDS = 10.0; // of frame time
    static constexpr qint64 READ_BUFFER_SIZE = 4096;        // bytes, at most one read per frame
    // Frame time without a single received byte after which an open connection counts as
    // dead. The world's idle chatter comes far more often than this.
    static constexpr double DEFAULT_SILENCE_SECONDS = 180.0;

    // Why the last open connection ended.
    enum class CloseReason
    {
        None,         // no connection has ended yet
        PeerClosed,   // the stream ended: the server closed it, or the link was reset
        ReadError,    // reading the stream failed
        WriteError,   // writing a command failed
        Silence,      // nothing arrived for silenceLimitSeconds
        ClientClosed, // this client closed it (Disconnect, or a new attempt)
    };

    [[nodiscard]] static SocketManager *Instance() { return s_instance; }

    // A frame task for the caller's own object. onComplete(true) once the connection is open,
    // onComplete(false) when it was refused, failed or did not complete in 10 s of frames.
    [[nodiscard]] Platform::FrameTask
    ConnectToServerCoroutine(QString serverIp, int port, std::function<void(bool)> onComplete);

    // A player's command on the game connection, the one way screens send: false, Unsent, and
    // one log line until a connection opens again, when there is no open connection to send
    // it on or the send fails.
    static bool SendCommand(const QString &command);

    // One command line: the message and CR LF. True when it was handed to the stream.
    bool Send(const QString &message);
    // The message as it is, with no line end added. True when it was handed to the stream; a
    // stream found broken here ends the connection at once.
    bool SendMessageToServer(const QString &message);

    [[nodiscard]] bool IsConnected() const { return isConnected; }

    // Closes the open connection (raising Closed with CloseReason::ClientClosed), or abandons an
    // attempt in progress, whose caller then gets onComplete(false). Nothing when neither.
    void Disconnect();

    // Raised when a connection to the game server opens, and once when an open one ends
    // (closed by the peer, failed, silent, or closed here; `why` is the technical reason, the
    // kind is lastCloseReason()). State tied to one connection, such as a fight or its timers,
    // ends on Closed and starts over on Opened.
    static Platform::UIEvent<> &Opened();
    static Platform::UIEvent<const QString &> &Closed();
    // Raised with a player's command that SendCommand could not send (no open connection).
    static Platform::UIEvent<const QString &> &Unsent();
    // Raised with each received line just before it is dispatched.
    static Platform::UIEvent<const QString &> &LineReceived();

    [[nodiscard]] CloseReason lastCloseReason() const { return _lastCloseReason; }
    // The kind of ending in a player's words.
    [[nodiscard]] static QString CloseReasonText(CloseReason reason);

    // Where a received line goes. It returns false when the line could not be dispatched at all
    // (a JSON object without "code"); such a line is dropped and the drain goes on.
    using LineDispatch = std::function<bool(const QString &line)>;

    // One received line to `dispatch`; without one the line is dropped with one error.
    bool ProcessMessage(const QString &line);

    // The log form of an outgoing message: the password and token of a log-in line masked.
    [[nodiscard]] static QString MaskForLog(const QString &message);

    // The client of the current or last attempt; nullptr before the first one.
    [[nodiscard]] Platform::TcpClient *tcpClient() const { return _tcpClient.get(); }

    std::deque<QString> messageQueue; // received lines waiting for the next frame
    // Waiting lines beyond which a frame takes them all, whatever its time.
    static constexpr std::size_t MAX_BACKLOG_LINES = 4096;
    QString serverIp;                 // host of the last attempt
    int port = 0;                     // port of the last attempt
    LineDispatch dispatch;            // set by the creator; empty drops every line
    // Frame time without received bytes that ends an open connection; 0 never ends one.
    double silenceLimitSeconds = DEFAULT_SILENCE_SECONDS;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Platform::FrameTask ReceiveTask(std::shared_ptr<Platform::TcpClient> client);
    // Ends the open connection once: stops reading, closes the stream, raises Closed.
    void EndConnection(CloseReason reason, const QString &why);

    std::shared_ptr<Platform::TcpClient> _tcpClient;
    std::shared_ptr<Platform::TcpClient> _networkStream; // the open connection; null before one
    Platform::TaskHandle _receiveTask;
    bool isConnected = false;
    bool _reportedNoDispatch = false;
    CloseReason _lastCloseReason = CloseReason::None;
    bool _droppingUncoded = false; // in a run of lines without a code, already reported
    static constexpr qsizetype UNCODED_SHOWN_CHARS = 200; // of the first line, in the warning

    static inline SocketManager *s_instance = nullptr;
    static inline bool s_reportedNoConnection = false; // since the last connection opened
};

} // namespace Manager
