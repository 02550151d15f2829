#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"

#include <QColor>
#include <QPointF>
#include <QString>

// A small panel in the top-right corner with the frame rate and, expanded, memory, device and
// running-time statistics. It works only in debug builds and switches itself off otherwise.
class PerformanceMonitor final : public Platform::Component
{
public:
    enum class DeviceKind
    {
        Unknown,
        Handheld,
        Console,
        Desktop
    };

    // One reading of what the statistics text shows.
    struct Readings
    {
        double reservedMB = 0;  // heap the process took from the system
        double allocatedMB = 0; // heap in use
        double residentMB = 0;  // the process's resident memory
        int systemMemoryMB = 0;
        QString processorType;
        int processorCount = 0;
        QString graphicsDeviceName;
        int graphicsMemoryMB = 0; // 0 when the platform cannot tell
        QString sceneName;
        int qualityLevel = 0;
        QString graphicsApi;
        int screenWidth = 0;
        int screenHeight = 0;
        int vSyncCount = 0;
        QString deviceModel;
        DeviceKind deviceKind = DeviceKind::Unknown;
        QString operatingSystem;
        double secondsSinceStart = 0;
    };

    [[nodiscard]] const QString &GetCurrentStats() const { return statsText; }

    // What this device and the running engine report now.
    [[nodiscard]] static Readings ReadNow();
    // Writes the statistics lines into `builder` (emptied first, its capacity kept).
    static void FormatStats(const Readings &readings, QString &builder);
    // "HH:MM:SS" of whole hours, minutes within the hour and seconds within the minute.
    [[nodiscard]] static QString FormatRunningTime(double seconds);
    [[nodiscard]] static QString DeviceKindName(DeviceKind kind);
    // 1 / `smoothedDeltaTime` to the nearest whole number, halves to even; 0 before any frame.
    [[nodiscard]] static int RoundedFps(double smoothedDeltaTime);
    // The text of the frame-rate label.
    [[nodiscard]] QString FpsText() const;

    float deltaTime = 0; // smoothed frame time, seconds
    float fps = 0;       // average over updateInterval, kept for tools
    float accum = 0;
    int frames = 0;
    float timeleft = 0;
    float updateInterval = 0.5f; // seconds between statistics refreshes
    QString statsBuilder;
    QString statsText;
    bool isExpanded = false;
    int fontSize = 20; // 12 to 32, in steps of 2
    QPointF scrollPosition;
    QColor backgroundColor{0, 0, 0, 128};
    float collapsedHeight = 40;
    float expandedHeight = 800;
    float width = 400;

    static constexpr int MIN_FONT_SIZE = 12;
    static constexpr int MAX_FONT_SIZE = 32;
    static constexpr float MARGIN = 10;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    [[nodiscard]] Platform::FrameTask RefreshStats();
    void Draw();
};
