#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The announcements popup and its tab, each template named as what it builds.
namespace AnnouncementTemplates {

inline constexpr const char *kAnnouncement = PopupKeys::kAnnouncement;
inline constexpr const char *kAnnouncementTab = "公告标签";

void RegisterAll();
// The popups of this family, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildAnnouncement(Platform::ScreenObject &root);
void BuildAnnouncementTab(Platform::ScreenObject &root);

} // namespace AnnouncementTemplates
