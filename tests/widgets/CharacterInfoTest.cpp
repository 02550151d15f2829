/*
 * Checks the character information panel from payload to screen: reading the JSON, ordering the
 * sections, drawing them with their buttons, and switching between the attribute and activity
 * faces. The first tests call the panel's static functions on plain data. The others feed payload
 * lines through the message registry, which opens the panel, then step a few frames and inspect
 * its containers, its log lines and the commands sent. The last ones load it with long lists to
 * hold layout work and list lengths within bounds.
 */
#include "CharacterInfoFixture.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "popups/AutoHeightBackground.h"
#include "popups/ContentPanelController.h"
#include "text/AnsiToRichTextConverter.h"
#include "text/CustomTagProcessor.h"
#include "logview/LogManager.h"

#include <QDir>
#include <QImage>

namespace {

struct OrderCase
{
    const char *name;
    const char *selected;
    std::vector<const char *> serverTypes; // one section per type, in server order
    std::vector<int> expected;             // indices into serverTypes, in drawing order
};

// Selecting 人物属性 shows every section, sorted by priority. The first two rows together fix that
// order: 人物属性 comes first, 江湖阅历 goes before 健康状态, and 奇经八脉 before 随身功能. Types without a priority,
// such as 门派声望 and 帮会, follow in server order. Selecting another type filters to that type
// instead.
const OrderCase kOrderCases[] = {
    {"AllByPriorityUnlistedLast",
     "人物属性",
     {"健康状态", "人物属性", "门派声望", "江湖阅历"},
     {1, 3, 0, 2}},
    {"AllKeepsServerOrderAmongEquals",
     "人物属性",
     {"门派声望", "随身功能", "帮会", "奇经八脉", "人物属性", "人物属性"},
     {4, 5, 3, 1, 0, 2}},
    {"OneTypeOnlyItsSectionsInServerOrder",
     "健康状态",
     {"健康状态", "人物属性", "健康状态", "江湖阅历"},
     {0, 2}},
    {"TypeNotSentShowsNothing", "奇经八脉", {"人物属性", "健康状态"}, {}},
};

class SectionOrder : public ::testing::TestWithParam<OrderCase>
{
};

// The ordering is a static function over the parsed data, so these cases need no scene and no open
// panel.
TEST_P(SectionOrder, DrawsTheSelectedTypesInOrder)
{
    const OrderCase &c = GetParam();
    CharacterInfoPanel::CharacterData data;
    for (const char *type : c.serverTypes) {
        data.data.push_back({QString::fromUtf8(type), {}, {}});
    }
    std::vector<int> drawn;
    for (const CharacterInfoPanel::SectionData *section :
         CharacterInfoPanel::SectionsToShow(data, QString::fromUtf8(c.selected))) {
        // The returned pointers point into data.data, so subtracting its start gives the server
        // index. That holds only while the vector is neither resized nor destroyed.
        drawn.push_back(int(section - data.data.data()));
    }
    EXPECT_EQ(drawn, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Types,
                         SectionOrder,
                         ::testing::ValuesIn(kOrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CharacterPayload, ReadsSectionsEntriesAndButtonsAndRefusesNonObjects)
{
    // The literal is split between two raw strings that join into one JSON text. The second
    // section has an empty msg and no buttons key, which must read as an empty list and not as an
    // error.
    const CharacterInfoPanel::CharacterData data
        = CharacterInfoPanel::ReadCharacterData(QStringLiteral(
            R"({"code":"myscore","data":[{"type":"人物属性","msg":[{"title":"姓名","msg":"张三"}],)"
            R"("buttons":[{"name":"加点","cmd":"addpoint"}]},{"type":"健康状态","msg":[]}]})"));
    ASSERT_EQ(data.data.size(), 2u);
    EXPECT_EQ(data.data[0].type, QStringLiteral("人物属性"));
    ASSERT_EQ(data.data[0].msg.size(), 1u);
    EXPECT_EQ(data.data[0].msg[0].title, QStringLiteral("姓名"));
    EXPECT_EQ(data.data[0].msg[0].msg, QStringLiteral("张三"));
    ASSERT_EQ(data.data[0].buttons.size(), 1u);
    EXPECT_EQ(data.data[0].buttons[0].cmd, QStringLiteral("addpoint"));
    EXPECT_TRUE(data.data[1].buttons.empty());
    // One input is cut short, one is valid JSON but an array, and one is not JSON. Both readers
    // must refuse all three with the same exception type.
    for (const char *bad : {"{\"code\":", "[1,2]", "不是数据"}) {
        EXPECT_THROW((void)CharacterInfoPanel::ReadCharacterData(QString::fromUtf8(bad)),
                     std::runtime_error)
            << bad;
        EXPECT_THROW((void)CharacterInfoPanel::ReadActivityResponse(QString::fromUtf8(bad)),
                     std::runtime_error)
            << bad;
    }
}

} // namespace

class CharacterInfoPanelTest : public CharacterInfoFixture
{
protected:
    // Sections of four types, two with buttons, one of them a second 人物属性.
    static QString FourSections()
    {
        // The server order differs from the drawing order: 健康状态 comes first here but is drawn
        // fourth. The two 人物属性 sections carry different buttons, which shows whose buttons the
        // panel takes.
        return Score({Section("健康状态", {{"气血", "\x1b[32m100/100\x1b[0m"}}, {{"疗伤", "heal"}}),
                      Section("人物属性",
                              {{"姓名", "张三"}, {"门派", "\x1b[31m武当\x1b[0m"}},
                              {{"\x1b[33m加点\x1b[0m", "addpoint"}, {"改名", "rename"}}),
                      Section("门派声望", {{"声望", "10"}}),
                      Section("江湖阅历", {{"阅历", "5000"}}),
                      Section("人物属性", {{"备注", "无"}}, {{"别的", "other"}})});
    }
};

TEST_F(CharacterInfoPanelTest, DrawsSectionsByPriorityWithTheFirstAttributeButtons)
{
    Feed(FourSections());
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Labels(panel->contentContainer),
              (QStringList{"人物属性", "人物属性", "江湖阅历", "健康状态", "门派声望"}));
    const auto sections = Live(panel->contentContainer);
    auto *first = sections.front()->GetComponent<Utils::ContentPanelController>();
    ASSERT_NE(first, nullptr);
    // Each entry is written as title, line break, text and an empty line, so two entries end in a
    // double break. The colour escapes are still in the string handed to the tag processor.
    EXPECT_EQ(first->contentText->text(),
              CustomTagProcessor::PreprocessCustomTags(
                  QStringLiteral("姓名\n张三\n\n门派\n\x1b[31m武当\x1b[0m\n\n")));
    // 别的, from the second 人物属性 section, must not appear: buttons are taken from the first matching
    // section and are not merged.
    EXPECT_EQ(Labels(panel->buttonContainer), (QStringList{"加点", "改名"}));
    const auto buttons = Live(panel->buttonContainer);
    EXPECT_EQ(buttons.front()->GetComponentInChildren<Platform::RichTextLabel>()->text(),
              AnsiToRichTextConverter::Convert(QStringLiteral("\x1b[33m加点\x1b[0m")));
    // The count is of sections, not types: four types give five sections, as 人物属性 comes twice.
    EXPECT_TRUE(Logged("[CharacterInfoPanel] Displayed 5 sections for type: 人物属性"));

    Press(panel->buttonContainer, 1);
    EXPECT_EQ(Sent(), QStringList{"rename"});
    EXPECT_TRUE(Logged("[CharacterInfoPanel] Button clicked with command: rename"));
}

TEST_F(CharacterInfoPanelTest, OneTypeDrawsOnlyItsSectionsAndTheButtonsOfTheFirst)
{
    struct Case
    {
        const char *type;
        QStringList titles;
        QStringList buttons;
    };
    // The last row returns to 人物属性 after the filtered views, which shows that filtering did not
    // discard the stored sections.
    const Case cases[] = {
        {"健康状态", {"健康状态"}, {"疗伤"}},
        {"江湖阅历", {"江湖阅历"}, {}}, // a section without buttons shows none
        {"奇经八脉", {}, {}},
        {"人物属性",
         {"人物属性", "人物属性", "江湖阅历", "健康状态", "门派声望"},
         {"加点", "改名"}},
    };
    Feed(FourSections());
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    Platform::ScreenObject *nav = panel->gameObject()->Find(QStringLiteral("Content/Navigation"));
    for (const Case &c : cases) {
        const QString type = QString::fromUtf8(c.type);
        // The panel's own section buttons switch the type.
        Platform::ScreenObject *button = nav ? nav->Find(type) : nullptr;
        // A navigation button exists even for 奇经八脉, which the payload lacks; pressing it must
        // empty both containers.
        ASSERT_NE(button, nullptr) << c.type;
        button->GetComponent<Platform::Button>()->Press();
        EXPECT_EQ(panel->currentSelectedType, type);
        // No frame is stepped after the press. Labels skips children pending destruction, so the
        // old sections do not show up here.
        EXPECT_EQ(Labels(panel->contentContainer), c.titles) << c.type;
        EXPECT_EQ(Labels(panel->buttonContainer), c.buttons) << c.type;
        EXPECT_TRUE(Logged(QStringLiteral("[CharacterInfoPanel] Switching to type: ") + type));
    }
    // Switching the type redraws from data already received and asks the server for nothing.
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(CharacterInfoPanelTest, UnreadableOrEmptyPayloadKeepsWhatIsShown)
{
    Feed(FourSections());
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    const QStringList before = Labels(panel->contentContainer);
    // The text ends inside the data array, so parsing fails. The panel has to catch that, log it
    // and return before it clears anything.
    panel->UpdateCharacterInfo(QStringLiteral("{\"code\":\"myscore\",\"data\":["));
    EXPECT_TRUE(Logged("[CharacterInfoPanel] Error parsing JSON: "));
    panel->UpdateCharacterInfo(QString());
    EXPECT_TRUE(Logged("[CharacterInfoPanel] JSON data is null or empty"));
    // A step lets any destruction that was queued take effect, so a wrongly cleared section would
    // be missing from the comparison.
    Step();
    EXPECT_EQ(Labels(panel->contentContainer), before);
    EXPECT_EQ(Labels(panel->buttonContainer), (QStringList{"加点", "改名"}));
}

// Follows the toggle through a full round: a tap turns it on and sends day_quest, the reply shows
// the activity face, navigation turns it off silently, and a second tap sends the request again.
TEST_F(CharacterInfoPanelTest, DayQuestToggleSendsOnlyWhenThePlayerSwitchesItOn)
{
    Feed(FourSections());
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    Platform::Toggle *toggle = panel->dayQuestToggle.Get();
    ASSERT_NE(toggle, nullptr);
    Step(30); // the opening animation ends, so taps reach the panel
    Tap(toggle->gameObject());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(Sent(), QStringList{"day_quest"});
    EXPECT_TRUE(Logged("[CharacterInfoPanel] Day Quest Toggle changed to: True"));

    Feed(Activities("day_quest", {Activity("门派任务", "去找掌门", "前往", "go_master")}));
    EXPECT_FALSE(panel->attributePanel->ActiveSelf());
    EXPECT_TRUE(panel->activityPanel->ActiveSelf());

    // Leaving the activity face also resets the toggle. That change comes from the panel and not
    // from the player, so no command may go out; the empty Sent below checks it.
    panel->OnNavigationButtonClicked(QStringLiteral("健康状态"));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(panel->attributePanel->ActiveSelf());
    EXPECT_FALSE(panel->activityPanel->ActiveSelf());
    EXPECT_TRUE(Sent().isEmpty());

    // This tap sends again only because navigation left the toggle off; had it stayed on, the tap
    // would have switched it off.
    Tap(toggle->gameObject());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(Sent(), QStringList{"day_quest"});
}

TEST_F(CharacterInfoPanelTest, ActivitiesListSelectAndConfirm)
{
    // No character payload comes first, so this also shows that a day_quest reply opens the panel
    // by itself, with the activity face up.
    Feed(Activities(
        "day_quest",
        {Activity("门派任务", "\x1b[33m去找掌门\x1b[0m", "\x1b[32m前往\x1b[0m", "go_master"),
         Activity("江湖悬赏", "缉拿大盗", "接取", "take_bounty"),
         Activity("闲逛", "无事可做", "知道了", "")}));
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activityPanel->ActiveSelf());
    EXPECT_FALSE(panel->attributePanel->ActiveSelf());
    EXPECT_EQ(Labels(panel->activityListContainer), (QStringList{"门派任务", "江湖悬赏", "闲逛"}));

    // The list is read afresh on each call, so the helper still finds the right label after the
    // buttons have been replaced.
    const auto labelOf = [&](int i) {
        return Live(panel->activityListContainer)[std::size_t(i)]
            ->GetComponentInChildren<Platform::RichTextLabel>();
    };
    const QColor red = QColor::fromRgbF(1, 0, 0, 1);
    const QColor white = QColor::fromRgbF(1, 1, 1, 1);
    // Red marks the selected activity. The first one is selected on arrival, without a press, and
    // its description and button text are filled in as well.
    EXPECT_EQ(labelOf(0)->color(), red);
    EXPECT_EQ(labelOf(1)->color(), white);
    EXPECT_EQ(panel->activityDetailText->text(),
              AnsiToRichTextConverter::Convert(QStringLiteral("\x1b[33m去找掌门\x1b[0m")));
    EXPECT_EQ(panel->confirmButtonText->text(),
              AnsiToRichTextConverter::Convert(QStringLiteral("\x1b[32m前往\x1b[0m")));

    Press(panel->activityListContainer, 1);
    EXPECT_EQ(labelOf(0)->color(), white);
    EXPECT_EQ(labelOf(1)->color(), red);
    // Pressing a list entry only stores its command; confirming sends it. Were both to send, Sent
    // below would hold two lines.
    EXPECT_EQ(panel->currentCommand, QStringLiteral("take_bounty"));
    panel->confirmButton->Press();
    EXPECT_EQ(Sent(), QStringList{"take_bounty"});
    EXPECT_TRUE(Logged("[CharacterInfoPanel] Sending command: take_bounty"));

    // An activity without a command sends nothing.
    Press(panel->activityListContainer, 2);
    panel->confirmButton->Press();
    EXPECT_TRUE(Sent().isEmpty());

    // A new list replaces the old buttons and selects its first activity again.
    Press(panel->activityListContainer, 1);
    // The second entry was selected just before, so finding the first one red afterwards shows
    // that the selection was reset and not carried over.
    Feed(Activities("day_quest", {Activity("签到", "每日签到", "签到", "sign_in")}));
    EXPECT_EQ(Labels(panel->activityListContainer), QStringList{"签到"});
    EXPECT_EQ(labelOf(0)->color(), red);
    EXPECT_EQ(panel->currentCommand, QStringLiteral("sign_in"));
}

// Separates three inputs that bring no activities: another code is ignored, unreadable text is
// logged, and an empty day_quest list clears the buttons while keeping the last description and
// command.
TEST_F(CharacterInfoPanelTest, OtherCodeOrEmptyListLeavesTheDescriptionAndCommand)
{
    Feed(Activities("day_quest", {Activity("签到", "每日签到", "签到", "sign_in")}));
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    // The attribute face is brought up first, so that a switch back to the activity face would be
    // noticed.
    panel->OnNavigationButtonClicked(QStringLiteral("人物属性"));

    // Another code changes nothing, not even the face shown.
    panel->ParseActivityData(Activities("myscore", {Activity("别的", "别的", "别的", "other")}));
    Step();
    EXPECT_TRUE(panel->attributePanel->ActiveSelf());
    EXPECT_EQ(Labels(panel->activityListContainer), QStringList{"签到"});
    EXPECT_EQ(panel->currentCommand, QStringLiteral("sign_in"));

    panel->ParseActivityData(QStringLiteral("{\"code\":"));
    EXPECT_TRUE(Logged("[CharacterInfoPanel] Error parsing activity data: "));

    // The code matches, so the face changes and the old buttons go. With no first activity to
    // select, the description and command stay as they were, and confirming still sends sign_in.
    panel->ParseActivityData(Activities("day_quest", {}));
    Step();
    EXPECT_TRUE(panel->activityPanel->ActiveSelf());
    EXPECT_TRUE(Labels(panel->activityListContainer).isEmpty());
    EXPECT_EQ(panel->activityDetailText->plainText(), QStringLiteral("每日签到"));
    EXPECT_EQ(panel->currentCommand, QStringLiteral("sign_in"));
    panel->confirmButton->Press();
    EXPECT_EQ(Sent(), QStringList{"sign_in"});
}

TEST_F(CharacterInfoPanelTest, GameTextWhileOpenGoesToThePanelLog)
{
    Feed(FourSections());
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    // The general text handler writes to the play scene's log before it feeds the panel.
    LogManager::RegisterTemplates();
    {
        Platform::Engine::ConstructionScope scope;
        Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, playRoot);
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, playRoot);
    }
    Step();
    Dispatch(QStringLiteral("你感到精神一振。"));
    Dispatch(QStringLiteral("\x1b[31m有人向你走来。\x1b[0m"));
    Step(3);
    // Each added text ends with a line break, so splitting two lines yields three parts, the last
    // of them empty.
    const QStringList lines = panel->infoText->plainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines, (QStringList{"你感到精神一振。", "有人向你走来。", ""}));
    EXPECT_TRUE(Logged("[CharacterInfoPanel] Scrolled to bottom"));
    // The scroll position depends on the laid-out height of the content, so layout is brought up
    // to date before it is read. Zero is the bottom of the log.
    Platform::Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(panel->infoScrollRect->verticalNormalizedPosition(), 0.0, 1e-6);
}

