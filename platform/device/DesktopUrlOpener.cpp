/*
 * Passes the address to QDesktopServices and returns its result unchanged.
 */
#include "platform/device/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace Platform {

bool DesktopUrlOpener::OpenUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Platform
