#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The equipment popup's template, named as the popup, and the rows it makes for each screen.
namespace EquipmentTemplates {

inline constexpr const char *kEquipmentPanel = PopupKeys::kEquipment;
inline constexpr const char *kOperationButton = "EquipOperationButton";
inline constexpr const char *kEquipmentButton = "EquipItemButton";
inline constexpr const char *kGroupToggle = "EquipGroupToggle";

void RegisterAll();
// The equipment popup, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildEquipmentPanel(Platform::ScreenObject &root);
void BuildOperationButton(Platform::ScreenObject &root);
void BuildEquipmentButton(Platform::ScreenObject &root);
void BuildGroupToggle(Platform::ScreenObject &root);

} // namespace EquipmentTemplates
