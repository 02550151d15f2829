/*
 * Sends man_base_info records to a 007 card and reads its avatar box and title line to see whether
 * the record was taken. The table cases open the card before the record arrives, one record per
 * case. The last test turns that order round and pins down how long a record waits for a card.
 */
#include "CardFixture.h"

namespace {

struct InfoCase
{
    const char *name;
    QJsonObject data;
    bool avatar;
    const char *nameLine;
};

class BaseInfoCode : public CardFixture, public ::testing::WithParamInterface<InfoCase>
{
};

TEST_P(BaseInfoCode, FillsTheOpenCardForOthersOnly)
{
    Send("007", QStringLiteral("武馆教头"));
    Dispatch(Envelope({{"code", "man_base_info"}, {"data", GetParam().data}}));
    Dialog007Controller *card = Card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->avatarContainer->ActiveSelf(), GetParam().avatar);
    EXPECT_EQ(card->titleTMP->plainText(), QString::fromUtf8(GetParam().nameLine));
}

// A record is taken when state is "other"; the line is then the nickname, or the title when no
// nickname came, as with 说书人. In the other rows the avatar stays hidden and the line empty.
const InfoCase kInfos[] = {
    {"other with nickname",
     {{"title", "武馆教头"},
      {"nickname", "铁臂"},
      {"state", "other"},
      {"vip", 0},
      {"base_id", "jiaotou"},
      {"per", 20},
      {"gender", "男性"},
      {"type", "npc"}},
     true,
     "铁臂"},
    {"other without nickname", {{"title", "说书人"}, {"state", "other"}}, true, "说书人"},
    {"numbers as text", {{"title", "说书人"}, {"state", "other"}, {"vip", "3"}}, true, "说书人"},
    {"own state changes nothing", {{"title", "少侠"}, {"state", "self"}}, false, ""},
    {"no state changes nothing", {{"title", "少侠"}}, false, ""},
    {"empty data changes nothing", {}, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Records, BaseInfoCode, ::testing::ValuesIn(kInfos), [](const auto &i) {
    std::string n = i.param.name;
    // GoogleTest allows only ASCII letters, digits and underscores here, so "no state changes
    // nothing" becomes "no_state_changes_nothing".
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST_F(CardFixture, BaseInfoWaitsForTheCardAndGivesUpAfterThreeSeconds)
{
    const QString info = Envelope(
        {{"code", "man_base_info"}, {"data", QJsonObject{{"title", "教头"}, {"state", "other"}}}});
    Dispatch(info);
    Step(30); // half a second later the card opens and the waiting record fills it
    Send("007", QStringLiteral("武馆教头"));
    Step();
    ASSERT_NE(Card(), nullptr);
    EXPECT_TRUE(Card()->avatarContainer->ActiveSelf());
    EXPECT_EQ(Card()->titleTMP->plainText(), QStringLiteral("教头"));

    Card()->Close();
    Step(60);
    Dispatch(info);
    // At 60 frames a second this is about 3.3 seconds, so the card opened next must stay unfilled.
    Step(200); // past the limit
    EXPECT_TRUE(Logged(QStringLiteral("Popup 007 not found after waiting 3 seconds!")));
    Send("007", QStringLiteral("说书人"));
    Step();
    EXPECT_FALSE(Card()->avatarContainer->ActiveSelf());
}

} // namespace
