/*
 * Drives the event system with scripted taps, drags, holds and keys, and checks which handlers run
 * and how often. A test builds objects on the fixture's canvas, adds components whose listeners or
 * counters record what reached them, steps frames so the new layout is in place, and then sends
 * input through `events`. Clicks, long presses and back keys are table driven: a case struct holds
 * the input and the expected counts, and one parameterised body runs it. Hit testing shares two
 * overlapping buttons whose listeners write to a common log. Positions are mostly canvas units
 * with y pointing up, while the link test taps at screen points taken from the label.
 */
#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"

#include <ostream>
#include <string>
#include <vector>

using namespace Platform;

namespace {

// The button under test sits at the canvas centre (540, 960), 200 x 100.
constexpr QPointF kCentre(540, 960);
// 340 above the centre, well past the button's upper edge at 960 + 50 = 1010.
constexpr QPointF kOutside(540, 1300);

// One scripted input. A list of these is replayed in order by RunSteps, which lets a whole gesture
// be written as table data.
struct PointerStep
{
    enum Kind
    {
        Down,
        Move,
        Up,
        Hold // frames pass (`at.x()` of them) with the pointer where it is
    } kind;
    // A canvas position for Down, Move and Up. For Hold, x carries a frame count and y is ignored.
    QPointF at;
};

// A gesture and the number of clicks it must produce on the 200 x 100 button at the centre.
struct ClickCase
{
    // Becomes part of the generated test name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char *name;
    std::vector<PointerStep> steps;
    int clicks;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClickCase. Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const ClickCase &c, std::ostream *os)
{
    *os << c.name;
}

// The button spans x 440 to 640 and y 910 to 1010. The 60 unit move therefore ends at x 600, still
// inside, and must click, whereas a trip to kOutside gives up the click even if the pointer comes
// back before the release. The last two cases send a second Down with no Up between, as when a
// release got lost: the newer press replaces the older one, and the older one must not count as a
// click.
const ClickCase kClickCases[] = {
    {"PressReleaseInPlace", {{PointerStep::Down, kCentre}, {PointerStep::Up, kCentre}}, 1},
    {"SmallWobbleStillClicks",
     {{PointerStep::Down, kCentre},
      {PointerStep::Move, kCentre + QPointF(4, 3)},
      {PointerStep::Up, kCentre + QPointF(4, 3)}},
     1},
    {"MovedWithinButtonClicks",
     {{PointerStep::Down, kCentre},
      {PointerStep::Move, kCentre + QPointF(60, 0)},
      {PointerStep::Up, kCentre + QPointF(60, 0)}},
     1},
    {"ReleasedOutsideDoesNot",
     {{PointerStep::Down, kCentre}, {PointerStep::Move, kOutside}, {PointerStep::Up, kOutside}},
     0},
    {"LeftAndCameBackDoesNot",
     {{PointerStep::Down, kCentre},
      {PointerStep::Move, kOutside},
      {PointerStep::Move, kCentre},
      {PointerStep::Up, kCentre}},
     0},
    {"ReleaseOnlyDoesNot", {{PointerStep::Down, kOutside}, {PointerStep::Up, kCentre}}, 0},
    {"JumpOutOnReleaseDoesNot", {{PointerStep::Down, kCentre}, {PointerStep::Up, kOutside}}, 0},
    {"LostReleaseThenTapClicksOnce",
     {{PointerStep::Down, kOutside}, {PointerStep::Down, kCentre}, {PointerStep::Up, kCentre}},
     1},
    {"SecondPressReleasesTheFirstWithoutClick",
     {{PointerStep::Down, kCentre}, {PointerStep::Down, kOutside}, {PointerStep::Up, kOutside}},
     0},
};

// The UI fixture combined with a ClickCase parameter; the test body reads the case through
// GetParam().
class Clicks : public UiFixture, public ::testing::WithParamInterface<ClickCase>
{
};

// Replays the steps on one pointer in canvas space. `engine` is dereferenced for Hold steps alone,
// so it may stay null for a list without them, as in kClickCases; a list that holds must pass the
// engine.
void RunSteps(EventSystem &events, const std::vector<PointerStep> &steps, Engine *engine = nullptr)
{
    for (const PointerStep &s : steps) {
        switch (s.kind) {
        case PointerStep::Hold:
            // The frame count travels as a floating-point x coordinate and is turned back into an
            // integer here.
            TestSupport::StepFrames(*engine, int(s.at.x()));
            break;
        case PointerStep::Down:
            events.PointerDown(s.at, EventSystem::Space::Canvas);
            break;
        case PointerStep::Move:
            events.PointerMove(s.at, EventSystem::Space::Canvas);
            break;
        case PointerStep::Up:
            events.PointerUp(s.at, EventSystem::Space::Canvas);
            break;
        }
    }
}

} // namespace

