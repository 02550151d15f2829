#pragma once

#include "net/handlers/IMessageHandler.h"

#include <memory>
#include <span>

namespace Manager::Factories {

// The handler family: one entry per handler class, in declaration order. The registry derives
// each code from the class name, so an entry is just the class: MUD_HANDLER(Handler002).
class HandlerTable final
{
public:
    struct Entry
    {
        const char *typeName; // UTF-8, the class's simple name
        std::unique_ptr<IMessageHandler> (*create)();
    };

    template <class T> static std::unique_ptr<IMessageHandler> Make()
    {
        return std::make_unique<T>();
    }

    [[nodiscard]] static std::span<const Entry> Entries();
};

} // namespace Manager::Factories

#define MUD_HANDLER(Type)                                                                          \
    ::Manager::Factories::HandlerTable::Entry                                                      \
    {                                                                                              \
#Type, &::Manager::Factories::HandlerTable::Make < ::Manager::Factories::Handlers::Type>   \
    }
