#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The templates of the server-driven dialogs: the navigation dialog with its tab, grid button
// and closing button, and the quick dialog with its button.
namespace DialogTemplates {

inline constexpr const char *kNavigationDialog = PopupKeys::kNavigationDialog;
inline constexpr const char *kQuickDialog = PopupKeys::kQuickDialog;
inline constexpr const char *kNavigationTab = "NavigationTab";
inline constexpr const char *kNavigationItem = "NavigationItem";
inline constexpr const char *kNavigationClose = "NavigationCloseButton";
inline constexpr const char *kDialogButton = "DialogButton";

void RegisterAll();
// The popup names these templates serve; each is registered under the same template name.
[[nodiscard]] QStringList PopupNames();

void BuildNavigationDialog(Platform::ScreenObject &root);
void BuildNavigationTab(Platform::ScreenObject &root);
void BuildNavigationItem(Platform::ScreenObject &root);
void BuildNavigationClose(Platform::ScreenObject &root);
void BuildQuickDialog(Platform::ScreenObject &root);
void BuildDialogButton(Platform::ScreenObject &root);

} // namespace DialogTemplates
