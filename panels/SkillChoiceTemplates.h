#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The two move-choosing popups, named as the popups, and their move button.
namespace SkillChoiceTemplates {

inline constexpr const char *kSkillSelectionPanel = PopupKeys::kSkillSelection;
inline constexpr const char *kSkillEquipPanel = PopupKeys::kAutoSkills;
inline constexpr const char *kSkillChoiceButton = "SkillChoiceButton";

void RegisterAll();
// Both popups, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildSkillSelectionPanel(Platform::ScreenObject &root);
void BuildSkillEquipPanel(Platform::ScreenObject &root);
void BuildSkillChoiceButton(Platform::ScreenObject &root);

} // namespace SkillChoiceTemplates
