/*
 * Checks that the myscore and day_quest messages open one CharacterInfoPanel and fill the face
 * that belongs to them. Both tests run once per row of kCodes: Payload builds the envelope for the
 * row's code, and activityFace selects the container to look at. The panel exists right after the
 * dispatch but is filled a frame later, so the containers are checked on both sides of a Step.
 */
#include "CharacterInfoFixture.h"

namespace {

struct CodeCase
{
    const char *name;
    const char *code;
    bool activityFace; // which face the payload leaves shown
};

const CodeCase kCodes[] = {
    {"CharacterInformation", "myscore", false},
    {"DailyActivities", "day_quest", true},
};

class PanelCodes : public CharacterInfoFixture, public ::testing::WithParamInterface<CodeCase>
{
protected:
    static QString Payload(const char *code)
    {
        if (QLatin1String(code) == QLatin1String("myscore")) {
            return Score({Section("人物属性", {{"姓名", "张三"}}, {{"加点", "addpoint"}})});
        }
        return Activities("day_quest", {Activity("签到", "每日签到", "签到", "sign_in")});
    }
    // Searches from the engine's roots with inactive objects included, so a hidden second panel
    // would be counted too. A panel already marked for destruction is left out, as it lives on
    // only until it is removed.
    [[nodiscard]] int PanelCount() const
    {
        int count = 0;
        for (Platform::ScreenObject *root : engine->Roots()) {
            std::vector<CharacterInfoPanel *> panels;
            root->GetComponentsInChildren<CharacterInfoPanel>(panels,
                                                              Platform::IncludeInactive::Yes);
            for (CharacterInfoPanel *panel : panels) {
                count += panel->gameObject()->IsPendingDestroy() ? 0 : 1;
            }
        }
        return count;
    }
};

TEST_P(PanelCodes, OpensThePanelOnceAndFeedsItTheEnvelope)
{
    const CodeCase &c = GetParam();
    Dispatch(Payload(c.code));
    EXPECT_TRUE(Logged(QString::fromLatin1(c.code) + QStringLiteral(" Handler: ")));
    CharacterInfoPanel *panel = Panel();
    ASSERT_NE(panel, nullptr);
    // The panel takes the envelope one frame after it opened.
    EXPECT_TRUE(Live(panel->contentContainer).empty());
    EXPECT_TRUE(Live(panel->activityListContainer).empty());
    Step();
    EXPECT_EQ(panel->activityPanel->ActiveSelf(), c.activityFace);
    if (c.activityFace) {
        EXPECT_EQ(Labels(panel->activityListContainer), QStringList{"签到"});
    } else {
        EXPECT_EQ(Labels(panel->contentContainer), QStringList{"人物属性"});
    }

    // A second message feeds the open panel instead of opening another.
    panel->currentCommand.clear();
    Feed(Payload(c.code));
    EXPECT_EQ(Panel(), panel);
    EXPECT_EQ(PanelCount(), 1);
    // The command was emptied before the second message, so "sign_in" here shows that the open
    // panel took the new envelope and not that the first value lingered.
    if (c.activityFace) {
        EXPECT_EQ(panel->currentCommand, QStringLiteral("sign_in"));
    }
}

TEST_P(PanelCodes, OutsideThePlaySceneTheMessageIsDropped)
{
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step();
    Feed(Payload(GetParam().code));
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(PanelCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, PanelCodes, ::testing::ValuesIn(kCodes), [](const auto &info) {
    return std::string(info.param.name);
});

} // namespace
