#include "platform/ui/ScrollRect.h"

#include "UiFixture.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/VerticalLayoutGroup.h"

#include <vector>

using namespace Platform;

namespace {

class Scrolling : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ScreenObject *view = Box(QStringLiteral("Scroll View"), canvasObject, {0, 0}, {400, 400});
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        content = ScreenObject::Create(QStringLiteral("Content"), view);
        content->rect.anchorMin = QPointF(0, 1);
        content->rect.anchorMax = QPointF(1, 1);
        content->rect.pivot = QPointF(0.5, 1);
        content->rect.sizeDelta = QSizeF(0, 1000);
        scroll->SetContent(content);
        scroll->onValueChanged.AddListener([this](QPointF p) { positions.push_back(p.y()); });
        Step();
    }
    void Drag(double dy, int steps = 4)
    {
        const QPointF at(540, 960);
        events->PointerDown(at, EventSystem::Space::Canvas);
        for (int i = 1; i <= steps; ++i) {
            events->PointerMove(at + QPointF(0, dy * i / steps), EventSystem::Space::Canvas);
            Step();
        }
        events->PointerUp(at + QPointF(0, dy), EventSystem::Space::Canvas);
    }

    ScrollRect *scroll = nullptr;
    ScreenObject *content = nullptr;
    std::vector<double> positions;
};

} // namespace

TEST_F(Scrolling, NormalisedPositionMapsToContentOffset)
{
    struct Case
    {
        double normalized;
        double anchoredY; // 600 of the content is hidden
    };
    const Case cases[] = {{1, 0}, {0, 600}, {0.5, 300}, {0.25, 450}};
    for (const Case &c : cases) {
        scroll->SetVerticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(content->rect.anchoredPosition.y(), c.anchoredY, 1e-6);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalized, 1e-6);
    }
    Step();
    EXPECT_FALSE(positions.empty());
    EXPECT_NEAR(positions.back(), 0.25, 1e-6);
    QJsonObject described;
    scroll->Describe(described);
    EXPECT_NEAR(described.value(QStringLiteral("verticalNormalizedPosition")).toDouble(),
                0.25,
                1e-6);
}

TEST_F(Scrolling, ContentShorterThanTheViewDoesNotMove)
{
    content->rect.sizeDelta = QSizeF(0, 100);
    Step();
    // A short list counts as view-sized and hangs from its pivot: nothing is hidden.
    EXPECT_DOUBLE_EQ(scroll->verticalNormalizedPosition(), 0);
    for (double n : {0.0, 1.0, 0.5}) {
        scroll->SetVerticalNormalizedPosition(n);
        EXPECT_NEAR(content->rect.anchoredPosition.y(), 0, 1e-6);
    }
    // Dragging it springs back to the same place.
    Drag(140);
    EXPECT_GT(content->rect.anchoredPosition.y(), 0);
    TestSupport::StepFrames(*engine, 90);
    EXPECT_NEAR(content->rect.anchoredPosition.y(), 0, 0.5);
}

TEST_F(Scrolling, SettingThePositionLaysOutFreshContentFirst)
{
    auto *layout = content->AddComponent<VerticalLayoutGroup>();
    layout->childForceExpandHeight = false;
    content->AddComponent<ContentSizeFitter>()->verticalFit
        = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 10; ++i) {
        ScreenObject *row = ScreenObject::Create(QStringLiteral("Row"), content);
        row->AddComponent<LayoutElement>()->SetPreferredHeight(100);
    }
    // No frame has run since the rows were added: the bottom must still be the real bottom.
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(content->rect.anchoredPosition.y(), 600, 1e-6);
}

TEST_F(Scrolling, ElasticEndSpringsBackAndInertiaCoasts)
{
    // Pulling down past the top end stretches less than the finger moved, then springs back.
    Drag(-200);
    const double pulled = content->rect.anchoredPosition.y();
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -200);
    TestSupport::StepFrames(*engine, 90);
    EXPECT_NEAR(content->rect.anchoredPosition.y(), 0, 0.5);

    // A quick upward flick keeps moving after the release and slows down.
    scroll->StopMovement();
    Drag(150, 3);
    const double released = content->rect.anchoredPosition.y();
    EXPECT_GT(scroll->velocity().y(), 0);
    Step();
    const double after = content->rect.anchoredPosition.y();
    EXPECT_GT(after, released);
    TestSupport::StepFrames(*engine, 600);
    EXPECT_DOUBLE_EQ(scroll->velocity().y(), 0);
    const double y = content->rect.anchoredPosition.y();
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 600 + 0.5);

    // Clamped movement never leaves the ends.
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->SetVerticalNormalizedPosition(1);
    Drag(-300);
    EXPECT_NEAR(content->rect.anchoredPosition.y(), 0, 1e-6);
}

TEST_F(Scrolling, HorizontalAxisAndWheel)
{
    scroll->horizontal = true;
    scroll->vertical = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // A row 1400 wide hanging from the left edge: 1000 hidden to the right.
    content->rect.anchorMin = QPointF(0, 0);
    content->rect.anchorMax = QPointF(0, 1);
    content->rect.pivot = QPointF(0, 0.5);
    content->rect.sizeDelta = QSizeF(1400, 0);
    content->rect.anchoredPosition = QPointF(0, 0);
    Step();
    struct Case
    {
        double normalized;
        double anchoredX;
    };
    const Case cases[] = {{0, 0}, {1, -1000}, {0.3, -300}};
    for (const Case &c : cases) {
        scroll->SetHorizontalNormalizedPosition(c.normalized);
        EXPECT_NEAR(content->rect.anchoredPosition.x(), c.anchoredX, 1e-6);
        EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.normalized, 1e-6);
        EXPECT_DOUBLE_EQ(content->rect.anchoredPosition.y(), 0); // the other axis stays
    }
    // A finger moving left shows what is to the right.
    Drag(0);
    const QPointF at(540, 960);
    events->PointerDown(at, EventSystem::Space::Canvas);
    events->PointerMove(at - QPointF(20, 0), EventSystem::Space::Canvas);
    events->PointerMove(at - QPointF(220, 0), EventSystem::Space::Canvas);
    events->PointerUp(at - QPointF(220, 0), EventSystem::Space::Canvas);
    EXPECT_NEAR(content->rect.anchoredPosition.x(), -500, 1e-6);
    // The wheel scrolls a vertical-only view's axis too; clamped at the end.
    for (int i = 0; i < 30; ++i) {
        events->Scroll(at, QPointF(0, -40), EventSystem::Space::Canvas);
    }
    EXPECT_NEAR(content->rect.anchoredPosition.x(), -1000, 1e-6);
}
