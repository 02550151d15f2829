/*
 * Drives the engine and Qt's event loop together for the tests, and finds their data folder and
 * binaries. The frame helpers go through PumpAndStep, so a frame steps only after pending Qt
 * events were handled. PumpUntil handles events without stepping the engine and is bounded by real
 * time, not by frames.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace TestSupport {

void PumpAndStep(Platform::Engine &engine, double dt)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    engine.Step(dt);
}

void StepFrames(Platform::Engine &engine, int frames, double dt)
{
    for (int i = 0; i < frames; ++i) {
        PumpAndStep(engine, dt);
    }
}

bool StepUntil(Platform::Engine &engine,
               const std::function<bool()> &condition,
               int maxFrames,
               int sleepMs)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) {
            return true;
        }
        PumpAndStep(engine);
        if (sleepMs > 0) {
            QThread::msleep(sleepMs);
        }
    }
    // Checked once more, because the last step may have made it true.
    return condition();
}

bool PumpUntil(const std::function<bool()> &condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so this sleep keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

QString DataDir()
{
    return qEnvironmentVariable("MUDCLIENT_DATA_DIR");
}

QString BinaryPath(const QString &name)
{
    QString dir = qEnvironmentVariable("MUD_BIN_DIR");
    if (dir.isEmpty()) {
        dir = QStringLiteral(MUD_BINARY_DIR);
    }
    return QDir(dir).filePath(name);
}

RefusedPort::RefusedPort()
{
    // Port 0 lets the system choose a free port, which port() then reports.
    if (!_socket.bind(QHostAddress::LocalHost, 0)) {
        qFatal("cannot bind a loopback port for a refused connection");
    }
}

} // namespace TestSupport
