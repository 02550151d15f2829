/*
 * Opens the card popup directly, without a server message, and checks its prompt, buttons, grid
 * layout and texts. The widget fixture opens popup 007 in the cover container and keeps a pointer
 * to its controller, which is good only while that card exists. The tests set fields or call
 * methods on the controller, step frames where animation, layout or destruction is deferred, and
 * read the result from the widgets, the log or the lines sent. Title styling is a static function
 * and is tested without a scene.
 */
#include "CardFixture.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectUtility.h"
#include "logview/MainPlay.h"

namespace {

// A card opened in the cover container, as the card codes open it.
class CardWidget : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_NE(MainPlay::Instance()->OpenPopupInCoverPlan(QStringLiteral("007")), nullptr);
        card = Card();
        ASSERT_NE(card, nullptr);
    }
    Dialog007Controller *card = nullptr;
};

struct PromptCase
{
    const char *name;
    const char *sendCmd;
    const char *typed;
    QStringList sent;
    bool staysOpen;
};

class Prompt : public CardWidget, public ::testing::WithParamInterface<PromptCase>
{
};

// A successful send logs the typed text, sends one line and closes the card. An empty field logs a
// complaint, sends nothing and leaves the card open for another try.
TEST_P(Prompt, SendsTheTemplateWithTheTypedText)
{
    const PromptCase &c = GetParam();
    card->sendCmd = QString::fromUtf8(c.sendCmd);
    card->SetInputFieldActive(true);
    Settle();
    card->inputField->SetText(QString::fromUtf8(c.typed));
    Tap(card->sendButton->gameObject());
    Step(2);
    EXPECT_EQ(Received(), c.sent);
    EXPECT_EQ(Card() != nullptr, c.staysOpen);
    if (c.staysOpen) {
        EXPECT_TRUE(Logged(QStringLiteral("Input field is empty!")));
    } else {
        EXPECT_TRUE(Logged(QStringLiteral("Input content: ") + QString::fromUtf8(c.typed)));
    }
}