TEST_F(CharacterInfoPanelTest, PicturesOfBothFaces)
{
    Feed(FourSections());
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    panel->AddInfoText(QStringLiteral("你感到精神一振。"));
    panel->AddInfoText(QStringLiteral("<color=#ff4040>有人向你走来。</color>"));
    // The picture is taken at rest: a frame in the middle of the opening animation would differ
    // from the next one for reasons unrelated to the content.
    Step(40); // the opening animation ends
    const QImage picture = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    EXPECT_FALSE(picture.isNull());
    // Files are written only when the environment variable names a directory; otherwise the test
    // just checks that both pictures can be drawn and differ.
    if (qEnvironmentVariableIsSet("MUD_SCREENSHOT_DIR")) {
        picture.save(QDir(qEnvironmentVariable("MUD_SCREENSHOT_DIR"))
                         .filePath(QStringLiteral("character_info.png")));
    }

    Feed(Activities("day_quest",
                    {Activity("除狼",
                              "北门外野狼伤人，去\x1b[1;31m城外树林\x1b[0m除掉它。",
                              "\x1b[1;32m前往\x1b[0m",
                              "goto shulin"),
                     Activity("练功", "到扬威武馆找教头切磋一番。", "前往", "goto wuguan")}));
    Step(2);
    const QImage activities = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    // Guards against a face switch that changes the objects' state but not what is drawn.
    EXPECT_NE(activities, picture);
    if (qEnvironmentVariableIsSet("MUD_SCREENSHOT_DIR")) {
        activities.save(QDir(qEnvironmentVariable("MUD_SCREENSHOT_DIR"))
                            .filePath(QStringLiteral("character_info_activities.png")));
    }
}

