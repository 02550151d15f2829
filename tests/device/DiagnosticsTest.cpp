/*
 * Exercises the two on-screen diagnostics, PerformanceMonitor and DebugConsole, by stepping an
 * engine frame by frame, tapping fixed screen points and reading back text, item counts or painted
 * pixels. The fixture owns the engine and the overlay drawn over it, and sets the global screen
 * size and log output for the length of a test. The monitor works only if a launcher with the
 * debug switch on was added, while the console needs no launcher. Components get at least one
 * frame before their output is checked, because drawing and taps are handled in frames.
 */
#include "device/DebugConsole.h"
#include "device/PerformanceMonitor.h"
#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "platform/device/Clipboard.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/overlay/Overlay.h"
#include "platform/ui/Screen.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

using Platform::Engine;
using Platform::Overlay;
using Platform::ScreenObject;
using TestSupport::kFrame;
using TestSupport::StepFrames;

// Tap points and pixel checks further down are worked out for this size; changing it moves the
// right-aligned buttons and the console's lower edge.
constexpr QSize kScreen(1080, 1920);

// An engine with its overlay on a phone-sized screen, and optionally a launcher whose
// configuration sets the debug switch.
class Diagnostics : public ::testing::Test
{
protected:
    Diagnostics()
    {
        Platform::Log::SetStderrEnabled(false);
        Platform::Screen::SetSize(QSizeF(kScreen));
    }
    ~Diagnostics() override
    {
        Platform::Screen::Reset();
        Platform::Log::SetStderrEnabled(true);
    }

    // Tests call this before they create the monitor, which depends on the debug switch. The
    // configuration is assigned while the construction scope is open, so the launcher has it by
    // the time the scope closes.
    void AddLauncher(bool debug)
    {
        Engine::ConstructionScope scope;
        auto *launcher = ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        auto config = std::make_shared<GameConfig>();
        config->_isDebugMode = debug;
        launcher->_gameConfig = config;
    }

    // A press and release at `at`, seen by the overlay in the next frame.
    void Tap(QPointF at)
    {
        // Both events arrive before the one frame that handles them, so a tap has taken effect by
        // the time this returns.
        overlay.PointerPressed(at);
        overlay.PointerReleased(at);
        StepFrames(engine, 1);
    }

    // Paints on plain grey 200 so that a pixel the overlay did not touch still equals that colour
    // exactly.
    [[nodiscard]] QImage Render() const
    {
        QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 200, 200));
        QPainter painter(&image);
        overlay.Paint(painter);
        return image;
    }

    // Saves a frame for a person to look at when MUD_SCREENSHOT_DIR names a folder.
    static void Keep(const QImage &image, const QString &name)
    {
        const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            image.save(QDir(dir).filePath(name));
        }
    }

    // Declared before the overlay, which refers to it and so has to be destroyed first.
    Engine engine;
    Overlay overlay{engine};
};

// ---- Performance monitor ----

// Where the monitor's buttons sit on a 1080-wide screen: 400 wide, 10 from the top-right.
constexpr qreal kPanelLeft = 1080 - 400 - 10;
// With the panel's left edge at 1080 - 410 = 670, the three points lie at x = 700, 750 and 790.
const QPointF kToggle(kPanelLeft + 30, 30);
const QPointF kSmaller(kPanelLeft + 80, 30);
const QPointF kLarger(kPanelLeft + 120, 30);

struct GateCase
{
    const char *name;
    bool launcher;
    bool debug;
    bool works;
};

// Debug without a launcher has no row, as the switch lives in the launcher's configuration.
const GateCase kGateCases[] = {
    {"NoLauncher", false, false, false},
    {"ReleaseBuild", true, false, false},
    {"DebugBuild", true, true, true},
};

// Diagnostics already derives from ::testing::Test, so WithParamInterface supplies GetParam();
// TestWithParam would bring in a second Test base.
class MonitorGate : public Diagnostics, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(MonitorGate, DrawsAndBuildsStatisticsOnlyInDebugBuilds)
{
    const GateCase &c = GetParam();
    if (c.launcher) {
        AddLauncher(c.debug);
    }
    auto *monitor = ScreenObject::Create("PerformanceMonitor")->AddComponent<PerformanceMonitor>();
    // Long enough to pass the half-second interval, so a monitor that works has also rebuilt its
    // text by now.
    StepFrames(engine, 40);

