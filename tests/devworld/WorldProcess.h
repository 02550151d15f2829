#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real mudworld process on free ports with its own data folder, stopped when this goes away.
class WorldProcess final
{
public:
    // `arguments` are added to the ones that pick free ports, the data folder and fast hashing.
    explicit WorldProcess(QStringList arguments = {});
    ~WorldProcess();
    WorldProcess(const WorldProcess &) = delete;
    WorldProcess &operator=(const WorldProcess &) = delete;

    // Starts it and waits until it has printed its ports; false (with Output()) on failure.
    [[nodiscard]] bool Start(int timeoutMs = 20000);
    // Sends `signalNumber` and waits for the exit; the exit code, or -1 for a crash or a hang.
    int Stop(int signalNumber, int timeoutMs = 10000);

    [[nodiscard]] quint16 GamePort() const { return _gamePort; }
    [[nodiscard]] quint16 AccountPort() const { return _accountPort; }
    [[nodiscard]] quint16 ContentPort() const { return _contentPort; }
    [[nodiscard]] QString DataDir() const { return _dataDir.path(); }
    // Everything printed so far, both streams.
    [[nodiscard]] QString Output();
    [[nodiscard]] bool IsRunning() const { return _process.state() == QProcess::Running; }

private:
    void ReadPorts();

    QStringList _arguments;
    QTemporaryDir _dataDir;
    QProcess _process;
    QByteArray _output;
    quint16 _gamePort = 0;
    quint16 _accountPort = 0;
    quint16 _contentPort = 0;
    bool _ready = false;
};
