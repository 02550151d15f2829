/*
 * Runs the mudworld binary as a child process and learns its ports from what it prints. Start
 * launches it and waits while ReadPorts gathers output; Stop signals it and gathers the rest.
 * Both, like Output, work on one buffer that keeps growing and is scanned again from its
 * beginning. The ports mean something only once Start has returned true.
 */
#include "WorldProcess.h"

#include "support/TestSupport.h"

#include <csignal>

#include <QRegularExpression>

WorldProcess::WorldProcess(QStringList arguments) : _arguments(std::move(arguments)) {}

WorldProcess::~WorldProcess()
{
    // SIGTERM comes first, so the process can end by itself; it is killed only if it still runs
    // after Stop's default ten seconds.
    if (IsRunning()) {
        Stop(SIGTERM);
    }
    if (IsRunning()) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

bool WorldProcess::Start(int timeoutMs)
{
    QStringList arguments{QStringLiteral("--data-dir"),
                          _dataDir.path(),
                          QStringLiteral("--game-port"),
                          QStringLiteral("0"),
                          QStringLiteral("--account-port"),
                          QStringLiteral("0"),
                          QStringLiteral("--content-port"),
                          QStringLiteral("0"),
                          QStringLiteral("--pbkdf2-iterations"),
                          QStringLiteral("50"),
                          QStringLiteral("--config"),
                          QStringLiteral(MUD_SOURCE_DIR "/config/game.json")};
    arguments += _arguments;
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start(TestSupport::BinaryPath(QStringLiteral("mudworld")), arguments);
    if (!_process.waitForStarted(5000)) {
        return false;
    }
    // An exit ends the wait too, so a process that dies at startup fails at once instead of using
    // up timeoutMs.
    TestSupport::PumpUntil(
        [this] {
            ReadPorts();
            return _ready || !IsRunning();
        },
        timeoutMs);
    return _ready;
}

int WorldProcess::Stop(int signalNumber, int timeoutMs)
{
    if (!IsRunning()) {
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    ::kill(static_cast<pid_t>(_process.processId()), signalNumber);
    if (!_process.waitForFinished(timeoutMs)) {
        return -1;
    }
    ReadPorts();
    return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
}

QString WorldProcess::Output()
{
    ReadPorts();
    return QString::fromUtf8(_output);
}

void WorldProcess::ReadPorts()
{
    _output += _process.readAll();
    static const QRegularExpression line(
        QStringLiteral("^mudworld: (game|account|content) \\S+:(\\d+)$"),
        QRegularExpression::MultilineOption);
    // A port can arrive in two pieces, because $ also matches at the end of the text: "41" may be
    // stored first, and the next scan of the longer buffer replaces it with "41234".
    for (auto it = line.globalMatch(QString::fromUtf8(_output)); it.hasNext();) {
        const auto match = it.next();
        const auto port = static_cast<quint16>(match.captured(2).toUInt());
        if (match.captured(1) == QStringLiteral("game")) {
            _gamePort = port;
        } else if (match.captured(1) == QStringLiteral("account")) {
            _accountPort = port;
        } else {
            _contentPort = port;
        }
    }
    _ready = _ready || _output.contains("mudworld: ready\n");
}
