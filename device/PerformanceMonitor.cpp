/*
 * Shows a debug panel in the top right corner with the frame rate and, when expanded, a list of
 * device and memory figures. Two paths feed it. Update smooths the frame time and redraws the
 * panel, while the task begun in Start gathers the other figures once per updateInterval with
 * ReadNow, turns them into text with FormatStats and leaves that in statsText for Draw. Outside
 * debug mode Start disables the component and starts no task.
 */
#include "device/PerformanceMonitor.h"

#include "launcher/LogUtils.h"
#include "platform/device/DeviceInfo.h"
#include "platform/engine/Engine.h"
#include "platform/overlay/Overlay.h"
#include "platform/ui/Screen.h"

#include <cmath>

#include <QFile>
#include <QSysInfo>

#if defined(__SANITIZE_ADDRESS__)
#define MUD_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MUD_SANITIZER_HEAP 1
#endif
#endif
#if defined(MUD_SANITIZER_HEAP)
#include <cstddef>
// The sanitizer runtime's heap figures (GCC ships no header for them).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" std::size_t __sanitizer_get_heap_size();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

constexpr double BYTES_PER_MB = 1024.0 * 1024.0;

// Heap figures of the C library's allocator: what it took from the system and what is in use.
void ReadHeap(PerformanceMonitor::Readings &readings)
{
#if defined(MUD_SANITIZER_HEAP)
    // AddressSanitizer's allocator serves the heap; the C library's figures would stay empty.
    readings.reservedMB = double(__sanitizer_get_heap_size()) / BYTES_PER_MB;
    readings.allocatedMB = double(__sanitizer_get_current_allocated_bytes()) / BYTES_PER_MB;
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // mallinfo2 needs glibc 2.33; its fields are size_t, where those of the older mallinfo are int
    // and wrap on large heaps.
    const struct mallinfo2 info = mallinfo2();
    // hblkhd counts blocks mapped straight from the system, which are in use as a whole and
    // missing from uordblks, so it goes into both sums. An arena of 40 MB with 30 MB in use plus
    // 20 MB mapped gives 60 reserved and 50 allocated.
    readings.reservedMB = double(info.arena + info.hblkhd) / BYTES_PER_MB;
    readings.allocatedMB = double(info.uordblks + info.hblkhd) / BYTES_PER_MB;
#else
    Q_UNUSED(readings);
#endif
}

// With 4096-byte pages a second field of 25600 gives 100 MB. Off Linux, or where the file cannot
// be read, the result is 0.
double ResidentMB()
{
#if defined(__linux__)
    // The second field of statm is the resident set, in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1) {
            return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / BYTES_PER_MB;
        }
    }
#endif
    return 0;
}

// The processor's marketing name where the system gives one, else its architecture.
QString ProcessorType()
{
    // Initialised on the first call and then kept, so the periodic refresh does not parse cpuinfo
    // again.
    static const QString type = [] {
#if defined(__linux__)
        QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
        if (cpuinfo.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = cpuinfo.readAll().split('\n');
            // The key loop is outside the line loop, so a "model name" anywhere in the file wins
            // over an earlier "Hardware" line.
            for (const char *key : {"model name", "Hardware", "Processor"}) {
                for (const QByteArray &line : lines) {
                    const qsizetype colon = line.indexOf(':');
                    // Trimming removes the padding before the colon, and the whole key is
                    // compared, so "model" does not pass for "model name". A match with an empty
                    // value is passed over and the search goes on.
                    if (colon > 0 && line.left(colon).trimmed() == key) {
                        const QByteArray value = line.mid(colon + 1).trimmed();
                        if (!value.isEmpty()) {
                            return QString::fromUtf8(value);
                        }
                    }
                }
            }
        }
#endif
        return QSysInfo::currentCpuArchitecture();
    }();
    return type;
}

PerformanceMonitor::DeviceKind KindOfThisDevice()
{
    const QString product = QSysInfo::productType();
    if (product == QLatin1String("android") || product == QLatin1String("ios")) {
        return PerformanceMonitor::DeviceKind::Handheld;
    }
    return product.isEmpty() ? PerformanceMonitor::DeviceKind::Unknown
                             : PerformanceMonitor::DeviceKind::Desktop;
}

