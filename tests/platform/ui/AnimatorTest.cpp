/*
 * Runs an Animator on a popup and reads the popup's scale between frames: the default state opens
 * it to full size, then Close, started by name, shrinks it to zero. Time advances through Step and
 * StepFrames alone, so frame counts stand for durations.
 */
#include "platform/ui/Animator.h"

#include "UiFixture.h"

using namespace Platform;

class Animation : public UiFixture
{
};

TEST_F(Animation, OpenGrowsAndCloseShrinksInAQuarterSecond)
{
    ScreenObject *popup = Box(QStringLiteral("Popup"), canvasObject, {0, 0}, {500, 500});
    // Starting at zero lets the check after the first frame show that the animator has already
    // raised the scale.
    popup->rect.localScale = QPointF(0, 0);
    auto *animator = popup->AddComponent<Animator>();
    EXPECT_EQ(animator->currentStateName(), QString());
    Step(); // the default state starts with the first frame
    EXPECT_EQ(animator->currentStateName(), QStringLiteral("Open"));
    EXPECT_TRUE(animator->IsName(QStringLiteral("Open")));
    // 15 frames of 1/60 s make the quarter second; the first one has run.
    double last = popup->rect.localScale.x();
    EXPECT_GT(last, 0);
    for (int frame = 2; frame <= 15; ++frame) {
        Step();
        const double now = popup->rect.localScale.x();
        EXPECT_GE(now, last);
        last = now;
        if (frame < 15) {
            EXPECT_LT(now, 1);
        }
    }
    EXPECT_DOUBLE_EQ(popup->rect.localScale.x(), 1);
    EXPECT_FALSE(animator->IsPlaying());

    ASSERT_TRUE(animator->Play(QStringLiteral("Close")));
    EXPECT_EQ(animator->currentStateName(), QStringLiteral("Close"));
    // Eight of fifteen frames leave the close part-way; eight more make 16, just past its end.
    TestSupport::StepFrames(*engine, 8);
    EXPECT_GT(popup->rect.localScale.x(), 0);
    EXPECT_LT(popup->rect.localScale.x(), 1);
    TestSupport::StepFrames(*engine, 8);
    EXPECT_DOUBLE_EQ(popup->rect.localScale.y(), 0);
    // An unknown name is refused and leaves the current state in place.
    EXPECT_FALSE(animator->Play(QStringLiteral("Missing")));
    EXPECT_EQ(animator->currentStateName(), QStringLiteral("Close"));
    QJsonObject described;
    animator->Describe(described);
    EXPECT_EQ(described.value(QStringLiteral("state")).toString(), QStringLiteral("Close"));
}
