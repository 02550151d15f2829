/*
 * Checks layout and press handling of the popup helpers on small canvas scenes that each test
 * builds for itself. Where a helper needs references, it is created inside an
 * Engine::ConstructionScope, so that it wakes with them assigned when the scope closes; the tests
 * for missing references leave some or all of them out. ContainerResizer is checked without
 * stepping a frame, while the height refit waits for the next one. The button test sends pointer
 * events through the EventSystem and steps a frame after each move.
 */
#include "PopupTestScene.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/AutoHeightBackground.h"
#include "popups/ContainerResizer.h"
#include "popups/ContentPanelController.h"
#include "popups/NonClickableDuringScrollButton.h"
#include "text/CustomTagProcessor.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::kFrame;
using TestSupport::StepFrames;

namespace {

// Sets sizeDelta, which equals the real size while the anchors coincide. Once a helper stretches
// the anchors, the same value is added to the parent's size instead.
ScreenObject *FixedRect(ScreenObject *parent, const QString &name, QSizeF size)
{
    ScreenObject *object = ScreenObject::Create(name, parent);
    object->rect.sizeDelta = size;
    return object;
}

} // namespace

// Height is the parent's less the first container and two margins, never below 0; position is
// minus the first container's height and one margin. With 1000, 300 and 20 that gives 1000 - 300 -
// 40 = 660 and -320. An inactive first container counts as 0 high, giving 960 and -20, and a first
// of 600 in a parent of 500 gives height 0 at -620.
struct ResizeCase
{
    const char *name;
    double parentHeight;
    double firstHeight;
    bool firstActive;
    float margin;
    double height;   // of the second container
    double position; // its vertical anchored position
};

class ContainerResizerNumbers : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(ContainerResizerNumbers, FitsTheSecondBelowTheFirst)
{
    const ResizeCase &c = GetParam();
    Engine engine;
    PopupTestScene scene(false);
    ScreenObject *parent = FixedRect(scene.canvas, "Parent", QSizeF(800, c.parentHeight));
    ScreenObject *first = FixedRect(parent, "First", QSizeF(800, c.firstHeight));
    first->SetActive(c.firstActive);
    ScreenObject *second = FixedRect(parent, "Second", QSizeF(0, 10));
    // The refit must keep this horizontal offset of 35 and replace just the vertical one.
    second->rect.anchoredPosition = QPointF(35, 0);
    Utils::ContainerResizer *resizer = nullptr;
    {
        Engine::ConstructionScope scope;
        resizer = ScreenObject::Create("Resizer", scene.canvas)
                      ->AddComponent<Utils::ContainerResizer>();
        resizer->firstContainer = first->Ref();
        resizer->secondContainer = second->Ref();
        resizer->parentContainer = parent->Ref();
        resizer->verticalMargin = c.margin;
    }
    EXPECT_EQ(RectUtility::Size(second).height(), c.height);
    EXPECT_EQ(second->rect.anchoredPosition, QPointF(35, c.position));
    EXPECT_EQ(second->rect.anchorMin, QPointF(0, 1));
    EXPECT_EQ(second->rect.anchorMax, QPointF(1, 1));
    EXPECT_EQ(second->rect.pivot, QPointF(0.5, 1));
    // Spans the parent's width and hangs from its top edge.
    const QRectF inParent = second->rect.RectInParent(QSizeF(800, c.parentHeight));
    EXPECT_EQ(inParent.width(), 800);
    // Here y grows upward, so QRectF::bottom(), which is y plus height, is the upper edge: 1000 -
    // 320 = 680 in the first case.
    EXPECT_EQ(inParent.bottom(), c.parentHeight - (c.position < 0 ? -c.position : 0));

