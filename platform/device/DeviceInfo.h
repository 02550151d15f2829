#pragma once

#include <memory>

#include <QString>

namespace Platform {

// What the device is (model, system, memory, processors, graphics) and the rendering settings
// chosen for it. Readings are virtual so that a test can describe a phone that is not here;
// the settings are plain values kept by whichever instance is installed.
class DeviceInfo
{
public:
    virtual ~DeviceInfo() = default;

    // The device model, e.g. "ThinkPad X1" or "Xiaomi 12"; "Unknown" when it cannot be read.
    [[nodiscard]] virtual QString DeviceModel() const = 0;
    // The operating system's name and version, e.g. "Debian GNU/Linux 12 (bookworm)".
    [[nodiscard]] virtual QString OperatingSystem() const = 0;
    // Physical memory in MB (1024 * 1024 bytes); 0 when it cannot be read.
    [[nodiscard]] virtual int SystemMemoryMB() const = 0;
    // Logical processor count, at least 1.
    [[nodiscard]] virtual int ProcessorCount() const = 0;
    // The graphics device or windowing system in use; empty when headless.
    [[nodiscard]] virtual QString GraphicsDeviceName() const = 0;

    // Rendering quality tier index: 0 low, 1 medium, 2 high (the default); clamped to [0, 2].
    [[nodiscard]] int QualityLevel() const { return _qualityLevel; }
    void SetQualityLevel(int level);
    // Whether presentation waits for vertical sync (default on).
    [[nodiscard]] bool VSync() const { return _vSync; }
    void SetVSync(bool on) { _vSync = on; }

    // The installed device: this desktop unless Install chose another.
    [[nodiscard]] static DeviceInfo &Current();
    // Replaces the device; null restores the desktop one.
    static void Install(std::unique_ptr<DeviceInfo> device);

    static constexpr int MAX_QUALITY_LEVEL = 2;

private:
    int _qualityLevel = MAX_QUALITY_LEVEL;
    bool _vSync = true;
};

} // namespace Platform
