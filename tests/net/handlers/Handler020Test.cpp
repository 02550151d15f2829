/*
 * Sends menu messages of code 020 through the card fixture and reads back the buttons of the
 * resulting card. A payload is split at "$zj#" into entries and an entry at "|" into a label and a
 * command; a close button follows them. The parameterised cases check the labels, the later tests
 * check tapping, closing and the reuse of one card in a burst.
 */
#include "CardFixture.h"
#include "logview/MainPlay.h"

#include <algorithm>

namespace {

struct MenuCase
{
    const char *name;
    const char *msg;
    QStringList labels;
};

class MenuButtons : public CardFixture, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(MenuButtons, EndWithTheCloseButton)
{
    Send("020", QString::fromUtf8(GetParam().msg));
    Dialog007Controller *card = Card();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->panel020->ActiveSelf());
    EXPECT_EQ(Labels(card->buttonContainer020), GetParam().labels);
    // The close button is red.
    EXPECT_TRUE(card->buttonContainer020->Child(card->buttonContainer020->ChildCount() - 1)
                    ->GetComponentInChildren<Platform::RichTextLabel>()
                    ->text()
                    .contains(QStringLiteral("red")));
}

// An entry with no bar still gets a button labelled with its text. "状态|score|x" has two bars and
// is left out, so that menu shows just 地图 and 关闭.
const MenuCase kMenus[] = {
    {"one with a bar, one without", "$1#状态|score$zj#技能", {"状态", "关闭"}},
    {"all of the common orders",
     "$1#状态|score$zj#技能|new_skills$zj#背包|new_inventory_beibao$zj#每日|day_quest",
     {"状态", "技能", "背包", "每日", "关闭"}},
    {"two bars are ambiguous", "状态|score|x$zj#地图|big_map", {"地图", "关闭"}},
};

INSTANTIATE_TEST_SUITE_P(Payloads, MenuButtons, ::testing::ValuesIn(kMenus), [](const auto &i) {
    std::string n = i.param.name;
    for (char &ch : n) {
        // gtest accepts only letters, digits and underscores in these names. The cast matters
        // because isalnum is undefined for a negative char.
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST_F(CardFixture, MenuOpensInTheMainContainerAndItsButtonsSendOrClose)
{
    Send("020", QStringLiteral("$1#状态|score$zj#地图|big_map"));
    Dialog007Controller *card = Card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->gameObject()->Parent(), MainPlay::Instance()->mainPlan.Get());
    Settle();
    Tap(card->buttonContainer020->Child(0));
    EXPECT_EQ(Received(), QStringList{"score"});
    EXPECT_EQ(Card(), nullptr);

    // Without this the "score" of the first menu would still be listed and the check for nothing
    // sent would fail.
    received.clear();
    Send("020", QStringLiteral("状态|score"));
    Settle();
    Tap(Card()->buttonContainer020->Child(1)); // close only
    EXPECT_EQ(Received(), QStringList());
    EXPECT_EQ(Card(), nullptr);
}

// Every menu used to open another card: a burst of them kept a card per line alive.
TEST_F(CardFixture, MenusInABurstFillOneCard)
{
    // Counts inactive cards too, so a hidden one that is still alive is not missed. Cards already
    // marked for destruction can still be found, hence the filter.
    const auto cards = [this] {
        std::vector<Dialog007Controller *> found;
        for (Platform::ScreenObject *root : engine->Roots()) {
            root->GetComponentsInChildren<Dialog007Controller>(found,
                                                               Platform::IncludeInactive::Yes);
        }
        return std::count_if(found.begin(), found.end(), [](Dialog007Controller *c) {
            return !c->gameObject()->IsPendingDestroy();
        });
    };
    for (int i = 0; i < 200; ++i) {
        Send("020", QStringLiteral("状态%1|score").arg(i));
    }
    EXPECT_EQ(cards(), 1);
    Settle();
    EXPECT_EQ(cards(), 1);
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(Card()->gameObject()->Parent(), MainPlay::Instance()->mainPlan.Get());
    EXPECT_EQ(Labels(Card()->buttonContainer020), (QStringList{"状态199", "关闭"}));
}

} // namespace
