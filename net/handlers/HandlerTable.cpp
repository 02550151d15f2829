#include "net/handlers/HandlerTable.h"

#include <vector>

// Add a handler's header here and its entry below.

namespace Manager::Factories {

std::span<const HandlerTable::Entry> HandlerTable::Entries()
{
    static const std::vector<Entry> table = {
    };
    return table;
}

} // namespace Manager::Factories
