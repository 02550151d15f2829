/*
 * Cuts a socket's byte stream into parsed lines and lets a test wait for one of them. Drain moves
 * complete lines from the pending bytes to a list, and the waits walk that list with one shared
 * position. A line a wait has passed is not offered to a later wait, though Lines and Codes still
 * show it, so waits must follow the order of the answers.
 */
#include "GameClient.h"

#include "support/TestSupport.h"

#include <QJsonDocument>

bool GameClient::Connect(quint16 port)
{
    _socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return _socket.waitForConnected(5000);
}

void GameClient::Write(const QByteArray &bytes)
{
    _socket.write(bytes);
    _socket.flush();
}

GameClient::Line GameClient::Parse(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue code = object.value(QStringLiteral("code"));
        // A numeric code becomes text, and a missing one becomes "0", the same as plain text.
        return {code.isString() ? code.toString() : QString::number(code.toInt()),
                object.value(QStringLiteral("msg")).toString(),
                object};
    }
    // The size test comes first because index 3 is read. ESC followed by "200建立角色" gives code
    // "200" and msg "建立角色".
    if (text.size() > 3 && text[0] == QChar(0x1b) && text[1].isDigit() && text[2].isDigit()
        && text[3].isDigit()) {
        return {text.mid(1, 3), text.mid(4), {}};
    }
    return {QStringLiteral("0"), text, {}};
}

void GameClient::Drain()
{
    _pending.append(_socket.readAll());
    qsizetype end;
    // Bytes after the last CR LF stay for the next call, so a character split between two reads is
    // decoded whole.
    while ((end = _pending.indexOf("\r\n")) >= 0) {
        _lines.append(Parse(QString::fromUtf8(_pending.left(end))));
        _pending.remove(0, end + 2);
    }
}

bool GameClient::ReadUntil(const std::function<bool(const Line &)> &until, int ms)
{
    return TestSupport::PumpUntil(
        [&] {
            Drain();
            for (; _checked < _lines.size(); ++_checked) {
                if (until(_lines[_checked])) {
                    // Stepping past the match keeps the next wait from finding the same line
                    // again.
                    ++_checked;
                    return true;
                }
            }
            return false;
        },
        ms);
}

bool GameClient::WaitForCode(const QString &code, int ms)
{
    return ReadUntil([&code](const Line &line) { return line.code == code; }, ms);
}

bool GameClient::WaitForDisconnect(int ms)
{
    return TestSupport::PumpUntil(
        [this] {
            Drain();
            return _socket.state() == QAbstractSocket::UnconnectedState;
        },
        ms);
}

QStringList GameClient::Codes() const
{
    QStringList codes;
    for (const Line &line : _lines) {
        if (!codes.contains(line.code)) {
            codes.append(line.code);
        }
    }
    return codes;
}
