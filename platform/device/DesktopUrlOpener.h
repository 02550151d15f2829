#pragma once

#include "platform/device/UrlOpener.h"

namespace Platform {

// Opens addresses with the desktop's handler (QDesktopServices).
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool OpenUrl(const QUrl &url) override;
};

} // namespace Platform
