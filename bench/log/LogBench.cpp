// The log's hot path end to end: received lines through the registry and the general text
// handler into the three channels, their files and the view, and frame times while a loopback
// server streams coloured text. Run with --soak_seconds=60 for the full soak (default 10).

#include "bench/BenchMain.h"
#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "launcher/MainThreadDispatcher.h"
#include "logview/LogManager.h"
#include "logview/LogTypeManager.h"
#include "net/SocketManager.h"
#include "net/handlers/Handler0.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "text/CustomTagProcessor.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

double g_soakSeconds = 10;

const QString kEsc(QChar(0x1B));

// A server line as the world sends them: colours, a link, Chinese and a little ASCII.
QString ColouredLine(int i)
{
    return kEsc + QStringLiteral("[1;33m店小二%1").arg(i % 97) + kEsc + QStringLiteral("[2;37;0m")
           + QStringLiteral("笑着对你说道：") + kEsc + QStringLiteral("[32m客官，里边请！今日有")
           + kEsc + QStringLiteral("[u:cmds:buy jiu]上好的女儿红") + kEsc
           + QStringLiteral("[2;37;0m，还有") + kEsc + QStringLiteral("[41m刚出笼的包子") + kEsc
           + QStringLiteral("[0m。 (round %1)").arg(i);
}

// Resident memory in bytes, from the kernel's own count.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// The client's pieces that take part: launcher (debug off), dispatcher, a play scene with the
// real log view, and the connection.
struct PlayWorld
{
    PlayWorld()
    {
        Platform::Log::SetStderrEnabled(false);
        Manager::Factories::Handlers::Handler0::ResetCache();
        engine = std::make_unique<Platform::Engine>();
        LogManager::RegisterTemplates();
        {
            Platform::Engine::ConstructionScope scope;
            auto *launcher
                = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
            launcher->_gameConfig = std::make_shared<GameConfig>();
            Platform::ScreenObject::Create("MainThreadDispatcher")
                ->AddComponent<MainThreadDispatcher>();
            socket = Platform::ScreenObject::Create("SocketManager")
                         ->AddComponent<Manager::SocketManager>();

            socket->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
        }
        Platform::EventSystem::Ensure();
        engine->RegisterScene("HomeScene", [] {
            Platform::ScreenObject *root = Platform::ScreenObject::Create("Home");
            root->AddComponent<Platform::Canvas>();
            Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, root);
            Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, root);
        });
        engine->LoadScene("HomeScene");
        Step();
    }
    ~PlayWorld() { Manager::Factories::Handlers::Handler0::ResetCache(); }

    void Step()
    {
        QCoreApplication::processEvents();
        engine->Step(1.0 / 60);
    }

    bool Connect(QTcpServer &server, QTcpSocket *&peer)
    {
        std::optional<bool> connected;
        Platform::ScreenObject::Create("Caller")->StartTask(
            socket->ConnectToServerCoroutine("127.0.0.1", server.serverPort(), [&](bool ok) {
                connected = ok;
            }));
        for (int i = 0; i < 600 && !connected; ++i) {
            Step();
        }
        if (!connected || !*connected
            || (!server.hasPendingConnections() && !server.waitForNewConnection(2000))) {
            return false;
        }
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }

    std::unique_ptr<Platform::Engine> engine;
    Manager::SocketManager *socket = nullptr;
};

// (a) Received lines to shown entries: dispatch, conversion, 全部 and 系统, measuring, the
// view's refresh and the file appends, with `range(0)` lines arriving in each frame (the
// measuring, view and file work is done once per frame).
void BM_ReceivedLineToShownEntry(benchmark::State &state)
{
    PlayWorld world;
    std::vector<QString> lines;
    for (int i = 0; i < 512; ++i) {
        lines.push_back(ColouredLine(i));
    }
    const int perFrame = int(state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) {
            world.socket->ProcessMessage(lines[next++ % lines.size()]);
        }
        world.Step();
    }
    state.SetItemsProcessed(state.iterations() * perFrame);
    state.counters["entries_per_s"]
        = benchmark::Counter(double(state.iterations()) * perFrame, benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(LogManager::Instance()->inMemoryLogs.size());
}
BENCHMARK(BM_ReceivedLineToShownEntry)
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

struct FrameStats
{
    double worstMs = 0;
    double p99Ms = 0;
    double meanMs = 0;
    long frames = 0;
};

