#include "popups/PanelLog.h"

#include "PopupTestScene.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::kFrame;

namespace {

// A panel as the server-fed panels have it: a log view 300 units tall whose one label grows
// with its lines, and the log redrawn from the panel's Update.
class LogPanel final : public Component
{
public:
    explicit LogPanel(PanelLog::Form form) : log(form, infoText, infoScrollRect) {}
    WeakRef<RichTextLabel> infoText;
    WeakRef<ScrollRect> infoScrollRect;
    PanelLog log;
    int scrolledUpdates = 0;

protected:
    void Update() override { scrolledUpdates += log.Update(*this) ? 1 : 0; }
};

LogPanel *MakePanel(ScreenObject *canvas, PanelLog::Form form)
{
    Engine::ConstructionScope scope;
    ScreenObject *view = ScreenObject::Create("LogView", canvas);
    view->rect.sizeDelta = QSizeF(800, 300);
    auto *scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    ScreenObject *text = ScreenObject::Create("InfoText", view);
    text->rect.anchorMin = QPointF(0, 1);
    text->rect.anchorMax = QPointF(1, 1);
    text->rect.pivot = QPointF(0.5, 1);
    text->rect.sizeDelta = QSizeF(0, 0);
    scroll->SetContent(text);
    text->AddComponent<ContentSizeFitter>()->verticalFit
        = ContentSizeFitter::FitMode::PreferredSize;
    auto *label = text->AddComponent<RichTextLabel>();
    label->SetFontSize(26);
    auto *panel = view->AddComponent<LogPanel>(form);
    panel->infoText = label->RefAs<RichTextLabel>();
    panel->infoScrollRect = scroll->RefAs<ScrollRect>();
    return panel;
}

struct FormCase
{
    const char *name;
    PanelLog::Form form;
    int framesToSecondRedraw; // after a line arrives in the frame following a redraw
    bool scrollsAtOnce;
};

const FormCase kForms[] = {
    {"Appending", PanelLog::Form::Appending, 1, true},
    {"Bounded",
     PanelLog::Form::Bounded,
     5,
     false}, // 0.1 s after the redraw, the still frame included
};

class PanelLogForms : public ::testing::TestWithParam<FormCase>
{
};

// The fault this guards against: a label laid out again whole for every line, with every line
// kept, so a panel left open under a stream of text slows every frame without bound.
TEST_P(PanelLogForms, AStreamCostsOneRedrawPerFrameOfTheNewestLinesOnly)
{
    const FormCase &c = GetParam();
    Engine engine;
    PopupTestScene scene(false);
    LogPanel *panel = MakePanel(scene.canvas, c.form);
    for (int i = 0; i < 10; ++i) {
        engine.Step(kFrame); // the bounded form's interval has passed
    }
    for (int i = 1; i <= 4000; ++i) {
        panel->log.Add(QStringLiteral("第%1行").arg(i));
    }
    panel->log.Add(QString());
    EXPECT_EQ(panel->log.redraws(), 0) << "nothing is laid out while lines arrive";
    engine.Step(kFrame);
    EXPECT_EQ(panel->log.redraws(), 1);
    EXPECT_FALSE(panel->log.pending());
    const QStringList shown = panel->infoText->plainText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 101); // the newest 100 and the line feed after the last
    EXPECT_EQ(shown.front(), QStringLiteral("第3901行"));
    EXPECT_EQ(shown[99], QStringLiteral("第4000行"));
    EXPECT_EQ(panel->scrolledUpdates, c.scrollsAtOnce ? 1 : 0);

    // A still frame costs nothing; the next line is drawn in its frame or after the interval.
    engine.Step(kFrame);
    EXPECT_EQ(panel->log.redraws(), 1);
    panel->log.Add(QStringLiteral("第4001行"));
    int frames = 0;
    while (panel->log.redraws() == 1 && frames < 60) {
        engine.Step(kFrame);
        ++frames;
    }
    EXPECT_EQ(frames, c.framesToSecondRedraw);
    EXPECT_TRUE(panel->infoText->plainText().startsWith(QStringLiteral("第3902行\n")));

    // Either way the log rests on its newest line once the frame after the redraw has run.
    engine.Step(kFrame);
    Canvas::ForceUpdateCanvases();
    EXPECT_GT(RectUtility::Size(panel->infoText->gameObject()).height(), 300);
    EXPECT_NEAR(panel->infoScrollRect->verticalNormalizedPosition(), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Forms, PanelLogForms, ::testing::ValuesIn(kForms), [](const auto &info) {
    return std::string(info.param.name);
});

} // namespace
