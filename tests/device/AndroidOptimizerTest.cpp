/*
 * Feeds AndroidOptimizer made-up phones and checks the quality settings it picks, that one
 * instance lives on across scene loads, and that the launcher can trigger it at start-up. The
 * phone goes into the process-wide Platform::DeviceInfo before an optimiser exists; the optimiser
 * reads memory and cores there and writes its quality level back, where the tests look for it.
 * That device, the log's stderr switch and the launcher's hook outlive a test, so each run resets
 * what it changed.
 */
#include "device/AndroidOptimizer.h"

#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "platform/device/DeviceInfo.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

#include <QStringList>

using Manager::AndroidOptimizer;
using Platform::Engine;
using Platform::ScreenObject;

namespace {

// A phone that is not this machine: its memory and core count are what the tuning reads.
class DescribedPhone final : public Platform::DeviceInfo
{
public:
    DescribedPhone(int memoryMB, int cores) : _memoryMB(memoryMB), _cores(cores) {}
    [[nodiscard]] QString DeviceModel() const override { return QStringLiteral("Test Phone"); }
    [[nodiscard]] QString OperatingSystem() const override { return QStringLiteral("Android 13"); }
    [[nodiscard]] int SystemMemoryMB() const override { return _memoryMB; }
    [[nodiscard]] int ProcessorCount() const override { return _cores; }
    [[nodiscard]] QString GraphicsDeviceName() const override { return QStringLiteral("Adreno"); }

private:
    int _memoryMB;
    int _cores;
};

// One phone and the settings expected for it. Mipmap limit, reflection probes and billboards have
// no column, as the test works them out from `level`.
struct TierCase
{
    const char *name;
    int memoryMB;
    int cores;
    int level;
    AndroidOptimizer::Shadows shadows;
    float shadowDistance;
    int antiAliasing;
    bool softParticles;
    int particleBudget;
    float lodBias;
    int cascades;
};

// Taken from a default-constructed QualitySettings, so a row using it says that the budget is left
// alone.
constexpr int kDefaultBudget = AndroidOptimizer::QualitySettings{}.particleRaycastBudget;

// Rows sit on both sides of each limit: up to 3072 MB is level 0, up to 4096 MB level 1, above
// that level 2. Cores act separately: with four the budget drops to 4 and soft particles go off,
// so 6144 MB with 4 cores stays at level 2 but loses them, while 5 cores keep them. A memory
// reading of 0 counts as the lowest level.
const TierCase kTiers[] = {
    {"Unreadable", 0, 8, 0, AndroidOptimizer::Shadows::Off, 15, 0, false, kDefaultBudget, 0.3f, 0},
    {"LowEdge", 3072, 8, 0, AndroidOptimizer::Shadows::Off, 15, 0, false, kDefaultBudget, 0.3f, 0},
    {"MediumStart",
     3073,
     8,
     1,
     AndroidOptimizer::Shadows::HardOnly,
     20,
     0,
     false,
     kDefaultBudget,
     0.7f,
     2},
    {"MediumEdge",
     4096,
     8,
     1,
     AndroidOptimizer::Shadows::HardOnly,
     20,
     0,
     false,
     kDefaultBudget,
     0.7f,
     2},
    {"HighStart", 4097, 8, 2, AndroidOptimizer::Shadows::All, 40, 2, true, kDefaultBudget, 1.0f, 2},
    {"HighFourCores", 6144, 4, 2, AndroidOptimizer::Shadows::All, 40, 2, false, 4, 1.0f, 2},
    {"HighFiveCores",
     6144,
     5,
     2,
     AndroidOptimizer::Shadows::All,
     40,
     2,
     true,
     kDefaultBudget,
     1.0f,
     2},
    {"LowTwoCores", 2048, 2, 0, AndroidOptimizer::Shadows::Off, 15, 0, false, 4, 0.3f, 0},
};

// The engine is a member, so it is built before SetUp and destroyed after TearDown; the optimiser
// is created later, in the test body, when the phone is already installed.
class Tiers : public ::testing::TestWithParam<TierCase>
{
protected:
    void SetUp() override
    {
        Platform::Log::SetStderrEnabled(false);
        Platform::DeviceInfo::Install(
            std::make_unique<DescribedPhone>(GetParam().memoryMB, GetParam().cores));
    }
    void TearDown() override
    {
        Platform::DeviceInfo::Install(nullptr);
        Platform::Log::SetStderrEnabled(true);
    }
    Engine engine;
};

TEST_P(Tiers, MemoryAndCoresChooseTheSettings)
{
    const TierCase &c = GetParam();
    auto *optimizer = ScreenObject::Create("AndroidOptimizer")->AddComponent<AndroidOptimizer>();
    optimizer->OptimizeForAndroid();
    const AndroidOptimizer::QualitySettings &s = optimizer->appliedSettings();
    EXPECT_EQ(s.qualityLevel, c.level);
    EXPECT_EQ(s.shadows, c.shadows);
    EXPECT_FLOAT_EQ(s.shadowDistance, c.shadowDistance);
    EXPECT_EQ(s.antiAliasing, c.antiAliasing);
    EXPECT_EQ(s.softParticles, c.softParticles);
    EXPECT_EQ(s.particleRaycastBudget, c.particleBudget);
    EXPECT_FLOAT_EQ(s.lodBias, c.lodBias);
    EXPECT_EQ(s.shadowCascades, c.cascades);
    // Level 1 shares the mipmap limit and the missing probes with level 0, but has the billboards
    // of level 2.
    EXPECT_EQ(s.textureMipmapLimit, c.level == 2 ? 0 : 1);
    EXPECT_EQ(s.realtimeReflectionProbes, c.level == 2);
    EXPECT_EQ(s.billboardsFaceCameraPosition, c.level != 0);
    EXPECT_FLOAT_EQ(s.resolutionScalingFixedDPIFactor, 1.0f);
    // The tier reaches the device; the frame rate is capped and vertical sync is off.
    EXPECT_EQ(Platform::DeviceInfo::Current().QualityLevel(), c.level);
    EXPECT_FALSE(Platform::DeviceInfo::Current().VSync());
    EXPECT_EQ(engine.targetFrameRate(), 60);
    // SettingsFor must give the same answer from bare numbers as the component did from the
    // installed device.
    EXPECT_EQ(s, AndroidOptimizer::SettingsFor(c.memoryMB, c.cores));
}

INSTANTIATE_TEST_SUITE_P(Devices,
                         Tiers,
                         ::testing::ValuesIn(kTiers),
                         [](const ::testing::TestParamInfo<TierCase> &info) {
                             return info.param.name;
                         });

// The launcher's start-up through the real templates of the composition root is covered in the
// app tests; here: one optimiser per run, kept across scene loads, its cap a scene setting.
TEST(AndroidOptimizerLifetime, ASecondOptimizerDestroysItselfAndTheFirstSurvivesSceneLoads)
{
    Platform::Log::SetStderrEnabled(false);
    Platform::DeviceInfo::Install(std::make_unique<DescribedPhone>(8192, 8));
    Engine engine;
    // The scene's builder is empty, so an optimiser found after the load must have been carried
    // over.
    engine.RegisterScene(QStringLiteral("Next"), [] {});
    auto *first = ScreenObject::Create("AndroidOptimizer")->AddComponent<AndroidOptimizer>();
    auto *second = ScreenObject::Create("AndroidOptimizer")->AddComponent<AndroidOptimizer>();
    EXPECT_EQ(AndroidOptimizer::Instance(), first);
    // `second` is compared by address only: its object destroys itself, so the pointer must not be
    // dereferenced after the frames below.
    EXPECT_NE(second, first);
    ASSERT_TRUE(engine.LoadScene(QStringLiteral("Next")));
    TestSupport::StepFrames(engine, 2);
    EXPECT_EQ(AndroidOptimizer::Instance(), first);
    int optimizers = 0;
    for (ScreenObject *root : engine.Roots()) {
        optimizers += root->GetComponent<AndroidOptimizer>() != nullptr;
    }
    EXPECT_EQ(optimizers, 1);

    // The cap is read when tuning runs, so the field has to be set before the call.
    first->targetFrameRate = 30;
    first->OptimizeForAndroid();
    EXPECT_EQ(engine.targetFrameRate(), 30);
    Platform::DeviceInfo::Install(nullptr);
    Platform::Log::SetStderrEnabled(true);
}

// The launcher creates the optimiser from its template and has it tune at once.
TEST(AndroidOptimizerStartUp, TheLauncherTunesThroughItsHookAndLogsByTheDebugSwitch)
{
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        Platform::Log::SetStderrEnabled(false);
        // 3500 MB lies between 3073 and 4096, hence level 1 in the check below, whatever the debug
        // switch says.
        Platform::DeviceInfo::Install(std::make_unique<DescribedPhone>(3500, 8));
        QStringList lines;
        // The listener holds `lines` by reference, so it is removed before `lines` goes out of
        // scope at the end of the pass.
        const int handle = Platform::Log::AddListener(
            [&lines](const Platform::LogEntry &e) { lines << e.message; });
        Platform::Templates::Register(QStringLiteral("AndroidOptimizer"), [](ScreenObject &root) {
            root.AddComponent<AndroidOptimizer>();
        });
        // The hook dereferences Instance(), so it works only once the launcher has built the
        // optimiser from the template registered above.
        GameLauncher::hooks().applyDeviceTuning
            = [](ScreenObject *) { AndroidOptimizer::Instance()->OptimizeForAndroid(); };
        {
            Engine engine;
            // Configuration and prefab name are filled in while this scope is open, so that
            // start-up finds both. Declared after the engine, the scope closes first, while the
            // engine still exists.
            Engine::ConstructionScope scope;
            auto *launcher = ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
            auto config = std::make_shared<GameConfig>();
            config->_isDebugMode = debug;
            launcher->_gameConfig = config;
            launcher->androidOptimizerPrefab = QStringLiteral("AndroidOptimizer");
        }
        EXPECT_EQ(Platform::DeviceInfo::Current().QualityLevel(), 1);
        EXPECT_EQ(lines.contains(QStringLiteral("Applying Android optimizations...")), debug);
        EXPECT_EQ(lines.contains(QStringLiteral("Android optimizations applied")), debug);
        GameLauncher::hooks().applyDeviceTuning = nullptr;
        Platform::Templates::Unregister(QStringLiteral("AndroidOptimizer"));
        Platform::Log::RemoveListener(handle);
        Platform::DeviceInfo::Install(nullptr);
        Platform::Log::SetStderrEnabled(true);
    }
}

} // namespace
