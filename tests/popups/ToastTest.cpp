/*
 * Tests how a toast fades in, stays, fades out and is destroyed, by stepping the engine in frames
 * of 1/60 second and reading the alpha of its CanvasGroup. Lifetimes are counted in frames with a
 * tolerance of two or three, and weak references tell when a toast is gone. Further tests cover
 * overlapping toasts, early closing or destruction, a scene change, and the errors logged when the
 * canvas or template is absent.
 */
#include "popups/Toast.h"

#include "PopupTestScene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RichTextLabel.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::kFrame;
using TestSupport::StepFrames;

namespace {

// Frames from ShowToast until the toast is gone, stepping at 60 frames per second.
int FramesToLive(Engine &engine, const WeakRef<ScreenObject> &toast, int limit = 2000)
{
    // The limit ends the loop for a toast that stays alive; the count of 2000 is then far outside
    // what the tests accept.
    int frames = 0;
    while (toast.IsAlive() && frames < limit) {
        engine.Step(kFrame);
        ++frames;
    }
    return frames;
}

} // namespace

struct LifeCase
{
    const char *name;
    float displayTime;
    float fadeSpeed;
    // With Defaults, fades at 2 per second take 30 frames each and 2 seconds on show take 120, so
    // 30 + 120 + 30 = 180.
    int frames; // fade-in + shown + fade-out at 60 frames per second
};

class ToastLife : public ::testing::TestWithParam<LifeCase>
{
};

TEST_P(ToastLife, FadesInStaysFadesOutAndGoes)
{
    const LifeCase &c = GetParam();
    Engine engine;
    PopupTestScene scene(false);
    engine.Step(kFrame);
    ScreenObject *object = scene.manager->ShowToastAtCenter("已保存");
    ASSERT_NE(object, nullptr);
    auto *toast = object->GetComponent<Toast>();
    // Set before the toast's first frame, so the whole cycle runs with these values.
    toast->displayTime = c.displayTime;
    toast->fadeSpeed = c.fadeSpeed;
    auto *group = object->GetComponent<CanvasGroup>();
    const int fade = int(std::ceil(60.0 / c.fadeSpeed));

    engine.Step(kFrame);
    EXPECT_NEAR(group->alpha(), kFrame * c.fadeSpeed, 1e-6);
    // With a fade of 30 frames this makes 15 in all, and alpha is 15 / 30. With a fade of 15 it
    // makes 7 in all, and 7 / 15 = 0.467 still lies within the 0.05 allowed.
    StepFrames(engine, fade / 2 - 1);
    EXPECT_NEAR(group->alpha(), 0.5, 0.05);
    // Runs one or two frames past the end of the fade: 15 + 17 = 32 of 30, or 7 + 9 = 16 of 15.
    StepFrames(engine, fade / 2 + 2);
    EXPECT_EQ(group->alpha(), 1.0);
    // Stops a little before the fade-out: for Defaults at 32 + 116 = 148, with the fade due near
    // frame 150.
    StepFrames(engine, int(c.displayTime * 60) - 4);
    EXPECT_EQ(group->alpha(), 1.0);
    const int stepped = 1 + (fade / 2 - 1) + (fade / 2 + 2) + int(c.displayTime * 60) - 4;
    const int lived = stepped + FramesToLive(engine, object->Ref());
    EXPECT_NEAR(lived, c.frames, 3);
}

INSTANTIATE_TEST_SUITE_P(Settings,
                         ToastLife,
                         ::testing::Values(LifeCase{"Defaults", 2, 2, 180},
                                           LifeCase{"QuickFades", 1, 4, 90},
                                           LifeCase{"SlowFades", 0.5f, 1, 150}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Toast, OverlappingToastsKeepTheirOwnClocks)
{
    Engine engine;
    PopupTestScene scene(false);
    engine.Step(kFrame);
    WeakRef<ScreenObject> first = scene.manager->ShowToastAtTop("一")->Ref();
    StepFrames(engine, 60);
    ScreenObject *second = scene.manager->ShowToastAtBottom("二");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first.IsAlive());
    EXPECT_EQ(first->rect.anchoredPosition, QPointF(0, 200));
    EXPECT_EQ(second->rect.anchoredPosition, QPointF(0, -200));
    EXPECT_EQ(PopupTestScene::LiveChildren(scene.canvas, PopupTemplates::kToast), 2);
    // Toasts are never listed as popups.
    EXPECT_TRUE(scene.manager->activePopups.empty());
    // Of its 180 frames the first toast has used 60. The second started 60 frames later, so it has
    // about 60 left once the first is gone.
    const int firstLeft = FramesToLive(engine, first);
    EXPECT_NEAR(firstLeft, 120, 3);
    WeakRef<ScreenObject> secondRef = second->Ref();
    EXPECT_TRUE(secondRef.IsAlive());
    EXPECT_NEAR(FramesToLive(engine, secondRef), 60, 3);
}

