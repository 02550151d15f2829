#pragma once

#include <QObject>

class QSocketNotifier;

namespace MudWorld {

// Turns SIGINT and SIGTERM into a queued Qt signal, so that the world stops from its event loop
// (saving characters, closing the database) instead of inside a signal handler.
class SignalWatcher final : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

signals:
    void stopRequested(int signalNumber);

private:
    QSocketNotifier *_notifier = nullptr;
};

} // namespace MudWorld
