#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The settings popup's template, named as the popup.
namespace PanelTemplates_Settings {

inline constexpr const char *kSettingsPanel = PopupKeys::kSettings;
// The header slider's range in layout units: from no header to a sixth of the phone's height.
inline constexpr double kMinHeaderHeight = 0;
inline constexpr double kMaxHeaderHeight = 320;
// The players' chat group invitation page and the game's community page identifier.
inline constexpr const char *kQQGroupUrl = "https://qm.qq.com/q/mudclient";
inline constexpr const char *kTapCommunityId = "mudclient000001";

void RegisterAll();
// The settings popup, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildSettingsPanel(Platform::ScreenObject &root);

} // namespace PanelTemplates_Settings
