#include "platform/net/TcpClient.h"

#include "platform/engine/Engine.h"

#include <QTcpSocket>

namespace Platform {

struct TcpClient::Impl
{
    FrameSignal activity; // outlives the socket, whose last signals raise it
    QTcpSocket socket;
    State state = State::Idle;
    QString errorText;
    qint64 readBufferSize = 65536;

    // Something arrived or changed: a task asleep on the signal (and the frame loop) wakes.
    void WakeFrames() { activity.Raise(); }

    Impl()
    {
        socket.setReadBufferSize(readBufferSize);
        QObject::connect(&socket, &QTcpSocket::connected, &socket, [this] {
            state = State::Connected;
            errorText.clear();
            WakeFrames();
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { WakeFrames(); });
        QObject::connect(&socket,
                         &QTcpSocket::errorOccurred,
                         &socket,
                         [this](QAbstractSocket::SocketError error) { OnError(error); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] {
            if (state == State::Connected) {
                state = State::Disconnected;
            }
            WakeFrames();
        });
    }

    void OnError(QAbstractSocket::SocketError error)
    {
        // A full write buffer or a temporary failure leaves the connection usable, and so does
        // the zero wait of ReceiveWaiting finding nothing.
        if (error == QAbstractSocket::TemporaryError
            || error == QAbstractSocket::SocketTimeoutError) {
            return;
        }
        WakeFrames();
        if (state == State::Connecting) {
            state = State::Failed;
            errorText = socket.errorString();
        } else if (state == State::Connected) {
            state = State::Disconnected;
            errorText = socket.errorString();
        }
    }
};

TcpClient::TcpClient() : _impl(std::make_unique<Impl>()) {}

TcpClient::~TcpClient()
{
    if (_impl->socket.state() == QAbstractSocket::ConnectedState) {
        // Hand what is queued to the system before the socket goes.
        _impl->socket.flush();
    }
    _impl->socket.abort();
}

void TcpClient::ConnectAsync(const QString &host, int port)
{
    _impl->socket.abort();
    _impl->errorText.clear();
    if (port < 1 || port > 65535) {
        _impl->state = State::Failed;
        _impl->errorText = QStringLiteral("Invalid port %1").arg(port);
        return;
    }
    _impl->state = State::Connecting;
    _impl->socket.setReadBufferSize(_impl->readBufferSize);
    _impl->socket.connectToHost(host, quint16(port));
}

TcpClient::State TcpClient::GetState() const
{
    return _impl->state;
}

QString TcpClient::ErrorText() const
{
    return _impl->errorText;
}

qint64 TcpClient::BytesAvailable() const
{
    return _impl->socket.bytesAvailable();
}

QByteArray TcpClient::Read(qint64 maxBytes)
{
    if (maxBytes <= 0 || _impl->socket.bytesAvailable() == 0) {
        return QByteArray();
    }
    return _impl->socket.read(maxBytes);
}

qint64 TcpClient::ReceiveWaiting()
{
    if (_impl->state == State::Connected && _impl->socket.bytesAvailable() == 0) {
        // A zero wait only looks: the system's buffer is copied if it holds anything.
        _impl->socket.waitForReadyRead(0);
    }
    return _impl->socket.bytesAvailable();
}

FrameSignal &TcpClient::ActivitySignal() const
{
    return _impl->activity;
}

bool TcpClient::Write(const QByteArray &bytes)
{
    if (_impl->state != State::Connected) {
        return false;
    }
    return _impl->socket.write(bytes) == bytes.size();
}

void TcpClient::Close()
{
    const State before = _impl->state;
    _impl->state = State::Idle;
    if (before == State::Connected) {
        // Sends what is queued, then closes, as the event loop runs.
        _impl->socket.disconnectFromHost();
    } else {
        _impl->socket.abort();
    }
}

void TcpClient::SetReadBufferSize(qint64 bytes)
{
    _impl->readBufferSize = bytes < 0 ? 0 : bytes;
    _impl->socket.setReadBufferSize(_impl->readBufferSize);
}

} // namespace Platform
