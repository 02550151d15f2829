#pragma once

namespace Platform {
class ScreenObject;
}

// The main screen's widget templates: the exits navigator and its extra-exit button, the people
// list and its row, the status bar and the tab bar. Each fills the place it is instantiated in.
namespace WidgetTemplates {

inline constexpr const char *kMapNavigator = "MapNavigator";
inline constexpr const char *kSpecialExit = "MapNavigatorSpecialExit";
inline constexpr const char *kNPCManager = "NPCManager";
inline constexpr const char *kNPCListItem = "NPCListItem";
inline constexpr const char *kMainStatusBar = "MainStatusBar";
inline constexpr const char *kMainNavigationBar = "MainNavigationBar";

// The tab names, in display order: "江湖" is index 2 and "背包" index 3.
inline constexpr const char *kTabNames[5] = {"人物", "技能", "江湖", "背包", "门派"};

void RegisterAll();

void BuildMapNavigator(Platform::ScreenObject &root);
void BuildSpecialExit(Platform::ScreenObject &root);
void BuildNPCManager(Platform::ScreenObject &root);
void BuildNPCListItem(Platform::ScreenObject &root);
void BuildMainStatusBar(Platform::ScreenObject &root);
void BuildMainNavigationBar(Platform::ScreenObject &root);

} // namespace WidgetTemplates
