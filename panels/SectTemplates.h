#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The sect tab's two popups, the sect list and the sect residence, and their buttons.
namespace SectTemplates {

inline constexpr const char *kSectPanel = PopupKeys::kAllFamilies;
inline constexpr const char *kFamilyPanel = PopupKeys::kFamilyResidence;
inline constexpr const char *kSectButton = "SectButton";
inline constexpr const char *kBuildingButton = "FamilyBuildingButton";
inline constexpr const char *kPersonButton = "FamilyPersonButton";

void RegisterAll();
// The two popups, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildSectPanel(Platform::ScreenObject &root);
void BuildFamilyPanel(Platform::ScreenObject &root);

} // namespace SectTemplates
