#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace Manager {

// Cuts a UTF-8 byte stream into lines ended by CR LF. A multi-byte character split between two
// reads waits for the rest; malformed bytes become U+FFFD; a lone CR or LF is line content.
// A line longer than the cap is dropped, up to its CR LF, whatever the read boundaries.
class LineFramer final
{
public:
    // About 1 MiB of text: a peer that never ends its line cannot grow memory without bound.
    static constexpr qsizetype MAX_PENDING_LINE = 1024 * 1024; // UTF-16 characters

    explicit LineFramer(qsizetype maxLine = MAX_PENDING_LINE);

    // Decodes one read and appends the lines it completed to `lines`, in stream order. Returns
    // how many lines passed the cap in this read (each is counted once, when it passes).
    int Feed(QByteArrayView bytes, QStringList &lines);

    // Characters received and not yet ended by CR LF.
    [[nodiscard]] qsizetype PendingSize() const { return _pending.size(); }
    [[nodiscard]] bool IsSkippingLine() const { return _skipping; }

private:
    // Qt's own carry-over between calls loses the byte after an invalid carried sequence, so
    // the framer keeps an unfinished trailing sequence itself and decodes whole sequences only.
    QStringDecoder _decoder;
    QByteArray _carry; // at most 3 bytes: the start of a character the next read completes
    QString _pending;
    qsizetype _maxLine;
    bool _skipping = false; // inside a line that passed the cap, until its CR LF
};

} // namespace Manager
