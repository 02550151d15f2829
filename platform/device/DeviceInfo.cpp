/*
 * Clamps the quality level and holds the process-wide device, creating the desktop one when none
 * is installed.
 */
#include "platform/device/DeviceInfo.h"

#include "platform/device/DesktopDeviceInfo.h"

#include <algorithm>

namespace Platform {
namespace {

std::unique_ptr<DeviceInfo> &Installed()
{
    static std::unique_ptr<DeviceInfo> device;
    return device;
}

} // namespace

void DeviceInfo::SetQualityLevel(int level)
{
    _qualityLevel = std::clamp(level, 0, MAX_QUALITY_LEVEL);
}

DeviceInfo &DeviceInfo::Current()
{
    std::unique_ptr<DeviceInfo> &device = Installed();
    if (!device) {
        device = std::make_unique<DesktopDeviceInfo>();
    }
    return *device;
}

void DeviceInfo::Install(std::unique_ptr<DeviceInfo> device)
{
    // Destroys the previous device along with its quality and vsync settings, and ends the life of
    // references that Current returned earlier.
    Installed() = std::move(device);
}

} // namespace Platform
