/*
 * Sends code 012 status lines and checks the bars, the potential and the player name on the live
 * MainStatusBar, along with the state kept in status. Lines are built by StatusLine and read back
 * mostly through the label texts. The tests cover number formatting, skipped repeats, malformed
 * fields and lines that arrive before a bar exists, which wait in messageQueue until one reports
 * ready.
 */
#include "RoomCodesFixture.h"
#include "platform/ui/RichTextLabel.h"

namespace {

// Parts the fields of a status line; within a field, ".:" stands between the label and its
// numbers.
const QString kSep = QStringLiteral("\u2551");

// Builds a full line with the name first and the potential last. Health has no default, and force
// and potential can be replaced, so a test spells out only what it varies: "5/6/7" gives
// "气血.:5/6/7" among otherwise fixed fields.
QString StatusLine(const QString &hp,
                   const QString &force = QStringLiteral("10/20/30"),
                   const QString &potential = QStringLiteral("100/0/1000"))
{
    return QStringList{QStringLiteral("#令狐冲:华山派"),
                       QStringLiteral("气血.:") + hp,
                       QStringLiteral("内力.:") + force,
                       QStringLiteral("精神.:50/60/70"),
                       QStringLiteral("精力.:0/0/0"),
                       QStringLiteral("潜能.:") + potential}
        .join(kSep);
}

// Looks the bar up on each call, so it also works after a new bar has been created. A live bar is
// required.
QString HpText()
{
    return MainStatusBar::Live()->hpBar.statusText->text();
}

TEST_F(RoomCodes, StatusFillsEveryBarThePotentialAndTheName)
{
    LoadHome();
    Dispatch(Message(QStringLiteral("012"), StatusLine(QStringLiteral("900/1500/1000"))));
    MainStatusBar *bar = MainStatusBar::Live();
    // Numbers below a thousand are shown as they are; larger ones in thousands with two decimals,
    // so 1500 becomes "1.50k" and 1000 becomes "1.00k".
    EXPECT_EQ(HpText(), QStringLiteral("气血.900/1.50k/1.00k"));
    EXPECT_EQ(bar->forceBar.statusText->text(), QStringLiteral("内力.10/20/30"));
    EXPECT_EQ(bar->spiritBar.statusText->text(), QStringLiteral("精神.50/60/70"));
    EXPECT_EQ(bar->energyBar.statusText->text(), QStringLiteral("精力.0/0/0"));
    // Of "100/0/1000" the label shows only the first number. The third is kept in
    // status->maxPotential.
    EXPECT_EQ(bar->potentialText->text(), QStringLiteral("潜能.100"));
    EXPECT_EQ(bar->GetPlayerName(), QStringLiteral("令狐冲"));
    EXPECT_EQ(status->maxPotential, 1000);
    EXPECT_NEAR(Platform::RectUtility::Size(bar->hpBar.actualBar.Get()).width(), 297, 1e-9);
}

TEST_F(RoomCodes, AnUnchangedHealthTripleIsNotAppliedAgainButEnergyIs)
{
    LoadHome();
    MainStatusBar *bar = MainStatusBar::Live();
    const QString line = Message(QStringLiteral("012"), StatusLine(QStringLiteral("5/6/7")));
    Dispatch(line);
    // Mark the labels, then send the same line: health and spirit keep the mark.
    bar->hpBar.statusText->SetText(QStringLiteral("mark"));
    bar->spiritBar.statusText->SetText(QStringLiteral("mark"));
    bar->energyBar.statusText->SetText(QStringLiteral("mark"));
    bar->forceBar.statusText->SetText(QStringLiteral("mark"));
    Dispatch(line);
    EXPECT_EQ(HpText(), QStringLiteral("mark"));
    EXPECT_EQ(bar->spiritBar.statusText->text(), QStringLiteral("mark"));
    EXPECT_EQ(bar->energyBar.statusText->text(), QStringLiteral("精力.0/0/0"));
    EXPECT_EQ(bar->forceBar.statusText->text(), QStringLiteral("内力.10/20/30"));
    // One differing number, 4 instead of 5, is enough for the triple to be written again over the
    // mark.
    Dispatch(Message(QStringLiteral("012"), StatusLine(QStringLiteral("4/6/7"))));
    EXPECT_EQ(HpText(), QStringLiteral("气血.4/6/7"));
}

TEST_F(RoomCodes, BadNumbersKeepTheirPreviousValueAndABadPotentialEndsTheLine)
{
    LoadHome();
    Dispatch(Message(QStringLiteral("012"), StatusLine(QStringLiteral("100/200/300"))));
    // The cases share one bar and build on each other, so their order matters. The line above
    // leaves 100/200/300; "abc/250/300" keeps the 100 and takes the 250. The third case sets 90,
    // and the fourth expects that 90 to survive because "80/250" is refused whole, while its force
    // 1/2/3 is still applied.
    const struct
    {
        const char *name;
        QString line;
        const char *hp;
        const char *force;
        const char *player;
    } cases[] = {
        {"not a number keeps the old current",
         StatusLine(QStringLiteral("abc/250/300")),
         "气血.100/250/300",
         "内力.10/20/30",
         "令狐冲"},
        {"blanks around internal force",
         StatusLine(QStringLiteral("abc/250/300"), QStringLiteral(" 11 / 22 / 33 ")),
         "气血.100/250/300",
         "内力.11/22/33",
         "令狐冲"},
        {"cut at the hash",
         StatusLine(QStringLiteral("90/250/300#extra")),
         "气血.90/250/300",
         "内力.10/20/30",
         "令狐冲"},
        {"too few numbers logs and goes on",
         StatusLine(QStringLiteral("80/250"), QStringLiteral("1/2/3")),
         "气血.90/250/300",
         "内力.1/2/3",
         "令狐冲"},
    };
    for (const auto &c : cases) {
        // Names the case in a failure message, since all of them run inside one test.
        SCOPED_TRACE(c.name);
        Dispatch(Message(QStringLiteral("012"), c.line));
        EXPECT_EQ(HpText(), QString::fromUtf8(c.hp));
        EXPECT_EQ(MainStatusBar::Live()->forceBar.statusText->text(), QString::fromUtf8(c.force));
    }
    EXPECT_TRUE(Logged(QStringLiteral("Error parsing health: ")));

    // A malformed potential loses the rest of the line: the later name is not applied.
    const QString bad = QStringList{QStringLiteral("#岳不群:华山派"),
                                    QStringLiteral("潜能.:x/0/1000"),
                                    QStringLiteral("气血.:1/1/1")}
                            .join(kSep);
    // Calls the registry directly because the returned result is part of the check.
    EXPECT_EQ(Registry().Dispatch(Message(QStringLiteral("012"), bad)),
              Manager::Factories::MessageHandlerFactory::DispatchResult::HandlerFailed);
    // The name piece stands ahead of the bad potential, yet the old name stays. Health stands
    // behind it, so 1/1/1 is not applied either.
    EXPECT_EQ(MainStatusBar::Live()->GetPlayerName(), QStringLiteral("令狐冲"));
    EXPECT_EQ(HpText(), QStringLiteral("气血.90/250/300"));
}

TEST_F(RoomCodesLateWidgets, StatusBeforeTheBarIsAppliedInOrderWhenItReportsReady)
{
    LoadHome();
    Dispatch(Message(QStringLiteral("012"), StatusLine(QStringLiteral("1/2/3"))));
    Dispatch(Message(
        QStringLiteral("012"),
        QStringList{QStringLiteral("#任盈盈:日月神教"), QStringLiteral("气血.:7/8/9")}.join(kSep)));
    // With no bar present both lines are held, neither replacing the other.
    EXPECT_EQ(status->messageQueue.size(), 2u);
    Platform::Templates::Instantiate(WidgetTemplates::kMainStatusBar, statusPlace);
    Step();
    EXPECT_TRUE(status->messageQueue.empty());
    EXPECT_TRUE(status->isMainStatusBarInitialized);
    // Health comes from the second line. Force, which only the first line carries, still shows
    // 10/20/30, so both lines were applied, the older one first.
    EXPECT_EQ(HpText(), QStringLiteral("气血.7/8/9"));
    EXPECT_EQ(MainStatusBar::Live()->forceBar.statusText->text(), QStringLiteral("内力.10/20/30"));
    EXPECT_EQ(MainStatusBar::Live()->GetPlayerName(), QStringLiteral("任盈盈"));

    // Without a bar the lines wait again, even though the flag stays set.
    engine->Destroy(MainStatusBar::Live()->gameObject());
    Step();
    Dispatch(Message(QStringLiteral("012"), StatusLine(QStringLiteral("3/3/3"))));
    EXPECT_EQ(status->messageQueue.size(), 1u);
}

} // namespace
