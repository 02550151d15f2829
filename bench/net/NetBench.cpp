/*
 * Measures how fast received bytes become text lines, and how much the later parsing adds. Both
 * benchmarks push the same prepared traffic through a LineFramer in 4096-byte reads and count the
 * lines handed to a callback. The second also parses each line's envelope and converts lines of
 * code 0 to rich text, so the gap between the two is the cost of that work.
 */
#include "net/LineFramer.h"
#include "net/MessageEnvelope.h"
#include "text/CustomTagProcessor.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QStringList>

using Manager::LineFramer;
using Manager::Factories::MessageEnvelope;

namespace {

// About 1 MiB of what a game server sends in play: coloured room and fight text with command
// links and size markers, escape-prefixed lines and JSON envelopes, CR LF after each.
const QByteArray &Traffic()
{
    // Built on the first call and then shared, so both benchmarks measure the same bytes.
    static const QByteArray traffic = [] {
        // One literal is split after \x1b because a hex escape takes every hex digit that follows
        // and would swallow the 002.
        const char *lines[] = {
            "\x1b[1;32m扬州广场\x1b[2;37;0m",
            "这里是扬州城的中心，\x1b[33m人来人往\x1b[2;37;0m，十分热闹。东边是\x1b[u:cmds:go "
            "east]钱庄\x1b[2;37;0m，西边是\x1b[u:cmds:go west]当铺\x1b[2;37;0m。",
            "\x1b[s:12]\x1b[1;31m你对着\x1b[u:cmds:look 店小二]店小二\x1b[2;37;0m\x1b[1;31m"
            "大喝一声：看招！\x1b[2;37;0m",
            "{\"code\":\"003\",\"msg\":\"north:北$zj#south:南$zj#east:东$zj#west:西\"}",
            "{\"code\":\"012\",\"msg\":\"气血.1200/1200/1200║内力.800/800/1000║精神.300/300/300║"
            "#张三#\"}",
            "\x1b"
            "002扬州广场",
            "{\"code\":\"world_object_button\",\"data\":[{\"name\":\"店小二\",\"id\":\"xiao er\"},"
            "{\"name\":\"武馆教头\",\"id\":\"jiao tou\"}]}",
            "\x1b[41;1m【系统】\x1b[2;37;0m\x1b[1;37m欢迎来到江湖！$br#请输入\x1b[u:cmds:help]帮助"
            "\x1b[2;37;0m查看指令。",
            "You see a plain wooden sign here.",
            "{\"code\":100,\"msg\":\"\x1b[36m【闲聊】李四：有人组队吗？\x1b[2;37;0m\"}",
        };
        QByteArray out;
        // Whole passes over the samples are appended, so the data ends after a complete line and
        // exceeds 1 MiB by less than one pass.
        while (out.size() < 1024 * 1024) {
            for (const char *line : lines) {
                out += line;
                out += "\r\n";
            }
        }
        return out;
    }();
    return traffic;
}

// Reads of 4096 bytes, as the connection takes them.
template <class OnLines> void FeedTraffic(LineFramer &framer, QStringList &lines, OnLines onLines)
{
    const QByteArray &traffic = Traffic();
    for (qsizetype at = 0; at < traffic.size(); at += 4096) {
        lines.clear();
        // sliced() must stay inside the array, so the last read is shortened: 1,050,000 bytes
        // would give 256 full reads and one of 1,424.
        framer.Feed(QByteArrayView(traffic).sliced(at, qMin<qsizetype>(4096, traffic.size() - at)),
                    lines);
        onLines(lines);
    }
}

void Report(benchmark::State &state, std::int64_t lines)
{
    state.SetBytesProcessed(state.iterations() * Traffic().size());
    // kIsRate divides by the elapsed time, so the count passed in must be the total over all
    // iterations.
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}

// Read, decode, split.
void BM_Framing(benchmark::State &state)
{
    std::int64_t count = 0;
    QStringList lines;
    for (auto _ : state) {
        // A new framer per iteration, so no state carries from one pass into the next.
        LineFramer framer;
        FeedTraffic(framer, lines, [&](const QStringList &l) { count += l.size(); });
        benchmark::DoNotOptimize(lines);
    }
    Report(state, count);
}
BENCHMARK(BM_Framing)->Unit(benchmark::kMillisecond);

// Read, decode, split, the envelope of each line, and the log text of general game lines
// converted to rich text.
void BM_FramingEnvelopeRichText(benchmark::State &state)
{
    std::int64_t count = 0;
    QStringList lines;
    for (auto _ : state) {
        LineFramer framer;
        FeedTraffic(framer, lines, [&](const QStringList &l) {
            for (const QString &line : l) {
                const MessageEnvelope envelope = MessageEnvelope::FromLine(line);
                benchmark::DoNotOptimize(envelope.json.constData());
                if (envelope.code == u"0") {
                    const QString rich = CustomTagProcessor::PreprocessCustomTags(line);
                    benchmark::DoNotOptimize(rich.constData());
                }
                ++count;
            }
        });
    }
    Report(state, count);
}
BENCHMARK(BM_FramingEnvelopeRichText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
