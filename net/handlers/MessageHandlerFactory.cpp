#include "net/handlers/MessageHandlerFactory.h"

#include "launcher/LogUtils.h"
#include "net/MessageEnvelope.h"
#include "platform/engine/ExceptionText.h"
#include "platform/engine/Log.h"

#include <exception>
#include <stdexcept>

namespace Manager::Factories {

MessageHandlerFactory::MessageHandlerFactory(std::span<const HandlerTable::Entry> entries)
{
    // One try block covers the whole loop, so a failing entry ends registration. If the third of
    // five fails, the first two work and the last two are never created.
    try {
        for (const HandlerTable::Entry &entry : entries) {
            if (entry.typeName == nullptr || entry.create == nullptr) {
                throw std::invalid_argument("handler table entry without a type");
            }
            const QString code = CodeOf(QString::fromUtf8(entry.typeName));
            std::unique_ptr<IMessageHandler> handler = entry.create();
            if (!handler) {
                throw std::runtime_error(std::string("could not create ") + entry.typeName);
            }
            _handlers[code] = std::move(handler); // a later type with the same code replaces
            LogUtils::Log(QStringLiteral("Handler code registered: ") + code);
        }
    } catch (...) {
        // What was registered before the failure stays registered.
        Platform::Log::Error(QStringLiteral("Error during handler registration: ")
                             + Platform::ExceptionText(std::current_exception()));
    }
}

MessageHandlerFactory &MessageHandlerFactory::Instance()
{
    // Never destroyed: handlers may hold screens' references that are gone at process exit.
    static MessageHandlerFactory *instance = new MessageHandlerFactory(HandlerTable::Entries());
    return *instance;
}

std::function<bool(const QString &line)> MessageHandlerFactory::LineDispatch()
{
    // A line whose handler is missing or has thrown still gives true, since it did carry a code.
    return [this](const QString &line) { return Dispatch(line) != DispatchResult::NoCode; };
}

QString MessageHandlerFactory::CodeOf(const QString &typeName)
{
    QString code = typeName;
    // The match is case-sensitive: "Handlermyscore" gives "myscore". The type names in the table
    // therefore decide which codes are served, and changing one there changes its code.
    code.remove(QStringLiteral("Handler"));
    return code;
}

IMessageHandler *MessageHandlerFactory::GetHandler(const QString &messageType) const
{
    const auto it = _handlers.find(messageType);
    return it == _handlers.end() ? nullptr : it->second.get();
}

MessageHandlerFactory::DispatchResult MessageHandlerFactory::Dispatch(const QString &line) const
{
    // Most of what a game sends is plain text: to a handler that takes text, as it is.
    QString code;
    QString text;
    if (MessageEnvelope::PlainLine(line, &code, &text)) {
        if (IMessageHandler *handler = GetHandler(code)) {
            try {
                if (handler->HandleText(text)) {
                    return DispatchResult::Handled;
                }
            } catch (...) {
                LogUtils::LogError(LogUtils::Format(
                    QStringLiteral("Error handling message code {0}: {1}"),
                    {code, Platform::ExceptionText(std::current_exception())}));
                return DispatchResult::HandlerFailed;
            }
        }
    }
    const MessageEnvelope envelope = MessageEnvelope::FromLine(line);
    if (!envelope.hasCode) {
        // Reported by the caller, once for a run of such lines: a flood of them must not
        // flood the log too.
        return DispatchResult::NoCode;
    }
    IMessageHandler *handler = GetHandler(envelope.code);
    if (handler == nullptr) {
        if (LogUtils::IsDebugMode()) {
            LogUtils::LogWarning(
                LogUtils::Format(QStringLiteral("No handler found for message code: {0}"),
                                 {envelope.code}));
        }
        return DispatchResult::NoHandler;
    }
    try {
        handler->Handle(envelope.json);
    } catch (...) {
        LogUtils::LogError(
            LogUtils::Format(QStringLiteral("Error handling message code {0}: {1}"),
                             {envelope.code, Platform::ExceptionText(std::current_exception())}));
        return DispatchResult::HandlerFailed;
    }
    return DispatchResult::Handled;
}

} // namespace Manager::Factories