TEST_P(Clicks, ClickOnlyWhenPressAndReleaseStayOnTheButton)
{
    // Box takes an offset from the parent's centre and a size, so {0, 0} puts the button at
    // kCentre.
    ScreenObject *object = Box(QStringLiteral("Button"), canvasObject, {0, 0}, {200, 100});
    auto *button = object->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&clicks] { ++clicks; });
    // Let a frame pass before the first press so that the new button is laid out and can be hit.
    Step();
    RunSteps(*events, GetParam().steps);
    EXPECT_EQ(clicks, GetParam().clicks);
    // Whatever the gesture was, the button must not stay stuck in its pressed state, including
    // when the release fell outside it or a second press cut in.
    EXPECT_FALSE(button->IsPressed());
}

// The last argument turns a case into its test name suffix, so a failure reads as the case name
// rather than an index.
INSTANTIATE_TEST_SUITE_P(Cases, Clicks, ::testing::ValuesIn(kClickCases), [](const auto &info) {
    return std::string(info.param.name);
});

namespace {

// Counts long presses. Its presence on the object is what makes the object take long presses, so
// leaving it off gives the case without a handler.
class LongPresses final : public Component, public ILongPressHandler
{
public:
    int count = 0;
    void OnLongPress(PointerEventData &) override { ++count; }
};

// Like ClickCase, but with time: the same press may end as a long press or as a click, and both
// counts are checked.
struct LongPressCase
{
    const char *name;
    std::vector<PointerStep> steps; // frames of 1/60 s; a long press takes 30
    bool handler;                   // the button also takes long presses
    int longPresses;
    int clicks;
};

void PrintTo(const LongPressCase &c, std::ostream *os)
{
    *os << c.name;
}

// Packs a frame count into the x coordinate of a step, where RunSteps reads it back. Hold(36) is
// 0.6 s at 60 frames a second.
constexpr PointerStep Hold(int frames)
{
    return {PointerStep::Hold, QPointF(frames, 0)};
}

// The holds are chosen around the limit of 30 frames: 36 is over it and 24 is under. Two presses
// of 18, or 20 before and 20 after a lost release, would pass 30 if added together (36 and 40), so
// those cases show that the count restarts with a new press. For the slop, (4, 3) is a distance of
// 5 and is tolerated, while 20 is too far and gives up the long press even after the pointer
// returns; that press can still click because it stayed on the button.
const LongPressCase kLongPressCases[] = {
    {"HeldStillIsALongPressNotAClick",
     {{PointerStep::Down, kCentre}, Hold(36), {PointerStep::Up, kCentre}},
     true,
     1,
     0},
    {"ReleasedEarlyClicks",
     {{PointerStep::Down, kCentre}, Hold(24), {PointerStep::Up, kCentre}},
     true,
     0,
     1},
    {"WobbleWithinTheSlop",
     {{PointerStep::Down, kCentre},
      {PointerStep::Move, kCentre + QPointF(4, 3)},
      Hold(36),
      {PointerStep::Up, kCentre + QPointF(4, 3)}},
     true,
     1,
     0},
    {"MovedBeyondTheSlopAndBackGivesItUp",
     {{PointerStep::Down, kCentre},
      {PointerStep::Move, kCentre + QPointF(20, 0)},
      {PointerStep::Move, kCentre},
      Hold(36),
      {PointerStep::Up, kCentre}},
     true,
     0,
     1},
    {"ShortPressesDoNotAddUp",
     {{PointerStep::Down, kCentre},
      Hold(18),
      {PointerStep::Up, kCentre},
      {PointerStep::Down, kCentre},
      Hold(18),
      {PointerStep::Up, kCentre}},
     true,
     0,
     2},
    {"LostReleaseStartsOver",
     {{PointerStep::Down, kCentre},
      Hold(20),
      {PointerStep::Down, kCentre},
      Hold(20),
      {PointerStep::Up, kCentre}},
     true,
     0,
     1},
    {"HeldWithoutAHandlerStillClicks",
     {{PointerStep::Down, kCentre}, Hold(36), {PointerStep::Up, kCentre}},
     false,
     0,
     1},
};

class LongPress : public UiFixture, public ::testing::WithParamInterface<LongPressCase>
{
};

} // namespace

