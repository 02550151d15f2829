#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The inventory popup and the parts its grids and category row are built from.
namespace InventoryTemplates {

inline constexpr const char *kBackpackPanel = PopupKeys::kBackpack;
inline constexpr const char *kBackpackItemButton = "BackpackItemButton";
inline constexpr const char *kStorageItemButton = "StorageItemButton";
inline constexpr const char *kCategoryToggle = "BackpackCategoryToggle";

void RegisterAll();
// The inventory popup, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildBackpackPanel(Platform::ScreenObject &root);
void BuildItemButton(Platform::ScreenObject &root);
void BuildCategoryToggle(Platform::ScreenObject &root);

} // namespace InventoryTemplates
