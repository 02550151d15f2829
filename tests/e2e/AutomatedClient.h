#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The real mudclient, headless, with its own data folder, talked to over standard input and
// output; killed when the test ends without a quit.
class AutomatedClient final
{
public:
    static constexpr int REPLY_MS = 30000;

    // Whether the client's fresh data folder starts as a first installation (the first-run
    // guide shows in the play scene) or as a returning player's (the guide counts as read).
    enum class FirstRun
    {
        GuideRead,
        Fresh
    };

    // With `display` (":N") the client runs on that X display with its real window.
    explicit AutomatedClient(const QStringList &arguments = {},
                             const QString &display = {},
                             FirstRun firstRun = FirstRun::GuideRead);
    ~AutomatedClient();
    AutomatedClient(const AutomatedClient &) = delete;
    AutomatedClient &operator=(const AutomatedClient &) = delete;

    // Sends one command line and returns its reply (empty, with a test failure, when none came).
    QJsonObject Ask(const QByteArray &line);
    // Sends one command; false, with the command and its reply in a test failure, when it was
    // refused. `reply` (when given) receives the reply either way.
    bool Do(const QJsonObject &command, QJsonObject *reply = nullptr);
    // The dump entry with that path, or an empty object.
    [[nodiscard]] static QJsonObject Entry(const QJsonObject &dump, const QString &path);
    // The first component of that kind in a dump entry, or an empty object.
    [[nodiscard]] static QJsonObject Component(const QJsonObject &entry, const QString &kind);
    // The exit code, or -1 when it crashed or did not end in time.
    int WaitForExit();

    QTemporaryDir dataDir;
    QProcess process;
    bool started = false;
};