FrameStats Stats(std::vector<double> ms)
{
    FrameStats s;
    if (ms.empty()) {
        return s;
    }
    s.frames = long(ms.size());
    double sum = 0;
    for (double v : ms) {
        sum += v;
    }
    s.meanMs = sum / double(ms.size());
    std::sort(ms.begin(), ms.end());
    s.worstMs = ms.back();
    s.p99Ms = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
    return s;
}

// Streams `chunk` from a loopback server once per frame for `seconds` of frames and times
// every frame (Qt's event delivery and the engine's step), with the view full from the start.
FrameStats Soak(const QByteArray &chunk, double seconds, long *rssFirstMinute, long *rssEnd)
{
    PlayWorld world;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    if (!server.listen(QHostAddress::LocalHost) || !world.Connect(server, peer)) {
        return {};
    }
    for (int i = 0; i < 1000; ++i) {
        world.socket->ProcessMessage(ColouredLine(i));
    }
    world.Step(); // the view takes the 1000 entries before timing starts
    const long frames = long(seconds * 60);
    std::vector<double> times;
    times.reserve(std::size_t(frames));
    QElapsedTimer timer;
    for (long f = 0; f < frames; ++f) {
        peer->write(chunk);
        peer->flush();
        timer.start();
        world.Step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (f == std::min(frames - 1, 60L * 60) && rssFirstMinute) {
            *rssFirstMinute = ResidentBytes();
        }
        // The peer may not be drained faster than the client reads: keep the link from
        // filling up by letting the socket deliver before the next frame.
        while (peer->bytesToWrite() > 0) {
            peer->waitForBytesWritten(5);
        }
    }
    if (rssEnd) {
        *rssEnd = ResidentBytes();
    }
    return Stats(std::move(times));
}

QByteArray ColouredChunk()
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 4096; ++i) {
        bytes += (ColouredLine(i) + QStringLiteral("\r\n")).toUtf8();
    }
    bytes.truncate(4096); // the cut line is completed by the next chunk
    return bytes;
}