namespace {

// Counts the object itself and everything below it, so a leaf gives 1 and a parent with two leaves
// gives 3. Inactive objects count too if they are among the children.
int ObjectsUnder(const Platform::ScreenObject *object)
{
    int n = 1;
    for (const auto &child : object->Children()) {
        n += ObjectsUnder(child.get());
    }
    return n;
}

} // namespace

// Each section's panel laid the whole canvas out when it was enabled and again when it was
// filled: 4,000 sections made one frame of a minute.
TEST_F(CharacterInfoPanelTest, ManySectionsAreLaidOutOncePerFrameAndFitTheirText)
{
    QJsonArray sections;
    for (int i = 0; i < 120; ++i) {
        // The second text repeats its four characters one to seven times: i = 0 gives 4
        // characters, i = 6 gives 28, and i = 7 starts again at 4. The panels therefore hold texts
        // of different lengths.
        sections.append(Section("江湖阅历",
                                {{"阅历", QString::number(i)},
                                 {"经历", QStringLiteral("行走江湖").repeated(1 + i % 7)}}));
    }
    // Dispatch is used instead of Feed because Feed steps three frames itself, and the frames that
    // build the panel would then go unmeasured.
    Dispatch(Score(sections));
    for (int frame = 0; frame < 4; ++frame) {
        // The counter is a running total, so the work of one frame is the difference between the
        // readings on either side of the step.
        const Platform::LayoutRebuilder::Work before = Platform::LayoutRebuilder::Done();
        Step();
        const Platform::LayoutRebuilder::Work after = Platform::LayoutRebuilder::Done();
        // Objects are counted after each step, since the panel and its sections come into being
        // during these frames.
        int objects = 0;
        for (Platform::ScreenObject *root : engine->Roots()) {
            objects += ObjectsUnder(root);
        }
        // The limit grows with the scene and not with the square of the section count: 1,000
        // objects allow 2,000 layouts in a frame. Laying the whole canvas out once per section
        // would far exceed it.
        EXPECT_LE(after.objectsLaidOut - before.objectsLaidOut, std::uint64_t(2 * objects))
            << "frame " << frame;
    }
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    const auto shown = Live(panel->contentContainer);
    ASSERT_EQ(shown.size(), 120u);
    // Every panel is as tall as its text plus padding, and each hangs below the one before.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto *fit = shown[i]->GetComponent<Utils::AutoHeightBackground>();
        ASSERT_NE(fit, nullptr);
        // The padding applies above and below the text, hence twice: a text 40 high with a padding
        // of 10 needs a panel of 60.
        EXPECT_DOUBLE_EQ(Platform::RectUtility::Size(shown[i]).height(),
                         fit->textComponent->preferredHeight() + 2 * fit->verticalPadding)
            << i;
        if (i > 0) {
            // Here y grows upwards, so a panel's top may be no higher than the previous top less
            // the previous height: 900 and 120 allow at most 780. Gaps between panels pass,
            // overlaps do not, and the small tolerance absorbs rounding.
            EXPECT_LE(Platform::RectUtility::ScreenRect(shown[i]).top(),
                      Platform::RectUtility::ScreenRect(shown[i - 1]).top()
                          - Platform::RectUtility::ScreenRect(shown[i - 1]).height() + 1e-6)
                << i;
        }
    }
}

