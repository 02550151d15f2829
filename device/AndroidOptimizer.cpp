/*
 * Picks rendering settings from a device's memory and core count and hands part of them to the
 * platform. OptimizeForAndroid sets the frame cap, turns vertical sync off, asks SettingsFor for a
 * tier and stores the result in _applied, from which Describe reports the level. Awake and
 * OnDestroy keep the shared pointer on the first component; a later one destroys its own game
 * object.
 */
#include "device/AndroidOptimizer.h"

#include "launcher/LogUtils.h"
#include "platform/device/DeviceInfo.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

#include <QJsonObject>

namespace Manager {

void AndroidOptimizer::Awake()
{
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->DontDestroyOnLoad();
}

void AndroidOptimizer::OnDestroy()
{
    // A rejected duplicate is destroyed too; without this test it would clear the pointer to the
    // surviving one.
    if (instance == this) {
        instance = nullptr;
    }
}

AndroidOptimizer::QualitySettings AndroidOptimizer::SettingsFor(int memoryMB, int cores)
{
    QualitySettings s;
    // Bounds are inclusive: 3072 MB gets tier 0 and 3073 MB tier 1, while above 4096 MB the
    // struct's defaults stand.
    if (memoryMB <= LOW_MEMORY_MB) {
        s.qualityLevel = 0;
        s.textureMipmapLimit = 1;
        s.shadows = Shadows::Off;
        s.shadowDistance = 15;
        s.antiAliasing = 0;
        s.softParticles = false;
        s.realtimeReflectionProbes = false;
        s.billboardsFaceCameraPosition = false;
        s.shadowCascades = 0;
        s.lodBias = 0.3f;
    } else if (memoryMB <= MEDIUM_MEMORY_MB) {
        s.qualityLevel = 1;
        s.textureMipmapLimit = 1;
        s.shadows = Shadows::HardOnly;
        s.shadowDistance = 20;
        s.antiAliasing = 0;
        s.softParticles = false;
        s.realtimeReflectionProbes = false;
        s.billboardsFaceCameraPosition = true;
        s.shadowCascades = 2;
        s.lodBias = 0.7f;
    }
    s.resolutionScalingFixedDPIFactor = 1;
    // Comes after the tier so that it can override it: 8192 MB with 4 cores stays at level 2 but
    // loses soft particles.
    if (cores <= FEW_CORES) {
        s.particleRaycastBudget = FEW_CORES_PARTICLE_RAYCAST_BUDGET;
        s.softParticles = false;
    }
    return s;
}

void AndroidOptimizer::OptimizeForAndroid()
{
    LogUtils::Log(QStringLiteral("Applying Android optimizations..."));
    Platform::Engine::Current().SetTargetFrameRate(targetFrameRate);
    Platform::DeviceInfo &device = Platform::DeviceInfo::Current();
    device.SetVSync(false);
    _applied = SettingsFor(device.SystemMemoryMB(), device.ProcessorCount());
    // Of the rendering settings only the tier has a meaning for this client's painter; the rest
    // are kept in `_applied` for whoever draws with them. Physics, collection of garbage and
    // unused assets have no counterpart here.
    device.SetQualityLevel(_applied.qualityLevel);
}

void AndroidOptimizer::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("targetFrameRate"), targetFrameRate);
    out.insert(QStringLiteral("qualityLevel"), _applied.qualityLevel);
}

} // namespace Manager
