#pragma once

#include "platform/engine/Engine.h"

#include <functional>

#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace TestSupport {

// One frame at 60 frames per second.
constexpr double kFrame = 1.0 / 60;

// Lets Qt deliver socket and timer events, then steps one frame: what the real loop does.
void PumpAndStep(Platform::Engine &engine, double dt = kFrame);
void StepFrames(Platform::Engine &engine, int frames, double dt = kFrame);
// Steps frames until the condition holds or `maxFrames` passed; processes Qt events between,
// sleeping `sleepMs` of real time per frame so that other processes can answer.
bool StepUntil(Platform::Engine &engine,
               const std::function<bool()> &condition,
               int maxFrames = 600,
               int sleepMs = 5);
// Processes Qt events for up to `ms` of real time or until the condition holds.
bool PumpUntil(const std::function<bool()> &condition, int ms = 5000);

// A loopback port that refuses connections for as long as this lives: bound but not listening,
// so no parallel test can take it, unlike a port that was free a moment ago.
class RefusedPort final
{
public:
    RefusedPort();
    [[nodiscard]] quint16 port() const { return _socket.localPort(); }

private:
    QTcpSocket _socket;
};

// The test process's own temporary data folder (also exported as MUDCLIENT_DATA_DIR).
QString DataDir();
// The build folder's binaries (mudclient, mudworld), from MUD_BIN_DIR or next to the test.
QString BinaryPath(const QString &name);

} // namespace TestSupport
