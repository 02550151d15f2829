#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The character information popup "人物" with its section panel and its button.
namespace CharacterInfoTemplates {

inline constexpr const char *kCharacterInfoPanel = PopupKeys::kCharacter;
inline constexpr const char *kSectionPanel = "CharacterInfoSection";
inline constexpr const char *kButton = "CharacterInfoButton";
inline constexpr const char *kDayQuestLabel = "日常";

void RegisterAll();
// The popups these templates serve, each registered under its own name.
[[nodiscard]] QStringList PopupNames();

void BuildCharacterInfoPanel(Platform::ScreenObject &root);
void BuildSectionPanel(Platform::ScreenObject &root);
void BuildButton(Platform::ScreenObject &root);

} // namespace CharacterInfoTemplates
