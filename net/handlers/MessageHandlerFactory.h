#pragma once

#include "net/handlers/IMessageHandler.h"
#include "net/handlers/HandlerTable.h"

#include <functional>
#include <map>
#include <memory>
#include <span>

#include <QString>

namespace Manager::Factories {

// The registry of message handlers: one handler object per code, built once from the handler
// table, kept for the life of the process.
class MessageHandlerFactory final
{
public:
    // The namespace of the handler family, as its type names are written.
    static constexpr const char *HANDLERS_NAMESPACE = "Manager.Factories.Handlers";

    enum class DispatchResult
    {
        Handled,
        HandlerFailed, // the handler threw; only this line is lost
        NoHandler,     // dropped with a warning
        NoCode         // a JSON object without "code": cannot be dispatched
    };

    // Builds a registry from the given entries (the process's own uses the handler table).
    explicit MessageHandlerFactory(std::span<const HandlerTable::Entry> entries);
    MessageHandlerFactory(const MessageHandlerFactory &) = delete;
    MessageHandlerFactory &operator=(const MessageHandlerFactory &) = delete;

    // The process's registry, built on the first call.
    [[nodiscard]] static MessageHandlerFactory &Instance();

    // The handler registered under exactly that code, or nullptr.
    [[nodiscard]] IMessageHandler *GetHandler(const QString &messageType) const;
    [[nodiscard]] std::size_t HandlerCount() const { return _handlers.size(); }

    // Turns one received line into its envelope and hands it to the code's handler.
    DispatchResult Dispatch(const QString &line) const;

    // What the game connection calls with each received line: this registry's Dispatch, false
    // only for a line that has no code. The registry must outlive the connection using it.
    [[nodiscard]] std::function<bool(const QString &line)> LineDispatch();

    // "Handler002" gives "002": every "Handler" in the type name removed.
    [[nodiscard]] static QString CodeOf(const QString &typeName);

private:
    std::map<QString, std::unique_ptr<IMessageHandler>> _handlers;
};

} // namespace Manager::Factories
