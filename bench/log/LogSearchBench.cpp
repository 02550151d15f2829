// A year of day files (365 days x 5,000 lines of coloured Chinese text in the "全部" channel)
// searched through the day indexes. The target: a query answered in at most 50 ms once the
// indexes exist. Each benchmark also checks that the hits are the right ones.

#include "logview/LogSearch.h"
#include "platform/storage/DataFiles.h"

#include <benchmark/benchmark.h>
#include <cstdio>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

constexpr int kDays = 365;
constexpr int kLines = 5000;
const QDate kFirstDay(2025, 1, 1);
const QStringList kChannels{"Normal", "System", "Battle"};

// A line of ordinary play text: a time, a coloured name, a room or fight phrase.
QString Line(int day, int i)
{
    static const char16_t *names[] = {u"店小二", u"武当弟子", u"少林僧人", u"丐帮长老", u"峨眉师太",
                                      u"江湖郎中", u"说书人", u"镖师", u"山贼", u"樵夫"};
    static const char16_t *acts[] = {u"向你抱拳道：幸会幸会。", u"对你使出一招「黑虎掏心」！",
                                     u"从北边走了过来。", u"往南边离开了。", u"说道：今日天气不错。",
                                     u"受了轻伤，气息有些紊乱。", u"拿出一壶酒，自斟自饮。"};
    const int n = (day * 131 + i * 7) % 10;
    const int a = (day * 17 + i * 13) % 7;
    QString line = QStringLiteral("<color=#9A917F>[%1:%2:%3]</color> ")
                       .arg(i / 300 % 24, 2, 10, QChar(u'0'))
                       .arg(i / 5 % 60, 2, 10, QChar(u'0'))
                       .arg(i % 60, 2, 10, QChar(u'0'));
    line += QStringLiteral("<color=yellow>") + QString::fromUtf16(names[n]) + QStringLiteral("</color>")
            + QString::fromUtf16(acts[a]) + QStringLiteral(" 第%1号").arg(day * kLines + i);
    return line;
}

void GenerateYear()
{
    QElapsedTimer timer;
    timer.start();
    for (int d = 0; d < kDays; ++d) {
        QStringList lines;
        lines.reserve(kLines);
        for (int i = 0; i < kLines; ++i) {
            lines << Line(d, i);
        }
        if (d == 100) {
            lines[2500] = QStringLiteral("<color=#9A917F>[12:00:00]</color> 你从石缝里拾起一把<color=red>倚天剑</color>。");
        }
        const QString path = QStringLiteral("TypeLogs/Normal/logs_Normal_%1.txt")
                                 .arg(kFirstDay.addDays(d).toString(QStringLiteral("yyyyMMdd")));
        Platform::DataFiles::AppendLine(path, lines.join(u'\n'));
    }
    std::fprintf(stderr, "generated %d days x %d lines in %lld ms\n", kDays, kLines,
                 static_cast<long long>(timer.elapsed()));
    timer.restart();
    LogSearch search(QStringLiteral("TypeLogs"), kChannels);
    (void)search.Find(QStringLiteral("预热"));
    std::fprintf(stderr, "indexed in %lld ms\n", static_cast<long long>(timer.elapsed()));
}

void Query(benchmark::State &state, const QString &query, std::size_t expectHits, int maxFilesRead)
{
    LogSearch search(QStringLiteral("TypeLogs"), kChannels);
    QElapsedTimer worst;
    qint64 worstNs = 0;
    for (auto _ : state) {
        worst.start();
        const std::vector<LogSearch::Hit> hits = search.Find(query);
        worstNs = std::max(worstNs, worst.nsecsElapsed());
        benchmark::DoNotOptimize(hits.data());
        if (hits.size() != expectHits || search.lastWork().filesRead > maxFilesRead) {
            state.SkipWithError("wrong hits");
            return;
        }
    }
    state.counters["worst_ms"] = double(worstNs) / 1e6;
    state.counters["files_read"] = search.lastWork().filesRead;
    if (worstNs > 50'000'000) {
        state.SkipWithError("slower than 50 ms");
    }
}

// One entry in the whole year: the indexes leave nearly every day unread.
void BM_RareWordInAYear(benchmark::State &state)
{
    Query(state, QStringLiteral("倚天剑"), 1, 3);
}

// In every day: the newest 200 hits come from the newest day.
void BM_CommonWordInAYear(benchmark::State &state)
{
    Query(state, QStringLiteral("黑虎掏心"), LogSearch::MAX_HITS, 2);
}

// A word never logged.
void BM_AbsentWordInAYear(benchmark::State &state)
{
    Query(state, QStringLiteral("九阴真经"), 0, 3);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dataDir;
    qputenv("MUDCLIENT_DATA_DIR", dataDir.path().toUtf8());
    QCoreApplication app(argc, argv);
    GenerateYear();
    benchmark::RegisterBenchmark("BM_RareWordInAYear", BM_RareWordInAYear)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CommonWordInAYear", BM_CommonWordInAYear)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AbsentWordInAYear", BM_AbsentWordInAYear)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
