/*
 * Joins the automation transports to a single AutomationChannel. Lines from descriptor 0 and, when
 * the port is not negative, from an AutomationServer go to the same channel, and replies return by
 * the transport the command came from. Start settles the token before it creates the server,
 * because the server stores the token at construction. The session ends through the finished
 * signal, raised by the channel's quitRequested or by the end of standard input when there is no
 * server.
 */
#include "platform/automation/AutomationSession.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace Platform {
namespace {

void WriteStdout(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Standard output to a pipe is block-buffered, so without the flush a program waiting for this
    // reply could wait forever.
    std::fflush(stdout);
}

QString RandomToken()
{
    QString token;
    for (int i = 0; i < 4; ++i) {
        // Each round adds 64 random bits, zero-padded to 16 hex digits, so the token always has 64
        // characters; a value of 255 gives "00000000000000ff".
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(),
                                          16,
                                          16,
                                          QLatin1Char('0'));
    }
    return token;
}

} // namespace

AutomationSession::AutomationSession(Engine &engine, Options options, QObject *parent)
    : QObject(parent), _engine(engine), _options(std::move(options)), _channel(engine)
{
    connect(&_channel, &AutomationChannel::quitRequested, this, &AutomationSession::finished);
}

AutomationSession::~AutomationSession() = default;

quint16 AutomationSession::Port() const
{
    return _server ? _server->Port() : 0;
}

bool AutomationSession::PrepareToken()
{
    if (!_options.token.isEmpty()) {
        return true;
    }
    if (_options.tokenFile.isEmpty()) {
        Log::Error(QStringLiteral("Automation socket needs a token or a file to put one in"));
        return false;
    }
    _options.token = RandomToken();
    // Makes the log line in Start name the token file; with a token from the options that part is
    // left out.
    _tokenGenerated = true;
    QDir().mkpath(QFileInfo(_options.tokenFile).absolutePath());
    // QSaveFile fills a temporary file and renames it on commit, so a reader finds either the old
    // content or the whole token.
    QSaveFile file(_options.tokenFile);
    // Only the owner may read it: whoever reads it may drive the client.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(_options.token.toLatin1()) < 0 || !file.commit()) {
        Log::Error(QStringLiteral("Automation token not written to ") + _options.tokenFile);
        return false;
    }
    return true;
}

bool AutomationSession::Start()
{
    if (_options.port >= 0) {
        // The upper limit protects the quint16 cast below: 65536 would wrap to 0, which asks for
        // any free port.
        if (_options.port > 65535 || !PrepareToken()) {
            return false;
        }
        _server = std::make_unique<AutomationServer>(_channel, _options.token);
        if (!_server->Listen(quint16(_options.port))) {
            return false;
        }
        // The port goes to the log so that a caller who asked for any port can find it; the
        // token itself never does.
        Log::Info(QStringLiteral("Automation listening on 127.0.0.1:%1%2")
                      .arg(_server->Port())
                      .arg(_tokenGenerated ? QStringLiteral(", token in ") + _options.tokenFile
                                           : QString()));
    }
    if (_options.readStdin) {
        // Created only after the socket is listening, so a failed Start has not taken any command
        // from standard input.
        _stdin = std::make_unique<StdinLineReader>(0);
        connect(_stdin.get(), &StdinLineReader::lineReceived, this, [this](const QByteArray &line) {
            _channel.Submit(line, &WriteStdout);
        });
        // Input that ends after QuitReceived() has turned true emits nothing here, since
        // quitRequested is connected to finished on its own.
        connect(_stdin.get(), &StdinLineReader::finished, this, [this] {
            // The end of a script ends the session, unless a socket client may still come.
            if (!_server && !_channel.QuitReceived()) {
                emit finished(_engine.ExitCode());
            }
        });
    }
    return true;
}

} // namespace Platform
