#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The first-run guide's pages, each a popup template named as the page, and the spotlight
// that follows the last one.
namespace GuideTemplates {

inline constexpr const char *kPage1 = PopupKeys::kGuideFirstPage;
inline constexpr const char *kPage2 = "引导2";
inline constexpr const char *kPage3 = "引导3";

// Registers the pages and the spotlight overlay.
void RegisterAll();
// The pages, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

// Points the spotlight at the status bar's avatar, which opens the settings.
void ShowAvatarSpotlight();

} // namespace GuideTemplates
