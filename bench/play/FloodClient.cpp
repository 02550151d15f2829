// The real client on the real frame loop (painting at 1080 x 1920, offscreen) against a game
// server given by --connect; bench/flood/flood.py serves it and prints the figures. Modes:
//   --until TEXT     run until the newest entry shown contains TEXT (the stream's end mark)
//   --idle SECONDS   after the scene settles, sleep-measure the process for SECONDS
//   --pace SECONDS   frame pacing under the load the server sends, for SECONDS
// Prints one JSON line with what was measured.

#include "PlayClient.h"

#include "platform/engine/FrameLoop.h"
#include "platform/storage/PreferenceStore.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <sys/resource.h>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

namespace {

struct Usage
{
    double cpuSeconds = 0;
    long switches = 0; // voluntary and involuntary, all threads
};

Usage Now()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
                + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
            u.ru_nvcsw + u.ru_nivcsw};
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * p))];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir dataDir;
    qputenv("MUDCLIENT_DATA_DIR", dataDir.path().toUtf8());
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"connect", "Game server.", "HOST:PORT"});
    parser.addOption({"until", "End when the newest shown entry contains this.", "TEXT"});
    parser.addOption({"idle", "Measure the idle process for this long.", "SECONDS"});
    parser.addOption({"pace", "Measure frame pacing for this long.", "SECONDS"});
    parser.addOption({"timeout", "Give up after this long (default 600).", "SECONDS"});
    parser.process(app);
    QString host;
    int port = 0;
    if (!HomeScene::ParseHostPort(parser.value("connect"), &host, &port)) {
        std::fprintf(stderr, "bench_flood_client: --connect HOST:PORT\n");
        return 2;
    }

    QElapsedTimer wall;
    wall.start();
    PlayClient client;
    // A returning player, as in a fight or a crowded room: the first-run guide is not open
    // over the log.
    Platform::PreferenceStore::SetInt(QStringLiteral("HasOpenedBefore"), 1);
    HomeScene::SetDevConnectTarget(host, port);
    client.engine->LoadScene(QString::fromLatin1(HomeScene::kDevConnectScene));

    Platform::FrameLoop loop(*client.engine);
    std::vector<double> work;    // ms per frame
    std::vector<double> painting; // of that, ms painting
    std::vector<qint64> starts;  // ns since start, per frame
    bool measuring = false;
    QJsonObject result;
    const QString until = parser.value("until");
    loop.onFrame = [&](double seconds) {
        if (measuring) {
            work.push_back(seconds * 1000);
            painting.push_back(client.engine->lastFramePresentSeconds() * 1000);
            starts.push_back(wall.nsecsElapsed());
        }
        if (!until.isEmpty() && PlayClient::Shows(until)) {
            result["seconds"] = double(wall.nsecsElapsed()) / 1e9;
            QCoreApplication::exit(0);
        }
    };
    loop.onQuit = [](int code) { QCoreApplication::exit(code); };

    const double timeout = parser.isSet("timeout") ? parser.value("timeout").toDouble() : 600;
    QTimer::singleShot(int(timeout * 1000), &app, [] { QCoreApplication::exit(3); });

    // Measuring starts once the play scene is up (the start-up frames are not the figure).
    QTimer sceneWatch;
    Usage before;
    std::uint64_t repaintsBefore = 0;
    std::uint64_t repairsBefore = 0;
    qint64 measureFromNs = 0;
    QObject::connect(&sceneWatch, &QTimer::timeout, [&] {
        if (!LogManager::Instance() || !Manager::SocketManager::Instance()
            || !Manager::SocketManager::Instance()->IsConnected()) {
            return;
        }
        sceneWatch.stop();
        const auto begin = [&] {
            repaintsBefore = client.presenter->repaintRequests();
            repairsBefore = client.presenter->layers().repairs();
            measuring = true;
            before = Now();
            measureFromNs = wall.nsecsElapsed();
        };
        if (parser.isSet("idle")) {
            // Let the scene settle, then measure without any timer of ours in between.
            QTimer::singleShot(3000, &app, [&, begin] {
                begin();
                const double seconds = parser.value("idle").toDouble();
                QTimer::singleShot(int(seconds * 1000), &app, [&, seconds] {
                    const Usage after = Now();
                    const double span = double(wall.nsecsElapsed() - measureFromNs) / 1e9;
                    result["idle_seconds"] = span;
                    result["cpu_percent"] = (after.cpuSeconds - before.cpuSeconds) / span * 100;
                    // Our own end-of-measure timer is one of them.
                    result["wakeups_per_s"] = double(after.switches - before.switches) / span;
                    result["frames"] = double(work.size());
                    result["repaints"]
                        = double(client.presenter->repaintRequests() - repaintsBefore);
                    result["layer_repairs"]
                        = double(client.presenter->layers().repairs() - repairsBefore);
                    QCoreApplication::exit(0);
                });
            });
        } else if (parser.isSet("pace")) {
            QTimer::singleShot(1000, &app, [&, begin] {
                begin();
                const double seconds = parser.value("pace").toDouble();
                QTimer::singleShot(int(seconds * 1000), &app, [&] { QCoreApplication::exit(0); });
            });
        } else {
            begin();
        }
    });
    sceneWatch.start(5);
    loop.Start();
    const int code = QApplication::exec();
    loop.Stop();

    result["frames"] = double(work.size());
    result["worst_ms"] = work.empty() ? 0 : *std::max_element(work.begin(), work.end());
    result["p99_ms"] = Percentile(work, 0.99);
    result["mean_ms"] = work.empty() ? 0 : std::accumulate(work.begin(), work.end(), 0.0) / double(work.size());
    result["painting_mean_ms"] = painting.empty() ? 0
        : std::accumulate(painting.begin(), painting.end(), 0.0) / double(painting.size());
    {
        // The five worst frames: work and painting ms and the frame: whether a spike is the text taken in
        // or the paint, at the start or later.
        std::vector<std::size_t> order(work.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        const std::size_t shown = std::min<std::size_t>(5, order.size());
        std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(shown), order.end(),
                          [&](std::size_t a, std::size_t b) { return work[a] > work[b]; });
        QJsonArray worst;
        for (std::size_t k = 0; k < shown; ++k) {
            worst.append(QJsonArray{work[order[k]], painting[order[k]], double(order[k])});
        }
        result["worst_frames_work_painting_ms_index"] = worst;
    }
    result["frames_over_16ms"] = double(std::count_if(work.begin(), work.end(), [](double ms) {
        return ms > 16;
    }));
    if (parser.isSet("pace") && starts.size() > 1) {
        // Frames in each whole second of the measure.
        QJsonArray perSecond;
        const qint64 first = starts.front();
        std::vector<int> counts;
        for (qint64 t : starts) {
            const auto second = std::size_t((t - first) / 1000000000);
            counts.resize(std::max(counts.size(), second + 1), 0);
            ++counts[second];
        }
        if (counts.size() > 1) {
            counts.pop_back(); // the last second is not whole
        }
        for (int c : counts) {
            perSecond.append(c);
        }
        result["fps_per_second"] = perSecond;
        result["fps_mean"] = double(starts.size() - 1) / (double(starts.back() - first) / 1e9);
        result["fps_min"] = *std::min_element(counts.begin(), counts.end());
        result["fps_max"] = *std::max_element(counts.begin(), counts.end());
    }
    result["exit"] = code;
    if (const LogManager *view = LogManager::Instance()) {
        result["entries_in_view"] = double(view->inMemoryLogs.size());
        result["newest_entry"] = view->inMemoryLogs.empty() ? QString()
                                                           : view->inMemoryLogs.back().message.left(80);
        result["last_shown"] = view->LastShown();
    }
    result["connected"] = Manager::SocketManager::Instance() && Manager::SocketManager::Instance()->IsConnected();
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return code;
}
