#pragma once

#include "platform/device/DeviceInfo.h"

namespace Platform {

// The machine the client runs on, read from Qt and, on Linux, from /proc and /sys.
class DesktopDeviceInfo final : public DeviceInfo
{
public:
    [[nodiscard]] QString DeviceModel() const override;
    [[nodiscard]] QString OperatingSystem() const override;
    [[nodiscard]] int SystemMemoryMB() const override;
    [[nodiscard]] int ProcessorCount() const override;
    [[nodiscard]] QString GraphicsDeviceName() const override;
};

} // namespace Platform
