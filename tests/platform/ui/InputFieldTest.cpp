/*
 * Drives an InputField by three routes: events sent straight to the EventSystem, Qt events sent to
 * a Presenter widget, and direct calls such as Paste and Insert. A shared fixture builds the field
 * with its label and placeholder and records each change, submit and end of edit, so tests can
 * check which callbacks ran as well as the resulting text. An edit begins with a tap, takes
 * compositions, commits and keys, and ends with Return, Escape or a tap elsewhere. Events given to
 * the Presenter are queued and reach the field only at the next Step, while those sent to the
 * EventSystem act at once.
 */
#include "platform/ui/InputField.h"

#include "UiFixture.h"
#include "platform/device/Clipboard.h"
#include "platform/render/Presenter.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <ostream>
#include <vector>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

using namespace Platform;

namespace {

class Input : public UiFixture
{
protected:
    // The base fixture runs first because the field is parented to the canvas it provides. The
    // closing Step runs a frame before any test taps the field.
    void SetUp() override
    {
        UiFixture::SetUp();
        ScreenObject *o = Box(QStringLiteral("InputField"), canvasObject, {0, 0}, {600, 80});
        input = o->AddComponent<InputField>();
        ScreenObject *area = ScreenObject::Create(QStringLiteral("TextArea"), o);
        area->rect.Stretch();
        label = area->AddComponent<RichTextLabel>();
        // Both labels stretch over the field, so they opt out of raycasts to leave taps to the
        // input itself.
        label->raycastTarget = false;
        ScreenObject *hint = ScreenObject::Create(QStringLiteral("Placeholder"), o);
        hint->rect.Stretch();
        placeholder = hint->AddComponent<RichTextLabel>();
        placeholder->raycastTarget = false;
        placeholder->SetText(QStringLiteral("输入数量..."));
        input->SetTextComponent(label);
        input->SetPlaceholder(placeholder);
        input->onValueChanged.AddListener([this](const QString &t) { values.push_back(t); });
        input->onSubmit.AddListener([this](const QString &t) { submitted.push_back(t); });
        input->onEndEdit.AddListener([this](const QString &t) { ended.push_back(t); });
        Step();
    }
    // Taps the canvas centre, where SetUp puts the field. The assertion inside returns from this
    // helper only, so the calling test carries on if focusing fails.
    void Focus()
    {
        events->Tap(QPointF(540, 960), EventSystem::Space::Canvas);
        ASSERT_TRUE(input->isFocused());
    }

    InputField *input = nullptr;
    RichTextLabel *label = nullptr;
    RichTextLabel *placeholder = nullptr;
    // These three lists grow by one entry per callback, so comparing a whole list also proves how
    // often the callback ran.
    std::vector<QString> values;
    std::vector<QString> submitted;
    std::vector<QString> ended;
};

struct ImeCase
{
    const char *name;
    // Zero means no limit. Otherwise it counts UTF-16 units, the same measure as QString::size().
    int limit;
    std::vector<std::pair<QString, QString>> events; // preedit, commit
    QString expected;
};

void PrintTo(const ImeCase &c, std::ostream *os)
{
    *os << c.name;
}

// With a limit of 3, "你好" leaves room for one unit, so "世界" is cut to "世". With a limit of 2, "a"
// leaves one unit but the emoji needs two, so it is refused whole. In the last case the commit and
// the next preedit arrive in one event: "我" becomes text while "men" stays a composition and is
// not submitted.
const ImeCase kImeCases[] = {
    {"ComposeThenCommit",
     0,
     {{QStringLiteral("n"), {}},
      {QStringLiteral("ni"), {}},
      {QStringLiteral("nih"), {}},
      {{}, QStringLiteral("你好")}},
     QStringLiteral("你好")},
    {"LimitCountsCharactersNotBytes",
     3,
     {{{}, QStringLiteral("你好")}, {{}, QStringLiteral("世界")}},
     QStringLiteral("你好世")},
    {"FullFieldRefusesMore",
     2,
     {{{}, QStringLiteral("江湖")}, {QStringLiteral("ke"), {}}, {{}, QStringLiteral("客")}},
     QStringLiteral("江湖")},
    {"NeverSplitsASurrogatePair",
     2,
     {{{}, QStringLiteral("a")}, {{}, QString::fromUtf8("\xF0\x9F\x98\x80")}},
     QStringLiteral("a")},
    {"CommitWithNewPreedit",
     0,
     {{QStringLiteral("wo"), {}}, {QStringLiteral("men"), QStringLiteral("我")}},
     QStringLiteral("我")},
};

// Both tests below share this suite, so each case runs once through the EventSystem and once
// through the widget.
class ImeTyping : public Input, public ::testing::WithParamInterface<ImeCase>
{
};

} // namespace

