#pragma once

#include <functional>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTcpSocket>

// A test's end of a game connection: writes raw bytes and reads the server's lines, each read
// as the client reads it (a JSON object with "code", ESC and three digits, or plain text "0").
class GameClient final
{
public:
    struct Line
    {
        QString code;
        QString msg;
        QJsonObject envelope; // empty for plain text
    };

    [[nodiscard]] bool Connect(quint16 port);
    void Write(const QByteArray &bytes);
    void Command(const QString &command) { Write(command.toUtf8() + "\r\n"); }
    // Reads until a line satisfies `until` or `ms` pass; true when one did.
    bool ReadUntil(const std::function<bool(const Line &)> &until, int ms = 5000);
    bool WaitForCode(const QString &code, int ms = 5000);
    [[nodiscard]] bool IsConnected() const
    {
        return _socket.state() == QAbstractSocket::ConnectedState;
    }
    [[nodiscard]] bool WaitForDisconnect(int ms = 5000);
    // Every line received so far, in order.
    [[nodiscard]] const QList<Line> &Lines() const { return _lines; }
    [[nodiscard]] QStringList Codes() const;
    void Close() { _socket.abort(); }

    [[nodiscard]] static Line Parse(const QString &text);

private:
    void Drain();

    QTcpSocket _socket;
    QByteArray _pending;
    QList<Line> _lines;
    qsizetype _checked = 0;
};