TEST_P(LongPress, HeldInPlaceForTheTimeInsteadOfClicking)
{
    const LongPressCase &c = GetParam();
    ScreenObject *object = Box(QStringLiteral("Button"), canvasObject, {0, 0}, {200, 100});
    int clicks = 0;
    object->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });
    // Null for the case without a handler, which is why the check below falls back to 0.
    LongPresses *presses = c.handler ? object->AddComponent<LongPresses>() : nullptr;
    Step();
    // The engine is needed here because these lists contain Hold steps.
    RunSteps(*events, c.steps, engine.get());
    Step(60); // nothing is left waiting to fire later
    EXPECT_EQ(presses ? presses->count : 0, c.longPresses);
    EXPECT_EQ(clicks, c.clicks);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         LongPress,
                         ::testing::ValuesIn(kLongPressCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two 300 x 300 buttons that overlap. "Below" spans x 390 to 690 and "Above", created later and 50
// further right, spans 440 to 740; both span y 810 to 1110. The strip from 390 to 440 thus belongs
// to "Below" alone.
class HitTesting : public UiFixture
{
protected:
    void SetUp() override
    {
        // Must come first: the boxes are parented to the canvas object the base fixture provides.
        UiFixture::SetUp();
        below = Box(QStringLiteral("Below"), canvasObject, {0, 0}, {300, 300});
        above = Box(QStringLiteral("Above"), canvasObject, {50, 0}, {300, 300});
        belowButton = below->AddComponent<Button>();
        aboveButton = above->AddComponent<Button>();
        belowButton->onClick.AddListener([this] { log.push_back("below"); });
        aboveButton->onClick.AddListener([this] { log.push_back("above"); });
        Step();
    }
    // Taps at x 560, inside both buttons, and names the button whose click ran, or "none". The log
    // is cleared first so that an earlier tap cannot answer for this one.
    std::string TapCentre()
    {
        log.clear();
        events->Tap(QPointF(560, 960), EventSystem::Space::Canvas);
        return log.empty() ? "none" : log.front();
    }

    ScreenObject *below = nullptr;
    ScreenObject *above = nullptr;
    Button *belowButton = nullptr;
    Button *aboveButton = nullptr;
    std::vector<std::string> log;
};

// Runs a table of changes against the same pair of buttons. "below" means the tap went through
// "Above", while "none" means "Above" still caught it but ran no click; the two outcomes separate
// flags that affect hit testing from flags that affect interaction.
TEST_F(HitTesting, TopmostReceivesAndFlagsLetTapsThrough)
{
    struct Case
    {
        // Printed in failure messages and not used as a test name, so spaces and commas are fine.
        const char *name;
        std::function<void()> change;
        // Has to restore the state exactly, since the cases share one fixture and the next one
        // starts from what this leaves.
        std::function<void()> undo;
        const char *expected;
    };
    // Added before the loop, so it is present in all the cases; with its flags untouched it must
    // not change the outcome, as the first case confirms.
    CanvasGroup *group = above->AddComponent<CanvasGroup>();
    // Declared outside the table because the lambdas capture it by reference: `change` stores the
    // new canvas here and `undo` destroys it, so `undo` must run after `change`.
    Canvas *nested = nullptr;
    const Case cases[] = {
        {"later sibling is on top", [] {}, [] {}, "above"},
        {"reordered siblings",
         [&] { above->SetAsFirstSibling(); },
         [&] { above->SetAsLastSibling(); },
         "below"},
        {"image lets taps pass",
         [&] { above->GetComponent<Image>()->raycastTarget = false; },
         [&] { above->GetComponent<Image>()->raycastTarget = true; },
         "below"},
        {"group does not block",
         [&] { group->blocksRaycasts = false; },
         [&] { group->blocksRaycasts = true; },
         "below"},
        {"group not interactable swallows the tap",
         [&] { group->interactable = false; },
         [&] { group->interactable = true; },
         "none"},
        {"inactive object is skipped",
         [&] { above->SetActive(false); },
         [&] { above->SetActive(true); },
         "below"},
        {"non-interactable button swallows the tap",
         [&] { aboveButton->SetInteractable(false); },
         [&] { aboveButton->SetInteractable(true); },
         "none"},
        {"disabled button lets the object catch, nothing runs",
         [&] { aboveButton->SetEnabled(false); },
         [&] { aboveButton->SetEnabled(true); },
         "none"},
        {"nested canvas with higher order draws and hits first",
         [&] {
             // The nested canvas sits on "Below", the earlier sibling. With the override set,
             // order 5 lifts it over "Above"; the next case sets the same order without the
             // override and must leave "Above" in front.
             nested = below->AddComponent<Canvas>();
             nested->overrideSorting = true;
             nested->sortingOrder = 5;
         },
         [&] { engine->Destroy(nested); },
         "below"},
        {"nested canvas without override keeps tree order",
         [&] {
             nested = below->AddComponent<Canvas>();
             nested->sortingOrder = 5;
         },
         [&] { engine->Destroy(nested); },
         "above"},
    };
    for (const Case &c : cases) {
        c.change();
        // A frame passes after the change, and again after the undo, so that the tap sees the
        // updated tree and a destroyed canvas is gone.
        Step();
        EXPECT_EQ(TapCentre(), c.expected) << c.name;
        c.undo();
        Step();
        // Checks the undo as well, so that a leftover from one case is reported under its own name
        // and not as a failure of the next.
        EXPECT_EQ(TapCentre(), "above") << "after undoing: " << c.name;
    }
}

TEST_F(HitTesting, EnterAndLeaveFollowThePointer)
{
    // Sits on "Below", so the test points must avoid "Above", which would otherwise take the
    // events.
    auto *trigger = below->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    trigger->pointerEnter.AddListener([&](PointerEventData &) { seen.push_back("enter"); });
    trigger->pointerExit.AddListener([&](PointerEventData &) { seen.push_back("exit"); });
    trigger->pointerDown.AddListener([&](PointerEventData &) { seen.push_back("down"); });
    trigger->pointerUp.AddListener([&](PointerEventData &) { seen.push_back("up"); });
    // Inside the strip from 390 to 440 that "Above" does not cover; the second move to x 405 stays
    // within it.
    const QPointF onBelowOnly(400, 960);
    const QPointF nowhere(100, 100);
    events->PointerMove(onBelowOnly, EventSystem::Space::Canvas, 0, PointerEventData::Kind::Mouse);
    // A move within the same object must not raise a second "enter", hence the single one in the
    // expected list.
    events->PointerMove(onBelowOnly + QPointF(5, 0),
                        EventSystem::Space::Canvas,
                        0,
                        PointerEventData::Kind::Mouse);
    // Outside both buttons, which produces the "exit".
    events->PointerMove(nowhere, EventSystem::Space::Canvas, 0, PointerEventData::Kind::Mouse);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "exit"}));
    seen.clear();
    // A finger enters on its press and leaves on its release.
    events->PointerDown(onBelowOnly, EventSystem::Space::Canvas, 3);
    // Uses the same pointer id as the press, 3, so that it ends that finger's press and not the
    // one of pointer 0.
    events->PointerUp(onBelowOnly, EventSystem::Space::Canvas, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down", "up", "exit"}));
}