QString Mb(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

void PerformanceMonitor::Awake()
{
    statsBuilder.reserve(200);
}

void PerformanceMonitor::Start()
{
    if (!LogUtils::IsDebugMode()) {
        SetEnabled(false);
        return;
    }
    timeleft = updateInterval;
    StartTask(RefreshStats());
}

Platform::FrameTask PerformanceMonitor::RefreshStats()
{
    // Reads before it first waits, so the list does not need a whole interval to get its first
    // text.
    for (;;) {
        FormatStats(ReadNow(), statsBuilder);
        // A copy of the text, so that the builder keeps its own buffer for the next round.
        statsText = QString(statsBuilder.constData(), statsBuilder.size());
        co_await Platform::WaitSeconds{updateInterval};
    }
}

void PerformanceMonitor::Update()
{
    if (!LogUtils::IsDebugMode()) {
        return;
    }
    const Platform::Engine &engine = Platform::Engine::Current();
    const float frameTime = float(engine.unscaledDeltaTime());
    // Moves a tenth of the way to the newest frame: a mean of 0.020 s and a frame of 0.030 s give
    // 0.021 s, so one slow frame barely shifts the label.
    deltaTime += (frameTime - deltaTime) * 0.1f;
    // A frame of zero length is left out, as it would divide by zero. At time scale 1, frames of
    // 0.01 s and 0.02 s add 100 and 50, which average to an fps of 75 when the window ends.
    if (frameTime > 0) {
        accum += float(engine.timeScale()) / frameTime;
        ++frames;
    }
    timeleft -= frameTime;
    if (timeleft <= 0) {
        fps = frames > 0 ? accum / float(frames) : 0;
        timeleft = updateInterval;
        accum = 0;
        frames = 0;
    }
    Draw();
}

void PerformanceMonitor::Draw()
{
    using Platform::Overlay;
    Overlay::Style style;
    style.fontSize = fontSize;

    const qreal x = Platform::Screen::width() - width - MARGIN;
    const qreal y = MARGIN;
    const qreal rowHeight = collapsedHeight;
    // Fixed before the button can flip isExpanded, so on the frame of the click the box keeps its
    // old size; when opening, the text view below has height 0 until the next frame.
    const qreal height = isExpanded ? expandedHeight : collapsedHeight;
    Overlay::Box(QRectF(x, y, width, height), backgroundColor);

    qreal left = x;
    if (Overlay::Button(QRectF(left, y, 60, rowHeight),
                        isExpanded ? QStringLiteral("收起") : QStringLiteral("展开"),
                        style)) {
        isExpanded = !isExpanded;
    }
    left += 60;
    if (isExpanded) {
        // The button call comes first in the condition because it also draws the button; with the
        // limit tested first, the button would vanish once the limit is reached.
        if (Overlay::Button(QRectF(left, y, 40, rowHeight), QStringLiteral("A-"), style)
            && fontSize > MIN_FONT_SIZE) {
            fontSize -= 2;
        }
        left += 40;
        if (Overlay::Button(QRectF(left, y, 40, rowHeight), QStringLiteral("A+"), style)
            && fontSize < MAX_FONT_SIZE) {
            fontSize += 2;
        }
        left += 40;
    }
    // Vertically centred in the row by the font's own size.
    const qreal labelTop = y + std::max<qreal>(0, (rowHeight - style.fontSize * 1.3) / 2);
    Overlay::Label(QRectF(left + 8, labelTop, x + width - left - 8, rowHeight), FpsText(), style);

    if (isExpanded) {
        style.wrap = Overlay::Wrap::Yes;
        const QRectF view(x, y + rowHeight, width, height - rowHeight);
        const qreal textWidth = width - 20;
        const qreal textHeight = Overlay::TextHeight(statsText, style, textWidth) + 10;
        scrollPosition = Overlay::BeginScroll(view, scrollPosition, QSizeF(textWidth, textHeight));
        Overlay::Label(QRectF(8, 5, textWidth, textHeight), statsText, style);
        Overlay::EndScroll();
    }
}

QString PerformanceMonitor::FpsText() const
{
    return QStringLiteral("FPS: %1").arg(RoundedFps(deltaTime));
}

int PerformanceMonitor::RoundedFps(double smoothedDeltaTime)
{
    // Written as a negation so that NaN lands here too, along with zero and negative values.
    if (!(smoothedDeltaTime > 0)) {
        return 0;
    }
    const double rate = 1.0 / smoothedDeltaTime;
    // Keeps the conversion below within the range of int, even for an infinite rate. A frame time
    // of 0.017 gives about 58.8 and so 59.
    if (rate >= 1e9) {
        return 1000000000;
    }
    // The default rounding mode takes halves to the even neighbour.
    return int(std::nearbyint(rate));
}

QString PerformanceMonitor::FormatRunningTime(double seconds)
{
    // Negative and NaN input count as 0. 3725.9 seconds become 3725 and print as 01:02:05; hours
    // do not wrap at a day, so 100 hours print as 100:00:00.
    const qint64 total = seconds > 0 ? qint64(std::floor(seconds)) : 0;
    const auto twoDigits = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QChar('0')); };
    return twoDigits(total / 3600) + QLatin1Char(':') + twoDigits(total / 60 % 60)
           + QLatin1Char(':') + twoDigits(total % 60);
}