    // With the gate shut the component is disabled: no overlay items, empty text and no frame time
    // measured.
    EXPECT_EQ(monitor->enabled(), c.works);
    EXPECT_EQ(overlay.ItemCount() > 0, c.works);
    EXPECT_EQ(monitor->GetCurrentStats().isEmpty(), !c.works);
    EXPECT_EQ(monitor->deltaTime > 0, c.works);
}

INSTANTIATE_TEST_SUITE_P(Builds,
                         MonitorGate,
                         ::testing::ValuesIn(kGateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Diagnostics, MonitorRebuildsStatisticsTwiceASecondNotEveryFrame)
{
    AddLauncher(true);
    auto *monitor = ScreenObject::Create("PerformanceMonitor")->AddComponent<PerformanceMonitor>();
    StepFrames(engine, 1);
    const QStringList lines = monitor->GetCurrentStats().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 17);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("总内存占用: ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("系统内存: ")));
    EXPECT_EQ(lines[11], QStringLiteral("分辨率: 1080x1920"));
    EXPECT_EQ(lines.back(), QStringLiteral("游戏运行时间: 00:00:00"));

    // Within one interval the text stays as built, even though a second has begun meanwhile.
    const QString first = monitor->GetCurrentStats();
    // 1 + 28 frames stay below half a second; the 62 that follow bring the total to 91, about a
    // second and a half.
    StepFrames(engine, 28);
    EXPECT_EQ(monitor->GetCurrentStats(), first);
    // 0.5 s later it is rebuilt; after 1 s of frames the running time shows it.
    StepFrames(engine, 62);
    EXPECT_TRUE(monitor->GetCurrentStats().endsWith(QStringLiteral("游戏运行时间: 00:00:01")))
        << monitor->GetCurrentStats().toStdString();
}

TEST_F(Diagnostics, MonitorSmoothsTheFrameRateItShows)
{
    AddLauncher(true);
    auto *monitor = ScreenObject::Create("PerformanceMonitor")->AddComponent<PerformanceMonitor>();
    // Ten seconds at 30 frames a second let the smoothed value settle, so the single slow frame
    // below starts from 1/30 s.
    StepFrames(engine, 300, 1.0 / 30);
    EXPECT_EQ(monitor->FpsText(), QStringLiteral("FPS: 30"));
    EXPECT_NEAR(monitor->fps, 30, 0.01); // the interval average
    // One slow frame moves the smoothed frame time by a tenth of the difference:
    // 1/30 + (1/3 - 1/30) / 10 = 0.0633 s, shown as 16, not 3.
    StepFrames(engine, 1, 1.0 / 3);
    EXPECT_EQ(monitor->FpsText(), QStringLiteral("FPS: 16"));
}

struct FontCase
{
    const char *name;
    int start;
    QPointF button;
    int taps;
    int expected;
};

// Each tap moves the size by 2 and is clamped: 16 goes 14, 12, 12 in three taps, and 26 goes 28,
// 30, 32, 32, 32 in five.
const FontCase kFontCases[] = {
    {"LargerAtTheTopStays", 32, kLarger, 1, 32},
    {"SmallerAtTheBottomStays", 12, kSmaller, 1, 12},
    {"LargerByTwo", 20, kLarger, 1, 22},
    {"SmallerStopsAtTwelve", 16, kSmaller, 3, 12},
    {"LargerStopsAtThirtyTwo", 26, kLarger, 5, 32},
};

class MonitorFont : public Diagnostics, public ::testing::WithParamInterface<FontCase>
{
};

TEST_P(MonitorFont, SizeButtonsKeepTheTextBetweenTwelveAndThirtyTwo)
{
    const FontCase &c = GetParam();
    AddLauncher(true);
    auto *monitor = ScreenObject::Create("PerformanceMonitor")->AddComponent<PerformanceMonitor>();
    monitor->fontSize = c.start;
    StepFrames(engine, 1);
    // The size buttons exist only while the panel is expanded, so without this tap the following
    // ones would change nothing.
    Tap(kToggle);
    ASSERT_TRUE(monitor->isExpanded);
    for (int i = 0; i < c.taps; ++i) {
        Tap(c.button);
    }
    EXPECT_EQ(monitor->fontSize, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Taps, MonitorFont, ::testing::ValuesIn(kFontCases), [](const auto &info) {
    return std::string(info.param.name);
});

TEST_F(Diagnostics, CollapsedMonitorHasNoSizeButtons)
{
    AddLauncher(true);
    auto *monitor = ScreenObject::Create("PerformanceMonitor")->AddComponent<PerformanceMonitor>();
    StepFrames(engine, 1);
    // The same point enlarges the text when the panel is expanded; here the size stays at its
    // initial 20.
    Tap(kLarger);
    EXPECT_EQ(monitor->fontSize, 20);
    Tap(kToggle);
    Tap(kToggle);
    EXPECT_FALSE(monitor->isExpanded);
}

struct TimeCase
{
    double seconds;
    const char *text;
};

TEST(PerformanceMonitorText, RunningTimeInWholeHoursMinutesAndSeconds)
{
    // Seconds are cut, not rounded (59.99 shows 59), hours run past 24 instead of wrapping (90000
    // / 3600 = 25), and negative time shows as zero. 3725 is 3600 + 2 * 60 + 5.
    const TimeCase cases[] = {
        {0, "00:00:00"},
        {59.99, "00:00:59"},
        {3725, "01:02:05"},
        {86399, "23:59:59"},
        {90000, "25:00:00"},
        {-3, "00:00:00"},
    };
    for (const TimeCase &c : cases) {
        EXPECT_EQ(PerformanceMonitor::FormatRunningTime(c.seconds), QString::fromLatin1(c.text))
            << c.seconds;
    }
}

TEST(PerformanceMonitorText, FrameRateRoundsHalvesToEven)
{
    // 1 / 0.4 = 2.5 goes to 2, 1 / 2 = 0.5 to 0 and 3.5 to 4, each to the even neighbour; 0.8
    // gives 1.25 and rounds to 1. A frame time of zero or less gives 0.
    const std::pair<double, int> cases[]
        = {{1.0 / 60, 60}, {0.4, 2}, {2.0, 0}, {0.8, 1}, {1.0 / 3.5, 4}, {0, 0}, {-1, 0}};
    for (const auto &[delta, fps] : cases) {
        EXPECT_EQ(PerformanceMonitor::RoundedFps(delta), fps) << delta;
    }
}

TEST(PerformanceMonitorText, DeviceKindNames)
{
    using Kind = PerformanceMonitor::DeviceKind;
    EXPECT_EQ(PerformanceMonitor::DeviceKindName(Kind::Unknown), QStringLiteral("未知设备"));
    EXPECT_EQ(PerformanceMonitor::DeviceKindName(Kind::Handheld), QStringLiteral("手持设备"));
    EXPECT_EQ(PerformanceMonitor::DeviceKindName(Kind::Console), QStringLiteral("游戏主机"));
    EXPECT_EQ(PerformanceMonitor::DeviceKindName(Kind::Desktop), QStringLiteral("电脑"));
}

TEST(PerformanceMonitorText, StatisticsLinesInOrderInAReusedBuilder)
{
    PerformanceMonitor::Readings r;
    // Memory figures are shown with one decimal: 12.345 becomes 12.3, 8 becomes 8.0 and 100.06
    // becomes 100.1.
    r.reservedMB = 12.345;
    r.allocatedMB = 8;
    r.residentMB = 100.06;
    r.systemMemoryMB = 6144;
    // The %1 must come out as written: chained QString::arg calls would take it for a placeholder
    // and put a later value there.
    r.processorType = QStringLiteral("ARM64 %1");
    r.processorCount = 8;
    r.graphicsDeviceName = QStringLiteral("Adreno 650");
    r.sceneName = QStringLiteral("HomeScene");
    r.qualityLevel = 1;
    r.graphicsApi = QStringLiteral("QPainter");
    r.screenWidth = 1080;
    r.screenHeight = 2400;
    r.vSyncCount = 0;
    r.deviceModel = QStringLiteral("Xiaomi 12");
    r.deviceKind = PerformanceMonitor::DeviceKind::Handheld;
    r.operatingSystem = QStringLiteral("Android 13");
    r.secondsSinceStart = 3725.5;

    // FormatStats has to replace what the string holds, not append to it, so that one buffer can
    // be reused.
    QString builder = QStringLiteral("left over from before");
    builder.reserve(200);
    PerformanceMonitor::FormatStats(r, builder);
    // Graphics memory is not set above, so its line shows 0 MB. No newline follows the last line,
    // which is why splitting the text gives exactly 17 parts.
    EXPECT_EQ(builder,
              QStringLiteral("总内存占用: 12.3 MB\n已分配内存: 8.0 MB\n常驻内存: 100.1 MB\n"
                             "系统内存: 6144 MB\n处理器型号: ARM64 %1\n处理器核心数: 8\n"
                             "显卡型号: Adreno 650\n显存大小: 0 MB\n当前场景: HomeScene\n"
                             "画质等级: 1\n渲染API: QPainter\n分辨率: 1080x2400\n垂直同步: 0\n"
                             "设备型号: Xiaomi 12\n设备类型: 手持设备\n操作系统: Android 13\n"
                             "游戏运行时间: 01:02:05"));
}

TEST_F(Diagnostics, ReadingsOfThisMachine)
{
    // Real values differ between machines, so mostly bounds and relations are checked; the device
    // kind expects the tests to run on a desktop.
    const PerformanceMonitor::Readings r = PerformanceMonitor::ReadNow();
    EXPECT_GT(r.allocatedMB, 0);
    EXPECT_GE(r.reservedMB, r.allocatedMB);
    EXPECT_GT(r.residentMB, 0);
    EXPECT_GE(r.processorCount, 1);
    EXPECT_FALSE(r.processorType.isEmpty());
    EXPECT_EQ(r.deviceKind, PerformanceMonitor::DeviceKind::Desktop);
}

// ---- Debug console ----

struct LineCase
{
    const char *name;
    Platform::LogLevel level;
    const char *kind;
    bool traced;
};

const LineCase kLineCases[] = {
    {"Error", Platform::LogLevel::Error, "[Error] ", true},
    {"Warning", Platform::LogLevel::Warning, "[Warning] ", false},
    {"Information", Platform::LogLevel::Info, "[Log] ", false},
};

class ConsoleLines : public Diagnostics, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(ConsoleLines, EachLineByKindWithATraceAfterErrorsOnly)
{
    const LineCase &c = GetParam();
    auto *console = ScreenObject::Create("DebugConsole")->AddComponent<DebugConsole>();
    StepFrames(engine, 1);
    Platform::Log::Write(c.level, QStringLiteral("连接失败: timeout"));
    Platform::Log::Info(QStringLiteral("next"));

    const QStringList lines = console->GetCurrentLog().split(QLatin1Char('\n'));
    // The log ends in a newline, so the split adds an empty last part: two messages without a
    // trace make exactly 3.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromLatin1(c.kind) + QStringLiteral("连接失败: timeout"));
    EXPECT_EQ(lines[1].startsWith(QStringLiteral("Stack Trace: ")), c.traced)
        << lines[1].toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("[Log] next")), 1);
    EXPECT_TRUE(console->GetCurrentLog().endsWith(QStringLiteral("[Log] next\n")));
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         ConsoleLines,
                         ::testing::ValuesIn(kLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Diagnostics, ConsoleTakesLinesFromOtherThreadsWhileTheFrameDrawsThem)
{
    auto *console = ScreenObject::Create("DebugConsole")->AddComponent<DebugConsole>();
    console->showConsole = true;
    StepFrames(engine, 1);
    // Has to stay within DebugConsole::MAX_LOG_LINES, since older lines are dropped and the count
    // below expects all of these. Being constexpr, it needs no capture in the lambda.
    constexpr int kLines = 200;
    std::thread writer([] {
        for (int i = 0; i < kLines; ++i) {
            Platform::Log::Warning(QStringLiteral("worker %1").arg(i));
        }
    });
    // These frames can overlap with the writer, so appending and drawing meet on the same log.
    for (int i = 0; i < 20; ++i) {
        StepFrames(engine, 1);
    }
    // Joined before the final frame, so that frame draws the complete log and the view can follow
    // to its end.
    writer.join();
    StepFrames(engine, 1);
    const QString log = console->GetCurrentLog();
    EXPECT_EQ(log.count(QStringLiteral("[Warning] worker ")), kLines);
    EXPECT_TRUE(log.endsWith(QStringLiteral("[Warning] worker 199\n")));
    // The view followed the lines to the bottom.
    EXPECT_GT(console->scrollPosition.y(), 0);
}

TEST_F(Diagnostics, ConsoleStopsListeningWhenDisabledOrDestroyed)
{
    ScreenObject *object = ScreenObject::Create("DebugConsole");
    auto *console = object->AddComponent<DebugConsole>();
    StepFrames(engine, 1);
    object->SetActive(false);
    // Listening stops with the deactivation and resumes with the activation, without a frame
    // between; the line logged meanwhile is not added later.
    Platform::Log::Info(QStringLiteral("while hidden"));
    EXPECT_TRUE(console->GetCurrentLog().isEmpty());
    object->SetActive(true);
    Platform::Log::Info(QStringLiteral("shown again"));
    EXPECT_EQ(console->GetCurrentLog(), QStringLiteral("[Log] shown again\n"));

    engine.Destroy(object);
    // The frame lets the destruction take effect before the next line is logged; `console` must
    // not be used from here on.
    StepFrames(engine, 1);
    Platform::Log::Error(QStringLiteral("after the console has gone")); // must not reach it
    StepFrames(engine, 1);
}

// The console kept every line for the life of the process: a flood of long lines grew it
// without end.
TEST_F(Diagnostics, ConsoleKeepsTheNewestLinesAndCutsLongOnes)
{
    auto *console = ScreenObject::Create("DebugConsole")->AddComponent<DebugConsole>();
    console->showConsole = true;
    StepFrames(engine, 1);
    // Three times the limit plus 7, so the kept lines do not begin on a multiple of it: the oldest
    // one left is number 2 * MAX_LOG_LINES + 7.
    const int written = DebugConsole::MAX_LOG_LINES * 3 + 7;
    for (int i = 0; i < written; ++i) {
        Platform::Log::Info(QStringLiteral("line %1").arg(i));
    }
    StepFrames(engine, 1);
    EXPECT_EQ(console->LineCount(), DebugConsole::MAX_LOG_LINES);
    const QString log = console->GetCurrentLog();
    EXPECT_EQ(log.count(QLatin1Char('\n')), DebugConsole::MAX_LOG_LINES);
    EXPECT_TRUE(log.startsWith(
        QStringLiteral("[Log] line %1\n").arg(written - DebugConsole::MAX_LOG_LINES)));
    EXPECT_TRUE(log.endsWith(QStringLiteral("[Log] line %1\n").arg(written - 1)));

    // One megabyte in one message keeps its start only.
    Platform::Log::Warning(QStringLiteral("长").repeated(1 << 20));
    // The text ends in a newline, so section -1 is empty and -2 is the last entry.
    const QString last = console->GetCurrentLog().section(QLatin1Char('\n'), -2, -2);
    EXPECT_TRUE(last.startsWith(QStringLiteral("[Warning] 长长")));
    // The 64 leave room for the kind prefix and the note on how many characters were cut.
    EXPECT_LE(last.size(), DebugConsole::MAX_LINE_CHARS + 64);
    EXPECT_TRUE(last.endsWith(
        QStringLiteral("(%1 more characters)").arg((1 << 20) - DebugConsole::MAX_LINE_CHARS)));
    EXPECT_EQ(console->LineCount(), DebugConsole::MAX_LOG_LINES);
    EXPECT_LE(console->GetCurrentLog().size(),
              qsizetype(DebugConsole::MAX_LOG_LINES) * (DebugConsole::MAX_LINE_CHARS + 64));
}

// The console's buttons on a 1080-wide screen.
const QPointF kShow(75, 35);
// Each point lies 75 into a 150-wide slot counted from the right edge, giving x = 705, 855 and
// 1005.
const QPointF kCopy(1080 - 450 + 75, 35);
const QPointF kClose(1080 - 300 + 75, 35);
const QPointF kClear(1080 - 150 + 75, 35);

TEST_F(Diagnostics, ConsoleButtonsOpenCloseAndClear)
{
    auto *console = ScreenObject::Create("DebugConsole")->AddComponent<DebugConsole>();
    StepFrames(engine, 1);
    Platform::Log::Info(QStringLiteral("one"));
    Tap(kClear); // closed: only the show button is there
    EXPECT_FALSE(console->GetCurrentLog().isEmpty());

    Tap(kShow);
    ASSERT_TRUE(console->showConsole);
    StepFrames(engine, 1);
    Tap(kClear);
    EXPECT_TRUE(console->GetCurrentLog().isEmpty());
    EXPECT_TRUE(console->showConsole);
    Tap(kClose);
    EXPECT_FALSE(console->showConsole);
}

TEST_F(Diagnostics, CopyWithAnEmptyLogDoesNothing)
{
    auto *console = ScreenObject::Create("DebugConsole")->AddComponent<DebugConsole>();
    console->showConsole = true;
    StepFrames(engine, 1);
    // A marker that an unwanted copy would overwrite.
    Platform::Clipboard::SetText(QStringLiteral("the player's own text"));
    Tap(kCopy);
    StepFrames(engine, 1);
    EXPECT_EQ(Platform::Clipboard::Text(), QStringLiteral("the player's own text"));
    EXPECT_FALSE(console->NoticeShowing());
    EXPECT_TRUE(console->GetCurrentLog().isEmpty());
}

TEST_F(Diagnostics, CopyPutsTheWholeLogOnTheClipboardWithANoticeForTwoSeconds)
{
    auto *console = ScreenObject::Create("DebugConsole")->AddComponent<DebugConsole>();
    console->showConsole = true;
    // A notice must not show before anything was copied, also in the first two seconds.
    StepFrames(engine, 1);
    EXPECT_FALSE(console->NoticeShowing());

    Platform::Log::Warning(QStringLiteral("背包已满"));
    Platform::Log::Error(QStringLiteral("broken"));
    // Taken before the tap because copying logs a line of its own, which must not be in the copied
    // text.
    const QString before = console->GetCurrentLog();
    Tap(kCopy);
    EXPECT_EQ(Platform::Clipboard::Text(), before);
    EXPECT_TRUE(console->GetCurrentLog().endsWith(
        QStringLiteral("[Log] Log content copied to clipboard\n")));
    EXPECT_TRUE(console->NoticeShowing());
    StepFrames(engine, 1);
    // Counted a frame later, with the notice drawn, as the figure to compare with once it has
    // gone.
    const int withNotice = overlay.ItemCount();

    StepFrames(engine, 115); // just under two seconds since the copy
    EXPECT_TRUE(console->NoticeShowing());
    // The 1 + 115 frames since the tap fall short of 120, two seconds at about 60 a second; six
    // more go past it.
    StepFrames(engine, 6);
    EXPECT_FALSE(console->NoticeShowing());
    EXPECT_LT(overlay.ItemCount(), withNotice);
}

// ---- Both on screen ----

TEST_F(Diagnostics, OverlaysPaintedOverTheScreen)
{
    AddLauncher(true);
    ScreenObject *object = ScreenObject::Create("Diagnostics");
    auto *monitor = object->AddComponent<PerformanceMonitor>();
    auto *console = object->AddComponent<DebugConsole>();
    StepFrames(engine, 2);
    const QImage closed = Render();
    Keep(closed, QStringLiteral("diagnostics-closed.png"));
    // The show button's dark face in the corner, the monitor's dimmed strip top right, and the
    // canvas untouched between them and below.
    EXPECT_LT(qGray(closed.pixel(140, 60)), 120);
    EXPECT_LT(qGray(closed.pixel(1060, 45)), 150);
    // x = 500 lies between the show button on the left and the monitor's edge at 670.
    EXPECT_EQ(closed.pixel(500, 30), QColor(200, 200, 200).rgb());
    EXPECT_EQ(closed.pixel(1000, 100), QColor(200, 200, 200).rgb());

    for (int i = 0; i < 5; ++i) {
        Platform::Log::Info(QStringLiteral("[SocketManager] 已连接到 127.0.0.1:4000 (%1)").arg(i));
    }
    Platform::Log::Error(QStringLiteral("[Handler0] 解析失败"));
    console->showConsole = true;
    monitor->isExpanded = true;
    StepFrames(engine, 2);
    const QImage open = Render();
    Keep(open, QStringLiteral("diagnostics-open.png"));
    // The console covers the top 70 % and stops there; the expanded monitor reaches 810.
    EXPECT_LT(qGray(open.pixel(20, 1300)), 120);
    // 70 % of 1920 is 1344, so y = 1300 is inside the console and 1400 below it.
    EXPECT_EQ(open.pixel(20, 1400), QColor(200, 200, 200).rgb());
    EXPECT_EQ(open.pixel(540, 1500), QColor(200, 200, 200).rgb());
}

} // namespace
