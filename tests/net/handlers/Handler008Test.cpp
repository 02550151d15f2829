/*
 * Checks that code 008 puts action buttons on a card that is already open. Items are parted by
 * "$zj#" and split at the colon into label and command, after a number prefix ending in "#" is
 * removed. A tap sends the command and closes the card, and without an open card the message is
 * lost, so tests that want buttons send 007 first.
 */
#include "CardFixture.h"

namespace {

struct ActionCase
{
    const char *name;
    const char *msg;
    QStringList labels;
};

class ActionButtons : public CardFixture, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(ActionButtons, OnTheOpenCard)
{
    Send("007", QStringLiteral("武馆教头"));
    Send("008", QString::fromUtf8(GetParam().msg));
    Dialog007Controller *card = Card();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->buttonContainer->ActiveSelf());
    EXPECT_EQ(Labels(card->buttonContainer), GetParam().labels);
}

// In the first case "$1#" is removed, and the two items give 交谈 and 战斗, the latter without its
// colour codes.
const ActionCase kActions[] = {
    {"two buttons", "$1#交谈:ask jiaotou$zj#\x1b[1;31m战斗\x1b[0m:fight jiaotou", {"交谈", "战斗"}},
    {"no prefix", "查看:lookat muren", {"查看"}},
    {"several prefix numbers", "$1,2,30#拾取:get tongqian", {"拾取"}},
    // A command with a colon of its own is ambiguous.
    {"three pieces give no button", "$1#打:hit:muren$zj#查看:lookat muren", {"查看"}},
    {"items without a command", "交谈$zj#$zj#", {}},
};

INSTANTIATE_TEST_SUITE_P(Payloads, ActionButtons, ::testing::ValuesIn(kActions), [](const auto &i) {
    std::string n = i.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST_F(CardFixture, ActionButtonSendsItsCommandAndClosesTheCard)
{
    Send("007", QStringLiteral("武馆教头"));
    Send("008", QStringLiteral("$1#交谈:ask jiaotou$zj#战斗:fight jiaotou"));
    Settle();
    // Child(1) is the second button, so the command must be the second one.
    Tap(Card()->buttonContainer->Child(1));
    EXPECT_EQ(Received(), QStringList{"fight jiaotou"});
    EXPECT_EQ(Card(), nullptr);
    // Card() is null right after the tap, while the object itself is allowed sixty frames to
    // disappear.
    Step(60);
    EXPECT_EQ(CardObject(), nullptr);
}

TEST_F(CardFixture, ActionButtonsWithoutAnOpenCardAreLost)
{
    Send("008", QStringLiteral("交谈:ask jiaotou"));
    Step(2);
    EXPECT_EQ(CardObject(), nullptr);
    // Opening the card later does not bring them back.
    Send("007", QStringLiteral("武馆教头"));
    Step();
    EXPECT_EQ(Labels(Card()->buttonContainer), QStringList());
}

} // namespace
