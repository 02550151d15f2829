#pragma once

namespace Platform {
class ScreenObject;
}

// The spotlight overlay's template.
namespace TutorialTemplates {

inline constexpr const char *kTutorialOverlay = "TutorialOverlay";

void RegisterAll();
void BuildTutorialOverlay(Platform::ScreenObject &root);

} // namespace TutorialTemplates
