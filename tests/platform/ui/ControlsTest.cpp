/*
 * Exercises the UI controls by building small object trees on the fixture's canvas, acting on them
 * through pointer events or setters, and reading back values, colours and listener calls. Boxes
 * are placed by their offset from the canvas centre, (540, 960) with y up, so tap points are
 * worked out from the same numbers. Many results are read straight after the call that causes
 * them; Step runs a frame first where starting up, layout or a fade has to move on. The label
 * cases near the end run once per table row.
 */
#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

#include <vector>

#include <QBuffer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace Platform;

namespace {

class Controls : public UiFixture
{
protected:
    // Stacks toggles in a column, 150 apart and 100 high, so neighbours do not overlap and a tap
    // hits one of them. Index 0 is centred at canvas y 1260 and index 3 at 810. A null group
    // leaves the toggle on its own.
    Toggle *MakeToggle(int index, ToggleGroup *group)
    {
        ScreenObject *o = Box(QStringLiteral("Toggle%1").arg(index),
                              canvasObject,
                              {0, 300.0 - 150 * index},
                              {300, 100});
        auto *toggle = o->AddComponent<Toggle>();
        toggle->SetGroup(group);
        return toggle;
    }
};

// Asks the toggles themselves instead of the group, so the checks do not lean on the group's own
// bookkeeping.
int CountOn(const std::vector<Toggle *> &toggles)
{
    int on = 0;
    for (Toggle *t : toggles) {
        on += t->isOn() ? 1 : 0;
    }
    return on;
}

} // namespace

// Mixes taps and direct setter calls in a random order and checks the group's rule after each one,
// first with switch-off forbidden and then with it allowed. The fixed seed makes a failing step
// number reproducible.
TEST_F(Controls, ToggleGroupNeverHasTwoOnAndKeepsOneWhenSwitchOffIsForbidden)
{
    for (bool allowSwitchOff : {false, true}) {
        SCOPED_TRACE(allowSwitchOff ? "switch-off allowed" : "switch-off forbidden");
        ScreenObject *groupObject = ScreenObject::Create(QStringLiteral("Group"), canvasObject);
        auto *group = groupObject->AddComponent<ToggleGroup>();
        group->allowSwitchOff = allowSwitchOff;
        std::vector<Toggle *> toggles;
        for (int i = 0; i < 4; ++i) {
            toggles.push_back(MakeToggle(i, group));
        }
        Step();
        // A forbidden switch-off means the group starts with one on.
        EXPECT_EQ(CountOn(toggles), allowSwitchOff ? 0 : 1);
        // Listeners are added after the first frame, so the toggle the group turned on by itself
        // is not counted here.
        int changes = 0;
        for (Toggle *t : toggles) {
            t->onValueChanged.AddListener([&changes](bool) { ++changes; });
        }
        auto tap = [this](int index) {
            // Repeats the placement used by MakeToggle, shifted to the canvas centre: index 2 is
            // tapped at y 960 + 300 - 300 = 960. The two formulas have to change together.
            events->Tap(QPointF(540, 960 + 300.0 - 150 * index), EventSystem::Space::Canvas);
        };
        QRandomGenerator random(42);
        // With switch-off forbidden this starts as true, so the check for exactly one holds from
        // step 0.
        bool everOn = !allowSwitchOff;
        for (int step = 0; step < 200; ++step) {
            const int index = int(random.bounded(4));
            Toggle *t = toggles[size_t(index)];
            switch (random.bounded(3)) {
            case 0:
                tap(index);
                break;
            case 1:
                t->SetIsOn(true);
                break;
            case 2:
                // This may hit the one toggle that is on; with switch-off forbidden the count
                // below must still be one.
                t->SetIsOn(false);
                break;
            }
            everOn = everOn || CountOn(toggles) > 0;
            ASSERT_LE(CountOn(toggles), 1) << "step " << step;
            if (!allowSwitchOff && everOn) {
                ASSERT_EQ(CountOn(toggles), 1) << "step " << step;
            }
        }
        EXPECT_GT(changes, 0);
        // Turning the only toggle off: refused without switch-off, allowed with it.
        toggles[2]->SetIsOn(true);
        // The toggle is on, so this tap asks to turn it off. Forbidden switch-off expects it to
        // stay on, allowed switch-off expects it off.
        tap(2);
        EXPECT_EQ(toggles[2]->isOn(), !allowSwitchOff);
        // The explicit call gets to zero in both modes, even where a tap on the last toggle is
        // refused.
        group->SetAllTogglesOff();
        EXPECT_EQ(CountOn(toggles), 0);
        // The toggles are children of the canvas, not of the group object, so they are destroyed
        // one by one. Left in place, they would share their positions with the toggles of the
        // second pass.
        engine->DestroyImmediate(groupObject);
        for (Toggle *t : toggles) {
            engine->DestroyImmediate(t->gameObject());
        }
    }
}

