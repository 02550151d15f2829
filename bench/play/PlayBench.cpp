// The play scene as the player sees it, painted at 1080 x 1920 (offscreen): frame times while
// coloured text arrives every frame, the frame that takes a room of 1,000 people, a frame of
// many chat lines, and the memory the text layout cache holds for long lines.

#include "PlayClient.h"
#include "bench/BenchMain.h"
#include "platform/richtext/RichTextLayout.h"
#include "widgets/ChatManager.h"
#include "widgets/Guide1Popup.h"
#include "widgets/NPCManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <malloc.h>
#include <numeric>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// 4096 bytes of coloured lines; the cut line is completed by the next chunk.
QByteArray ColouredChunk(int &next)
{
    static QByteArray carry;
    QByteArray bytes = carry;
    while (bytes.size() < 4096) {
        bytes += (ColouredLine(next++) + QStringLiteral("\r\n")).toUtf8();
    }
    carry = bytes.mid(4096);
    bytes.truncate(4096);
    return bytes;
}

long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return long(info.uordblks + info.hblkhd);
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(double(v.size()) * p))];
}

// The client in the play scene, connected to a server in this process. A returning player's
// scene opens no first-run guide, whose opening animation would cover the list, and is given
// two seconds of frames to settle (the presenter paints its image of what stays still once,
// early): the frames measured are then those of what the benchmark sends.
struct Session
{
    enum class Player
    {
        New,
        Returning
    };

    explicit Session(Player player = Player::New)
    {
        if (player == Player::Returning) {
            Guide1Popup::MarkSeen();
        }
        server.listen(QHostAddress::LocalHost);
        ok = client.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        if (ok && (server.hasPendingConnections() || server.waitForNewConnection(2000))) {
            peer = server.nextPendingConnection();
        }
        ok = ok && peer;
        for (int i = 0; ok && player == Player::Returning && i < 120; ++i) {
            client.Step();
        }
    }
    void Send(const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->flush();
        while (peer->bytesToWrite() > 0) {
            peer->waitForBytesWritten(5);
        }
    }
    // One frame, timed: the socket's events, the frame's work and its painting.
    double TimedStep()
    {
        QElapsedTimer timer;
        timer.start();
        client.Step();
        return double(timer.nsecsElapsed()) / 1e6;
    }

    PlayClient client;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    bool ok = false;
};

// 4096 bytes of coloured text every frame with 1,000 entries held, the whole frame timed.
void BM_PlayFrames1080(benchmark::State &state)
{
    for (auto _ : state) {
        Session s;
        if (!s.ok) {
            state.SkipWithError("no connection");
            return;
        }
        QByteArray fill;
        for (int i = 0; i < 1000; ++i) {
            fill += (ColouredLine(i) + QStringLiteral("\r\n")).toUtf8();
        }
        s.Send(fill);
        for (int i = 0; i < 600 && LogManager::Instance()->inMemoryLogs.size() < 1000; ++i) {
            s.client.Step();
        }
        const std::uint64_t listsBefore = s.client.presenter->drawListsBuilt();
        int next = 1000;
        const long frames = long(g_soakSeconds * 60);
        std::vector<double> ms;
        qint64 pixels = 0;
        for (long f = 0; f < frames; ++f) {
            s.Send(ColouredChunk(next));
            ms.push_back(s.TimedStep());
            pixels += s.client.presenter->lastRepaintPixels();
        }
        state.counters["p99_ms"] = Percentile(ms, 0.99);
        state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
        state.counters["mean_ms"] = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
        state.counters["entries_held"] = double(LogManager::Instance()->inMemoryLogs.size());
        state.counters["repainted_share"] = double(pixels) / double(frames) / (1080.0 * 1920.0);
        state.counters["draw_lists_per_frame"]
            = double(s.client.presenter->drawListsBuilt() - listsBefore) / double(frames);
    }
}
BENCHMARK(BM_PlayFrames1080)->Iterations(1)->Unit(benchmark::kMillisecond);

