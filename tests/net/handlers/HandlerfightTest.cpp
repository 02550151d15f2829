#include "widgets/ChatFixture.h"

namespace {

QStringList Texts(const std::deque<LogManager::LogData> &logs)
{
    QStringList texts;
    for (const auto &entry : logs) {
        texts << entry.message.section(QStringLiteral("</color> "), 1);
    }
    return texts;
}

// Text during a fight goes to the general and the fight channels; after it ends, to the general
// and the system channels.
TEST_F(ChatFixture, FightMarkersRouteTextToTheFightChannel)
{
    LoadChatHome();
    LogTypeManager *channels = LogTypeManager::Instance();
    ASSERT_NE(channels, nullptr);
    const QString key = QStringLiteral("IsInFight");

    Dispatch(QStringLiteral("fight_start"), QString());
    EXPECT_EQ(Platform::PreferenceStore::GetInt(key, 0), 1);
    Dispatch(QStringLiteral("0"), QStringLiteral("你一剑刺向山贼"));
    Step();
    Dispatch(QStringLiteral("fight_end"), QString());
    EXPECT_EQ(Platform::PreferenceStore::GetInt(key, -1), 0);
    Dispatch(QStringLiteral("0"), QStringLiteral("山贼倒下了"));
    Step();

    using Type = LogTypeManager::LogType;
    EXPECT_EQ(Texts(channels->Logs(Type::Normal)),
              (QStringList{QStringLiteral("你一剑刺向山贼"), QStringLiteral("山贼倒下了")}));
    EXPECT_EQ(Texts(channels->Logs(Type::Battle)), QStringList{QStringLiteral("你一剑刺向山贼")});
    EXPECT_EQ(Texts(channels->Logs(Type::System)), QStringList{QStringLiteral("山贼倒下了")});
}

struct MarkerCase
{
    const char *name;
    const char *code;
    int before;       // "IsInFight" before, -1: absent
    bool inPlayScene; // else on the log-in scene
    int after;        // read with the default 0
};

class FightMarkers : public ChatFixture, public ::testing::WithParamInterface<MarkerCase>
{
};

// The markers set the fight flag in the play scene only; a marker on the log-in scene is lost,
// and a flag left set (an end that was lost) lasts only until the next connection opens.
TEST_P(FightMarkers, SetTheFlagInThePlaySceneOnly)
{
    const MarkerCase &c = GetParam();
    const QString key = QStringLiteral("IsInFight");
    if (c.before >= 0) {
        Platform::PreferenceStore::SetInt(key, c.before);
    }
    if (c.inPlayScene) {
        LoadChatHome();
    } else {
        engine->LoadScene(QStringLiteral("LoginScene"));
        Step();
    }
    Dispatch(QString::fromLatin1(c.code), QStringLiteral("ignored"));
    if (!c.inPlayScene) {
        LoadChatHome();
        Step(5);
    }
    EXPECT_EQ(Platform::PreferenceStore::GetInt(key, 0), c.after);

    // A fight belongs to its connection: whatever the mark says, the next one starts without.
    peer->disconnectFromHost();
    ASSERT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] { return !socket->IsConnected(); },
        200,
        2));
    Connect();
    EXPECT_EQ(Platform::PreferenceStore::GetInt(key, -1), 0);
}

// A mark left set by an earlier run (a client ended in the middle of a fight) files the text as
// fight text only until a connection opens: from then on it is system text again.
TEST_F(ChatFixture, AMarkLeftByAnEarlierRunEndsWithTheNextConnection)
{
    const QString key = QStringLiteral("IsInFight");
    Platform::PreferenceStore::SetInt(key, 1);
    LoadChatHome();
    Connect(); // the next session's connection
    EXPECT_EQ(Platform::PreferenceStore::GetInt(key, -1), 0);
    Dispatch(QStringLiteral("0"), QStringLiteral("你醒了过来"));
    Step();
    LogTypeManager *channels = LogTypeManager::Instance();
    using Type = LogTypeManager::LogType;
    EXPECT_EQ(Texts(channels->Logs(Type::System)), QStringList{QStringLiteral("你醒了过来")});
    EXPECT_TRUE(channels->Logs(Type::Battle).empty());
}

const MarkerCase kMarkers[] = {
    {"start sets", "fight_start", -1, true, 1},
    {"end clears", "fight_end", 1, true, 0},
    {"start twice stays", "fight_start", 1, true, 1},
    {"start before the play scene is lost", "fight_start", -1, false, 0},
    {"end before the play scene is lost", "fight_end", 1, false, 1},
};

INSTANTIATE_TEST_SUITE_P(Codes, FightMarkers, ::testing::ValuesIn(kMarkers), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

} // namespace
