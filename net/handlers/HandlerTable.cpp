/*
 * Builds the table from which handlers can be created by class name. Each entry pairs the name,
 * turned into text by the macro, with a function that makes a new instance, so building the table
 * constructs no handler. An include without its entry still compiles, but leaves that class out of
 * the table.
 */
#include "net/handlers/HandlerTable.h"

#include <vector>

// Add a handler's header here and its entry below.
#include "net/handlers/Handler0.h"
#include "net/handlers/Handler001.h"
#include "net/handlers/Handler002.h"
#include "net/handlers/Handler003.h"
#include "net/handlers/Handler004.h"
#include "net/handlers/Handler007.h"
#include "net/handlers/Handler008.h"
#include "net/handlers/Handler009.h"
#include "net/handlers/Handler012.h"
#include "net/handlers/Handler020.h"
#include "net/handlers/Handler022.h"
#include "net/handlers/Handler100.h"
#include "net/handlers/Handler200.h"
#include "net/handlers/Handler405.h"
#include "net/handlers/Handlerall_family.h"
#include "net/handlers/Handlerbeibao_system.h"
#include "net/handlers/Handlerday_quest.h"
#include "net/handlers/Handlerequip_ui.h"
#include "net/handlers/Handlerfamily_layout.h"
#include "net/handlers/Handlerfight_end.h"
#include "net/handlers/Handlerfight_start.h"
#include "net/handlers/Handlergame_shop.h"
#include "net/handlers/Handlerman_base_info.h"
#include "net/handlers/Handlermyscore.h"
#include "net/handlers/Handlernew_player_quest.h"
#include "net/handlers/Handlerremove_world_object_button.h"
#include "net/handlers/Handlerskills_popup.h"
#include "net/handlers/Handlerupdate_obj_data.h"
#include "net/handlers/Handlerworld_object_button.h"
#include "net/handlers/Handler导航弹窗.h"
#include "net/handlers/Handler弹窗1.h"
#include "net/handlers/Handler招式.h"

namespace Manager::Factories {

// The returned span does not own the entries. It stays usable after the call because the vector
// behind it is static and is not changed once built, so no reallocation can move the entries.
std::span<const HandlerTable::Entry> HandlerTable::Entries()
{
    // Built on the first call and kept for later ones, so it is ready even for a caller that runs
    // during static initialisation. MUD_HANDLER(Handler002) becomes the pair "Handler002" and the
    // address of Make<Handlers::Handler002>. The text is the class name exactly as written here,
    // so renaming a class also changes the name its code is derived from.
    static const std::vector<Entry> table = {
        MUD_HANDLER(Handler0),
        MUD_HANDLER(Handler001),
        MUD_HANDLER(Handler002),
        MUD_HANDLER(Handler003),
        MUD_HANDLER(Handler004),
        MUD_HANDLER(Handler007),
        MUD_HANDLER(Handler008),
        MUD_HANDLER(Handler009),
        MUD_HANDLER(Handler012),
        MUD_HANDLER(Handler020),
        MUD_HANDLER(Handler022),
        MUD_HANDLER(Handler100),
        MUD_HANDLER(Handler200),
        MUD_HANDLER(Handler405),
        MUD_HANDLER(Handlerall_family),
        MUD_HANDLER(Handlerbeibao_system),
        MUD_HANDLER(Handlerday_quest),
        MUD_HANDLER(Handlerequip_ui),
        MUD_HANDLER(Handlerfamily_layout),
        MUD_HANDLER(Handlerfight_end),
        MUD_HANDLER(Handlerfight_start),
        MUD_HANDLER(Handlergame_shop),
        MUD_HANDLER(Handlerman_base_info),
        MUD_HANDLER(Handlermyscore),
        MUD_HANDLER(Handlernew_player_quest),
        MUD_HANDLER(Handlerremove_world_object_button),
        MUD_HANDLER(Handlerskills_popup),
        MUD_HANDLER(Handlerupdate_obj_data),
        MUD_HANDLER(Handlerworld_object_button),
        MUD_HANDLER(Handler导航弹窗),
        MUD_HANDLER(Handler弹窗1),
        MUD_HANDLER(Handler招式),
    };
    return table;
}

} // namespace Manager::Factories
