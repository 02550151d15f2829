#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The skill popup's template, named as the popup, and the rows it makes for each page.
namespace SkillTemplates {

inline constexpr const char *kSkillPanel = PopupKeys::kSkills;
inline constexpr const char *kNavigationToggle = "SkillNavigationToggle";
inline constexpr const char *kSkillToggle = "SkillEntryToggle";
inline constexpr const char *kSkillButton = "SkillActionButton";

void RegisterAll();
// The skill popup, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildSkillPanel(Platform::ScreenObject &root);
void BuildNavigationToggle(Platform::ScreenObject &root);
void BuildSkillToggle(Platform::ScreenObject &root);
void BuildSkillButton(Platform::ScreenObject &root);

} // namespace SkillTemplates
