/*
 * Builds a synthetic play screen from plain coloured rectangles and rich-text labels, then times
 * it in two ways: a whole frame with changed texts, layout and painting, and a forced layout pass
 * alone. The helpers create and place the objects, and the screen keeps pointers to the labels
 * that the frame benchmark rewrites. Each user sets the screen size, constructs an engine, builds
 * the tree and steps once, in that order, so the first layout stays outside the measurement. The
 * same tree can be saved as a picture instead of being measured.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/VerticalLayoutGroup.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>

using namespace Platform;

namespace {

// Creates a child and sets its whole rectangle at once. Where the two anchors differ, the object
// stretches with its parent and the size is added to that span, so a negative size makes it
// smaller than the parent. Where they coincide, the size is the actual one. Vertical positions
// grow upwards, which is why rows counted from the top have negative offsets. The returned pointer
// does not own the object.
ScreenObject *Rect(const QString &name,
                   ScreenObject *parent,
                   QPointF anchorMin,
                   QPointF anchorMax,
                   QPointF pivot,
                   QPointF position,
                   QSizeF size)
{
    ScreenObject *o = ScreenObject::Create(name, parent);
    o->rect.anchorMin = anchorMin;
    o->rect.anchorMax = anchorMax;
    o->rect.pivot = pivot;
    o->rect.anchoredPosition = position;
    o->rect.sizeDelta = size;
    return o;
}

// Puts the text on a child of its own that covers the parent, since the parent usually carries an
// image already. The child is no raycast target, so a button beneath the caption remains the one
// that is hit.
RichTextLabel *Label(ScreenObject *parent, const QString &text, double size)
{
    ScreenObject *o = ScreenObject::Create(QStringLiteral("Text"), parent);
    o->rect.Stretch();
    auto *label = o->AddComponent<RichTextLabel>();
    label->raycastTarget = false;
    label->SetColor(QColor(235, 235, 235));
    label->SetFontSize(size);
    label->SetText(text);
    return label;
}

// Mixes colours, a link and a highlight so that each new line exercises several kinds of markup.
// The number at the end makes every line a different text, so setting it is a real change.
const QString kLogLine = QStringLiteral(
    "<color=#FFFF00>【闲聊】</color><color=#00FF00>张三丰</color>说道：今日天气甚好，"
    "不如到<link=\"go wudang\"><u>武当山</u></link>走一走，<mark=#FF000040>切磋武艺</mark>，"
    "顺便看看<color=#FF8800>紫霄宫</color>的风景。Line %1");

// The play screen: status bars, a 30-item log, a 20-row people list, a navigation bar.
struct PlayScreen
{
    // Borrowed pointers into the tree, usable only while it lives. The frame benchmark indexes
    // this one modulo 30, so it needs at least the 30 items made below.
    std::vector<RichTextLabel *> logItems;
    // The four bar captions come first, at 0 to 3, followed by the six stat cells. The frame
    // benchmark picks modulo 4 and so changes only the bars; adding captions ahead of them would
    // shift which ones change.
    std::vector<RichTextLabel *> statusTexts;
    // Stays 0 until Build has finished.
    int objects = 0;

    void Build()
    {
        // Created without a parent, this is the root that everything below hangs from and the
        // place where the final count starts.
        ScreenObject *canvasObject = ScreenObject::Create(QStringLiteral("Canvas"));
        canvasObject->AddComponent<Canvas>();
        canvasObject->AddComponent<CanvasScaler>();
        // An opaque background on the root, so the frame has the full screen area to fill beneath
        // the panels.
        auto *background = canvasObject->AddComponent<Image>();
        background->SetColor(QColor(20, 20, 24));

        // Status: four bars with a background, two layers and a caption each, plus a title row.
        ScreenObject *status = Rect(QStringLiteral("Status"),
                                    canvasObject,
                                    {0, 1},
                                    {1, 1},
                                    {0.5, 1},
                                    {0, 0},
                                    {0, 220});
        status->AddComponent<Image>()->SetColor(QColor(40, 30, 30));
        for (int i = 0; i < 4; ++i) {
            // The four bars stand at x = 20, 280, 540 and 800, the last one ending at 1040 of
            // 1080. The row term i / 4 is 0 for all of them; a fifth bar would start a second row
            // 60 lower.
            ScreenObject *bar = Rect(QStringLiteral("Bar%1").arg(i),
                                     status,
                                     {0, 1},
                                     {0, 1},
                                     {0, 1},
                                     {20.0 + 260 * (i % 4), -20.0 - 60 * (i / 4)},
                                     {240, 45});
            bar->AddComponent<Image>()->SetColor(QColor(60, 60, 60));
            // Both layers have the same rectangle, 180 of the bar's 240 width, so the same area is
            // filled twice. The name is used only to choose the colour.
            for (const char *layer : {"virtualBar", "actualBar"}) {
                ScreenObject *fill = Rect(QString::fromLatin1(layer),
                                          bar,
                                          {0, 0.5},
                                          {0, 0.5},
                                          {0, 0.5},
                                          {0, 0},
                                          {180, 45});
                auto *image = fill->AddComponent<Image>();
                image->SetColor(QString::fromLatin1(layer) == QLatin1String("actualBar")
                                    ? QColor(200, 40, 40)
                                    : QColor(120, 40, 40));
            }
            statusTexts.push_back(Label(bar, QStringLiteral("%1/2000").arg(1500 + i), 28));
        }
        // Cells are 175 apart and 160 wide, which leaves gaps of 15; the last one ends at 20 + 875
        // + 160 = 1055. They hang from the bottom of the status panel, while the bars hang from
        // its top.
        for (int i = 0; i < 6; ++i) {
            ScreenObject *cell = Rect(QStringLiteral("Stat%1").arg(i),
                                      status,
                                      {0, 0},
                                      {0, 0},
                                      {0, 0},
                                      {20.0 + 175 * i, 20},
                                      {160, 60});
            cell->AddComponent<Image>()->SetColor(QColor(50, 45, 40));
            statusTexts.push_back(
                Label(cell, QStringLiteral("<color=#FFCC00>潜能</color> 12.34k"), 26));
        }

        // The log: a scroll view over 30 pooled rich-text items.
        ScreenObject *view = Rect(QStringLiteral("LogView"),
                                  canvasObject,
                                  {0, 0},
                                  {1, 1},
                                  {0.5, 0.5},
                                  {0, 100},
                                  {-40, -900});
        view->AddComponent<Image>()->SetColor(QColor(0, 0, 0, 200));
        auto *scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        // Pinned to the top of the view and as wide as it. The height of 3,300 is given by hand
        // because the items are placed by hand too. At the top position the view's 1,020 reaches
        // items 0 to 9, the tenth of them starting at 990.
        ScreenObject *content = Rect(QStringLiteral("Content"),
                                     view,
                                     {0, 1},
                                     {1, 1},
                                     {0.5, 1},
                                     {0, 0},
                                     {0, 30 * 110});
        scroll->SetContent(content);
        for (int i = 0; i < 30; ++i) {
            // A pitch of 110 for a height of 100 leaves a gap of 10. If the pitch changes, the
            // content height above must change with it.
            ScreenObject *item = Rect(QStringLiteral("Item%1").arg(i),
                                      content,
                                      {0, 1},
                                      {1, 1},
                                      {0.5, 1},
                                      {0, -110.0 * i},
                                      {0, 100});
            Rect(QStringLiteral("Background"), item, {0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}, {0, 0})
                ->AddComponent<Image>()
                ->SetColor(QColor(255, 255, 255, 12));
            Rect(QStringLiteral("Channel"), item, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {8, 40})
                ->AddComponent<Image>()
                ->SetColor(QColor(200, 200, 80));
            // This label sits on the item itself, not on a stretched child, and is kept because
            // the frame benchmark gives it new text.
            auto *label = item->AddComponent<RichTextLabel>();
            label->SetColor(QColor(235, 235, 235));
            label->SetFontSize(32);
            label->SetMargins({5, 0, 5, 0});
            label->SetText(kLogLine.arg(i));
            logItems.push_back(label);
        }

        // People: 20 rows of a button with a name and two badges, in a vertical layout.
        ScreenObject *people = Rect(QStringLiteral("People"),
                                    canvasObject,
                                    {1, 0},
                                    {1, 0},
                                    {1, 0},
                                    {-20, 200},
                                    {320, 700});
        people->AddComponent<Image>()->SetColor(QColor(30, 30, 40));
        // Height 0 is only a start value: the size fitter takes the preferred height from the
        // layout group. Twenty rows of 30 with 19 gaps of 4 make 676, which fits the panel's 700.
        ScreenObject *list
            = Rect(QStringLiteral("List"), people, {0, 1}, {1, 1}, {0.5, 1}, {0, 0}, {0, 0});
        auto *layout = list->AddComponent<VerticalLayoutGroup>();
        layout->spacing = 4;
        // Rows keep their preferred height instead of sharing out spare space.
        layout->childForceExpandHeight = false;
        list->AddComponent<ContentSizeFitter>()->verticalFit
            = ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < 20; ++i) {
            // Created without a rectangle of its own because the layout group places it. The
            // preferred height in the next step is what the group has to go by.
            ScreenObject *row = ScreenObject::Create(QStringLiteral("Row%1").arg(i), list);
            row->AddComponent<LayoutElement>()->SetPreferredHeight(30);
            row->AddComponent<Image>()->SetColor(QColor(70, 70, 90));
            row->AddComponent<Button>();
            // Four less in each direction leaves a border of 2 on every side, through which the
            // row's own colour shows.
            Rect(QStringLiteral("Frame"), row, {0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}, {-4, -4})
                ->AddComponent<Image>()
                ->SetColor(QColor(90, 90, 110));
            Rect(QStringLiteral("Avatar"), row, {0, 0.5}, {0, 0.5}, {0, 0.5}, {4, 0}, {26, 26})
                ->AddComponent<Image>()
                ->SetColor(QColor(150, 120, 100));
            Label(row, QStringLiteral("<color=#88CCFF>江湖客%1</color> 1.234w").arg(i), 24);
            for (int b = 0; b < 2; ++b) {
                // Badges are counted from the right edge: offsets -10 and -40 with a width of 24
                // leave 6 between them.
                Rect(QStringLiteral("Badge%1").arg(b),
                     row,
                     {1, 0.5},
                     {1, 0.5},
                     {1, 0.5},
                     {-10.0 - 30 * b, 0},
                     {24, 24})
                    ->AddComponent<Image>()
                    ->SetColor(QColor(200, 160, 40));
            }
        }

        // Navigation: a grid of 10 buttons with captions.
        ScreenObject *nav = Rect(QStringLiteral("Navigation"),
                                 canvasObject,
                                 {0, 0},
                                 {1, 0},
                                 {0.5, 0},
                                 {0, 0},
                                 {0, 180});
        nav->AddComponent<Image>()->SetColor(QColor(35, 35, 35));
        auto *grid = nav->AddComponent<GridLayoutGroup>();
        // Five cells of 200 with four gaps of 10 take 1040 of the 1080 width and a sixth does not
        // fit, so the ten buttons form two rows. Two rows of 70 with their gap take 150 of the 180
        // height, before padding.
        grid->cellSize = QSizeF(200, 70);
        grid->spacing = QSizeF(10, 10);
        grid->padding = {15, 15, 10, 10};
        for (int i = 0; i < 10; ++i) {
            ScreenObject *button = ScreenObject::Create(QStringLiteral("Nav%1").arg(i), nav);
            button->AddComponent<Image>()->SetColor(QColor(90, 70, 50));
            button->AddComponent<Button>();
            Rect(QStringLiteral("Icon"), button, {0, 0.5}, {0, 0.5}, {0, 0.5}, {6, 0}, {40, 40})
                ->AddComponent<Image>()
                ->SetColor(QColor(220, 200, 120));
            Label(button, QStringLiteral("背包%1").arg(i), 30);
        }

        // Exits: a 3 x 3 map of buttons with an icon and a caption, and a row of skills.
        ScreenObject *map = Rect(QStringLiteral("Map"),
                                 canvasObject,
                                 {1, 1},
                                 {1, 1},
                                 {1, 1},
                                 {-20, -240},
                                 {420, 300});
        map->AddComponent<Image>()->SetColor(QColor(40, 40, 50));
        auto *mapGrid = map->AddComponent<GridLayoutGroup>();
        mapGrid->cellSize = QSizeF(130, 90);
        mapGrid->spacing = QSizeF(5, 5);
        // The column count is fixed here, so the nine exits form a 3 x 3 map whatever the width.
        // Three cells with two gaps take 400 x 280 of the panel's 420 x 300.
        mapGrid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        mapGrid->constraintCount = 3;
        for (int i = 0; i < 9; ++i) {
            ScreenObject *exit = ScreenObject::Create(QStringLiteral("Exit%1").arg(i), map);
            exit->AddComponent<Image>()->SetColor(QColor(80, 90, 110));
            exit->AddComponent<Button>();
            Rect(QStringLiteral("Arrow"), exit, {0.5, 1}, {0.5, 1}, {0.5, 1}, {0, -4}, {20, 20})
                ->AddComponent<Image>()
                ->SetColor(QColor(230, 230, 230));
            Label(exit, QStringLiteral("北边"), 26);
        }
        for (int i = 0; i < 8; ++i) {
            // The skills are direct children of the canvas, with no panel or layout group. At a
            // pitch of 130 the last one starts at 930 and ends at 1050. Their height of 920 puts
            // them 20 above the people and chat panels, which both end at 900.
            ScreenObject *skill = Rect(QStringLiteral("Skill%1").arg(i),
                                       canvasObject,
                                       {0, 0},
                                       {0, 0},
                                       {0, 0},
                                       {20.0 + 130 * i, 920},
                                       {120, 60});
            skill->AddComponent<Image>()->SetColor(QColor(110, 60, 60));
            skill->AddComponent<Button>();
            // A strip 6 high along the bottom edge, as wide as the button.
            Rect(QStringLiteral("Cooldown"), skill, {0, 0}, {1, 0}, {0.5, 0}, {0, 0}, {0, 6})
                ->AddComponent<Image>()
                ->SetColor(QColor(250, 250, 250));
            Label(skill, QStringLiteral("太极剑"), 26);
        }

        // Chat: a strip of 30 rows, each a name tag and a line.
        ScreenObject *chat = Rect(QStringLiteral("Chat"),
                                  canvasObject,
                                  {0, 0},
                                  {0, 0},
                                  {0, 0},
                                  {20, 200},
                                  {700, 700});
        chat->AddComponent<Image>()->SetColor(QColor(25, 35, 30));
        auto *chatScroll = chat->AddComponent<ScrollRect>();
        chatScroll->horizontal = false;
        // Thirty rows of 40 make 1,200 against a visible 700, so the chat has something to scroll
        // as the log does.
        ScreenObject *chatContent
            = Rect(QStringLiteral("Content"), chat, {0, 1}, {1, 1}, {0.5, 1}, {0, 0}, {0, 30 * 40});
        chatScroll->SetContent(chatContent);
        for (int i = 0; i < 30; ++i) {
            ScreenObject *row = Rect(QStringLiteral("Line%1").arg(i),
                                     chatContent,
                                     {0, 1},
                                     {1, 1},
                                     {0.5, 1},
                                     {0, -40.0 * i},
                                     {0, 38});
            Rect(QStringLiteral("Tag"), row, {0, 0}, {0, 1}, {0, 0.5}, {0, 0}, {6, 0})
                ->AddComponent<Image>()
                ->SetColor(QColor(100, 200, 100));
            auto *line = row->AddComponent<RichTextLabel>();
            line->SetColor(QColor(235, 235, 235));
            line->SetFontSize(24);
            line->SetText(QStringLiteral("<color=#AAFFAA>[门派]</color>小龙女：古墓见 %1").arg(i));
        }
        // Must come last, since objects added after it would be missing from the reported figure.
        // The objects created in this method add up to 389, the canvas included.
        objects = Count(canvasObject);
    }

    // Counts the object itself and everything below it. A childless object gives 1, and a status
    // bar with two layers and a caption gives 4. The parent holds its children through owning
    // pointers, so the raw ones passed on here stay valid during the walk.
    static int Count(ScreenObject *o)
    {
        int n = 1;
        for (const auto &c : o->Children()) {
            n += Count(c.get());
        }
        return n;
    }
};

// One frame as the play screen has it: a new log line and a changed status value, the frame's
// layout, then painting the whole screen at the reference resolution.
void BM_PlayScreenFrame(benchmark::State &state)
{
    // The same size as the target image below, so the painting is not scaled down to a smaller
    // surface.
    Screen::SetSize(QSizeF(1080, 1920));
    // Declared before the screen and constructed before Build creates any objects; keep this order
    // when adding a benchmark.
    Engine engine;
    PlayScreen screen;
    screen.Build();
    // Lays out the whole new tree once, untimed. Without it the first measured frame would carry
    // that cost.
    engine.Step(1.0 / 60);
    QImage target(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    DrawList list;
    int frame = 0;
    for (auto _ : state) {
        screen.logItems[size_t(frame % 30)]->SetText(kLogLine.arg(frame + 30));
        // Frame 5 sets the second bar to 5/2000. The bar held 1/2000 from frame 1, so this is a
        // change as well.
        screen.statusTexts[size_t(frame % 4)]->SetText(QStringLiteral("%1/2000").arg(frame % 2000));
        // The order matters: texts first, then the step that lays them out, then the draw list,
        // which gathers the graphics as they stand. Building the list before the step would paint
        // the previous geometry.
        engine.Step(1.0 / 60);
        list.Build();
        QPainter painter(&target);
        CanvasRenderer::Render(painter, list, target.size());
        // Ends painting before the pixels are read, and frees the image for the next iteration's
        // painter, as a paint device takes one painter at a time.
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
        ++frame;
    }
    state.counters["objects"] = screen.objects;
    // Taken from the last list built, after the loop, so it adds nothing to the measured time.
    state.counters["graphics"] = double(list.items().size());
}
BENCHMARK(BM_PlayScreenFrame)->Unit(benchmark::kMillisecond);

// Layout alone (no painting): the frame's layout pass over the same tree.
void BM_PlayScreenLayout(benchmark::State &state)
{
    Screen::SetSize(QSizeF(1080, 1920));
    Engine engine;
    PlayScreen screen;
    screen.Build();
    // Settles the tree first. Nothing is changed between iterations, so the figure is for a layout
    // pass over an unchanged screen, unlike the frame benchmark with its two new texts.
    engine.Step(1.0 / 60);
    for (auto _ : state) {
        Canvas::ForceUpdateCanvases();
    }
}
BENCHMARK(BM_PlayScreenLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the application object exists, because Qt chooses its platform plugin
    // at that point. A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt removes the options it recognises from argc and argv, so the test below sees only what is
    // left.
    QApplication app(argc, argv);
    // `--screenshot FILE` saves the measured screen once, to see what the figures are about.
    if (argc == 3 && QByteArray(argv[1]) == "--screenshot") {
        // Same preparation as in the benchmarks, so the picture shows the tree they start from,
        // before any text is replaced. The single step is needed for the layout.
        Screen::SetSize(QSizeF(1080, 1920));
        Engine engine;
        PlayScreen screen;
        screen.Build();
        engine.Step(1.0 / 60);
        // Saved at half the size in each direction, which keeps the proportions. A failed save
        // becomes exit code 1, and no benchmark is run either way.
        return CanvasRenderer::SaveScreenshot(QString::fromLocal8Bit(argv[2]), QSize(540, 960)) ? 0
                                                                                                : 1;
    }
    // Reached with any other arguments, including a screenshot option without a file name or with
    // further options beside it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
