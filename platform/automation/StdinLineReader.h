#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

namespace Platform {

// Reads lines from a file descriptor (standard input by default) inside the Qt event loop, so
// that commands run on the main thread between frames. Works for pipes, terminals and files.
class StdinLineReader final : public QObject
{
    Q_OBJECT

public:
    explicit StdinLineReader(int fd = 0, QObject *parent = nullptr);
    ~StdinLineReader() override;

    // The descriptor reached its end (or failed); no more lines come.
    [[nodiscard]] bool AtEnd() const { return _atEnd; }

    // Longest line kept; a longer one is cut into pieces of this size.
    static constexpr qsizetype MAX_LINE = 16 * 1024 * 1024;

signals:
    // One line without its line feed (a carriage return before it is dropped too).
    void lineReceived(const QByteArray &line);
    // End of input; a last line without a line feed has been delivered before.
    void finished();

private:
    void ReadAvailable();

    int _fd;
    QSocketNotifier _notifier;
    QByteArray _pending;
    bool _atEnd = false;
};

} // namespace Platform
