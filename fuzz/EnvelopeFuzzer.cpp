// A line through envelope parsing and dispatch: the dispatcher never lets an exception out, and
// the envelope agrees with what Qt's JSON reader alone makes of the line.
#include "net/handlers/IMessageHandler.h"
#include "net/MessageEnvelope.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "net/handlers/HandlerTable.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariant>

using namespace Manager::Factories;

// The fuzzer has no screens: the process table is empty, the probes below stand in.
std::span<const HandlerTable::Entry> HandlerTable::Entries()
{
    return {};
}

namespace {

void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

// Reads the envelope as a handler would, and fails the way handlers do on a bad payload.
class Reader final : public IMessageHandler
{
public:
    void Handle(const QString &message) override
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8(), &error);
        Check(error.error == QJsonParseError::NoError && doc.isObject());
        if (!doc.object().value(QLatin1String("msg")).isString()) {
            throw std::runtime_error("msg is missing");
        }
        if (doc.object().value(QLatin1String("msg")).toString().startsWith(QLatin1Char('!'))) {
            throw 7; // not even a std::exception
        }
    }
};

const HandlerTable::Entry kProbes[] = {
    {"Handler0", &HandlerTable::Make<Reader>},
    {"Handler003", &HandlerTable::Make<Reader>},
    {"Handler100", &HandlerTable::Make<Reader>},
    {"Handler弹窗1", &HandlerTable::Make<Reader>},
};

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Qt's reader alone: what the envelope must say.
MessageEnvelope Reference(const QString &line)
{
    MessageEnvelope e;
    qsizetype i = 0;
    while (i < line.size() && IsSpace(line[i])) {
        ++i;
    }
    if (i < line.size() && line[i] == u'{') {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            const QJsonValue code = doc.object().value(QLatin1String("code"));
            e.json = line;
            if (code.isString()) {
                e.hasCode = true;
                e.code = code.toString();
            } else if (code.isDouble()) {
                e.hasCode = true;
                const QVariant v = code.toVariant();
                const double d = code.toDouble();
                e.code = v.typeId() == QMetaType::LongLong ? QString::number(v.toLongLong())
                         : std::trunc(d) == d && std::fabs(d) < 9.0e15
                             ? QString::number(qint64(d))
                             : QString::number(d, 'g', QLocale::FloatingPointShortest);
            }
            return e;
        }
    }
    e.hasCode = true;
    if (line.size() > 3 && line[0] == QChar(0x1B) && line[1].isDigit() && line[2].isDigit()
        && line[3].isDigit()) {
        e.code = line.mid(1, 3);
    } else {
        e.code = QStringLiteral("0");
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const MessageHandlerFactory factory(kProbes);
    // As UTF-8 (what the socket delivers) and as raw UTF-16 (any code unit, lone surrogates too).
    const QString lines[] = {
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)),
        QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2)),
    };
    for (const QString &line : lines) {
        const MessageEnvelope envelope = MessageEnvelope::FromLine(line);
        const MessageEnvelope reference = Reference(line);
        Check(envelope.hasCode == reference.hasCode && envelope.code == reference.code);
        if (!reference.json.isEmpty()) {
            Check(envelope.json == line);
        } else {
            const QJsonObject wrapped = QJsonDocument::fromJson(envelope.json.toUtf8()).object();
            Check(wrapped.value(QLatin1String("code")).toString() == envelope.code);
        }
        try {
            (void)factory.Dispatch(line);
        } catch (...) {
            std::abort();
        }
    }
    return 0;
}
