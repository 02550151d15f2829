#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

// The main of the benchmarks that run the client's screens: offscreen unless a platform is
// named, a data folder of their own, `--soak_seconds=N` into `soakSeconds` for the soak
// benchmarks (at least 1), the other arguments to Google Benchmark. `registerMore` registers what
// needs the application.
inline int RunScreenBenchmarks(int argc,
                               char **argv,
                               double *soakSeconds = nullptr,
                               const std::function<void()> &registerMore = {})
{
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (soakSeconds && std::strncmp(argv[i], "--soak_seconds=", 15) == 0) {
            *soakSeconds = std::max(1.0, std::atof(argv[i] + 15));
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir dataDir;
    qputenv("MUDCLIENT_DATA_DIR", dataDir.path().toUtf8());
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    if (registerMore) {
        registerMore();
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
