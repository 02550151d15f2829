#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The story popup of the main quest.
namespace StoryTemplates {

inline constexpr const char *kStoryPanel = PopupKeys::kStory;

void RegisterAll();
// The story popup, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildStoryPanel(Platform::ScreenObject &root);

} // namespace StoryTemplates
