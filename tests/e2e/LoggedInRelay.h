/*
 * Logs an account in on a local world over TCP, then passes bytes both ways between that world and
 * one client while keeping a copy of the client's lines. The work runs on a thread started by the
 * constructor, which returns once the listening port is known or start-up has failed. A test waits
 * in LoggedIn() before it starts its client, then reads Sent() and adds world lines with Inject().
 * Results and queues are shared with the thread under one mutex, and the destructor ends the
 * thread.
 */
#pragma once

#include "LoginToken.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// Stands between the client and the real world: logs the account in on the world's game port
// (as the entry screens would, with a fresh character), then relays both ways and remembers
// every line the client sent, which is what the world received.
class LoggedInRelay final
{
public:
    // `configPath`: the configuration whose log-in constants the line is made with.
    LoggedInRelay(quint16 worldPort,
                  QString user,
                  QString password,
                  QString configPath,
                  QString character = QStringLiteral("石破天"))
        : _worldPort(worldPort), _user(std::move(user)), _password(std::move(password)),
          _config(std::move(configPath)), _character(std::move(character))
    {
        // Started in the body, not in the initialiser list: the mutex, the condition variable and
        // the flags are declared after `_thread` and must exist before Run() uses them.
        _thread = std::thread([this] { Run(); });
        std::unique_lock lock(_mutex);
        _ready.wait(lock, [this] { return _port != 0 || _failed; });
    }
    ~LoggedInRelay()
    {
        // The loops in Run() test this flag between short waits. The join keeps the members alive
        // until the thread has finished with them.
        _stop = true;
        _thread.join();
    }

    [[nodiscard]] quint16 Port() const { return _port; }
    [[nodiscard]] bool LoggedIn()
    {
        std::unique_lock lock(_mutex);
        // After 20 s without a result this returns false with Failure() still empty, as only
        // Fail() sets the text.
        _ready.wait_for(lock, std::chrono::seconds(20), [this] { return _loggedIn || _failed; });
        return _loggedIn;
    }
    [[nodiscard]] QString Failure()
    {
        std::lock_guard lock(_mutex);
        return _failure;
    }
    [[nodiscard]] QStringList Sent()
    {
        std::lock_guard lock(_mutex);
        return _sent;
    }
    // A line for the client, as if the world had sent it.
    void Inject(const QByteArray &line)
    {
        std::lock_guard lock(_mutex);
        // Run() sends the queue from its relay loop, so a line queued before the client has
        // connected waits there.
        _inject << line + "\r\n";
    }

private:
    void Fail(const QString &why)
    {
        std::lock_guard lock(_mutex);
        _failure = why;
        _failed = true;
        _ready.notify_all();
    }

    // Reads the world's lines until one contains `text`.
    bool WaitFor(QTcpSocket &world, const QByteArray &text)
    {
        // Collected over all reads, so a text split between two of them is still found.
        QByteArray seen;
        for (int i = 0; i < 100 && !_stop; ++i) {
            world.waitForReadyRead(100);
            seen += world.readAll();
            if (seen.contains(text)) {
                return true;
            }
        }
        return false;
    }

    void Run()
    {
        // The listener and both sockets are created and used on this thread only, as Qt sockets
        // require.
        QTcpServer listener;
        if (!listener.listen(QHostAddress::LocalHost)) {
            Fail(QStringLiteral("relay cannot listen"));
            return;
        }
        {
            // Wakes the constructor, which needs only the port; the log-in goes on after it has
            // returned.
            std::lock_guard lock(_mutex);
            _port = listener.serverPort();
            _ready.notify_all();
        }
        QTcpSocket world;
        world.connectToHost(QHostAddress::LocalHost, _worldPort);
        if (!world.waitForConnected(5000)) {
            Fail(QStringLiteral("world not reachable"));
            return;
        }
        const LoginToken::Constants constants = LoginToken::FromConfig(_config);
        world.write(LoginToken::Line(constants,
                                     _user,
                                     _password,
                                     QDateTime::currentSecsSinceEpoch(),
                                     3,
                                     LoginToken::CheckString(constants))
                        .toUtf8()
                    + "\r\n");
        if (!WaitFor(world, "建立角色")) {
            Fail(QStringLiteral("no character creation offered"));
            return;
        }
        const QString character = QStringList{QStringLiteral("男"),
                                              _character,
                                              QStringLiteral("扬州人氏"),
                                              QStringLiteral("好运"),
                                              QStringLiteral("13,13,13,13"),
                                              QStringLiteral("光明磊落"),
                                              QStringLiteral("沧海九剑流")}
                                      .join(QStringLiteral("\u2551"));
        world.write(character.toUtf8() + "\r\n");
        if (!WaitFor(world, "登录成功")) {
            Fail(QStringLiteral("log-in not accepted"));
            return;
        }
        // What the world said on entering is not for the client: it asks with "look" itself.
        for (int i = 0; i < 3; ++i) {
            // At most about 300 ms in all. Whatever the world sends later stays in the socket and
            // reaches the client through the relay loop.
            world.waitForReadyRead(100);
            world.readAll();
        }
        {
            std::lock_guard lock(_mutex);
            _loggedIn = true;
            _ready.notify_all();
        }
        QTcpSocket *client = nullptr;
        // Waits in steps of 50 ms so that the destructor can end it when no client ever connects.
        while (!client && !_stop) {
            if (listener.waitForNewConnection(50)) {
                client = listener.nextPendingConnection();
            }
        }
        QByteArray fromClient;
        while (!_stop && client) {
            // Each direction waits at most 5 ms, so a silent side hardly delays the other.
            client->waitForReadyRead(5);
            const QByteArray up = client->readAll();
            if (!up.isEmpty()) {
                world.write(up);
                world.flush();
                fromClient += up;
                qsizetype end;
                std::lock_guard lock(_mutex);
                // Only whole lines are recorded; the rest stays for the next read. "loo" followed
                // by "k\r\nnor" records "look" and keeps "nor".
                while ((end = fromClient.indexOf("\r\n")) >= 0) {
                    _sent << QString::fromUtf8(fromClient.left(end));
                    fromClient.remove(0, end + 2);
                }
            }
            world.waitForReadyRead(5);
            QByteArray down = world.readAll();
            {
                std::lock_guard lock(_mutex);
                for (const QByteArray &line : _inject) {
                    down += line;
                }
                _inject.clear();
            }
            if (!down.isEmpty()) {
                client->write(down);
                client->flush();
            }
        }
    }

    quint16 _worldPort;
    QString _user;
    QString _password;
    QString _config;
    QString _character;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _ready;
    // Atomic because the loops read it without the mutex.
    std::atomic<bool> _stop{false};
    // 0 until the listener is up, which is what the constructor waits on.
    quint16 _port = 0;
    bool _loggedIn = false;
    bool _failed = false;
    QString _failure;
    QStringList _sent;
    QList<QByteArray> _inject;
};

inline QString ValidIdNumber()
{
    // Seventeen digits and their check character (ISO 7064 MOD 11-2).
    const QString first17 = QStringLiteral("11010519491231002");
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        sum += first17[i].digitValue() * weights[i];
    }
    // The remainder picks the character. Here the sum is 167 and 167 % 11 = 2, which gives X.
    return first17 + QStringLiteral("10X98765432").at(sum % 11);
}