TEST_P(ImeTyping, ThroughTheComponent)
{
    const ImeCase &c = GetParam();
    input->SetCharacterLimit(c.limit);
    Focus();
    for (const auto &[preedit, commit] : c.events) {
        events->SendInputMethod(preedit, commit);
        // The composition is shown, not counted and not yet text.
        EXPECT_TRUE(label->plainText().contains(preedit));
        // Every string contains the empty one, so on events that only commit, this is the check
        // that shows the composition was cleared.
        EXPECT_EQ(input->compositionString(), preedit);
    }
    EXPECT_EQ(input->text(), c.expected);
    if (c.limit > 0) {
        EXPECT_LE(input->text().size(), c.limit);
    }
    events->SendKey(Qt::Key_Return);
    EXPECT_EQ(submitted, std::vector<QString>{c.expected});
    EXPECT_EQ(ended, std::vector<QString>{c.expected});
    EXPECT_FALSE(input->isFocused());
}

TEST_P(ImeTyping, ThroughThePresenterWidget)
{
    const ImeCase &c = GetParam();
    Presenter presenter(*engine);
    // The widget gets the canvas's own size, so one pixel matches one canvas unit and (540, 960)
    // is the field's centre in both.
    presenter.resize(1080, 1920);
    input->SetCharacterLimit(c.limit);
    Step();
    // A mouse click at the input's centre (widget coordinates are y down).
    QMouseEvent press(QEvent::MouseButtonPress,
                      QPointF(540, 960),
                      QPointF(540, 960),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease,
                        QPointF(540, 960),
                        QPointF(540, 960),
                        Qt::LeftButton,
                        Qt::NoButton,
                        Qt::NoModifier);
    // The widget only queues the mouse events; the field gains focus during the Step that follows.
    QCoreApplication::sendEvent(&presenter, &press);
    QCoreApplication::sendEvent(&presenter, &release);
    Step();
    ASSERT_TRUE(input->isFocused());
    EXPECT_TRUE(presenter.inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_EQ(presenter.inputMethodQuery(Qt::ImMaximumTextLength).toInt(), c.limit);
    for (const auto &[preedit, commit] : c.events) {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QCoreApplication::sendEvent(&presenter, &event);
        EXPECT_EQ(presenter.pendingInput(), 1); // delivered in the next frame
        Step();
        EXPECT_EQ(input->compositionString(), preedit);
    }
    EXPECT_EQ(input->text(), c.expected);
    // The input method places its candidates at the caret, inside the field, not over all of it.
    const QRect caret = presenter.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Only the left and right edges are compared with the caret, because widget y runs down while
    // screen y runs up.
    const QRectF field = RectUtility::ScreenRect(input->gameObject());
    EXPECT_GT(caret.height(), 0);
    EXPECT_LT(caret.width(), field.width() / 4);
    EXPECT_GE(caret.left(), field.left());
    EXPECT_LE(caret.right(), field.right());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(&presenter, &enter);
    Step();
    EXPECT_EQ(submitted, std::vector<QString>{c.expected});
    // Return ended the edit, so the widget must stop asking for an input method.
    EXPECT_FALSE(presenter.inputMethodQuery(Qt::ImEnabled).toBool());
}

INSTANTIATE_TEST_SUITE_P(Cases, ImeTyping, ::testing::ValuesIn(kImeCases), [](const auto &info) {
    return std::string(info.param.name);
});

TEST_F(Input, KeysEditAroundTheCaret)
{
    Focus();
    for (const char *t : {"a", "b", "c", "d"}) {
        events->SendKey(0, Qt::NoModifier, QString::fromLatin1(t));
    }
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString typed;
        QString text;
        int caret;
    };
    // Each row starts from the state the row before left, so their order matters. Shift+Home
    // selects "ab侠" with the caret at 0, Ctrl+C copies it, End drops the selection, and Ctrl+V
    // then doubles the text to six units. After Ctrl+A the typed "x" replaces everything. Key 0
    // marks a row that only types text.
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, {}, QStringLiteral("abcd"), 3},
        {Qt::Key_Backspace, Qt::NoModifier, {}, QStringLiteral("abd"), 2},
        {0, Qt::NoModifier, QStringLiteral("侠"), QStringLiteral("ab侠d"), 3},
        {Qt::Key_Delete, Qt::NoModifier, {}, QStringLiteral("ab侠"), 3},
        {Qt::Key_Home, Qt::ShiftModifier, {}, QStringLiteral("ab侠"), 0},
        {Qt::Key_C, Qt::ControlModifier, {}, QStringLiteral("ab侠"), 0},
        {Qt::Key_End, Qt::NoModifier, {}, QStringLiteral("ab侠"), 3},
        {Qt::Key_V, Qt::ControlModifier, {}, QStringLiteral("ab侠ab侠"), 6},
        {Qt::Key_A, Qt::ControlModifier, {}, QStringLiteral("ab侠ab侠"), 6},
        {0, Qt::NoModifier, QStringLiteral("x"), QStringLiteral("x"), 1},
        {Qt::Key_Escape, Qt::NoModifier, {}, QString(), 0},
    };
    for (const Case &c : cases) {
        events->SendKey(c.key, c.modifiers, c.typed);
        EXPECT_EQ(input->text(), c.text) << c.key;
        EXPECT_EQ(input->caretPosition(), c.caret) << c.key;
    }
    // Escape gave back the text the edit began with and ended the edit.
    EXPECT_FALSE(input->isFocused());
    EXPECT_EQ(ended, std::vector<QString>{QString()});
    EXPECT_TRUE(submitted.empty());
    EXPECT_TRUE(placeholder->enabled());
    // Restoring the old text also goes through onValueChanged, so the last recorded value is the
    // empty string.
    EXPECT_EQ(values.back(), QString());
}