TEST_F(CharacterInfoPanelTest, ServerListsAreCutAtTheirCapsWithOneWarningEach)
{
    QJsonArray sections;
    QList<QPair<QString, QString>> buttons;
    // Five more than the cap, written in terms of the constant, so the test still overflows the
    // list if the cap is changed.
    for (int i = 0; i < CharacterInfoPanel::MAX_BUTTONS + 5; ++i) {
        buttons.append({QStringLiteral("按钮%1").arg(i), QStringLiteral("cmd%1").arg(i)});
    }
    QList<QPair<QString, QString>> entries;
    for (int i = 0; i < CharacterInfoPanel::MAX_ENTRIES + 5; ++i) {
        entries.append({QStringLiteral("项%1").arg(i), QStringLiteral("值")});
    }
    // The oversized section goes in first, so it is the front of the stored data and its buttons
    // are the ones drawn.
    sections.append(Section("人物属性", entries, buttons));
    // Starting at 1 makes 4,000 sections in all, counting the one above; the test relies on
    // MAX_SECTIONS being lower.
    for (int i = 1; i < 4000; ++i) {
        sections.append(Section("江湖阅历", {{"阅历", QString::number(i)}}));
    }
    Feed(Score(sections));
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(int(Live(panel->contentContainer).size()), CharacterInfoPanel::MAX_SECTIONS);
    EXPECT_EQ(int(Live(panel->buttonContainer).size()), CharacterInfoPanel::MAX_BUTTONS);
    // Entries are checked in the stored data, which shows that they are cut before being kept and
    // not merely left out of the drawing.
    EXPECT_EQ(int(panel->currentCharacterData.data.front().msg.size()),
              CharacterInfoPanel::MAX_ENTRIES);
    // Warnings are counted before the activities are fed, so a warning about that list cannot
    // disturb the total of three. One warning per dropped item would give thousands.
    int warnings = 0;
    for (const QString &line : log) {
        warnings += line.startsWith(QStringLiteral("[CharacterInfoPanel] The server sent")) ? 1 : 0;
    }
    EXPECT_EQ(warnings, 3) << "one for the sections, one for the entries, one for the buttons";

    QJsonArray activities;
    // One entry past the cap is the smallest list that has to be cut, which would catch a limit
    // that is off by one.
    for (int i = 0; i < CharacterInfoPanel::MAX_ACTIVITIES + 1; ++i) {
        activities.append(Activity(QStringLiteral("活动%1").arg(i), "", "", "go"));
    }
    Feed(Activities("day_quest", activities));
    EXPECT_EQ(int(Live(panel->activityListContainer).size()), CharacterInfoPanel::MAX_ACTIVITIES);
}
