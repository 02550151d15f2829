#pragma once

// The names under which the popup registry knows each popup: the server, the tab bar, the
// handlers and the templates all name a popup by these, so each is written once.
namespace PopupKeys {

inline constexpr const char *kCharacter = "人物";
inline constexpr const char *kSkills = "技能";
inline constexpr const char *kBackpack = "背包";
inline constexpr const char *kShop = "商城";
inline constexpr const char *kEquipment = "装备";
inline constexpr const char *kAllFamilies = "全部门派";
inline constexpr const char *kFamilyResidence = "门派驻地";
inline constexpr const char *kSettings = "设置";
inline constexpr const char *kChatPanel = "聊天面板";
inline constexpr const char *kChatHistory = "历史聊天记录";
inline constexpr const char *kCard = "007";
inline constexpr const char *kNavigationDialog = "导航弹窗";
inline constexpr const char *kQuickDialog = "快捷提示";
inline constexpr const char *kSkillSelection = "装备招式";
inline constexpr const char *kAutoSkills = "自动招式";
inline constexpr const char *kStory = "主线";
inline constexpr const char *kAnnouncement = "游戏公告";
inline constexpr const char *kGuideFirstPage = "引导1";

} // namespace PopupKeys
