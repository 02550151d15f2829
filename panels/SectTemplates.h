#pragma once

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The sect tab's two popups, the sect list and the sect residence, and their buttons.
namespace SectTemplates {

inline constexpr const char *kSectPanel = "全部门派";
inline constexpr const char *kFamilyPanel = "门派驻地";
inline constexpr const char *kSectButton = "SectButton";
inline constexpr const char *kBuildingButton = "FamilyBuildingButton";
inline constexpr const char *kPersonButton = "FamilyPersonButton";

void RegisterAll();
// The two popups, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildSectPanel(Platform::ScreenObject &root);
void BuildFamilyPanel(Platform::ScreenObject &root);

} // namespace SectTemplates
