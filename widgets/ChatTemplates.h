#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The chat's templates: the chat strip and its row, the chat panel and the chat history popups,
// the input bar with its quick-skill panel, and one quick-skill button. The strip and the bar
// fill the place they are instantiated in.
namespace ChatTemplates {

inline constexpr const char *kChatManager = "ChatManager";
inline constexpr const char *kChatMessageItem = "ChatMessageItem";
inline constexpr const char *kChatInputBar = "ChatInputComponent";
inline constexpr const char *kQuickSkillButton = "QuickSkillButton";
// Popup templates, named as the popups they are.
inline constexpr const char *kChatPanel = PopupKeys::kChatPanel;
inline constexpr const char *kChatHistory = PopupKeys::kChatHistory;

void RegisterAll();
// The two chat popups, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildChatManager(Platform::ScreenObject &root);
void BuildChatMessageItem(Platform::ScreenObject &root);
void BuildChatPanel(Platform::ScreenObject &root);
void BuildChatHistory(Platform::ScreenObject &root);
void BuildChatInputBar(Platform::ScreenObject &root);
void BuildQuickSkillButton(Platform::ScreenObject &root);

} // namespace ChatTemplates