TEST_F(Controls, ToggleJoiningAGroupWhileOnTurnsTheOtherOff)
{
    ScreenObject *groupObject = ScreenObject::Create(QStringLiteral("Group"), canvasObject);
    auto *group = groupObject->AddComponent<ToggleGroup>();
    Toggle *a = MakeToggle(0, group);
    // Without a group, this toggle can be on at the same time as the first one, which sets up the
    // conflict that joining has to settle.
    Toggle *b = MakeToggle(1, nullptr);
    Step();
    b->SetIsOn(true);
    // The test does not turn this toggle on itself; it relies on the group having picked its
    // single member during Step.
    ASSERT_TRUE(a->isOn());
    // The newcomer keeps its state and the member that was on gives way.
    b->SetGroup(group);
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    // A check mark shows the state.
    ScreenObject *mark = Box(QStringLiteral("Checkmark"), a->gameObject(), {0, 0}, {20, 20});
    a->SetGraphic(mark->GetComponent<Image>());
    // No frame runs between the change and the reading, so the mark has to appear and vanish at
    // once. The toggle is off here because the other one has just joined.
    EXPECT_DOUBLE_EQ(mark->GetComponent<Image>()->EffectiveColor().alphaF(), 0);
    a->SetIsOn(true);
    EXPECT_DOUBLE_EQ(mark->GetComponent<Image>()->EffectiveColor().alphaF(), 1);
    QJsonObject described;
    a->Describe(described);
    EXPECT_TRUE(described.value(QStringLiteral("isOn")).toBool());
}

TEST_F(Controls, SliderClampsRoundsAndFollowsThePointer)
{
    ScreenObject *o = Box(QStringLiteral("Slider"), canvasObject, {0, 0}, {400, 50});
    auto *slider = o->AddComponent<Slider>();
    ScreenObject *fill = ScreenObject::Create(QStringLiteral("Fill"), o);
    // Stretched over the slider, the fill shows the value through its right anchor: 15.25 in a
    // range of 10 to 20 gives 0.525.
    fill->rect.Stretch();
    slider->SetFillRect(fill);
    slider->SetMinValue(10);
    slider->SetMaxValue(20);
    std::vector<double> seen;
    slider->onValueChanged.AddListener([&seen](double v) { seen.push_back(v); });
    struct Case
    {
        bool whole;
        double set;
        double expected;
    };
    const Case cases[] = {{false, 15.25, 15.25},
                          {false, 30, 20},
                          {false, -5, 10},
                          {true, 12.4, 12},
                          {true, 12.6, 13}};
    for (const Case &c : cases) {
        // The rounding mode is set before the value, so it applies to the value of this row: 12.4
        // becomes 12 and 12.6 becomes 13.
        slider->SetWholeNumbers(c.whole);
        slider->SetValue(c.set);
        EXPECT_DOUBLE_EQ(slider->value(), c.expected);
        EXPECT_DOUBLE_EQ(fill->rect.anchorMax.x(), (c.expected - 10) / 10);
    }
    // Rounding has to be off again, or the press below could not give 17.5.
    slider->SetWholeNumbers(false);
    Step();
    // Press at three quarters of the track, then drag to the left end.
    events->PointerDown(QPointF(340 + 300, 960), EventSystem::Space::Canvas);
    // The track runs from x 340 to 740, so x 640 is 300 / 400 = 0.75 of the way and gives 10 +
    // 0.75 * 10 = 17.5.
    EXPECT_NEAR(slider->value(), 17.5, 1e-9);
    // x 300 lies 40 left of the track, so the drag also shows that the pointer is followed past
    // the edge and the value stops at the minimum.
    events->PointerMove(QPointF(300, 960), EventSystem::Space::Canvas);
    events->PointerUp(QPointF(300, 960), EventSystem::Space::Canvas);
    EXPECT_DOUBLE_EQ(slider->value(), 10);
    EXPECT_DOUBLE_EQ(seen.back(), 10);
    // The count is kept so that a silent change can be told apart from one that calls the
    // listener.
    const size_t before = seen.size();
    slider->SetValueWithoutNotify(14);
    EXPECT_EQ(seen.size(), before);
    // x 700 would mean 0.9 of the track, a value of 19, so keeping 14 shows that the press was
    // ignored.
    slider->SetInteractable(false);
    events->PointerDown(QPointF(700, 960), EventSystem::Space::Canvas);
    events->PointerUp(QPointF(700, 960), EventSystem::Space::Canvas);
    EXPECT_DOUBLE_EQ(slider->value(), 14);
}