QString PerformanceMonitor::DeviceKindName(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Unknown:
        return QStringLiteral("未知设备");
    case DeviceKind::Handheld:
        return QStringLiteral("手持设备");
    case DeviceKind::Console:
        return QStringLiteral("游戏主机");
    case DeviceKind::Desktop:
        return QStringLiteral("电脑");
    }
    return QString::number(int(kind));
}

PerformanceMonitor::Readings PerformanceMonitor::ReadNow()
{
    Readings r;
    ReadHeap(r);
    r.residentMB = ResidentMB();
    const Platform::DeviceInfo &device = Platform::DeviceInfo::Current();
    r.systemMemoryMB = device.SystemMemoryMB();
    r.processorType = ProcessorType();
    r.processorCount = device.ProcessorCount();
    r.graphicsDeviceName = device.GraphicsDeviceName();
    r.qualityLevel = device.QualityLevel();
    // Canvases are painted by QPainter on the CPU.
    r.graphicsApi = QStringLiteral("QPainter");
    r.screenWidth = int(std::lround(Platform::Screen::width()));
    r.screenHeight = int(std::lround(Platform::Screen::height()));
    r.vSyncCount = device.VSync() ? 1 : 0;
    r.deviceModel = device.DeviceModel();
    r.deviceKind = KindOfThisDevice();
    r.operatingSystem = device.OperatingSystem();
    // Without an engine the scene name and the running time keep the defaults of Readings.
    if (Platform::Engine::Exists()) {
        const Platform::Engine &engine = Platform::Engine::Current();
        r.sceneName = engine.ActiveSceneName();
        r.secondsSinceStart = engine.unscaledTime();
    }
    return r;
}

void PerformanceMonitor::FormatStats(const Readings &r, QString &builder)
{
    // resize(0) keeps the allocated buffer for reuse, where clear() would drop it. It must also
    // come first, as the helper below takes a non-empty builder to mean that a newline is due.
    builder.resize(0);
    const auto line = [&builder](const QString &text) {
        if (!builder.isEmpty()) {
            builder += QLatin1Char('\n');
        }
        builder += text;
    };
    line(QStringLiteral("总内存占用: %1 MB").arg(Mb(r.reservedMB)));
    line(QStringLiteral("已分配内存: %1 MB").arg(Mb(r.allocatedMB)));
    line(QStringLiteral("常驻内存: %1 MB").arg(Mb(r.residentMB)));
    line(QStringLiteral("系统内存: %1 MB").arg(r.systemMemoryMB));
    line(QStringLiteral("处理器型号: ") + r.processorType);
    line(QStringLiteral("处理器核心数: %1").arg(r.processorCount));
    line(QStringLiteral("显卡型号: ") + r.graphicsDeviceName);
    line(QStringLiteral("显存大小: %1 MB").arg(r.graphicsMemoryMB));
    line(QStringLiteral("当前场景: ") + r.sceneName);
    line(QStringLiteral("画质等级: %1").arg(r.qualityLevel));
    line(QStringLiteral("渲染API: %1").arg(r.graphicsApi));
    line(QStringLiteral("分辨率: %1x%2").arg(r.screenWidth).arg(r.screenHeight));
    line(QStringLiteral("垂直同步: %1").arg(r.vSyncCount));
    line(QStringLiteral("设备型号: ") + r.deviceModel);
    line(QStringLiteral("设备类型: ") + DeviceKindName(r.deviceKind));
    line(QStringLiteral("操作系统: ") + r.operatingSystem);
    line(QStringLiteral("游戏运行时间: ") + FormatRunningTime(r.secondsSinceStart));
}
