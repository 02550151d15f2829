#pragma once

#include "platform/engine/FrameTask.h"

#include <memory>

#include <QByteArray>
#include <QString>

namespace Platform {

// A TCP byte stream with an asynchronous connect, polled from the frame loop.
// Its read buffer is bounded (64 KiB by default), so a peer that sends faster than the game
// reads is slowed by TCP flow control instead of growing memory.
class TcpClient final
{
public:
    enum class State
    {
        Idle,       // never connected, or closed by Close()
        Connecting, // ConnectAsync started, no answer yet
        Connected,
        Failed,      // the connect failed (refused, unreachable, name lookup)
        Disconnected // was connected; the peer closed or the link broke
    };

    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;

    // Starts connecting; progress shows in GetState() as Qt delivers events.
    void ConnectAsync(const QString &host, int port);
    [[nodiscard]] State GetState() const;
    [[nodiscard]] bool IsConnected() const { return GetState() == State::Connected; }
    // Why the connect failed or the connection broke; empty otherwise.
    [[nodiscard]] QString ErrorText() const;

    // Bytes that can be read now without waiting.
    [[nodiscard]] qint64 BytesAvailable() const;
    // Reads at most `maxBytes` of what is available; empty when nothing is.
    [[nodiscard]] QByteArray Read(qint64 maxBytes);
    // Moves what the system has already received into the read buffer now, without waiting
    // (the event loop does it otherwise, between frames); returns BytesAvailable().
    qint64 ReceiveWaiting();
    // Raised when data arrives or the connection changes state: a frame task can sleep on it
    // (WaitForSignal) instead of looking every frame.
    [[nodiscard]] FrameSignal &ActivitySignal() const;
    // Queues bytes for sending; false when not connected.
    bool Write(const QByteArray &bytes);
    // Closes the connection (pending writes are flushed first when possible).
    void Close();

    // Bound of the read buffer in bytes (0 means unbounded; default 65536).
    void SetReadBufferSize(qint64 bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace Platform