// Follows the dropdown through two openings: one ends with a pick, the other with a tap elsewhere.
// The listener's record shows that just the pick reports a change.
TEST_F(Controls, DropdownOpensAListAboveEverythingAndPicks)
{
    ScreenObject *o = Box(QStringLiteral("Dropdown"), canvasObject, {0, 0}, {400, 80});
    auto *dropdown = o->AddComponent<Dropdown>();
    ScreenObject *captionObject = ScreenObject::Create(QStringLiteral("Label"), o);
    captionObject->rect.Stretch();
    auto *caption = captionObject->AddComponent<RichTextLabel>();
    // The caption is stretched across the dropdown; with its raycast flag off, a tap there hits
    // the dropdown's own object.
    caption->raycastTarget = false;
    dropdown->SetCaptionText(caption);
    dropdown->AddOptions({QStringLiteral("全部"), QStringLiteral("战斗"), QStringLiteral("系统")});
    // Something drawn later in the tree overlaps where the list opens.
    Box(QStringLiteral("Cover"), canvasObject, {0, -120}, {600, 200})->AddComponent<Button>();
    std::vector<int> picked;
    dropdown->onValueChanged.AddListener([&picked](int v) { picked.push_back(v); });
    Step();
    EXPECT_EQ(caption->text(), QStringLiteral("全部"));

    // The cover spans y 740 to 940, so it leaves this point free but lies over the row tapped
    // next. That row can be picked only if the list comes above the cover.
    events->Tap(QPointF(540, 960), EventSystem::Space::Canvas);
    ASSERT_TRUE(dropdown->IsExpanded());
    Step();
    // Rows of 80 below the dropdown (which ends at y 920): "战斗" is centred at y 800.
    events->Tap(QPointF(540, 800), EventSystem::Space::Canvas);
    Step();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(picked, std::vector<int>{1});
    EXPECT_EQ(caption->text(), QStringLiteral("战斗"));
    QJsonObject described;
    dropdown->Describe(described);
    EXPECT_EQ(described.value(QStringLiteral("value")).toInt(), 1);
    EXPECT_EQ(described.value(QStringLiteral("options")).toArray().size(), 3);

    // A tap outside the open list closes it without choosing.
    events->Tap(QPointF(540, 960), EventSystem::Space::Canvas);
    ASSERT_TRUE(dropdown->IsExpanded());
    Step();
    // The dropdown and its list lie between x 340 and 740, so this point misses both.
    events->Tap(QPointF(100, 1800), EventSystem::Space::Canvas);
    Step();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(picked, std::vector<int>{1});
    // Three options give indexes 0 to 2, so 7 is cut back to the last one.
    dropdown->SetValue(7);
    EXPECT_EQ(dropdown->value(), 2);
}

TEST_F(Controls, ButtonTintsItsGraphicByState)
{
    ScreenObject *o = Box(QStringLiteral("Button"), canvasObject, {0, 0}, {200, 100});
    auto *button = o->AddComponent<Button>();
    // With no fade the tint is complete at once. A longer fade would leave a mixed colour in the
    // checks below, which read it without running a frame.
    button->colors.fadeDuration = 0;
    Step();
    auto *image = o->GetComponent<Image>();
    EXPECT_EQ(image->rendererColor(), button->colors.normalColor);
    events->PointerDown(QPointF(540, 960), EventSystem::Space::Canvas);
    EXPECT_EQ(image->rendererColor(), button->colors.pressedColor);
    events->PointerUp(QPointF(540, 960), EventSystem::Space::Canvas);
    EXPECT_EQ(image->rendererColor(), button->colors.normalColor);
    button->SetInteractable(false);
    EXPECT_EQ(image->rendererColor(), button->colors.disabledColor);
    QJsonObject described;
    button->Describe(described);
    EXPECT_FALSE(described.value(QStringLiteral("interactable")).toBool());
}

