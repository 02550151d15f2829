#include "UiFixture.h"
#include "platform/richtext/RichTextLayout.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"

#include <optional>
#include <ostream>
#include <string>

#include <QFontMetricsF>

using namespace Platform;

namespace {

using Kind = PointerEventData::Kind;

constexpr double MARGIN = 10;
// The field is 600 x 80 canvas units about the canvas centre: its label's box starts here.
constexpr double BOX_LEFT = 540 - 300;
constexpr double MIDDLE_Y = 960;
constexpr double BOX_RIGHT = 540 + 300;

qreal Advance(const QString &text)
{
    return QFontMetricsF(RichTextLayout::DefaultFont(32)).horizontalAdvance(text);
}

const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");

class Pointer : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        field = Box(QStringLiteral("InputField"), canvasObject, {0, 0}, {600, 80});
        input = field->AddComponent<InputField>();
        ScreenObject *area = ScreenObject::Create(QStringLiteral("TextArea"), field);
        area->rect.Stretch();
        label = area->AddComponent<RichTextLabel>();
        label->raycastTarget = false;
        label->SetMargins({MARGIN, 0, MARGIN, 0});
        label->SetVerticalAlignment(RichTextLabel::VerticalAlignment::Middle);
        input->SetTextComponent(label);
        Step();
    }

    // The canvas point a fraction of the way across character `index` of the text, with the
    // text starting at the label's left margin (unscrolled).
    [[nodiscard]] QPointF Across(const QString &text, int index, double fraction) const
    {
        const int next = text[index].isHighSurrogate() ? index + 2 : index + 1;
        const double left = Advance(text.left(index));
        const double right = Advance(text.left(next));
        return {BOX_LEFT + MARGIN + left + (right - left) * fraction, MIDDLE_Y};
    }

    void Press(QPointF at, Kind kind)
    {
        events->PointerDown(at, EventSystem::Space::Canvas, 0, kind);
        events->PointerUp(at, EventSystem::Space::Canvas, 0, kind);
    }

    [[nodiscard]] double CaretX() const { return input->CaretScreenRect().center().x(); }

    ScreenObject *field = nullptr;
    InputField *input = nullptr;
    RichTextLabel *label = nullptr;
};

struct PressCase
{
    const char *name;
    QString text;
    Kind kind;
    bool editing; // already focused before the press
    int character;
    double fraction; // across that character
    int caret;
};

void PrintTo(const PressCase &c, std::ostream *os)
{
    *os << c.name;
}

const PressCase kPressCases[] = {
    {"CjkLeftHalf", QStringLiteral("江湖侠客行"), Kind::Mouse, false, 2, 0.3, 2},
    {"CjkRightHalf", QStringLiteral("江湖侠客行"), Kind::Mouse, false, 2, 0.7, 3},
    {"LatinTapStartsTheEdit", QStringLiteral("wander far"), Kind::Touch, false, 4, 0.8, 5},
    {"MixedWhileEditing", QStringLiteral("ab武林cd"), Kind::Touch, true, 3, 0.2, 3},
    {"MixedMouseWhileEditing", QStringLiteral("ab武林cd"), Kind::Mouse, true, 4, 0.9, 5},
    {"FirstCharacter", QStringLiteral("侠客"), Kind::Mouse, false, 0, 0.1, 0},
    {"PairLeftHalf",
     QStringLiteral("a") + kSmile + QStringLiteral("b"),
     Kind::Mouse,
     true,
     1,
     0.4,
     1},
    {"PairRightHalf",
     QStringLiteral("a") + kSmile + QStringLiteral("b"),
     Kind::Touch,
     false,
     1,
     0.6,
     3},
};

class PressPlacesTheCaret : public Pointer, public ::testing::WithParamInterface<PressCase>
{
};