// (b) 4096 bytes of coloured text per frame, 1000 entries held.
// One megabyte-long line through the full conversion: openings that never close, and links
// that do. The target is a few milliseconds, linear in the line.
void BM_PreprocessOneMegabyteLine(benchmark::State &state)
{
    const QString unit = state.range(0) == 0 ? QStringLiteral("\x1b[u:cmds:]")
                                             : QStringLiteral("\x1b[u:cmds:look]看\x1b[2;37;0m");
    const QString line = unit.repeated(1'000'000 / unit.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(CustomTagProcessor::PreprocessCustomTags(line));
    }
    state.SetBytesProcessed(state.iterations() * line.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_PreprocessOneMegabyteLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FrameTimeColouredStream(benchmark::State &state)
{
    for (auto _ : state) {
        long rssMinute = 0;
        long rssEnd = 0;
        const FrameStats s = Soak(ColouredChunk(), g_soakSeconds, &rssMinute, &rssEnd);
        state.counters["p99_ms"] = s.p99Ms;
        state.counters["worst_ms"] = s.worstMs;
        state.counters["mean_ms"] = s.meanMs;
        state.counters["frames"] = double(s.frames);
        state.counters["rss_MiB_first_minute"] = double(rssMinute) / (1 << 20);
        state.counters["rss_MiB_end"] = double(rssEnd) / (1 << 20);
    }
}
BENCHMARK(BM_FrameTimeColouredStream)->Iterations(1)->Unit(benchmark::kMillisecond);

// One 4096-byte read of nothing but short lines: "a" CR LF, 1365 entries in one frame.
void BM_FrameTimeShortLines(benchmark::State &state)
{
    QByteArray chunk;
    while (chunk.size() + 3 <= 4096) {
        chunk += "a\r\n";
    }
    for (auto _ : state) {
        const FrameStats s = Soak(chunk, std::min(g_soakSeconds, 5.0), nullptr, nullptr);
        state.counters["worst_ms"] = s.worstMs;
        state.counters["p99_ms"] = s.p99Ms;
        state.counters["entries_per_frame"] = double(chunk.count("\r\n"));
    }
}
BENCHMARK(BM_FrameTimeShortLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// Bytes the allocator has handed out and not taken back: finer than the resident size, which
// moves in pages and keeps what was freed.
long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return long(info.uordblks + info.hblkhd);
}

// Memory of three full channels (and the full view) against the bytes of text they hold.
void BM_MemoryOfFullChannels(benchmark::State &state)
{
    for (auto _ : state) {
        PlayWorld world;
        world.socket->ProcessMessage(ColouredLine(0)); // fonts and caches are in place
        world.Step();
        LogManager::Instance()->ClearLogs();
        const long rssBefore = ResidentBytes();
        const long heapBefore = HeapInUse();
        for (int i = 0; i < 1000; ++i) {
            world.socket->ProcessMessage(ColouredLine(i));
        }
        auto *channels = LogTypeManager::Instance();
        for (int i = 0; i < 1000; ++i) {
            channels->AddTypeLog(CustomTagProcessor::PreprocessCustomTags(ColouredLine(i)),
                                 LogTypeManager::LogType::Battle);
        }
        world.Step(); // measured and handed to the view at the end of the frame
        const long heapAfter = HeapInUse();
        const long rssAfter = ResidentBytes();
        // Entries of 全部 and of the view share their text; count each buffer once.
        std::set<const QChar *> buffers;
        qint64 textBytes = 0;
        auto count = [&](const std::deque<LogManager::LogData> &logs) {
            for (const auto &entry : logs) {
                if (buffers.insert(entry.message.constData()).second) {
                    textBytes += entry.message.size() * 2; // UTF-16 in memory
                }
            }
        };
        for (auto type : {LogTypeManager::LogType::Normal,
                          LogTypeManager::LogType::System,
                          LogTypeManager::LogType::Battle}) {
            count(channels->Logs(type));
        }
        count(LogManager::Instance()->inMemoryLogs);
        const double heapGrowth = double(heapAfter - heapBefore);
        state.counters["text_MiB"] = double(textBytes) / (1 << 20);
        state.counters["heap_growth_MiB"] = heapGrowth / (1 << 20);
        state.counters["rss_growth_MiB"] = double(rssAfter - rssBefore) / (1 << 20);
        state.counters["heap_per_text_byte"] = textBytes > 0 ? heapGrowth / double(textBytes) : 0;
        state.counters["layout_cache_MiB"]
            = double(Platform::RichTextLayout::CachedBytes()) / (1 << 20);
        state.counters["layout_cache_texts"] = double(Platform::RichTextLayout::CachedTexts());
    }
}

// Text that arrives before the play scene: 20,000 coloured lines on the log-in scene (the cache
// keeps the newest 1000), then the play scene loads and replays them in frame-time batches.
// Reports the frames and wall time the replay took, its worst frame, and the heap the cache held
// after 1000 and after 20,000 lines (equal when the cache is bounded).
// With range(0) = 1 the cache is lifted to hold all 20,000, to time the replay of that many.
void BM_PreSceneCacheReplay(benchmark::State &state)
{
    using Manager::Factories::Handlers::Handler0;
    Handler0::maxCachedMessages = state.range(0) ? 20000 : Handler0::MAX_CACHED_MESSAGES;
    for (auto _ : state) {
        PlayWorld world;
        world.engine->RegisterScene("LoginScene", [] { Platform::ScreenObject::Create("Login"); });
        world.engine->LoadScene("LoginScene");
        world.Step();
        const long heapBefore = HeapInUse();
        long heapAt1000 = 0;
        for (int i = 0; i < 20000; ++i) {
            world.socket->ProcessMessage(ColouredLine(i));
            if (i == 999) {
                heapAt1000 = HeapInUse();
            }
        }
        const long heapAt20000 = HeapInUse();
        const std::size_t cached = Handler0::cachedMessages.size();
        QElapsedTimer total;
        total.start();
        world.engine->LoadScene("HomeScene");
        std::vector<double> times;
        QElapsedTimer frame;
        while (Handler0::isProcessingCachedMessages && times.size() < 100000) {
            frame.start();
            world.Step();
            times.push_back(double(frame.nsecsElapsed()) / 1e6);
        }
        const double totalMs = double(total.nsecsElapsed()) / 1e6;
        const FrameStats s = Stats(times);
        state.counters["cached"] = double(cached);
        state.counters["replay_frames"] = double(s.frames);
        state.counters["replay_total_ms"] = totalMs;
        state.counters["replay_worst_frame_ms"] = s.worstMs;
        state.counters["cache_heap_MiB_at_1000"] = double(heapAt1000 - heapBefore) / (1 << 20);
        state.counters["cache_heap_MiB_at_20000"] = double(heapAt20000 - heapBefore) / (1 << 20);
        state.counters["shown"] = double(LogTypeManager::Instance()->normalLogs.size());
    }
    Handler0::maxCachedMessages = Handler0::MAX_CACHED_MESSAGES;
}
BENCHMARK(BM_PreSceneCacheReplay)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunScreenBenchmarks(argc, argv, &g_soakSeconds, [] {
        benchmark::RegisterBenchmark("BM_MemoryOfFullChannels", BM_MemoryOfFullChannels)
            ->Iterations(1);
    });
}
