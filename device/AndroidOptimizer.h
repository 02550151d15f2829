#pragma once

#include "platform/engine/Component.h"

namespace Manager {

// Tunes the device once at start-up: caps the frame rate, switches vertical sync off and
// chooses a rendering quality tier from the phone's memory and processor count. The launcher
// creates it and asks for the tuning at once. One instance; it survives scene loads.
class AndroidOptimizer final : public Platform::Component
{
public:
    enum class Shadows
    {
        Off,
        HardOnly,
        All
    };

    // The rendering settings of one tier.
    struct QualitySettings
    {
        int qualityLevel = 2;       // 0 low, 1 medium, 2 high
        int textureMipmapLimit = 0; // 1 draws textures at half resolution
        Shadows shadows = Shadows::All;
        float shadowDistance = 40;
        int antiAliasing = 2; // samples; 0 off
        bool softParticles = true;
        bool realtimeReflectionProbes = true;
        bool billboardsFaceCameraPosition = true;
        float resolutionScalingFixedDPIFactor = 1;
        int shadowCascades = 2;
        float lodBias = 1;
        int particleRaycastBudget = 4096; // the engine default unless few cores lower it
        bool operator==(const QualitySettings &) const = default;
    };

    // Memory bounds of the tiers in MB: at most LOW_MEMORY_MB low, at most MEDIUM_MEMORY_MB
    // medium, above that high.
    static constexpr int LOW_MEMORY_MB = 3072;
    static constexpr int MEDIUM_MEMORY_MB = 4096;
    // Devices with at most this many cores also get a small particle budget, no soft particles.
    static constexpr int FEW_CORES = 4;
    static constexpr int FEW_CORES_PARTICLE_RAYCAST_BUDGET = 4;

    [[nodiscard]] static AndroidOptimizer *Instance() { return instance; }

    // Scene settings.
    int targetFrameRate = 60;
    // Kept for the designers; the tuning does not read them.
    bool disableShadows = true;
    bool disableAntiAliasing = true;
    bool reducedQuality = true;

    // Applies the tuning to the engine and the installed device.
    void OptimizeForAndroid();
    // The settings the last tuning chose (the high tier before any tuning).
    [[nodiscard]] const QualitySettings &appliedSettings() const { return _applied; }

    // The settings for a device with `memoryMB` of memory and `cores` processor cores.
    [[nodiscard]] static QualitySettings SettingsFor(int memoryMB, int cores);

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    QualitySettings _applied;

    static inline AndroidOptimizer *instance = nullptr;
};

} // namespace Manager