    // Toggling the first container and refitting follows it.
    first->SetActive(!c.firstActive);
    resizer->AdjustLayout();
    // The height that counts after the toggle: a container that was active is now hidden and takes
    // no room, and the reverse.
    const double f = c.firstActive ? 0 : c.firstHeight;
    EXPECT_EQ(second->rect.anchoredPosition.y(), -(f + c.margin));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers,
    ContainerResizerNumbers,
    ::testing::Values(ResizeCase{"FirstActive", 1000, 300, true, 20, 660, -320},
                      ResizeCase{"FirstInactive", 1000, 300, false, 20, 960, -20},
                      ResizeCase{"NoMargin", 1000, 250, true, 0, 750, -250},
                      ResizeCase{"FirstTallerThanParent", 500, 600, true, 20, 0, -620}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ContainerResizer, SwitchesItselfOffWithoutItsRectangles)
{
    Engine engine;
    PopupTestScene scene(true);
    Utils::ContainerResizer *resizer = nullptr;
    {
        Engine::ConstructionScope scope;
        resizer = ScreenObject::Create("Resizer", scene.canvas)
                      ->AddComponent<Utils::ContainerResizer>();
        // Just one of the three references is set; the missing two must produce a single error
        // between them and leave the component disabled.
        resizer->firstContainer = scene.canvas->Ref();
    }
    EXPECT_FALSE(resizer->enabled());
    EXPECT_EQ(scene.Count("ContainerResizer: One or more RectTransforms are not assigned.",
                          LogLevel::Error),
              1);
}

struct PaddingCase
{
    const char *name;
    float vertical;
    float horizontal;
    const char *text;
};

class AutoHeight : public ::testing::TestWithParam<PaddingCase>
{
};

// The helper first stretches the text over the background, so the text's width, and with it the
// wrapping, follows from the background: 600 less twice the horizontal padding, which is 540, 440
// and 600 for the three cases. The height then runs the other way, from the wrapped text to the
// background.
TEST_P(AutoHeight, BackgroundIsTheTextsHeightPlusPadding)
{
    const PaddingCase &c = GetParam();
    Engine engine;
    PopupTestScene scene(true);
    ScreenObject *background = FixedRect(scene.canvas, "Background", QSizeF(600, 40));
    background->rect.pivot = QPointF(0.5, 1);
    Utils::AutoHeightBackground *fit = nullptr;
    RichTextLabel *label = nullptr;
    {
        Engine::ConstructionScope scope;
        ScreenObject *text = FixedRect(background, "Text", QSizeF(10, 10));
        label = text->AddComponent<RichTextLabel>();
        label->SetFontSize(30);
        label->SetText(QString::fromUtf8(c.text));
        fit = background->AddComponent<Utils::AutoHeightBackground>();
        fit->textComponent = label->RefAs<RichTextLabel>();
        fit->verticalPadding = c.vertical;
        fit->horizontalPadding = c.horizontal;
    }
    ScreenObject *text = label->gameObject();
    // The text is stretched over the background, inset by the paddings.
    EXPECT_EQ(text->rect.anchorMin, QPointF(0, 0));
    EXPECT_EQ(text->rect.anchorMax, QPointF(1, 1));
    EXPECT_EQ(text->rect.anchoredPosition, QPointF(0, 0));
    EXPECT_EQ(RectUtility::Size(text).width(), 600 - 2 * c.horizontal);

    fit->UpdateHeight();
    // The refit waits for the canvas's layout: asked twice (as it became active, and now), it
    // happens once, in the next frame.
    EXPECT_TRUE(fit->RefitPending());
    // The height must still be the old 40 at this point, as the refit is merely pending.
    EXPECT_EQ(RectUtility::Size(background).height(), 40);
    engine.Step(1.0 / 60);
    EXPECT_FALSE(fit->RefitPending());
    const double textHeight = label->preferredHeight();
    ASSERT_GT(textHeight, 0);
    EXPECT_DOUBLE_EQ(RectUtility::Size(background).height(), textHeight + 2 * c.vertical);
    EXPECT_EQ(RectUtility::Size(background).width(), 600);
    EXPECT_EQ(
        scene.Count(QStringLiteral("[AutoHeightBackground] Updated height to %1 for Background")
                        .arg(textHeight + 2 * c.vertical)),
        1);

    // More text makes it taller; becoming active again refits.
    label->SetText(label->text() + QStringLiteral("\n第二行\n第三行"));
    background->SetActive(false);
    background->SetActive(true);
    engine.Step(1.0 / 60);
    // Makes sure the added lines really changed the wanted height; without that, the next check
    // could pass on a stale value.
    EXPECT_GT(label->preferredHeight(), textHeight);
    EXPECT_DOUBLE_EQ(RectUtility::Size(background).height(),
                     label->preferredHeight() + 2 * c.vertical);
}

INSTANTIATE_TEST_SUITE_P(
    Paddings,
    AutoHeight,
    ::testing::Values(
        PaddingCase{"Defaults", 30, 30, "一行字"},
        PaddingCase{"Wide", 10, 80, "风起于青萍之末，浪成于微澜之间。少年提剑出门去。"},
        PaddingCase{"NoPadding", 0, 0, "<color=#ff0000>红</color>字"}),
    [](const auto &info) { return std::string(info.param.name); });

// gtest runs the parameterised tests under the prefixed name Paddings/AutoHeight, so this plain
// TEST can share the name AutoHeight without mixing fixture classes in one suite.
TEST(AutoHeight, MissingTextIsADebugError)
{
    Engine engine;
    PopupTestScene scene(true);
    ScreenObject *background = FixedRect(scene.canvas, "Lonely", QSizeF(600, 40));
    auto *fit = background->AddComponent<Utils::AutoHeightBackground>();
    fit->UpdateHeight();
    // Without a text there is nothing to measure, and the old height must stay.
    EXPECT_EQ(RectUtility::Size(background).height(), 40);
    EXPECT_EQ(scene.Count("[AutoHeightBackground] Text component reference is missing on Lonely!",
                          LogLevel::Error),
              1);
}

TEST(ContentPanel, ShowsTitleAsGivenAndBodyConvertedAndRefits)
{
    Engine engine;
    PopupTestScene scene(true);
    Utils::ContentPanelController *panel = nullptr;
    RichTextLabel *title = nullptr;
    RichTextLabel *body = nullptr;
    ScreenObject *background = nullptr;
    {
        Engine::ConstructionScope scope;
        ScreenObject *root = FixedRect(scene.canvas, "Section", QSizeF(700, 400));
        title = FixedRect(root, "Title", QSizeF(700, 50))->AddComponent<RichTextLabel>();
        background = FixedRect(root, "Background", QSizeF(700, 10));
        body = FixedRect(background, "Body", QSizeF(10, 10))->AddComponent<RichTextLabel>();
        auto *fit = background->AddComponent<Utils::AutoHeightBackground>();
        fit->textComponent = body->RefAs<RichTextLabel>();
        panel = root->AddComponent<Utils::ContentPanelController>();
        panel->titleText = title->RefAs<RichTextLabel>();
        panel->contentText = body->RefAs<RichTextLabel>();
        panel->contentBackground = background->Ref();
    }
    // The test never assigns autoHeightBackground; the panel has to find it through
    // contentBackground when it wakes.
    ASSERT_TRUE(panel->autoHeightBackground.IsAlive());
    const QString raw = QStringLiteral("\x1b[31m门派\x1b[0m：无\n状态：良好");
    panel->SetContent(QStringLiteral("<b>基本</b>"), raw);
    engine.Step(1.0 / 60);
    EXPECT_EQ(title->text(), QStringLiteral("<b>基本</b>"));
    EXPECT_EQ(body->text(), CustomTagProcessor::PreprocessCustomTags(raw));
    EXPECT_EQ(body->plainText().contains(QChar(0x1b)), false);
    // The paddings were left at their defaults, so 60 is twice a vertical padding of 30.
    EXPECT_DOUBLE_EQ(RectUtility::Size(background).height(), body->preferredHeight() + 60);
}

TEST(ContentPanel, MissingPartsAreDebugErrors)
{
    Engine engine;
    PopupTestScene scene(true);
    // Created outside a construction scope, so the panel wakes with nothing assigned. The later
    // SetContent must not log the same errors again, hence a count of one for each line.
    auto *panel = ScreenObject::Create("Empty", scene.canvas)
                      ->AddComponent<Utils::ContentPanelController>();
    panel->SetContent("t", "c"); // nothing to fill, nothing breaks
    for (const char *line : {"[ContentPanelController] Title Text is missing!",
                             "[ContentPanelController] Content Text is missing!",
                             "[ContentPanelController] Content Background is missing!"}) {
        EXPECT_EQ(scene.Count(line, LogLevel::Error), 1) << line;
    }
}

// A list row inside a scroll view: a tap runs it once; a press that scrolls the list, or
// that leaves the row, does not.
struct GestureCase
{
    const char *name;
    // Each point is measured from the row's centre and not from the previous point, so (0, 0)
    // means back at the start.
    std::vector<QPointF> path; // canvas points after the press at the row's centre
    int actions;
    bool scrolled;
};

class ScrollButton : public ::testing::TestWithParam<GestureCase>
{
};

TEST_P(ScrollButton, RunsOnlyForAPressThatStayed)
{
    const GestureCase &c = GetParam();
    Engine engine;
    PopupTestScene scene(false);
    EventSystem &events = EventSystem::Ensure();
    ScreenObject *view = nullptr;
    ScreenObject *content = nullptr;
    ScreenObject *row = nullptr;
    ScrollRect *scroll = nullptr;
    Utils::NonClickableDuringScrollButton *button = nullptr;
    {
        Engine::ConstructionScope scope;
        view = FixedRect(scene.canvas, "List", QSizeF(600, 600));
        view->AddComponent<Image>()->SetColor(QColor(20, 20, 20));
        content = FixedRect(view, "Content", QSizeF(600, 2000));
        content->rect.anchorMin = QPointF(0, 1);
        content->rect.anchorMax = QPointF(1, 1);
        content->rect.pivot = QPointF(0.5, 1);
        // The size is set again after the anchors were stretched: the 600 given at creation would
        // now be added to the view's 600 and make the content 1200 wide.
        content->rect.sizeDelta = QSizeF(0, 2000);
        scroll = view->AddComponent<ScrollRect>();
        // With sideways scrolling off, a horizontal slide leaves the content in place. Without
        // inertia the content does not glide on after the release, so the position read at the end
        // comes from the drag itself.
        scroll->horizontal = false;
        scroll->inertia = false;
        scroll->SetContent(content);
        row = FixedRect(content, "Row", QSizeF(600, 100));
        row->rect.anchorMin = row->rect.anchorMax = QPointF(0.5, 1);
        row->rect.pivot = QPointF(0.5, 1);
        // The row's top lies 250 below the content's top and the row is 100 high, so its centre is
        // 300 down, the middle of the 600 high view.
        row->rect.anchoredPosition = QPointF(0, -250);
        row->AddComponent<Image>()->SetColor(QColor(60, 60, 60));
        button = row->AddComponent<Utils::NonClickableDuringScrollButton>();
    }
    int actions = 0;
    button->onClick.AddListener([&actions] { ++actions; });
    engine.Step(kFrame);

    const QPointF centre = RectUtility::CanvasRect(row).center();
    // Read after the first frame, so that settling of the layout is not mistaken for scrolling.
    const QPointF contentStart = content->rect.anchoredPosition;
    events.PointerDown(centre, EventSystem::Space::Canvas);
    // Starts at the centre so that an empty path releases where it pressed; otherwise the release
    // happens at the last point of the path.
    QPointF at = centre;
    for (const QPointF &step : c.path) {
        at = centre + step;
        events.PointerMove(at, EventSystem::Space::Canvas);
        engine.Step(kFrame);
    }
    events.PointerUp(at, EventSystem::Space::Canvas);
    engine.Step(kFrame);
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(content->rect.anchoredPosition != contentStart, c.scrolled);
}

// A wobble ending at (3, 2), under 4 units from the press, still counts as a tap and must not
// scroll. ScrollAndComeBack releases over the press point, yet the scroll in between cancels the
// tap, and the content is expected to end away from its start. SlideOffSideways moves 400 where
// half the row is 300, so the release falls outside the row, and nothing scrolls.
INSTANTIATE_TEST_SUITE_P(
    Gestures,
    ScrollButton,
    ::testing::Values(
        GestureCase{"TapInPlace", {}, 1, false},
        GestureCase{"SmallWobble", {QPointF(2, 1), QPointF(3, 2)}, 1, false},
        GestureCase{"ScrollTheList", {QPointF(0, 20), QPointF(0, 60), QPointF(0, 120)}, 0, true},
        GestureCase{"ScrollAndComeBack", {QPointF(0, 80), QPointF(0, 0)}, 0, true},
        GestureCase{"SlideOffSideways", {QPointF(400, 0)}, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });
