/*
 * Drives the two move-choosing panels through served lines, taps and stored preferences, then
 * reads back their button labels, log lines, saved JSON and sent commands. Moves are numbered:
 * number i is the command "perform mi" with the label "招i", and the same number yields the same
 * move in a served list, a stored choice and an expected label. Preferences carry the state
 * between server line, panel and test, so a test writes them before it opens the panel that reads
 * them. The quick-skill choice is opened by serving a list, the automatic choice by its popup key.
 */
#include "PanelsFixture.h"
#include "panels/SkillEquipManager.h"
#include "panels/SkillSelectionManager.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/RectUtility.h"

#include <QDir>
#include <QImage>

namespace {

using Platform::ScreenObject;

const QString kSelection = QString::fromUtf8(SkillSelectionManager::POPUP_KEY);
const QString kEquip = QString::fromUtf8(SkillEquipManager::POPUP_KEY);
// Each panel saves its choice under its own key, so a test can fill one without touching the
// other.
const QString kSelectedKey = QStringLiteral("SelectedSkills");
const QString kEquippedKey = QStringLiteral("EquippedSkills");
// Holds the whole served line, not just its moves, so a test may write SkillList() text here
// instead of serving it.
const QString kListKey = QStringLiteral("招式数据");

// "path" is the same for every move, so two moves differ in command and name alone.
QJsonObject Move(const QString &command, const QString &name)
{
    return QJsonObject{{"command", command}, {"path", "sword"}, {"name", name}};
}

// `count` moves in groups of three, a null group and a null move among them.
QString SkillList(int count)
{
    QJsonArray groups;
    QJsonArray group;
    for (int i = 1; i <= count; ++i) {
        group.append(Move(QStringLiteral("perform m%1").arg(i), QStringLiteral("招%1").arg(i)));
        // A group closes at every third move and at the last one, so a short remainder is not
        // lost: 5 moves give [1, 2, 3, null], null, [4, 5, null], null. A count of 0 gives an
        // empty outer array.
        if (i % 3 == 0 || i == count) {
            group.append(QJsonValue::Null);
            groups.append(group);
            groups.append(QJsonValue::Null);
            group = QJsonArray();
        }
    }
    return PanelsFixture::Line({{"code", "招式"}, {"data", groups}});
}

// A flat array, without the groups and nulls of SkillList(), in the order given: {4, 2} is stored
// as move 4, then move 2.
QString Stored(const QList<int> &moves)
{
    QJsonArray array;
    for (int i : moves) {
        array.append(Move(QStringLiteral("perform m%1").arg(i), QStringLiteral("招%1").arg(i)));
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Builds the expected labels in the order given, so comparing with Labels() checks the order of
// the buttons as well as which are there.
QStringList Names(const QList<int> &moves)
{
    QStringList names;
    for (int i : moves) {
        names << QStringLiteral("招%1").arg(i);
    }
    return names;
}

// Reads a saved choice back as its commands, in saved order. Text that does not parse, or is no
// array, yields an empty list rather than a failure, so tests compare with the exact commands or a
// count.
QStringList Commands(const QString &stored)
{
    QStringList commands;
    for (const QJsonValue &v : QJsonDocument::fromJson(stored.toUtf8()).array()) {
        commands << v.toObject().value("command").toString();
    }
    return commands;
}

class MoveChoice : public PanelsFixture
{
protected:
    void SetUp() override
    {
        PanelsFixture::SetUp();
        LoadPanels();
    }

    // Runs three frames after the switch and throws away what was sent so far, so a later look at
    // Sent() is about the test's own steps.
    void ChooseTab(int index)
    {
        MainNavigationBar::Instance()->SelectTab(index);
        Step(3);
        (void)Sent();
    }

    // A null result is how the tests tell that the panel is closed, so both getters look it up
    // afresh; a pointer kept from before a close must not be used again.
    SkillSelectionManager *Selection() const { return Open<SkillSelectionManager>(kSelection); }
    SkillEquipManager *Equip() const { return Open<SkillEquipManager>(kEquip); }

    // Looks for the label inside the given container, so the list a move is expected in is checked
    // too. A missing button fails the test but ends just this helper; the caller goes on to its
    // next line.
    void TapMove(SkillChoicePanel &panel, ScreenObject *container, const QString &name)
    {
        ScreenObject *button = Labelled(container, name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        Tap(button);
    }

    // Goes to the world tab first because a served list opens the panel there without the skill
    // pages. Serving also overwrites the stored list, so a test that wants other text under that
    // key has to write it afterwards.
    SkillSelectionManager *OpenSelection(int moves = 5)
    {
        ChooseTab(MainNavigationBar::WORLD_TAB_INDEX);
        Serve(SkillList(moves));
        Step(40); // past the opening animation
        return Selection();
    }

    // Needs no server line and leaves the tab alone: what closing the panel sends depends on the
    // tab the test chose before.
    SkillEquipManager *OpenEquip()
    {
        MainPlay::Instance()->OpenPopupInMainPlan(kEquip);
        Step(40);
        return Equip();
    }
};

struct RouteCase
{
    const char *name;
    // Tab 2 is the world tab; the cases use 0 and 1 for the character and skill tabs.
    int tab;
    bool skillPagesOpen;
    bool opens; // "装备招式" shows the list
};

class SkillListRoute : public MoveChoice, public ::testing::WithParamInterface<RouteCase>
{
};

// The skill list is always stored; it fills the quick-skill choice, in the main container in
// place of the skill pages, only from the skill pages or on the world tab.
TEST_P(SkillListRoute, StoresAndShowsWhereItWasAskedFor)
{
    const RouteCase &c = GetParam();
    ChooseTab(c.tab);
    // The pages are opened after the tab is chosen, since selecting a tab closes the open popups.
    if (c.skillPagesOpen) {
        MainPlay::Instance()->OpenPopupInMainPlan(QString::fromUtf8(PopupKeys::kSkills));
        Step(2);
    }
    const QString line = SkillList(5);
    Serve(line);
    // The line is compared as text, so it has to be stored exactly as it was served, and this
    // holds in the case that opens nothing as well.
    EXPECT_EQ(Platform::PreferenceStore::GetString(kListKey), line);
    SkillSelectionManager *panel = Selection();
    ASSERT_EQ(panel != nullptr, c.opens);
    if (!c.opens) {
        return;
    }
    EXPECT_EQ(PopupManger::Instance()->GetPopupByKey(kSelection)->Parent(), mainPlan);
    // Exactly five labels: the null moves and null groups in the list get no button, and the
    // groups are joined in their order.
    EXPECT_EQ(Labels(panel->learnedSkillsContainer.Get()), Names({1, 2, 3, 4, 5}));
    EXPECT_EQ(panel->learnedSkills.size(), 5u);
    Step(2);
    EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(QString::fromUtf8(PopupKeys::kSkills)));

    // A second list feeds the open panel instead of opening another.
    Serve(SkillList(2));
    // The same pointer shows the panel was kept, and the labels below show that its five old moves
    // were replaced by the new two, not added to.
    EXPECT_EQ(Selection(), panel);
    EXPECT_EQ(Labels(panel->learnedSkillsContainer.Get()), Names({1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Routes,
                         SkillListRoute,
                         ::testing::Values(RouteCase{"CharacterTabOnlyStores", 0, false, false},
                                           RouteCase{"FromTheSkillPages", 1, true, true},
                                           RouteCase{"OnTheWorldTab", 2, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The stored choice is shown at once; moves already chosen get no learned button.
TEST_F(MoveChoice, StoredChoiceIsShownAndLeftOutOfTheLearned)
{
    // Stored out of number order on purpose: the chosen list must read 4, 2 as saved, while the
    // learned list keeps the served order 1, 3, 5.
    Platform::PreferenceStore::SetString(kSelectedKey, Stored({4, 2}));
    SkillSelectionManager *panel = OpenSelection(5);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Labels(panel->selectedSkillsContainer.Get()), Names({4, 2}));
    EXPECT_EQ(Labels(panel->learnedSkillsContainer.Get()), Names({1, 3, 5}));
    EXPECT_TRUE(Logged("已加载保存的技能"));
}

struct CloseCase
{
    const char *name;
    int tab;
    // The commands expected at the server's end once the panel has closed, in order; empty means
    // none.
    QStringList sent;
};

class SelectionClose : public MoveChoice, public ::testing::WithParamInterface<CloseCase>
{
};

// Taps move a move to the end of the other list; closing saves the choice in its order to the
// preference file, closes the panel, and asks for the skill pages unless on the world tab. The
// input bar's quick skills then offer the saved moves, each sending its command.
TEST_P(SelectionClose, SavesTheChoiceAndFeedsTheQuickSkills)
{
    const CloseCase &c = GetParam();
    SkillSelectionManager *panel = OpenSelection(5);
    ASSERT_NE(panel, nullptr);
    // Starting from 1 to 5, the first three taps leave 3, 1, 5 chosen and 2, 4 learned. Tapping 1
    // again takes it out of the middle and puts it last among the learned: 3, 5 and 2, 4, 1.
    TapMove(*panel, panel->learnedSkillsContainer.Get(), "招3");
    TapMove(*panel, panel->learnedSkillsContainer.Get(), "招1");
    TapMove(*panel, panel->learnedSkillsContainer.Get(), "招5");
    TapMove(*panel, panel->selectedSkillsContainer.Get(), "招1");
    EXPECT_EQ(Labels(panel->selectedSkillsContainer.Get()), Names({3, 5}));
    EXPECT_EQ(Labels(panel->learnedSkillsContainer.Get()), Names({2, 4, 1}));
    EXPECT_EQ(panel->chosenCaption->plainText(), QStringLiteral("2/100"));
    EXPECT_TRUE(Platform::PreferenceStore::GetString(kSelectedKey).isEmpty()) << "saved early";
    EXPECT_TRUE(Sent().isEmpty());

    // Changing the tab drops the unsaved picks, so this case starts over. The first list finds
    // neither the world tab nor open skill pages and opens nothing; with the pages open the second
    // one does, and 3 and 5 are picked again so that both cases save the same choice.
    if (c.tab != MainNavigationBar::WORLD_TAB_INDEX) {
        MainNavigationBar::Instance()->SelectTab(c.tab); // which closes the popups: open again
        Step(3);
        (void)Sent();
        Serve(SkillList(5)); // from the skill pages now
        EXPECT_EQ(Selection(), nullptr);
        MainPlay::Instance()->OpenPopupInMainPlan(QString::fromUtf8(PopupKeys::kSkills));
        Step(2);
        Serve(SkillList(5));
        Step(40);
        panel = Selection();
        ASSERT_NE(panel, nullptr);
        TapMove(*panel, panel->learnedSkillsContainer.Get(), "招3");
        TapMove(*panel, panel->learnedSkillsContainer.Get(), "招5");
    }
    // Both cases meet here with 3 and 5 chosen, so the checks below differ in the sent commands
    // alone.
    Tap(panel->closeButton->gameObject());
    Step(3);
    EXPECT_EQ(Commands(Platform::PreferenceStore::GetString(kSelectedKey)),
              (QStringList{"perform m3", "perform m5"}));
    EXPECT_TRUE(Logged("已保存选择的技能"));
    EXPECT_EQ(Selection(), nullptr);
    EXPECT_EQ(Sent(), c.sent);

    Tap(bar->skillButton->gameObject());
    Step();
    QStringList quick;
    for (ScreenObject *button : bar->SkillButtons()) {
        quick << button->GetComponentInChildren<Platform::RichTextLabel>()->plainText();
    }
    EXPECT_EQ(quick, Names({3, 5}));
    Step(10);
    // The last quick button stands for the last saved move, so the command must be that of move 5,
    // which ties button order to saved order.
    Tap(bar->SkillButtons().back());
    EXPECT_EQ(Sent(), QStringList{"perform m5"});
}

INSTANTIATE_TEST_SUITE_P(Tabs,
                         SelectionClose,
                         ::testing::Values(CloseCase{"WorldTabSendsNothing", 2, {}},
                                           CloseCase{"SkillTabAsksForThePages", 1, {"new_skills"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// At the limit a learned move stays where it is; switching to the automatic choice drops what
// was picked and not saved, and opens that panel, titled "招式装配".
TEST_F(MoveChoice, LimitAndSwitchToTheAutomaticChoice)
{
    Platform::PreferenceStore::SetString(kSelectedKey, Stored({1}));
    SkillSelectionManager *panel = OpenSelection(4);
    ASSERT_NE(panel, nullptr);
    // Lowered on the open panel, where the limit is taken up by the next taps: with move 1 stored,
    // move 2 fills the second place and move 3 is refused and stays first among the learned.
    panel->maxSelectedSkills = 2;
    TapMove(*panel, panel->learnedSkillsContainer.Get(), "招2");
    TapMove(*panel, panel->learnedSkillsContainer.Get(), "招3");
    EXPECT_TRUE(Logged("已达到最大可选择技能数量"));
    EXPECT_EQ(Labels(panel->selectedSkillsContainer.Get()), Names({1, 2}));
    EXPECT_EQ(Labels(panel->learnedSkillsContainer.Get()), Names({3, 4}));

    Tap(panel->autoSkillButton->gameObject());
    Step(3);
    EXPECT_EQ(Selection(), nullptr);
    SkillEquipManager *equip = Equip();
    ASSERT_NE(equip, nullptr);
    EXPECT_EQ(equip->titleText->plainText(), QStringLiteral("招式装配"));
    // Move 2 was shown as chosen but not saved, so the preference still holds move 1 alone after
    // the switch.
    EXPECT_EQ(Commands(Platform::PreferenceStore::GetString(kSelectedKey)),
              QStringList{"perform m1"});
    EXPECT_TRUE(Sent().isEmpty());
}

// The automatic choice reads the stored skill list: without one both lists stay empty.
TEST_F(MoveChoice, AutomaticChoiceWithoutAStoredListIsEmpty)
{
    // A choice is stored although no list is, to show that a saved move by itself gets no button
    // and does not count in the caption.
    Platform::PreferenceStore::SetString(kEquippedKey, Stored({1}));
    SkillEquipManager *panel = OpenEquip();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Logged("No cached skill data found"));
    EXPECT_TRUE(Labels(panel->learnedSkillsContainer.Get()).isEmpty());
    EXPECT_TRUE(Labels(panel->equippedSkillsContainer.Get()).isEmpty());
    EXPECT_EQ(panel->chosenCaption->plainText(), QStringLiteral("0/8"));
}

// Eight automatic moves at most; every move, either way, is saved at once; closing saves,
// closes, and asks for the skill pages unless on the world tab.
TEST_F(MoveChoice, AutomaticChoiceHoldsEightAndSavesEveryMove)
{
    // Both preferences are in place before the panel opens: ten moves less the equipped 9 leave
    // nine learned ones.
    Platform::PreferenceStore::SetString(kListKey, SkillList(10));
    Platform::PreferenceStore::SetString(kEquippedKey, Stored({9}));
    // Not the world tab, so that closing the panel at the end has to send "new_skills".
    ChooseTab(0);
    SkillEquipManager *panel = OpenEquip();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Logged("Equipped skills loaded successfully"));
    EXPECT_TRUE(Logged("Successfully parsed 10 skills"));
    EXPECT_EQ(Labels(panel->equippedSkillsContainer.Get()), Names({9}));
    EXPECT_EQ(Labels(panel->learnedSkillsContainer.Get()).size(), 9);

    // Seven taps on top of the stored move 9 make exactly eight, so the tap on move 8 afterwards
    // is the first to meet the limit.
    for (int i = 1; i <= 7; ++i) {
        TapMove(*panel, panel->learnedSkillsContainer.Get(), QStringLiteral("招%1").arg(i));
    }
    EXPECT_EQ(Commands(Platform::PreferenceStore::GetString(kEquippedKey)).size(), 8);
    TapMove(*panel, panel->learnedSkillsContainer.Get(), "招8");
    EXPECT_TRUE(Logged("已达到最大可装配招式数量: 8"));
    EXPECT_EQ(Labels(panel->equippedSkillsContainer.Get()).size(), 8);
    EXPECT_EQ(panel->chosenCaption->plainText(), QStringLiteral("8/8"));

    // Removing 9, the first of the eight, leaves 1 to 7 in the order they were tapped. The
    // preference is read before the panel closes, which shows the removal was saved by itself.
    // Move 9 goes behind 8 and 10, not back to its numbered place.
    TapMove(*panel, panel->equippedSkillsContainer.Get(), "招9");
    EXPECT_EQ(Commands(Platform::PreferenceStore::GetString(kEquippedKey)),
              (QStringList{"perform m1",
                           "perform m2",
                           "perform m3",
                           "perform m4",
                           "perform m5",
                           "perform m6",
                           "perform m7"}));
    EXPECT_EQ(Labels(panel->learnedSkillsContainer.Get()), Names({8, 10, 9}));

    Step(10);
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    // Brings the layout up to date before the rectangle is measured and the picture drawn.
    Platform::Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(QRectF(0, 0, 1080, 1920)
                    .contains(Platform::RectUtility::ScreenRect(
                        PopupManger::Instance()->GetPopupByKey(kEquip))));
    EXPECT_TRUE(
        Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920))
            .save(QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath("skill_equip.png")));

    Tap(panel->closeButton->gameObject());
    Step(3);
    EXPECT_EQ(Equip(), nullptr);
    EXPECT_EQ(Sent(), QStringList{"new_skills"});
    EXPECT_EQ(Commands(Platform::PreferenceStore::GetString(kEquippedKey)).size(), 7);
}

// Unreadable lists only write their errors: the panels keep what they had.
TEST_F(MoveChoice, UnreadableListsKeepWhatThePanelsHad)
{
    // JSON cut off in the middle, written before the panel opens because the stored choice is read
    // on opening.
    Platform::PreferenceStore::SetString(kSelectedKey, QStringLiteral("[{\"command\":"));
    SkillSelectionManager *panel = OpenSelection(3);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Logged("加载技能数据时发生错误: "));
    EXPECT_TRUE(Labels(panel->selectedSkillsContainer.Get()).isEmpty());
    panel->ParseSkillData(QStringLiteral("{\"code\":\"招式\""));
    EXPECT_TRUE(Logged("解析招式数据时发生错误: "));
    // This line parses, but its "data" is text instead of a list of groups. After both calls the
    // learned list is empty; the two frames let the buttons settle before they are counted.
    panel->ParseSkillData(Line({{"code", "招式"}, {"data", "none"}}));
    Step(2);
    EXPECT_TRUE(Labels(panel->learnedSkillsContainer.Get()).isEmpty());

    // Written after OpenSelection(), whose served list would have replaced it. The two texts fail
    // differently: the first is no JSON at all, while "{}" is valid JSON but not the array a
    // stored choice must be, and each has its own log line.
    Platform::PreferenceStore::SetString(kListKey, QStringLiteral("not json"));
    Platform::PreferenceStore::SetString(kEquippedKey, QStringLiteral("{}"));
    SkillEquipManager *equip = OpenEquip();
    ASSERT_NE(equip, nullptr);
    EXPECT_TRUE(Logged("Error loading equipped skills: "));
    EXPECT_TRUE(Logged("Error parsing skill data: "));
    EXPECT_TRUE(Labels(equip->learnedSkillsContainer.Get()).isEmpty());
}

// The picture: the quick-skill choice with a stored choice, within the screen.
TEST_F(MoveChoice, ThePictureShowsBothLists)
{
    // Two of the twelve moves are chosen, which leaves ten learned buttons to fit inside the
    // panel's frame.
    Platform::PreferenceStore::SetString(kSelectedKey, Stored({2, 5}));
    SkillSelectionManager *panel = OpenSelection(12);
    ASSERT_NE(panel, nullptr);
    Platform::Canvas::ForceUpdateCanvases();
    const QRectF frame = Platform::RectUtility::ScreenRect(panel->gameObject());
    EXPECT_TRUE(QRectF(0, 0, 1080, 1920).contains(frame));
    for (ScreenObject *button : panel->Buttons(panel->learnedSkillsContainer.Get())) {
        EXPECT_TRUE(frame.contains(Platform::RectUtility::ScreenRect(button)));
    }
    EXPECT_TRUE(
        frame.contains(Platform::RectUtility::ScreenRect(panel->autoSkillButton->gameObject())));
    // The picture goes to the directory named by the environment variable, or to the test data
    // directory when that is unset or empty. A picture that cannot be written fails the test.
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    EXPECT_TRUE(Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920))
                    .save(QDir(dir.isEmpty() ? TestSupport::DataDir() : dir)
                              .filePath("skill_selection.png")));
}

} // namespace