TEST_F(Input, PlaceholderPasteAndContentTypes)
{
    EXPECT_TRUE(placeholder->enabled());
    Focus();
    events->SendInputMethod(QStringLiteral("zh"), {});
    EXPECT_FALSE(placeholder->enabled()); // the composition hides the placeholder
    // An empty preedit without a commit cancels the composition, leaving the field empty again.
    events->SendInputMethod({}, {});
    EXPECT_TRUE(placeholder->enabled());

    input->SetCharacterLimit(5);
    // The line break is dropped before the limit applies: six characters remain and five are kept.
    // Cutting first would have left only four.
    Clipboard::SetText(QStringLiteral("第一行\n第二行"));
    input->Paste();
    EXPECT_EQ(input->text(), QStringLiteral("第一行第二")); // one line, cut to the limit

    struct Case
    {
        InputField::ContentType type;
        QString typed;
        QString expected;
    };
    // A minus sign counts only at the front and a second decimal point is dropped, while the valid
    // characters after a rejected one are still taken.
    const Case cases[] = {
        {InputField::ContentType::IntegerNumber, QStringLiteral("-12a3-"), QStringLiteral("-123")},
        {InputField::ContentType::DecimalNumber, QStringLiteral("3.1.4"), QStringLiteral("3.14")},
        {InputField::ContentType::Alphanumeric, QStringLiteral("ab-1 二"), QStringLiteral("ab1")},
        {InputField::ContentType::Pin, QStringLiteral("12ab34"), QStringLiteral("1234")},
    };
    // Lifts the limit of 5 so that the content type alone decides what is kept.
    input->SetCharacterLimit(0);
    for (const Case &c : cases) {
        input->contentType = c.type;
        input->SetText(QString());
        input->Insert(c.typed);
        EXPECT_EQ(input->text(), c.expected);
    }

    input->contentType = InputField::ContentType::Password;
    input->SetText(QStringLiteral("secret1"));
    EXPECT_EQ(label->plainText(), QStringLiteral("*******"));
    QJsonObject described;
    input->Describe(described);
    EXPECT_EQ(described.value(QStringLiteral("text")).toString(), QStringLiteral("*******"));
    input->SelectAll();
    // Known clipboard content makes a copy visible: with everything selected, a working Copy would
    // replace it.
    Clipboard::SetText(QStringLiteral("before"));
    input->Copy(); // a password is never copied out
    EXPECT_EQ(Clipboard::Text(), QStringLiteral("before"));
}

TEST_F(Input, TappingElsewhereEndsEditingAndInactiveInputIgnoresTaps)
{
    Focus();
    events->SendKey(0, Qt::NoModifier, QStringLiteral("武"));
    events->Tap(QPointF(100, 100), EventSystem::Space::Canvas);
    EXPECT_FALSE(input->isFocused());
    EXPECT_EQ(ended, std::vector<QString>{QStringLiteral("武")});
    // The edit is over, so this key must not reach the text.
    events->SendKey(0, Qt::NoModifier, QStringLiteral("林"));
    EXPECT_EQ(input->text(), QStringLiteral("武"));

    input->SetInteractable(false);
    events->Tap(QPointF(540, 960), EventSystem::Space::Canvas);
    EXPECT_FALSE(input->isFocused());
    // Made interactable again first, so that being inactive is the only reason left for the next
    // tap to be ignored.
    input->SetInteractable(true);
    input->gameObject()->SetActive(false);
    events->Tap(QPointF(540, 960), EventSystem::Space::Canvas);
    EXPECT_FALSE(input->isFocused());
}