// A room of 1,000 people in one envelope: the frame that takes it, and those around it.
void BM_PeopleList1000(benchmark::State &state)
{
    for (auto _ : state) {
        Session s(Session::Player::Returning);
        if (!s.ok) {
            state.SkipWithError("no connection");
            return;
        }
        QJsonArray people;
        for (int i = 0; i < 1000; ++i) {
            people.append(QJsonObject{
                {"name", kEsc + "[1;36m江湖客" + QString::number(i) + kEsc + "[2;37;0m"},
                {"cmd", "look_npc npc" + QString::number(i)},
                {"other_info", i % 2 ? "男性" : "女性"},
                {"type", "npc"}});
        }
        const QByteArray envelope
            = QJsonDocument(QJsonObject{{"code", "world_object_button"}, {"data", people}})
                  .toJson(QJsonDocument::Compact)
              + "\r\n";
        for (int round = 0; round < 3; ++round) {
            s.Send(envelope);
            double worst = 0;
            for (int f = 0; f < 30; ++f) {
                worst = std::max(worst, s.TimedStep());
            }
            state.counters["worst_frame_ms"]
                = std::max(state.counters["worst_frame_ms"].value, worst);
        }
        state.counters["envelope_bytes"] = double(envelope.size());
    }
}
BENCHMARK(BM_PeopleList1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 300 chat lines arriving at once: the frames that take them.
void BM_ChatBurst(benchmark::State &state)
{
    for (auto _ : state) {
        Session s(Session::Player::Returning);
        if (!s.ok) {
            state.SkipWithError("no connection");
            return;
        }
        QByteArray burst;
        for (int i = 0; i < 300; ++i) {
            burst += QJsonDocument(
                         QJsonObject{{"code", "100"},
                                     {"msg",
                                      kEsc + "[1;32m【闲聊】张三" + kEsc + "[2;37;0m：今天天气不错 "
                                          + QString::number(i)}})
                         .toJson(QJsonDocument::Compact)
                     + "\r\n";
        }
        double worst = 0;
        for (int round = 0; round < 3; ++round) {
            s.Send(burst);
            for (int f = 0; f < 30; ++f) {
                worst = std::max(worst, s.TimedStep());
            }
        }
        state.counters["worst_frame_ms"] = worst;
        state.counters["burst_bytes"] = double(burst.size());
    }
}
BENCHMARK(BM_ChatBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1,100 lines of 16,384 characters laid out as a log view would (each once, at one width):
// what the layout cache holds afterwards, over what it held before.
void BM_LayoutCacheLongLines(benchmark::State &state)
{
    for (auto _ : state) {
        const long before = HeapInUse();
        {
            Platform::RichTextLayout warm;
            warm.SetMarkup(QStringLiteral("<color=#FFCC00>热身</color>"));
            warm.SetWidth(1000);
            benchmark::DoNotOptimize(warm.PreferredHeight());
        }
        const long warmed = HeapInUse();
        QString base;
        for (int i = 0; i < 16384; ++i) {
            base += QChar(0x4E00 + (i * 7919) % 20000);
        }
        for (int i = 0; i < 1100; ++i) {
            Platform::RichTextLayout layout;
            QString text = base;
            text.replace(0, 8, QString::number(100000000 + i)); // every line its own
            layout.SetMarkup(QStringLiteral("<color=#FFFF00>") + text + QStringLiteral("</color>"));
            layout.SetWidth(1000);
            benchmark::DoNotOptimize(layout.PreferredHeight());
        }
        const long after = HeapInUse();
        state.counters["cache_MiB_over_baseline"] = double(after - warmed) / (1 << 20);
        state.counters["baseline_MiB"] = double(warmed - before) / (1 << 20);
    }
}
BENCHMARK(BM_LayoutCacheLongLines)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunScreenBenchmarks(argc, argv, &g_soakSeconds);
}
