#include "net/handlers/HandlerTable.h"

#include <vector>

// Add a handler's header here and its entry below.
#include "net/handlers/Handler0.h"
#include "net/handlers/Handler200.h"
#include "net/handlers/Handler405.h"

namespace Manager::Factories {

std::span<const HandlerTable::Entry> HandlerTable::Entries()
{
    static const std::vector<Entry> table = {
        MUD_HANDLER(Handler0),
        MUD_HANDLER(Handler200),
        MUD_HANDLER(Handler405),
    };
    return table;
}

} // namespace Manager::Factories
