/*
 * Holds the one process-wide bridge, which Current creates on first use or after Install was given
 * null. Install destroys the previous bridge, so a reference from Current must not be kept across
 * it.
 */
#include "platform/device/AndroidBridge.h"

#include "platform/device/DesktopAndroidBridge.h"

namespace Platform {
namespace {

std::unique_ptr<AndroidBridge> &Installed()
{
    static std::unique_ptr<AndroidBridge> bridge;
    return bridge;
}

} // namespace

AndroidBridge &AndroidBridge::Current()
{
    std::unique_ptr<AndroidBridge> &bridge = Installed();
    if (!bridge) {
        bridge = std::make_unique<DesktopAndroidBridge>();
    }
    return *bridge;
}

void AndroidBridge::Install(std::unique_ptr<AndroidBridge> bridge)
{
    Installed() = std::move(bridge);
}

} // namespace Platform