TEST_F(Controls, ImageLoadsPicturesAndCrossFadesOverFrameTime)
{
    // The picture is 8 by 4 and its object 10 by 10, so taking on the native size makes a visible
    // difference in both directions.
    QImage picture(8, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(picture.save(path));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    ScreenObject *o = Box(QStringLiteral("Picture"), canvasObject, {0, 0}, {10, 10});
    auto *image = o->GetComponent<Image>();
    EXPECT_TRUE(image->LoadFromFile(path));
    EXPECT_EQ(image->picture().size(), QSize(8, 4));
    // Emptied first, so the load from memory has to supply a picture of its own and cannot pass on
    // the one from the file.
    image->ClearPicture();
    EXPECT_TRUE(image->LoadFromData(bytes));
    EXPECT_FALSE(image->LoadFromData(QByteArray("not a picture")));
    EXPECT_FALSE(image->LoadFromFile(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_TRUE(image->hasPicture()); // failures keep the last picture
    EXPECT_DOUBLE_EQ(image->preferredWidth(), 8);
    image->SetNativeSize();
    EXPECT_EQ(o->rect.sizeDelta, QSizeF(8, 4));

    Step();
    image->CrossFadeAlpha(0, 0.5, false);
    TestSupport::StepFrames(*engine, 15); // a quarter of a second
    // A fade over 0.5 s takes 30 frames, about 0.033 of alpha each. After 15 frames half is left,
    // and the tolerance of 0.02 is smaller than one frame's share.
    EXPECT_NEAR(image->EffectiveColor().alphaF(), 0.5, 0.02);
    // That makes 35 frames, five past the end, so the alpha must also stop at zero.
    TestSupport::StepFrames(*engine, 20);
    EXPECT_DOUBLE_EQ(image->EffectiveColor().alphaF(), 0);
    EXPECT_DOUBLE_EQ(image->color().alphaF(), 1); // the colour itself is untouched
}

// Sets one known state per control and compares the description with it. No frame runs in this
// test, so the descriptions have to reflect the setters directly.
TEST_F(Controls, DescriptionsCarryWhatATesterReads)
{
    // What the automation dump shows for each kind: the values a test asserts on.
    ScreenObject *o = Box(QStringLiteral("All"), canvasObject, {0, 0}, {400, 100});
    auto *label = ScreenObject::Create(QStringLiteral("Label"), o)->AddComponent<RichTextLabel>();
    label->SetText(QStringLiteral("<color=red>红</color>字"));
    auto *toggle = Box(QStringLiteral("Toggle"), o, {0, 0}, {10, 10})->AddComponent<Toggle>();
    toggle->SetIsOn(true);
    auto *slider = Box(QStringLiteral("Slider"), o, {0, 0}, {10, 10})->AddComponent<Slider>();
    slider->SetValue(0.25);
    auto *input = Box(QStringLiteral("Input"), o, {0, 0}, {10, 10})->AddComponent<InputField>();
    input->SetText(QStringLiteral("侠客"));
    auto *dropdown = Box(QStringLiteral("Dropdown"), o, {0, 0}, {10, 10})->AddComponent<Dropdown>();
    dropdown->AddOptions({QStringLiteral("甲"), QStringLiteral("乙")});
    dropdown->SetValue(1);
    auto *button = Box(QStringLiteral("Button"), o, {0, 0}, {10, 10})->AddComponent<Button>();
    button->SetInteractable(false);
    struct Case
    {
        Component *component;
        const char *key;
        QJsonValue expected;
    };
    // The label appears twice because its markup and its visible text are reported under separate
    // keys.
    const Case cases[] = {
        {label, "text", QStringLiteral("<color=red>红</color>字")},
        {label, "plainText", QStringLiteral("红字")},
        {toggle, "isOn", true},
        {toggle, "interactable", true},
        {slider, "value", 0.25},
        {input, "text", QStringLiteral("侠客")},
        {dropdown, "value", 1},
        {dropdown, "options", QJsonArray{QStringLiteral("甲"), QStringLiteral("乙")}},
        {button, "interactable", false},
    };
    for (const Case &c : cases) {
        QJsonObject described;
        c.component->Describe(described);
        // Comparing JSON values checks the type too: a number 1 would not match the expected true.
        EXPECT_EQ(described.value(QLatin1String(c.key)), c.expected)
            << c.component->KindName().toStdString() << "." << c.key;
    }
    // The group is left out of the table because the test asks for the key's presence, not for a
    // particular value.
    QJsonObject group;
    ScreenObject::Create(QStringLiteral("G"), o)->AddComponent<ToggleGroup>()->Describe(group);
    EXPECT_TRUE(group.contains(QStringLiteral("allowSwitchOff")));
}

// Puts two equal boxes on the same spot of two root canvases, so the canvas order alone decides
// which button gets the tap.
TEST_F(Controls, SecondRootCanvasWithHigherOrderIsOnTop)
{
    ScreenObject *low = Box(QStringLiteral("Low"), canvasObject, {0, 0}, {300, 300});
    int lowClicks = 0;
    low->AddComponent<Button>()->onClick.AddListener([&] { ++lowClicks; });
    ScreenObject *overlayRoot = ScreenObject::Create(QStringLiteral("OverlayCanvas"));
    auto *overlay = overlayRoot->AddComponent<Canvas>();
    ScreenObject *high = Box(QStringLiteral("High"), overlayRoot, {0, 0}, {300, 300});
    int highClicks = 0;
    high->AddComponent<Button>()->onClick.AddListener([&] { ++highClicks; });
    struct Case
    {
        int overlayOrder;
        int expectLow;
        int expectHigh;
    };
    // Equal orders keep creation order (the later root on top); a lower order goes beneath.
    const Case cases[] = {{0, 0, 1}, {5, 0, 1}, {-1, 1, 0}};
    for (const Case &c : cases) {
        overlay->sortingOrder = c.overlayOrder;
        // Both counters start over in each row, so the expected numbers belong to a single tap.
        lowClicks = highClicks = 0;
        // The new order is given a frame before the tap.
        Step();
        events->Tap(QPointF(540, 960), EventSystem::Space::Canvas);
        EXPECT_EQ(lowClicks, c.expectLow) << c.overlayOrder;
        EXPECT_EQ(highClicks, c.expectHigh) << c.overlayOrder;
    }
}

namespace {

// Bounds give a range for the shown size; equal bounds, such as 20 and 20, ask for an exact one.
struct AutoSizeCase
{
    const char *name;
    const char *text;
    double width; // the label's box, canvas units
    bool wrap;
    double expectedAtMost; // the shown size is at most this
    double expectedAtLeast;
};

// Rows start at size 32 with a minimum of 20 in a box 80 high. If a character is about as wide as
// the font size, six need 192 at size 32, and a width of 160 allows 160 / 6, about 26. Eighteen
// need 360 even at 20, so that row stops at the minimum. Wrapped at 300, twenty characters take
// three lines at 32, about 96 high, but two lines at 30.
const AutoSizeCase kAutoSize[] = {
    {"fits_at_full_size", "小巷", 200, false, 32, 32},
    {"shrinks_to_fit", "通往北方官道", 160, false, 26, 21},
    {"stops_at_the_minimum", "通往北方官道的大路通往北方官道的大路", 160, false, 20, 20},
    {"wrapped_shrinks_to_the_height", "一二三四五六七八九十一二三四五六七八九十", 300, true, 31, 20},
};

class AutoSizing : public UiFixture, public ::testing::WithParamInterface<AutoSizeCase>
{
};

} // namespace

// A label shrinks from its size to the least one given until its text fits its box; what does
// not fit even then is left to the overflow mode. Its preferred sizes stay those of its size.
TEST_P(AutoSizing, ShrinksUntilTheTextFitsAndNotBelowTheMinimum)
{
    const AutoSizeCase &c = GetParam();
    ScreenObject *object = Box(QStringLiteral("Label"), canvasObject, QPointF(0, 0),
                               QSizeF(c.width, 80));
    auto *label = object->AddComponent<RichTextLabel>();
    label->SetFontSize(32);
    label->SetEnableWordWrapping(c.wrap);
    label->SetOverflowMode(RichTextLabel::Overflow::Ellipsis);
    label->SetText(QString::fromUtf8(c.text));
    // Measured before auto-sizing is turned on, as the reference for showing that shrinking leaves
    // the preferred width alone.
    const double full = label->preferredWidth();
    label->SetAutoSizing(20);
    EXPECT_LE(label->shownFontSize(), c.expectedAtMost);
    EXPECT_GE(label->shownFontSize(), c.expectedAtLeast);
    EXPECT_DOUBLE_EQ(label->preferredWidth(), full) << "measured at its own size";
    EXPECT_DOUBLE_EQ(label->fontSize(), 32);

    // A wider box gives the full size back; auto-sizing off always shows the size.
    object->rect.sizeDelta = QSizeF(2000, 400);
    // The size is written straight into a field, so the object is marked dirty for the label to be
    // measured against the new box.
    object->MarkDirty();
    EXPECT_DOUBLE_EQ(label->shownFontSize(), 32);
    // Back in the narrow box, a label that still sized itself would shrink in the rows that need
    // it, so a result of 32 shows that zero turns auto-sizing off.
    object->rect.sizeDelta = QSizeF(c.width, 80);
    object->MarkDirty();
    label->SetAutoSizing(0);
    EXPECT_DOUBLE_EQ(label->shownFontSize(), 32);
}

// The name column becomes part of the test's name, so it has to be unique within the table and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Labels,
                         AutoSizing,
                         ::testing::ValuesIn(kAutoSize),
                         [](const auto &info) { return std::string(info.param.name); });
