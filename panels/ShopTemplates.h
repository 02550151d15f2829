#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The shop popup and the toggle and buttons its rows and grid are made of.
namespace ShopTemplates {

inline constexpr const char *kShopPanel = PopupKeys::kShop;
inline constexpr const char *kToggle = "ShopToggle";
inline constexpr const char *kClassifyButton = "ShopClassifyButton";
inline constexpr const char *kGoodsButton = "ShopGoodsButton";

void RegisterAll();
// The shop popup, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildShopPanel(Platform::ScreenObject &root);

} // namespace ShopTemplates
