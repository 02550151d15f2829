#pragma once

#include <array>

// Every message code of the game protocol's table, in one list for the tests on both sides: the
// client must handle each, the local world must send each.
namespace TestSupport {

inline constexpr std::array<const char *, 32> kProtocolCodes = {
    "0",
    "001",
    "002",
    "003",
    "004",
    "007",
    "008",
    "009",
    "012",
    "020",
    "022",
    "100",
    "200",
    "405",
    "all_family",
    "beibao_system",
    "day_quest",
    "equip_ui",
    "family_layout",
    "fight_end",
    "fight_start",
    "game_shop",
    "man_base_info",
    "myscore",
    "new_player_quest",
    "remove_world_object_button",
    "skills_popup",
    "update_obj_data",
    "world_object_button",
    "导航弹窗",
    "弹窗1",
    "招式",
};

} // namespace TestSupport