TEST(Toast, MessagePositionAndCloseNow)
{
    Engine engine;
    PopupTestScene scene(false);
    engine.Step(kFrame);
    ScreenObject *plain = scene.manager->ShowToast("内力不足");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Parent(), scene.canvas);
    EXPECT_EQ(plain->SiblingIndex(), scene.canvas->ChildCount() - 1);
    // Without a position the template's stays.
    EXPECT_EQ(plain->rect.anchoredPosition, QPointF(0, -360));
    auto *toast = plain->GetComponent<Toast>();
    EXPECT_EQ(toast->messageText->plainText(), "内力不足");

    StepFrames(engine, 40); // fully shown
    toast->CloseToast();
    // Closing skips the remaining display time: only the fade of about 30 frames is left, not the
    // 140 or so of the full cycle.
    EXPECT_NEAR(FramesToLive(engine, plain->Ref()), 31, 2);
}

TEST(Toast, ErrorsWithoutTemplateOrCanvasAndFindsANewCanvas)
{
    Engine engine;
    engine.RegisterScene("Next", [] { PopupTestScene::MakeCanvas(); });
    engine.RegisterScene("Bare", [] { ScreenObject::Create("Nothing"); });
    PopupTestScene scene(false);
    engine.Step(kFrame);

    engine.LoadScene("Next");
    StepFrames(engine, 2);
    ScreenObject *toast = scene.manager->ShowToastAtCenter("换了场景");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->Parent(), engine.FindByName("Canvas"));

    engine.LoadScene("Bare");
    StepFrames(engine, 2);
    EXPECT_EQ(scene.manager->ShowToastAtCenter("无画布"), nullptr);
    EXPECT_EQ(scene.Count("Cannot find Canvas in the scene!", LogLevel::Error), 1);

    // The Bare scene is still loaded, so template and canvas are both absent here, and the error
    // counted is the one about the template.
    scene.manager->toastPrefab.clear();
    EXPECT_EQ(scene.manager->ShowToastAtCenter("无模板"), nullptr);
    EXPECT_EQ(scene.Count("Toast prefab is not assigned in PopupManager!", LogLevel::Error), 1);
}

TEST(Toast, DestroyedEarlyStopsItsTasks)
{
    Engine engine;
    PopupTestScene scene(false);
    engine.Step(kFrame);
    ScreenObject *toast = scene.manager->ShowToastAtCenter("转瞬即逝");
    StepFrames(engine, 5);
    const std::size_t withToast = engine.Tasks().LiveCount();
    engine.Destroy(toast);
    StepFrames(engine, 2);
    EXPECT_LT(engine.Tasks().LiveCount(), withToast);
    // Longer than a full 180-frame cycle, so a task that outlived the toast would get to run
    // within the test.
    StepFrames(engine, 200);
}

TEST(Toast, WithoutAutoDestroyStaysUntilClosed)
{
    Engine engine;
    PopupTestScene scene(false);
    engine.Step(kFrame);
    ScreenObject *object = scene.manager->ShowToastAtCenter("请稍候……");
    auto *toast = object->GetComponent<Toast>();
    toast->autoDestroy = false; // before its first frame, when the cycle would start
    StepFrames(engine, 600);
    ASSERT_FALSE(object->IsDestroyed());
    EXPECT_EQ(object->GetComponent<CanvasGroup>()->alpha(), 1.0);
    toast->CloseToast();
    toast->CloseToast(); // a second call does not start a second fade
    EXPECT_NEAR(FramesToLive(engine, object->Ref()), 30, 2);
}