// Each $txt# mark is replaced, so "tell $txt# $txt#" with 阿飞 gives "tell 阿飞 阿飞". A template
// without a mark goes out as it stands and the typed text is dropped.
const PromptCase kPrompts[] = {
    {"one mark", "chat $txt#", "大家好", {"chat 大家好"}, false},
    {"two marks", "tell $txt# $txt#", "阿飞", {"tell 阿飞 阿飞"}, false},
    {"no mark", "rename", "张三", {"rename"}, false},
    {"empty input sends nothing", "chat $txt#", "", {}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Prompt, ::testing::ValuesIn(kPrompts), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

struct GridCase
{
    const char *name;
    double containerWidth;
    double cellWidth;
    QSizeF spacing;
};

class GridGaps : public CardWidget, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(GridGaps, SpreadTheColumnsOverTheUsableWidth)
{
    const GridCase &c = GetParam();
    Platform::ScreenObject *container = card->buttonContainer009.Get();
    Platform::RectUtility::SetSize(container, QSizeF(c.containerWidth, 300));
    card->gridLayout009->cellSize.setWidth(c.cellWidth);
    // The gaps are worked out from the container and cell widths set above, so this call has to
    // follow both.
    card->UpdateGridSpacing();
    EXPECT_EQ(card->gridLayout009->spacing, c.spacing);
}

// In the five-column row 560 is usable, five cells take 500, and the remaining 60 over four gaps
// gives 15. The exact fit has 340 usable for two cells of 170, so nothing is left to share. With
// one column or none there is no gap to fill, and the vertical spacing drops to zero as well.
const GridCase kGrids[] = {
    // 600 wide: 560 usable, three cells of 170, the 50 left over shared by two gaps.
    {"three columns", 600, 170, {25, 20}},
    {"five columns", 600, 100, {15, 20}},
    {"exact fit", 380, 170, {0, 20}},
    {"one column", 300, 170, {0, 0}},
    {"too narrow for one", 100, 170, {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Widths, GridGaps, ::testing::ValuesIn(kGrids), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST_F(CardWidget, GridCellsTakeTheWidestLabelAndClearingResetsThem)
{
    card->AddButton009(QStringLiteral("打"), {});
    // One short character needs less than minButtonWidth, which acts as the floor for the cells.
    EXPECT_EQ(card->gridLayout009->cellSize.width(), card->minButtonWidth);
    const QString wide = QStringLiteral("一二三四五六七八九十");
    card->AddButton009(wide, {});
    const double widened = card->gridLayout009->cellSize.width();
    EXPECT_GT(widened, 300); // ten characters of the template's font
    card->AddButton009(QStringLiteral("听"), {});
    // A narrower label added later does not shrink the cells: they keep the largest width seen so
    // far.
    EXPECT_EQ(card->gridLayout009->cellSize.width(), widened);
    Step(2); // the gaps follow one frame later, with every cell laid out at the new width
    Platform::ScreenObject *grid = card->buttonContainer009.Get();
    ASSERT_EQ(grid->ChildCount(), 3);
    EXPECT_EQ(Platform::RectUtility::Size(grid->Child(0)).width(), widened);
    EXPECT_TRUE(Logged(QStringLiteral("Updated Grid Layout - Container width: ")));

    // This button goes into the other container, so that ClearButtons is seen to empty both.
    card->AddButton(QStringLiteral("交谈"), {});
    card->ClearButtons();
    EXPECT_EQ(card->gridLayout009->cellSize.width(), card->minButtonWidth);
    EXPECT_EQ(card->gridLayout009->spacing, QSizeF(0, 0));
    // Cleared buttons may stay in their container, pending destruction, until a frame passes, so
    // the counts are read after a step.
    Step();
    EXPECT_EQ(card->buttonContainer009->ChildCount(), 0);
    EXPECT_EQ(card->buttonContainer->ChildCount(), 0);
    EXPECT_TRUE(Logged(QStringLiteral("Buttons cleared!")));
}

TEST_F(CardWidget, ButtonsRunTheirActionWhenTapped)
{
    QStringList ran;
    // The actions hold ran by reference, so they may run only while this body does.
    card->AddButton(QStringLiteral("交谈"), [&] { ran << QStringLiteral("action"); });
    card->AddButton009(QStringLiteral("听书"), [&] { ran << QStringLiteral("option"); });
    card->panel020->SetActive(true);
    card->AddButton020(QStringLiteral("返回"), [&] { ran << QStringLiteral("secondary"); });
    Settle();
    Tap(card->buttonContainer->Child(0));
    Tap(card->buttonContainer009->Child(0));
    Tap(card->buttonContainer020->Child(0));
    EXPECT_EQ(ran, (QStringList{"action", "option", "secondary"}));
    card->ClearButton020();
    Step();
    EXPECT_EQ(card->buttonContainer020->ChildCount(), 0);
}

TEST_F(CardWidget, BothCloseButtonsCloseTheCardAFrameLater)
{
    // Both references are copied from the first card before the first pass. By the second pass
    // that card has been destroyed, so the pass opens a new one and refreshes the pointer.
    for (const auto &close : {card->closeButton, card->closeButtonPrefab}) {
        if (!Card()) {
            ASSERT_NE(MainPlay::Instance()->OpenPopupInCoverPlan(QStringLiteral("007")), nullptr);
            card = Card();
        }
        Settle();
        // A reference that died with the first card yields null here, and the new card's
        // closeButtonPrefab is tapped instead.
        Platform::Button *button = close.Get() ? close.Get() : card->closeButtonPrefab.Get();
        Tap(button->gameObject());
        // The card stops counting as open at once, while its object lives on through the closing
        // animation; the two are checked separately.
        EXPECT_EQ(Card(), nullptr);
        Step(60); // the closing animation and the destruction
        EXPECT_EQ(CardObject(), nullptr);
    }
}

struct VipCase
{
    int vip;
    const char *styled;
};

class VipTitle : public ::testing::TestWithParam<VipCase>
{
};

TEST_P(VipTitle, WrapsTheTextInTheLevelsColours)
{
    EXPECT_EQ(
        Dialog007Controller::GetStyledTitleByVipLevel(QStringLiteral("令狐冲"), GetParam().vip),
        QString::fromUtf8(GetParam().styled));
}

// The rows sit on the edges of the bands: zero and below is white, 1 to 5, 6 to 10 and 11 to 15
// each have a two-colour gradient, and 16 gets four colours.
const VipCase kVips[] = {
    {-3, "<color=#FFFFFF>令狐冲</color>"},
    {0, "<color=#FFFFFF>令狐冲</color>"},
    {1, "<gradient=\"Horizontal\" color1=\"#FFD700\" color2=\"#FFA500\">令狐冲</gradient>"},
    {5, "<gradient=\"Horizontal\" color1=\"#FFD700\" color2=\"#FFA500\">令狐冲</gradient>"},
    {6, "<gradient=\"Horizontal\" color1=\"#4169E1\" color2=\"#9370DB\">令狐冲</gradient>"},
    {10, "<gradient=\"Horizontal\" color1=\"#4169E1\" color2=\"#9370DB\">令狐冲</gradient>"},
    {11, "<gradient=\"Horizontal\" color1=\"#FF4500\" color2=\"#FFD700\">令狐冲</gradient>"},
    {15, "<gradient=\"Horizontal\" color1=\"#FF4500\" color2=\"#FFD700\">令狐冲</gradient>"},
    {16,
     "<gradient=\"Horizontal\" color1=\"#FF0000\" color2=\"#FFD700\" color3=\"#00FF00\" "
     "color4=\"#00FFFF\">令狐冲</gradient>"},
};

INSTANTIATE_TEST_SUITE_P(Levels, VipTitle, ::testing::ValuesIn(kVips), [](const auto &info) {
    // Adding 10 keeps a minus sign, which a test name may not contain, out of the name: level -3
    // becomes vip7 and 16 becomes vip26.
    return "vip" + std::to_string(info.param.vip + 10);
});

struct InfoCase
{
    const char *name;
    const char *title;
    const char *nickname;
    const char *state;
    const char *shown;
    bool avatar;
};

class BaseInfo : public CardWidget, public ::testing::WithParamInterface<InfoCase>
{
};

TEST_P(BaseInfo, ShowsTheNameLineAndTheAvatarForOthersOnly)
{
    const InfoCase &c = GetParam();
    Dialog007Controller::CharacterBaseInfo info;
    info.title = QString::fromUtf8(c.title);
    info.nickname = QString::fromUtf8(c.nickname);
    info.state = QString::fromUtf8(c.state);
    // The id is the same in every row, so it cannot be what hides the avatar; the row with state
    // "self" does that.
    info.base_id = QStringLiteral("jiaotou");
    card->UpdateCharacterInfo(info);
    EXPECT_EQ(card->avatarContainer->ActiveSelf(), c.avatar);
    EXPECT_EQ(card->titleTMP->plainText(), QString::fromUtf8(c.shown));
    EXPECT_TRUE(Logged(QStringLiteral("Character info updated - Title: ")));
}

const InfoCase kInfos[] = {
    {"nickname first", "武馆教头", "铁臂", "other", "铁臂", true},
    {"empty nickname shows the title", "武馆教头", "", "other", "武馆教头", true},
    {"colour escapes removed", "\x1b[1;33m教头\x1b[0m", "", "other", "教头", true},
    {"own card hides the avatar", "少侠", "", "self", "少侠", false},
};

INSTANTIATE_TEST_SUITE_P(Records, BaseInfo, ::testing::ValuesIn(kInfos), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST_F(CardWidget, TitleAndInputWithoutTheirWidgetsAreHarmless)
{
    // With the reference emptied, SetTitle must log and return instead of using the missing label;
    // GetInputText likewise returns an empty string.
    card->titleText = {};
    card->SetTitle(QStringLiteral("无处可写"));
    EXPECT_TRUE(Logged(QStringLiteral("Title Text component is not assigned!")));
    card->inputField = {};
    EXPECT_EQ(card->GetInputText(), QString());
}

} // namespace
