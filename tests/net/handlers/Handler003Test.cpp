/*
 * Checks how code 003 replaces the exits shown by the live MapNavigator. The message is a list of
 * "direction:label" items joined by "$zj#"; compass directions light their fixed buttons, and
 * other commands become extra exits in message order. Further tests cover the wait for a navigator
 * that does not exist yet and the cap on extra exits.
 */
#include "RoomCodesFixture.h"
#include "platform/ui/RichTextLabel.h"

#include <algorithm>

namespace {

struct ExitsCase
{
    const char *name;
    const char *msg;
    QStringList compass; // shown compass commands, in compass order
    QStringList extras;  // extra exits, in order
};

class Exits : public RoomCodes, public ::testing::WithParamInterface<ExitsCase>
{
};

// Walks DIRECTIONS and keeps the buttons that are active, so the result is in compass order
// whatever order the message used. It returns the stored commands, not the labels.
QStringList ShownCompass(MapNavigator &nav)
{
    QStringList out;
    for (const char *d : MapNavigator::DIRECTIONS) {
        const MapNavigator::MapButton *b = nav.CompassButton(QString::fromLatin1(d));
        if (b->root->ActiveSelf()) {
            out << b->cachedCommand;
        }
    }
    return out;
}

TEST_P(Exits, ReplaceTheShownExits)
{
    const ExitsCase &c = GetParam();
    LoadHome();
    MapNavigator *nav = MapNavigator::Live();
    // Old exits that no case expects. If 003 only added to what is shown, "west" or "down" would
    // turn up in the lists compared below.
    nav->UpdateButtonText(QStringLiteral("west"), QStringLiteral("旧路"));
    nav->UpdateButtonText(QStringLiteral("down"), QStringLiteral("地窖"));
    Dispatch(Message(QStringLiteral("003"), QString::fromUtf8(c.msg)));
    EXPECT_EQ(ShownCompass(*nav), c.compass);
    QStringList extras;
    for (const auto &b : nav->activeSpecialExits) {
        extras << b->cachedCommand;
    }
    EXPECT_EQ(extras, c.extras);
}

// An item must split into exactly two pieces at the colon: "north:北:门" gives three and "north"
// gives one, so both are skipped while their neighbours stay. "NorthEast" finds its compass button
// despite the capitals, yet its command keeps the spelling that was sent.
const ExitsCase kExits[] = {
    {"two exits", "north:\x1b[1;32m北大街\x1b[0m$zj#east:东大街", {"north", "east"}, {}},
    {"label with a colon is skipped", "north:北:门$zj#south:南门", {"south"}, {}},
    {"no colon is skipped", "north$zj#up:钟楼", {}, {"up"}},
    {"empty items", "$zj#$zj#Out:出口$zj#", {}, {"Out"}},
    {"empty message clears", "", {}, {}},
    {"mixed case keeps the command", "NorthEast:山道$zj#enter:客栈", {"NorthEast"}, {"enter"}},
};

INSTANTIATE_TEST_SUITE_P(Payloads, Exits, ::testing::ValuesIn(kExits), [](const auto &info) {
    std::string n = info.param.name;
    // Makes a valid test name from the case name: "two exits" becomes "two_exits". Two cases must
    // not end up with the same result.
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

TEST_F(RoomCodes, ExitLabelsAreColourConverted)
{
    LoadHome();
    Dispatch(Message(QStringLiteral("003"), QStringLiteral("north:\x1b[1;32m北大街\x1b[0m")));
    const auto *label = MapNavigator::Live()->northButton.nameText.Get();
    EXPECT_EQ(label->plainText(), QStringLiteral("北大街"));
    EXPECT_TRUE(label->text().contains(QStringLiteral("<color=")));
}

TEST_F(RoomCodesLateWidgets, ExitsWaitFiveSecondsForTheNavigatorThenDropSilently)
{
    LoadHome();
    Dispatch(Message(QStringLiteral("003"), QStringLiteral("south:南门")));
    Step(60 * 4); // four seconds: still waiting
    Platform::Templates::Instantiate(WidgetTemplates::kMapNavigator, exitsPlace);
    Step(2);
    ASSERT_NE(MapNavigator::Live(), nullptr);
    EXPECT_TRUE(MapNavigator::Live()->southButton.root->ActiveSelf());

    engine->Destroy(MapNavigator::Live()->gameObject());
    Step();
    // Remembers where the log stands, so that only lines written after this point are searched.
    const int before = int(log.size());
    Dispatch(Message(QStringLiteral("003"), QStringLiteral("north:北门")));
    // Six seconds outlast the five-second wait, so giving up has happened by the time the log is
    // read.
    Step(60 * 6);
    for (int i = before; i < log.size(); ++i) {
        EXPECT_FALSE(log[i].contains(QStringLiteral("not found"))) << log[i].toStdString();
    }
}

} // namespace

namespace {

// An exits message of thousands of extra exits kept placing buttons further down without end.
TEST_F(RoomCodes, ExtraExitsStopAtTheCapWithOneWarning)
{
    LoadHome();
    MapNavigator *nav = MapNavigator::Live();
    ASSERT_NE(nav, nullptr);
    QStringList items;
    // Goes 300 items past the cap. One arg call fills both "%1" marks, so item 7 reads
    // "path7:小路7".
    for (int i = 0; i < MapNavigator::MAX_SPECIAL_EXITS + 300; ++i) {
        items << QStringLiteral("path%1:小路%1").arg(i);
    }
    const QString warning = QStringLiteral("MapNavigator: more than");
    // Counts afresh on each call because it holds the log by reference; the second call therefore
    // includes the first warning.
    const auto warnings = [&] {
        return std::count_if(log.begin(), log.end(), [&](const QString &l) {
            return l.startsWith(warning);
        });
    };
    Dispatch(Message(QStringLiteral("003"), items.join(QStringLiteral("$zj#"))));
    EXPECT_EQ(int(nav->activeSpecialExits.size()), MapNavigator::MAX_SPECIAL_EXITS);
    // The last exit kept has index MAX_SPECIAL_EXITS - 1, which shows that the front of the
    // message is kept and the tail is cut.
    EXPECT_EQ(nav->activeSpecialExits.back()->cachedCommand,
              QStringLiteral("path%1").arg(MapNavigator::MAX_SPECIAL_EXITS - 1));
    // Filling the column up to its cap must leave the pool at its set size.
    EXPECT_EQ(int(nav->specialExitPool.size()), MapNavigator::SPECIAL_EXIT_POOL_SIZE);
    EXPECT_EQ(warnings(), 1);

    // The next message clears first, so it may fill the column again and warn again.
    Dispatch(Message(QStringLiteral("003"), items.join(QStringLiteral("$zj#"))));
    EXPECT_EQ(int(nav->activeSpecialExits.size()), MapNavigator::MAX_SPECIAL_EXITS);
    EXPECT_EQ(warnings(), 2);
}

} // namespace
