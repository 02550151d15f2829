/*
 * Checks that code 009 fills the option grid of an open card, and that an option carrying a
 * sub-menu opens a second panel instead of sending a command. Plain options send and close the
 * card; the sub-menu is built on the tap and ends with a back button. Both grids are capped, with
 * a logged warning. The card has to be opened with 007 first, since 009 alone opens none.
 */
#include "CardFixture.h"
#include "platform/ui/LayoutRebuilder.h"

#include <algorithm>

namespace {

// The literal is split because a hex escape swallows every hex digit after it: "\x1b020" would be
// read as one number, not as the escape character followed by "020".
const QString kSubMenu = QStringLiteral("\x1b"
                                        "020");

struct OptionCase
{
    const char *name;
    QString msg;
    QStringList labels;
};

class OptionButtons : public CardFixture, public ::testing::WithParamInterface<OptionCase>
{
};

TEST_P(OptionButtons, FillTheGrid)
{
    Send("007", QStringLiteral("说书人"));
    Send("009", GetParam().msg);
    EXPECT_EQ(Labels(Card()->buttonContainer009), GetParam().labels);
    EXPECT_FALSE(Card()->panel020->ActiveSelf()); // sub-menus wait for a tap
}

// A sub-menu option shows only its own label in this grid; "身世|ask a" stays out of it until the
// tap.
const OptionCase kOptions[] = {
    {"prefix removed",
     QStringLiteral("$1,2#听书:ask shuoshuren about story$zj#离开:bye"),
     {"听书", "离开"}},
    // Unlike an action button, an option keeps the first two pieces.
    {"three pieces keep the first two", QStringLiteral("打:hit:muren"), {"打"}},
    {"empty and bare items skipped", QStringLiteral("$zj#听书$zj#离开:bye$zj#"), {"离开"}},
    {"sub-menu option",
     QStringLiteral("打听:") + kSubMenu + QStringLiteral("身世|ask a"),
     {"打听"}},
};

INSTANTIATE_TEST_SUITE_P(Payloads, OptionButtons, ::testing::ValuesIn(kOptions), [](const auto &i) {
    std::string n = i.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST_F(CardFixture, OptionWithTwoPiecesSendsItsSecondPieceOnly)
{
    Send("007", QStringLiteral("木人"));
    Send("009", QStringLiteral("打:hit:muren"));
    Settle();
    Tap(Card()->buttonContainer009->Child(0));
    // "打:hit:muren" splits into label 打, command "hit" and a third piece that is dropped.
    EXPECT_EQ(Received(), QStringList{"hit"});
    EXPECT_EQ(Card(), nullptr);
}

TEST_F(CardFixture, SubMenuShowsOnTapWithBackLastAndBackEmptiesIt)
{
    Send("007", QStringLiteral("说书人"));
    // Inside the sub-menu "$z2#" parts the items and "|" parts label from command. "无竖线" has no
    // bar and is skipped, so two items and the back button make three labels.
    Send("009",
         QStringLiteral("$1,2#听书:ask shuoshuren about story$zj#打听:") + kSubMenu
             + QStringLiteral("打听身世|ask shuoshuren about yupei$z2#无竖线$z2#"
                              "打听武馆|ask shuoshuren about wuguan"));
    Dialog007Controller *card = Card();
    Settle();
    EXPECT_EQ(Labels(card->buttonContainer020), QStringList());
    Tap(card->buttonContainer009->Child(1));
    EXPECT_TRUE(card->panel020->ActiveSelf());
    EXPECT_EQ(Labels(card->buttonContainer020), (QStringList{"打听身世", "打听武馆", "返回"}));
    EXPECT_EQ(Received(), QStringList()); // opening a sub-menu sends nothing

    Tap(card->buttonContainer020->Child(2)); // "返回"
    EXPECT_FALSE(card->panel020->ActiveSelf());
    // The panel is hidden at once, but its buttons are counted only after another frame.
    Step();
    EXPECT_EQ(Labels(card->buttonContainer020), QStringList());
    EXPECT_EQ(Card(), card);

    // Opened again, it is built afresh rather than doubled.
    Tap(card->buttonContainer009->Child(1));
    EXPECT_EQ(Labels(card->buttonContainer020), (QStringList{"打听身世", "打听武馆", "返回"}));
    // The skipped item takes no place in the grid, so Child(1) is 打听武馆.
    Tap(card->buttonContainer020->Child(1));
    EXPECT_EQ(Received(), QStringList{"ask shuoshuren about wuguan"});
    EXPECT_EQ(Card(), nullptr);
}

TEST_F(CardFixture, OptionButtonsWithoutAnOpenCardAreLost)
{
    Send("009", QStringLiteral("听书:ask shuoshuren about story"));
    Step(2);
    EXPECT_EQ(CardObject(), nullptr);
    EXPECT_TRUE(Logged(QStringLiteral("card 007 is not open")));
}

} // namespace

namespace {

// Hundreds of options made a button each, and each button laid the whole grid out again in
// the next frame.
TEST_F(CardFixture, OptionsStopAtTheCapAndTheGridIsLaidOutOnce)
{
    Send("007", QStringLiteral("说书人"));
    QStringList items;
    QStringList subMenu;
    for (int i = 0; i < Dialog007Controller::MAX_BUTTONS + 50; ++i) {
        items << QStringLiteral("选项%1:choose %1").arg(i);
        subMenu << QStringLiteral("子项%1|pick %1").arg(i);
    }
    // Put in front so that the sub-menu option falls within the cap. With it the message holds
    // MAX_BUTTONS + 51 items.
    items.prepend(QStringLiteral("打听:") + kSubMenu + subMenu.join(QStringLiteral("$z2#")));
    Send("009", items.join(QStringLiteral("$zj#")));
    Dialog007Controller *card = Card();
    ASSERT_NE(card, nullptr);
    // Read after the buttons are made and before the next frame, so the difference counts only the
    // layout work done in that frame.
    const auto before = Platform::LayoutRebuilder::Done();
    Step();
    const auto after = Platform::LayoutRebuilder::Done();
    EXPECT_LE(after.rebuilds - before.rebuilds, 3u) << "the canvas and one grid refresh";
    const QStringList labels = Labels(card->buttonContainer009);
    // Must stop the test on a mismatch, because front() on an empty list is not allowed.
    ASSERT_EQ(labels.size(), Dialog007Controller::MAX_BUTTONS);
    EXPECT_EQ(labels.front(), QStringLiteral("打听"));
    const auto warnings = [this] {
        return std::count_if(log.begin(), log.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("009 Handler: ")) && l.contains("buttons sent");
        });
    };
    // Only the main grid has been cut so far. The sub-menu's own warning comes with the tap that
    // builds it, which brings the count to two.
    EXPECT_EQ(warnings(), 1);

    // The sub-menu is cut the same way and keeps its back button.
    Tap(card->buttonContainer009->Child(0));
    const QStringList secondary = Labels(card->buttonContainer020);
    // The back button comes on top of the cap, hence one more than MAX_BUTTONS.
    ASSERT_EQ(secondary.size(), Dialog007Controller::MAX_BUTTONS + 1);
    EXPECT_EQ(secondary.back(), QStringLiteral("返回"));
    EXPECT_EQ(warnings(), 2);
}

} // namespace
