/*
 * Fills the quick dialog through SetContent, steps frames, and compares its grid, buttons and
 * panel with heights and widths worked out by hand. Tables of cases feed the tests for layout,
 * taps and the sharing of room; plain tests cover a dialog built without a template and one filled
 * twice. Measurements come after the frames that follow a fill, because the panel is sized then
 * and not inside SetContent. The room test calls FitViews directly and needs no fill.
 */
#include "popups/DialogPrefabController.h"

#include "DialogFixture.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutUtility.h"

namespace {

using Platform::RectUtility;

// Up to one button takes a single column of 860 - 2 * 20 = 820; from two on there are two columns
// of (820 - 20) / 2 = 400. Beside the message stand 60 for margins and spacing, 100 for an input
// with its gap, and 80 per row with 20 between rows. Five buttons with input make three rows: 60 +
// 100 + 280 = 440.
struct FillCase
{
    const char *name;
    int buttons;
    bool showInput;
    int columns;
    double cellWidth;        // the quick dialog's panel is 860 wide
    double heightBesideText; // panel height less the message's height
};

const FillCase kFills[] = {
    {"NoButtons", 0, false, 1, 820, 20 + 20 + 20},
    {"OneButtonFullWidth", 1, false, 1, 820, 20 + 20 + 80 + 20},
    {"ThreeButtonsTwoRows", 3, false, 2, 400, 20 + 20 + 80 + 20 + 80 + 20},
    {"TwoButtonsWithInput", 2, true, 2, 400, 20 + 20 + 80 + 20 + 80 + 20},
    {"FiveButtonsThreeRows", 5, true, 2, 400, 20 + 20 + 100 + 3 * 80 + 2 * 20 + 20},
};

class QuickDialog : public DialogFixture
{
protected:
    // Gives null when the popup does not open, so each test asserts the result first.
    DialogPrefabController *OpenDialog()
    {
        Platform::ScreenObject *popup = MainPlay::Instance()->OpenPopupInCoverPlan(
            QString::fromUtf8(DialogTemplates::kQuickDialog));
        return popup ? popup->GetComponent<DialogPrefabController>() : nullptr;
    }
};

class QuickDialogFill : public QuickDialog, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(QuickDialogFill, ColumnsCellsAndPanelHeightFollowTheButtonsAndInput)
{
    const FillCase c = GetParam();
    DialogPrefabController *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    std::vector<DialogPrefabController::ButtonData> buttons;
    // Commands and callbacks stay empty because nothing is tapped here; the number of buttons is
    // what shapes the layout.
    for (int i = 0; i < c.buttons; ++i) {
        buttons.push_back({QStringLiteral("选项%1").arg(i), QString(), {}});
    }
    dialog->SetContent(QStringLiteral("阁下可要前往<color=#ffd700>扬州</color>？一路多加小心。"),
                       buttons,
                       c.showInput,
                       QStringLiteral("输入数量"));
    Step(40); // past the opening animation, so that drawn rectangles are full size
    Platform::ScreenObject *container = dialog->buttonContainer.Get();
    auto *grid = container->GetComponent<Platform::GridLayoutGroup>();
    EXPECT_EQ(grid->constraintCount, c.columns);
    EXPECT_DOUBLE_EQ(grid->cellSize.width(), c.cellWidth);
    ASSERT_EQ(int(Live(container).size()), c.buttons);
    for (Platform::ScreenObject *button : Live(container)) {
        EXPECT_DOUBLE_EQ(RectUtility::Size(button).height(), 80);
        EXPECT_DOUBLE_EQ(RectUtility::Size(button).width(), c.cellWidth);
    }
    // The message's height depends on the font and on wrapping, so it is measured and the table
    // holds just the rest. The check that it exceeds 20 stops a collapsed label from passing the
    // sum below.
    const double text
        = Platform::LayoutUtility::GetPreferredHeight(dialog->contentText->gameObject());
    EXPECT_GT(text, 20);
    EXPECT_DOUBLE_EQ(RectUtility::Size(dialog->mainPanel.Get()).height(),
                     text + c.heightBesideText);
    EXPECT_EQ(dialog->inputField->gameObject()->ActiveInHierarchy(), c.showInput);
    if (c.buttons >= 3) {
        // Filled row by row: the third button starts the second row under the first.
        const auto live = Live(container);
        const QRectF first = RectUtility::CanvasRect(live[0]);
        const QRectF second = RectUtility::CanvasRect(live[1]);
        const QRectF third = RectUtility::CanvasRect(live[2]);
        EXPECT_NEAR(second.left() - first.right(), 20, 0.01);
        EXPECT_NEAR(third.left(), first.left(), 0.01);
        // One row of 80 plus the gap of 20 separates the centres. The absolute value keeps the
        // check independent of which way y runs.
        EXPECT_NEAR(std::abs(third.center().y() - first.center().y()), 100, 0.01);
    }
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fills, QuickDialogFill, ::testing::ValuesIn(kFills), [](const auto &info) {
    return std::string(info.param.name);
});

// The typed text and the command go separate ways: with "sell" and 12 typed, the callback receives
// "12" while the server receives plain "sell". An empty command sends nothing, yet the callback
// still runs.
struct TapCase
{
    const char *name;
    QString command;
    bool showInput;
    QString typed;
    QString callbackInput; // what the callback receives
    QStringList sent;
};

class QuickDialogTap : public QuickDialog, public ::testing::WithParamInterface<TapCase>
{
};

TEST_P(QuickDialogTap, CallbackGetsTheInputThenTheCommandGoesOut)
{
    const TapCase c = GetParam();
    DialogPrefabController *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QStringList calls;
    QStringList sentBeforeCallback;
    // The callback holds references to the two local lists, which works because the tap happens
    // before the test returns. It asks the server for its input while the click is still being
    // handled, so a command sent ahead of the callback would show up in the second list.
    dialog->SetContent(QStringLiteral("卖出几件？"),
                       {{QStringLiteral("确定"),
                         c.command,
                         [&](const QString &input) {
                             calls << input;
                             sentBeforeCallback = Received(20);
                         }}},
                       c.showInput,
                       QStringLiteral("数量"));
    Step(3);
    if (c.showInput) {
        dialog->inputField->SetText(c.typed);
    }
    Tap(Live(dialog->buttonContainer.Get()).front());
    // Comparing whole lists also checks that the callback ran exactly once.
    EXPECT_EQ(calls, QStringList{c.callbackInput});
    EXPECT_TRUE(sentBeforeCallback.isEmpty());
    EXPECT_EQ(Received(), c.sent);
    // The line is logged for an empty command as well, with nothing after the colon.
    EXPECT_EQ(Count(QStringLiteral("Button clicked with command: ") + c.command), 1);
    // The dialog leaves closing to its caller.
    EXPECT_TRUE(Open(DialogTemplates::kQuickDialog));
}

INSTANTIATE_TEST_SUITE_P(
    Taps,
    QuickDialogTap,
    ::testing::Values(TapCase{"CommandWithoutInput", "sell 1", false, "", "", {"sell 1"}},
                      TapCase{"InputReachesCallback", "sell", true, "12", "12", {"sell"}},
                      TapCase{"EmptyCommandOnlyCallback", "", true, "3", "3", {}},
                      TapCase{"HiddenInputGivesEmptyText", "", false, "", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DialogFixture, ABareDialogMakesItsPartsAndRefusesContentWithoutAButtonTemplate)
{
    Platform::ScreenObject *object = nullptr;
    DialogPrefabController *dialog = nullptr;
    {
        // The parent, the size and the component are all set inside this scope, and the checks
        // start after it has closed.
        Platform::Engine::ConstructionScope scope;
        object = Platform::ScreenObject::Create(QStringLiteral("BareDialog"), cover);
        object->rect.sizeDelta = QSizeF(700, 200);
        dialog = object->AddComponent<DialogPrefabController>();
    }
    // With no panel assigned, the dialog takes its own object as the panel and makes the text,
    // input and button container itself. A button template is the one thing it reports as missing.
    EXPECT_EQ(dialog->mainPanel.Get(), object);
    ASSERT_TRUE(dialog->contentText);
    EXPECT_EQ(dialog->contentText->gameObject()->Name(), QStringLiteral("ContentText"));
    EXPECT_DOUBLE_EQ(dialog->contentText->fontSize(), 28);
    ASSERT_TRUE(dialog->inputField);
    EXPECT_NE(dialog->inputField->gameObject()->FindChild(QStringLiteral("TextArea")), nullptr);
    EXPECT_NE(dialog->inputField->gameObject()->FindChild(QStringLiteral("Placeholder")), nullptr);
    ASSERT_TRUE(dialog->buttonContainer);
    EXPECT_EQ(dialog->buttonContainer->Name(), QStringLiteral("ButtonContainer"));
    EXPECT_TRUE(Logged(QStringLiteral("[BareDialog] No button template assigned.")));

    // The refusal is all or nothing: one log line, the text still empty and no button made, even
    // though the label and the container exist.
    dialog->SetContent(QStringLiteral("问"),
                       {{QStringLiteral("好"), QStringLiteral("x"), {}}},
                       false,
                       QString());
    EXPECT_EQ(Count(QStringLiteral("[BareDialog] Missing required components!")), 1);
    EXPECT_TRUE(dialog->contentText->text().isEmpty());
    EXPECT_TRUE(Live(dialog->buttonContainer.Get()).empty());

    // Naming the template is enough to make the same dialog usable, so the requirement is tested
    // on each fill and an earlier refusal leaves nothing behind that blocks a later one.
    dialog->buttonPrefab = QString::fromLatin1(DialogTemplates::kDialogButton);
    dialog->SetContent(QStringLiteral("问"),
                       {{QStringLiteral("好"), QStringLiteral("x"), {}}},
                       false,
                       QString());
    Step(2);
    EXPECT_EQ(dialog->contentText->text(), QStringLiteral("问"));
    EXPECT_EQ(Live(dialog->buttonContainer.Get()).size(), 1u);
}

TEST_F(DialogFixture, ASecondFillReplacesTheButtonsAndTheHeight)
{
    Platform::ScreenObject *popup = MainPlay::Instance()->OpenPopupInCoverPlan(
        QString::fromUtf8(DialogTemplates::kQuickDialog));
    auto *dialog = popup->GetComponent<DialogPrefabController>();
    // Four buttons with input would need 60 + 180 + 100 = 340 beside the message, while the single
    // button that follows needs 60 + 80 = 140. The two differ widely, so a height left from the
    // first fill cannot pass.
    std::vector<DialogPrefabController::ButtonData> four(4, {QStringLiteral("甲"), QString(), {}});
    dialog->SetContent(QStringLiteral("一"), four, true, QString());
    // The next fill comes before the first one's frame: only the latest sizes the panel.
    dialog->SetContent(QStringLiteral("二"),
                       {{QStringLiteral("乙"), QString(), {}}},
                       false,
                       QString());
    Step(3);
    // Replaced buttons may still be waiting for destruction, so just the live children are
    // counted.
    const auto live = Live(dialog->buttonContainer.Get());
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(LabelOf(live.front()), QStringLiteral("乙"));
    const double text
        = Platform::LayoutUtility::GetPreferredHeight(dialog->contentText->gameObject());
    EXPECT_DOUBLE_EQ(RectUtility::Size(dialog->mainPanel.Get()).height(), text + 140);
}

} // namespace

namespace {

// The last two fields are the expected visible heights. A room of 1800 less 60 leaves 1740 to
// share. Three buttons need 180, so a tall message gets 1560. Forty buttons make 20 rows, 20 * 80
// + 19 * 20 = 1980: against a tall message each side gets half, 870, and against a message of 100
// the buttons get the remaining 1640.
struct RoomCase
{
    const char *name;
    double text; // the message's full height
    int buttons;
    double room; // what the parent leaves the panel
    double message;
    double buttonsShown;
};

// Default margins and spacing (20): a panel without input needs 60 beside its message and
// buttons; two columns of buttons are 80 high per row with 20 between the rows.
const RoomCase kRooms[] = {
    {"both_fit", 300, 3, 1800, 300, 180},
    {"tall_text_scrolls", 3000, 3, 1800, 1560, 180},
    {"many_buttons_keep_half", 3000, 40, 1800, 870, 870},
    {"short_text_leaves_buttons_the_rest", 100, 40, 1800, 100, 1640},
};

class QuickDialogRoom : public QuickDialog, public ::testing::WithParamInterface<RoomCase>
{
};

} // namespace

TEST_P(QuickDialogRoom, MessageAndButtonsShareTheRoomWhenTheyOutgrowIt)
{
    const RoomCase &c = GetParam();
    DialogPrefabController *dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    const DialogPrefabController::Views views = dialog->FitViews(c.text, c.buttons, false, c.room);
    EXPECT_DOUBLE_EQ(views.message, c.message);
    EXPECT_DOUBLE_EQ(views.buttons, c.buttonsShown);
    // The height of a panel with no message, buttons or input is what surrounds the two views. For
    // the tall message 1560 + 180 + 60 fills the 1800 exactly, so a small tolerance absorbs
    // floating-point rounding.
    EXPECT_LE(views.message + views.buttons + dialog->PanelHeight(0, 0, false), c.room + 0.001);
}

INSTANTIATE_TEST_SUITE_P(Rooms,
                         QuickDialogRoom,
                         ::testing::ValuesIn(kRooms),
                         [](const auto &info) { return std::string(info.param.name); });