// A child larger than its masked parent may be hit only where the mask shows it.
TEST_F(HitTesting, MaskClipsHits)
{
    ScreenObject *viewport = Box(QStringLiteral("Viewport"), canvasObject, {0, -600}, {200, 200});
    // The viewport's own image is taken out of hit testing, leaving the button as the target here.
    viewport->GetComponent<Image>()->raycastTarget = false;
    viewport->AddComponent<RectMask2D>();
    // The viewport covers y 260 to 460, while this button reaches from -40 to 760. The first tap
    // at 360 is inside both; the second at 560 is on the button but 100 above the mask's edge, so
    // one click is expected in total.
    ScreenObject *inside = Box(QStringLiteral("Big"), viewport, {0, 0}, {800, 800});
    auto *button = inside->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&clicks] { ++clicks; });
    Step();
    events->Tap(QPointF(540, 360), EventSystem::Space::Canvas); // inside the viewport
    events->Tap(QPointF(540, 560), EventSystem::Space::Canvas); // on the button, clipped away
    EXPECT_EQ(clicks, 1);
}

class ScrollDrag : public UiFixture
{
};

// Follows one press that starts on a button and turns into a drag of the scroll view around it,
// then checks that the button works again afterwards.
TEST_F(ScrollDrag, DragStartingOnAButtonScrollsTheViewAndDoesNotClick)
{
    ScreenObject *view = Box(QStringLiteral("Scroll View"), canvasObject, {0, 0}, {400, 400});
    auto *scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // With inertia off, the content is expected to rest exactly where the drag left it, which the
    // position checks below rely on.
    scroll->inertia = false;
    ScreenObject *content = ScreenObject::Create(QStringLiteral("Content"), view);
    // Anchored to the view's top edge across its full width, with the pivot at the top. The zero
    // width in sizeDelta then means "as wide as the view", and an anchored y of 0 is the
    // scrolled-to-top position.
    content->rect.anchorMin = QPointF(0, 1);
    content->rect.anchorMax = QPointF(1, 1);
    content->rect.pivot = QPointF(0.5, 1);
    content->rect.sizeDelta = QSizeF(0, 1000);
    scroll->SetContent(content);
    // The content hangs from the view's top (y 1160) down to 160; its centre is at 660.
    ScreenObject *row = Box(QStringLiteral("Row"), content, {0, 300}, {400, 100});
    auto *button = row->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&clicks] { ++clicks; });
    std::vector<std::string> drags;
    scroll->onBeginDrag.AddListener([&](const PointerEventData &) { drags.push_back("begin"); });
    scroll->onEndDrag.AddListener([&](const PointerEventData &) { drags.push_back("end"); });
    Step();
    ASSERT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-9); // at the top

    const QPointF start(540, 960); // the row sits at the view's centre
    // The row lies inside the view, so this makes sure the press lands on the button and not on
    // the view itself.
    ASSERT_EQ(events->RaycastObject(start, EventSystem::Space::Canvas), row);
    events->PointerDown(start, EventSystem::Space::Canvas);
    EXPECT_TRUE(button->IsPressed());
    // Far enough to turn the press into a drag. These first 20 units start the drag without moving
    // the content.
    events->PointerMove(start + QPointF(0, 20), EventSystem::Space::Canvas);
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_FALSE(button->IsPressed()); // the drag took over the press
    events->PointerMove(start + QPointF(0, 220), EventSystem::Space::Canvas);
    events->PointerUp(start + QPointF(0, 220), EventSystem::Space::Canvas);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(drags, (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(scroll->isDragging());
    // The pointer moved 220 in total, of which the first 20 went into starting the drag, leaving
    // 200.
    EXPECT_NEAR(content->rect.anchoredPosition.y(), 200, 1e-6);
    // The content is 1000 high in a view of 400, so it can scroll 600. Having moved 200 of that
    // from the top, the position is 1 - 200 / 600, about 0.667.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 200.0 / 600, 1e-6);

    // A plain tap on the row still clicks.
    Step();
    // The row's centre is now at 960 + 200 = 1160 and its lower edge at 1110, so y 1130 hits its
    // lower half, still under the view's top edge at 1160.
    events->Tap(QPointF(540, 960 + 170), EventSystem::Space::Canvas); // moved up with the content
    EXPECT_EQ(clicks, 1);
}

namespace {

// What game code does for links: a click handler on the label asks which link is under it.
class LinkClicks final : public Component, public IPointerClickHandler
{
public:
    std::vector<QString> clicked;
    void OnPointerClick(PointerEventData &eventData) override
    {
        // The label is looked up on the same object, so this component must be added next to a
        // RichTextLabel.
        const auto link
            = gameObject()->GetComponent<RichTextLabel>()->LinkAtScreenPoint(eventData.position);
        clicked.push_back(link.value_or(QStringLiteral("<none>")));
    }
};

} // namespace

// Taps two links, the plain text between them and the empty space under the line, and checks what
// the label reports for each.
TEST_F(HitTesting, TappedLinkIsFoundUnderThePointer)
{
    ScreenObject *text = ScreenObject::Create(QStringLiteral("Text"), canvasObject);
    text->rect.anchoredPosition = QPointF(0, -500); // below the two buttons
    text->rect.sizeDelta = QSizeF(600, 100);
    auto *label = text->AddComponent<RichTextLabel>();
    label->SetFontSize(60);
    label->SetText(QStringLiteral("<link=\"north\">北边</link>和和<link=\"south\">南边</link>"));
    auto *clicks = text->AddComponent<LinkClicks>();
    Step();
    const auto north = label->LinkCenterOnScreen(QStringLiteral("north"));
    const auto south = label->LinkCenterOnScreen(QStringLiteral("south"));
    // Stops the test if a link was not found, because both results are dereferenced below.
    ASSERT_TRUE(north && south);
    const QRectF box = RectUtility::ScreenRect(text);
    // Left-aligned from the top: "north" starts the first line, "south" comes after it.
    EXPECT_LT(north->x(), south->x());
    // The first link is two characters at font size 60, so its centre should be roughly 60 from
    // the left edge; 130 leaves room for font differences.
    EXPECT_LT(north->x(), box.left() + 130);
    EXPECT_GT(north->y(), box.center().y()); // y up: the top line is above the centre
    // QRectF::bottom() is the larger y value, so with y pointing up it is the upper edge of the
    // box and top() is the lower one.
    EXPECT_LT(north->y(), box.bottom());
    EXPECT_DOUBLE_EQ(north->y(), south->y());
    // The link centres are screen coordinates, so these taps do not pass Space::Canvas as the
    // other tests do.
    events->Tap(*south);
    events->Tap(*north);
    events->Tap(QPointF((north->x() + south->x()) / 2, north->y())); // on "和和"
    events->Tap(QPointF(north->x(), box.top() + 5));                 // below the line
    EXPECT_EQ(clicks->clicked,
              (std::vector<QString>{QStringLiteral("south"),
                                    QStringLiteral("north"),
                                    QStringLiteral("<none>"),
                                    QStringLiteral("<none>")}));
    EXPECT_EQ(label->LinkIds(), (QStringList{QStringLiteral("north"), QStringLiteral("south")}));
}

// Handlers that destroy or hide their own object while an event is being delivered must not break
// that delivery or the ones after it.
TEST_F(HitTesting, HandlersMayDestroyOrHideWhatTheyWereGiven)
{
    // A close button that destroys its popup on click, and one that hides itself on press.
    ScreenObject *popup = Box(QStringLiteral("Popup"), canvasObject, {0, -600}, {400, 400});
    ScreenObject *close = Box(QStringLiteral("Close"), popup, {0, 0}, {100, 100});
    close->AddComponent<Button>()->onClick.AddListener([&] { engine->Destroy(popup); });
    ScreenObject *vanishing = Box(QStringLiteral("Vanishing"), canvasObject, {0, 600}, {100, 100});
    auto *trigger = vanishing->AddComponent<EventTrigger>();
    trigger->pointerDown.AddListener([&](PointerEventData &) { vanishing->SetActive(false); });
    int ups = 0;
    trigger->pointerUp.AddListener([&](PointerEventData &) { ++ups; });
    Step();
    // Taken while the popup is alive; after the destruction the raw pointer must not be used, but
    // this reference can still be asked.
    auto popupRef = popup->Ref();
    events->Tap(QPointF(540, 360), EventSystem::Space::Canvas);
    events->Tap(QPointF(540, 360), EventSystem::Space::Canvas); // again before the frame ends
    // The frame has to end before the popup counts as gone.
    Step();
    EXPECT_FALSE(popupRef.IsAlive());
    events->Tap(QPointF(540, 360), EventSystem::Space::Canvas); // nothing there any more
    EXPECT_EQ(events->RaycastObject(QPointF(540, 360), EventSystem::Space::Canvas), nullptr);

    // The press hides the object at once. The release at y 1600 is still within its area of 1510
    // to 1610, so a missing release event comes from the object being inactive and not from the
    // pointer having left it.
    events->PointerDown(QPointF(540, 1560), EventSystem::Space::Canvas);
    events->PointerMove(QPointF(540, 1600), EventSystem::Space::Canvas);
    events->PointerUp(QPointF(540, 1600), EventSystem::Space::Canvas);
    EXPECT_EQ(ups, 0); // an inactive object receives nothing, not even the release
    EXPECT_FALSE(vanishing->ActiveSelf());
}

namespace {

// Records the click count delivered with each click, so a test can check the whole sequence.
class ClickCounts final : public Component, public IPointerClickHandler
{
public:
    std::vector<int> counts;
    void OnPointerClick(PointerEventData &eventData) override
    {
        counts.push_back(eventData.clickCount);
    }
};

} // namespace

// "Above" must see 1, 2, 3 for the quick taps, then 1 because "Below" was tapped in between, and 1
// again after the pause.
TEST_F(HitTesting, RepeatedTapsOnOneObjectCountUpUntilAPauseOrAnotherObject)
{
    auto *aboveCounts = above->AddComponent<ClickCounts>();
    auto *belowCounts = below->AddComponent<ClickCounts>();
    Step();
    const QPointF onAbove(560, 960);
    const QPointF onBelowOnly(410, 960); // on "Below", left of where "Above" starts
    events->Tap(onAbove, EventSystem::Space::Canvas);
    events->Tap(onAbove, EventSystem::Space::Canvas);
    events->Tap(onAbove, EventSystem::Space::Canvas);
    events->Tap(onBelowOnly, EventSystem::Space::Canvas); // another object starts over
    events->Tap(onAbove, EventSystem::Space::Canvas);
    for (int i = 0; i < 30; ++i) { // half a second: too slow for a repeat
        Step();
    }
    events->Tap(onAbove, EventSystem::Space::Canvas);
    EXPECT_EQ(aboveCounts->counts, (std::vector<int>{1, 2, 3, 1, 1}));
    EXPECT_EQ(belowCounts->counts, (std::vector<int>{1}));
}

namespace {

// A key press and the number of "back" events it must raise, with or without an input field
// holding the focus.
struct BackCase
{
    const char *name;
    int key;
    bool focusedInput; // a focused input is the selected object
    int backs;
};

// Escape appears twice: it raises one "back" with nothing selected and none while an input is
// being edited.
const BackCase kBackKeys[] = {
    {"escape", Qt::Key_Escape, false, 1},
    {"android_back", Qt::Key_Back, false, 1},
    {"other_key", Qt::Key_A, false, 0},
    {"escape_in_a_focused_input", Qt::Key_Escape, true, 0},
};

class BackKey : public UiFixture, public ::testing::WithParamInterface<BackCase>
{
};

} // namespace

// Escape and the Android back key become the game's "back" unless the selected object takes
// them for itself (a focused input ends its editing).
TEST_P(BackKey, RaisedOnlyWhenNothingSelectedUsedTheKey)
{
    const BackCase &c = GetParam();
    // The input is built in all the cases but focused in one of them, so its mere presence must
    // not swallow the key.
    ScreenObject *field
        = Box(QStringLiteral("Field"), canvasObject, QPointF(0, 0), QSizeF(400, 80));
    auto *text = ScreenObject::Create(QStringLiteral("Text"), field)->AddComponent<RichTextLabel>();
    auto *input = field->AddComponent<InputField>();
    input->SetTextComponent(text);
    Step();
    int backs = 0;
    events->onBack.AddListener([&backs] { ++backs; });
    if (c.focusedInput) {
        // The field is centred on the canvas, so a tap at its centre focuses it the way a user
        // would.
        events->Tap(kCentre, EventSystem::Space::Canvas);
        Step();
        // Stops here if the tap did not focus the input, so that a focus problem is not mistaken
        // for a wrong handling of the key.
        ASSERT_TRUE(input->isFocused());
    }
    events->SendKey(c.key);
    EXPECT_EQ(backs, c.backs);
}

INSTANTIATE_TEST_SUITE_P(Keys,
                         BackKey,
                         ::testing::ValuesIn(kBackKeys),
                         [](const auto &info) { return std::string(info.param.name); });