TEST_P(PressPlacesTheCaret, AtTheNearestBoundary)
{
    const PressCase &c = GetParam();
    input->SetText(c.text);
    if (c.editing) {
        input->ActivateInputField();
        ASSERT_EQ(input->caretPosition(), c.text.size());
    }
    Press(Across(c.text, c.character, c.fraction), c.kind);
    ASSERT_TRUE(input->isFocused());
    EXPECT_EQ(input->caretPosition(), c.caret);
    EXPECT_EQ(input->selectionAnchorPosition(), c.caret);
    // The caret is drawn at that boundary, centred on the line.
    EXPECT_NEAR(CaretX(), BOX_LEFT + MARGIN + Advance(c.text.left(c.caret)), 1.0);
    EXPECT_NEAR(input->CaretScreenRect().center().y(), MIDDLE_Y, 1.0);
    // Typing goes there.
    events->SendKey(0, Qt::NoModifier, QStringLiteral("の"));
    EXPECT_EQ(input->text(), QString(c.text).insert(c.caret, QStringLiteral("の")));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         PressPlacesTheCaret,
                         ::testing::ValuesIn(kPressCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct DragCase
{
    const char *name;
    QString text;
    int from;              // characters: the press is at the left edge of `from`
    std::optional<int> to; // the release at the left edge of `to`; none: far past the right
    QString selected;
};

void PrintTo(const DragCase &c, std::ostream *os)
{
    *os << c.name;
}

const DragCase kDragCases[] = {
    {"Forward", QStringLiteral("江湖侠客行"), 1, 4, QStringLiteral("湖侠客")},
    {"Backward", QStringLiteral("江湖侠客行"), 4, 1, QStringLiteral("湖侠客")},
    {"MixedToTheEnd", QStringLiteral("ab武林cd"), 2, std::nullopt, QStringLiteral("武林cd")},
    {"BackToThePress", QStringLiteral("ab武林cd"), 3, 3, QString()},
};

class DragSelects : public Pointer, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(DragSelects, FromThePressToThePointer)
{
    const DragCase &c = GetParam();
    input->SetText(c.text);
    auto edge = [&](int index) {
        return index < c.text.size() ? Across(c.text, index, 0.05)
                                     : QPointF(BOX_LEFT + MARGIN + Advance(c.text), MIDDLE_Y);
    };
    const QPointF start = edge(c.from);
    const QPointF end = c.to ? edge(*c.to) : QPointF(BOX_RIGHT + 200, MIDDLE_Y);
    events->PointerDown(start, EventSystem::Space::Canvas, 0, Kind::Mouse);
    // Through a point on the far side first: the selection follows the pointer, not its path.
    events->PointerMove(QPointF(BOX_LEFT - 50, MIDDLE_Y),
                        EventSystem::Space::Canvas,
                        0,
                        Kind::Mouse);
    EXPECT_EQ(input->selectedText(), c.text.left(c.from));
    events->PointerMove(end, EventSystem::Space::Canvas, 0, Kind::Mouse);
    events->PointerUp(end, EventSystem::Space::Canvas, 0, Kind::Mouse);
    ASSERT_TRUE(input->isFocused());
    EXPECT_EQ(input->selectedText(), c.selected);
    EXPECT_EQ(input->selectionAnchorPosition(), c.from);
    // Typing replaces the selection.
    events->SendKey(0, Qt::NoModifier, QStringLiteral("x"));
    QString expected = c.text;
    const int first = int(expected.indexOf(c.selected, std::min(c.from, c.to.value_or(c.from))));
    expected.replace(c.selected.isEmpty() ? c.from : first,
                     int(c.selected.size()),
                     QStringLiteral("x"));
    EXPECT_EQ(input->text(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragSelects, ::testing::ValuesIn(kDragCases), [](const auto &info) {
    return std::string(info.param.name);
});

TEST_F(Pointer, RepeatedTapsSelectTheWordThenEverything)
{
    const QString text = QStringLiteral("walk north now");
    input->SetText(text);
    const QPointF onNorth = Across(text, 7, 0.4);
    struct Case
    {
        InputField::ContentType type;
        int taps;
        QString selected;
    };
    const Case cases[] = {
        {InputField::ContentType::Standard, 1, QString()},
        {InputField::ContentType::Standard, 2, QStringLiteral("north")},
        {InputField::ContentType::Standard, 3, text},
        {InputField::ContentType::Password, 2, text}, // no words to find in a password
    };
    for (const Case &c : cases) {
        input->DeactivateInputField();
        input->contentType = c.type;
        Step(60); // a second apart from the taps before
        for (int i = 0; i < c.taps; ++i) {
            Press(onNorth, Kind::Touch);
        }
        EXPECT_EQ(input->selectedText(), c.selected) << c.taps;
    }
    // Taps far apart in time are single taps.
    input->DeactivateInputField();
    input->contentType = InputField::ContentType::Standard;
    Step(60);
    Press(onNorth, Kind::Mouse);
    Step(60);
    Press(onNorth, Kind::Mouse);
    EXPECT_EQ(input->selectedText(), QString());
    EXPECT_EQ(input->caretPosition(), 7);
}

// Text wider than the field: the caret stays inside it, the text moves under it.
TEST_F(Pointer, LongTextScrollsToKeepTheCaretInView)
{
    const QString text = QStringLiteral("一条很长很长的江湖传闻说到了北方的山上有一位隐居的剑客");
    ASSERT_GT(Advance(text), 600);
    input->SetText(text);
    Step();
    // Not editing: the start is shown.
    EXPECT_EQ(label->Layout().HorizontalScroll(), 0.0);
    input->ActivateInputField(); // the caret at the end
    struct Case
    {
        int key;
        int caret;
    };
    const Case cases[] = {{Qt::Key_End, int(text.size())},
                          {Qt::Key_Home, 0},
                          {Qt::Key_End, int(text.size())},
                          {Qt::Key_Left, int(text.size()) - 1}};
    for (const Case &c : cases) {
        events->SendKey(c.key);
        ASSERT_EQ(input->caretPosition(), c.caret);
        const double x = CaretX();
        EXPECT_GE(x, BOX_LEFT + MARGIN - 0.01) << c.caret;
        EXPECT_LE(x, BOX_RIGHT - MARGIN + 0.01) << c.caret;
        // The caret sits at its character as drawn.
        const double scroll = label->Layout().HorizontalScroll().value_or(0);
        EXPECT_NEAR(x, BOX_LEFT + MARGIN + Advance(text.left(c.caret)) - scroll, 1.0) << c.caret;
    }
    // At the end the last character touches the right margin; a press there finds it.
    events->SendKey(Qt::Key_End);
    EXPECT_NEAR(CaretX(), BOX_RIGHT - MARGIN, 1.0);
    const double charWidth = Advance(QStringLiteral("客"));
    Press(QPointF(BOX_RIGHT - MARGIN - charWidth * 0.8, MIDDLE_Y), Kind::Mouse);
    EXPECT_EQ(input->caretPosition(), text.size() - 1);
    Step(60);
    // A drag past the left edge selects towards the start and scrolls along with each move.
    events->PointerDown(QPointF(BOX_RIGHT - MARGIN, MIDDLE_Y),
                        EventSystem::Space::Canvas,
                        0,
                        Kind::Mouse);
    for (int i = 0; i < 40; ++i) {
        events->PointerMove(QPointF(BOX_LEFT - 20 - i, MIDDLE_Y),
                            EventSystem::Space::Canvas,
                            0,
                            Kind::Mouse);
    }
    events->PointerUp(QPointF(BOX_LEFT - 60, MIDDLE_Y), EventSystem::Space::Canvas, 0, Kind::Mouse);
    EXPECT_EQ(input->caretPosition(), 0);
    EXPECT_EQ(input->selectedText(), text);
    EXPECT_EQ(label->Layout().HorizontalScroll(), 0.0);
    // Ending the edit shows the start again.
    input->DeactivateInputField();
    EXPECT_EQ(label->Layout().HorizontalScroll(), 0.0);
}

// The caret follows the input method's composition and the label's alignment.
TEST_F(Pointer, CaretAfterTheCompositionAndCentred)
{
    input->ActivateInputField();
    events->SendInputMethod({}, QStringLiteral("你好"));
    events->SendInputMethod(QStringLiteral("shi"), {});
    EXPECT_NEAR(CaretX(), BOX_LEFT + MARGIN + Advance(QStringLiteral("你好shi")), 1.0);
    // A press on the composition stays at the caret before it.
    Press(QPointF(BOX_LEFT + MARGIN + Advance(QStringLiteral("你好s")), MIDDLE_Y), Kind::Mouse);
    EXPECT_EQ(input->caretPosition(), 2);
    events->SendInputMethod({}, QStringLiteral("世"));
    EXPECT_EQ(input->text(), QStringLiteral("你好世"));

    label->SetHorizontalAlignment(RichTextLabel::HorizontalAlignment::Center);
    input->SetText(QString());
    EXPECT_NEAR(CaretX(), 540, 1.0);
    input->SetText(QStringLiteral("武林"));
    EXPECT_NEAR(CaretX(), 540 + Advance(QStringLiteral("武林")) / 2, 1.0);
    Press(QPointF(540 - Advance(QStringLiteral("武林")) / 2 + 3, MIDDLE_Y), Kind::Mouse);
    EXPECT_EQ(input->caretPosition(), 0);
}

// A finger dragging across an input that is not being edited scrolls the list that holds it.
TEST_F(Pointer, TouchDragOnAnIdleInputScrollsItsList)
{
    ScreenObject *view = Box(QStringLiteral("List"), canvasObject, {0, 0}, {700, 400});
    auto *scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    ScreenObject *content = ScreenObject::Create(QStringLiteral("Content"), view);
    content->rect.anchorMin = QPointF(0, 1);
    content->rect.anchorMax = QPointF(1, 1);
    content->rect.pivot = QPointF(0.5, 1);
    content->rect.sizeDelta = QSizeF(0, 1200);
    scroll->SetContent(content);
    field->SetParent(content);
    field->rect.anchorMin = field->rect.anchorMax = QPointF(0.5, 1);
    field->rect.anchoredPosition = QPointF(0, -200); // centred in the view
    input->SetText(QStringLiteral("江湖"));
    Step();
    QPointF at = RectUtility::ScreenRect(field).center();
    ASSERT_EQ(events->RaycastObject(at), field);
    events->PointerDown(at);
    for (int i = 1; i <= 5; ++i) {
        events->PointerMove(at + QPointF(0, 30 * i));
        Step();
    }
    events->PointerUp(at + QPointF(0, 150));
    // The view follows from where the drag began, at the first move past the threshold.
    EXPECT_NEAR(content->rect.anchoredPosition.y(), 150 - 30, 1.0);
    EXPECT_FALSE(input->isFocused());
    EXPECT_EQ(input->text(), QStringLiteral("江湖"));
    // While editing, the same drag selects instead.
    input->ActivateInputField();
    const double before = content->rect.anchoredPosition.y();
    at = RectUtility::ScreenRect(field).center();
    events->PointerDown(at + QPointF(-295, 0)); // before the first character
    events->PointerMove(at + QPointF(200, 30));
    events->PointerUp(at + QPointF(200, 30));
    EXPECT_EQ(content->rect.anchoredPosition.y(), before);
    EXPECT_EQ(input->selectedText(), QStringLiteral("江湖"));
}

} // namespace
