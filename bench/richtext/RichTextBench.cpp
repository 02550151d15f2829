/*
 * Times the rich-text parser and the text layout on generated log lines: parsing alone, measuring
 * through fresh layouts, moving a pool over known texts, and repainting unchanged labels. The
 * lines, and the layouts that are kept, are made before the timed loop, so the loop holds just the
 * work named by the benchmark. Layouts share one set of margins, spacings and width, which keeps
 * the figures comparable. Painting goes to an in-memory image, with heights added up so that
 * labels stack as in a log.
 */
#include "platform/richtext/RichTextLayout.h"
#include "platform/richtext/RichTextParser.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

using namespace Platform;

namespace {

// Log entries as the log view gets them: time prefix, colours, a highlight, a command link.
std::vector<QString> LogLines(int count)
{
    std::vector<QString> lines;
    lines.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        lines.push_back(
            QStringLiteral("<color=black>[12:%1:%2]</color> 你走进了<color=#FF0000>悦来客栈"
                           "</color>第%3号房，<mark=#FFFF0033 style=\"background-color: "
                           "#FFFF0033; padding: 2.75em;\">店小二</mark>连忙"
                           "<link=\"ask xiao er about %3\"><u>招呼</u></link>你坐下。"
                           "The waiter greets you warmly and asks what you need.")
                .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                .arg(i % 60, 2, 10, QChar(u'0'))
                .arg(i));
    }
    return lines;
}

void Configure(RichTextLayout &layout)
{
    layout.SetMargins({10, 5, 10, 5});
    layout.SetLineSpacing(15);
    layout.SetParagraphSpacing(5);
    layout.SetWidth(1040);
}

void BM_Parse1000LogLines(benchmark::State &state)
{
    const std::vector<QString> lines = LogLines(1000);
    for (auto _ : state) {
        // One iteration covers 1,000 lines, so a result of 1 ms means 1 µs a line.
        for (const QString &line : lines) {
            benchmark::DoNotOptimize(RichTextParser::Parse(line));
        }
    }
}
BENCHMARK(BM_Parse1000LogLines)->Unit(benchmark::kMillisecond);

// What the log view pays to measure a thousand new entries, one temporary label each.
void BM_Measure1000NewLogLines(benchmark::State &state)
{
    const std::vector<QString> lines = LogLines(1000);
    for (auto _ : state) {
        for (const QString &line : lines) {
            // The layout dies with each line, so nothing held in the object itself can help the
            // next one.
            RichTextLayout layout;
            Configure(layout);
            layout.SetMarkup(line);
            benchmark::DoNotOptimize(layout.PreferredHeight());
        }
    }
}
BENCHMARK(BM_Measure1000NewLogLines)->Unit(benchmark::kMillisecond);

// Scrolling: the 30 pooled labels of the log view are handed entries they showed before.
void BM_ScrollPoolOf30(benchmark::State &state)
{
    const std::vector<QString> lines = LogLines(1000);
    std::vector<std::unique_ptr<RichTextLayout>> pool;
    for (int i = 0; i < 30; ++i) {
        pool.push_back(std::make_unique<RichTextLayout>());
        Configure(*pool.back());
    }
    QImage image(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    int first = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        qreal y = 0;
        for (int k = 0; k < 30; ++k) {
            RichTextLayout &layout = *pool[std::size_t(k)];
            // The window of 30 moves one entry a frame round a ring of 60, so each label gets
            // another text every time. With first = 45, label 20 takes entry 65 % 60 = 5.
            layout.SetMarkup(lines[std::size_t((first + k) % 60)]);
            layout.Paint(painter, QPointF(0, y));
            y += layout.PreferredHeight();
        }
        first = (first + 1) % 60;
    }
}
BENCHMARK(BM_ScrollPoolOf30)->Unit(benchmark::kMicrosecond);

// A still frame: 30 labels painted again without any change, at full opacity or fading
// (argument: opacity in percent).
void BM_Paint30Labels(benchmark::State &state)
{
    // Converted before dividing: 50 / 100 in integers would give 0 rather than 0.5.
    const qreal alpha = qreal(state.range(0)) / 100;
    const std::vector<QString> lines = LogLines(30);
    std::vector<std::unique_ptr<RichTextLayout>> labels;
    for (const QString &line : lines) {
        labels.push_back(std::make_unique<RichTextLayout>());
        Configure(*labels.back());
        labels.back()->SetMarkup(line);
    }
    QImage image(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        qreal y = 0;
        for (auto &label : labels) {
            label->Paint(painter, QPointF(0, y), alpha);
            y += label->PreferredHeight();
        }
    }
}
BENCHMARK(BM_Paint30Labels)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so the default has
    // to be set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
