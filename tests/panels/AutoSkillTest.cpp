#include "PanelsFixture.h"
#include "logview/LogTypeManager.h"
#include "panels/AutoSkillManager.h"

#include <vector>

namespace {

using Platform::ScreenObject;

const QString kEquippedKey = QStringLiteral("EquippedSkills");
const QString kInFight = QStringLiteral("IsInFight");

QString Stored(const QStringList &commands)
{
    QJsonArray array;
    for (const QString &command : commands) {
        array.append(QJsonObject{{"command", command}, {"path", ""}, {"name", "招" + command}});
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The automatic caster in the play scene, over the loopback connection. Casts are counted in
// frames: every frame is 1/60 s of frame time.
class AutoSkill : public PanelsFixture
{
protected:
    struct Cast
    {
        std::uint64_t frame;
        QString command;
    };

    void SetUp() override
    {
        PanelsFixture::SetUp();
        _castLog = Platform::Log::AddListener([this](const Platform::LogEntry &e) {
            if (e.message.startsWith(QStringLiteral("Casting skill: "))) {
                casts.push_back(
                    {engine->frameCount(), e.message.section(QLatin1Char('('), -1).chopped(1)});
            }
        });
        LoadPanels();
        Platform::Engine::ConstructionScope scope;
        ScreenObject::Create(QStringLiteral("AutoSkillManager"))->AddComponent<AutoSkillManager>();
    }

    void TearDown() override
    {
        Platform::Log::RemoveListener(_castLog);
        PanelsFixture::TearDown();
    }

    // The frame at whose end the marker has been applied.
    std::uint64_t Mark(const char *code)
    {
        Serve(Line({{"code", code}, {"msg", "木人"}}), 0);
        const bool applied = TestSupport::StepUntil(
            *engine,
            [&] {
                const int flag = Platform::PreferenceStore::GetInt(kInFight, -1);
                return QLatin1String(code) == QLatin1String("fight_start") ? flag == 1 : flag == 0;
            },
            20,
            1);
        EXPECT_TRUE(applied) << code;
        return engine->frameCount();
    }

    [[nodiscard]] QStringList Commands() const
    {
        QStringList commands;
        for (const Cast &cast : casts) {
            commands << cast.command;
        }
        return commands;
    }

    std::vector<Cast> casts;

private:
    int _castLog = 0;
};

// Three moves go out in turn, one a second, round and round, the first within half a second of
// the fight's start; the fight's end stops them at once and for good.
TEST_F(AutoSkill, CastsInTurnOneASecondUntilTheFightEnds)
{
    Platform::PreferenceStore::SetString(kEquippedKey,
                                         Stored({"perform a", "perform b", "perform c"}));
    const std::uint64_t start = Mark("fight_start");
    Step(6 * 60 - 20);
    ASSERT_EQ(casts.size(), 6u);
    EXPECT_LE(casts.front().frame - start, 31u);
    for (std::size_t i = 1; i < casts.size(); ++i) {
        const auto gap = casts[i].frame - casts[i - 1].frame;
        EXPECT_GE(gap, 60u) << i;
        EXPECT_LE(gap, 61u) << i;
    }
    EXPECT_EQ(Commands(),
              (QStringList{"perform a",
                           "perform b",
                           "perform c",
                           "perform a",
                           "perform b",
                           "perform c"}));
    EXPECT_EQ(Sent(), Commands()) << "the server got them in the same order";

    (void)Mark("fight_end");
    EXPECT_FALSE(AutoSkillManager::Instance()->isAutoFighting);
    const std::size_t before = casts.size();
    Step(4 * 60);
    EXPECT_EQ(casts.size(), before);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(Logged("Stopping auto fight"));
}

struct IdleCase
{
    const char *name;
    const char *stored; // nullptr: absent
};

class NothingToCast : public AutoSkill, public ::testing::WithParamInterface<IdleCase>
{
};

// Without automatic moves a fight sends nothing; the caster keeps looking for some.
TEST_P(NothingToCast, AFightSendsNothing)
{
    if (GetParam().stored) {
        Platform::PreferenceStore::SetString(kEquippedKey, QString::fromUtf8(GetParam().stored));
    }
    (void)Mark("fight_start");
    Step(3 * 60);
    EXPECT_TRUE(casts.empty());
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_FALSE(AutoSkillManager::Instance()->isAutoFighting);
}

INSTANTIATE_TEST_SUITE_P(Stored,
                         NothingToCast,
                         ::testing::Values(IdleCase{"Absent", nullptr},
                                           IdleCase{"EmptyList", "[]"},
                                           IdleCase{"Unreadable", "[{\"command\":"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A move without a command is skipped but keeps its second.
TEST_F(AutoSkill, AnEmptyCommandKeepsItsSlot)
{
    Platform::PreferenceStore::SetString(kEquippedKey, Stored({"perform a", "", "perform c"}));
    (void)Mark("fight_start");
    Step(4 * 60);
    ASSERT_GE(casts.size(), 3u);
    EXPECT_EQ(Commands().mid(0, 3), (QStringList{"perform a", "perform c", "perform a"}));
    const auto gap = casts[1].frame - casts[0].frame;
    EXPECT_GE(gap, 120u);
    EXPECT_LE(gap, 122u);
}

// The list is the one read when the fight began: edits made during it wait for the next.
TEST_F(AutoSkill, EditsDuringAFightWaitForTheNext)
{
    Platform::PreferenceStore::SetString(kEquippedKey, Stored({"perform a"}));
    (void)Mark("fight_start");
    ASSERT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] { return !casts.empty(); },
        40,
        0));
    Platform::PreferenceStore::SetString(kEquippedKey, Stored({"perform z"}));
    Step(2 * 60);
    EXPECT_EQ(Commands(), (QStringList{"perform a", "perform a", "perform a"}));
    (void)Mark("fight_end");
    casts.clear();
    (void)Mark("fight_start");
    Step(31);
    EXPECT_EQ(Commands(), QStringList{"perform z"});
}

// A dropped connection ends casting at once, though the flag still says "in a fight"; the next
// connection starts outside a fight, so neither casting nor fight text comes back.
TEST_F(AutoSkill, ADroppedConnectionEndsCastingAndTheNextStartsOutsideAFight)
{
    Platform::PreferenceStore::SetString(kEquippedKey, Stored({"perform a", "perform b"}));
    (void)Mark("fight_start");
    Step(30);
    ASSERT_EQ(casts.size(), 1u);
    peer->disconnectFromHost();
    ASSERT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] { return !socket->IsConnected(); },
        200,
        2));
    EXPECT_FALSE(AutoSkillManager::Instance()->isAutoFighting);
    EXPECT_EQ(Platform::PreferenceStore::GetInt(kInFight, 0), 1);
    Step(3 * 60);
    EXPECT_EQ(casts.size(), 1u);

    Connect();
    EXPECT_EQ(Platform::PreferenceStore::GetInt(kInFight, -1), 0);
    Step(2 * 60);
    EXPECT_EQ(casts.size(), 1u);
    EXPECT_TRUE(Sent().isEmpty());
    Serve(QStringLiteral("你回到了客栈。"));
    LogTypeManager *channels = LogTypeManager::Instance();
    ASSERT_NE(channels, nullptr);
    EXPECT_TRUE(channels->Logs(LogTypeManager::LogType::Battle).empty());
    EXPECT_EQ(channels->Logs(LogTypeManager::LogType::System).size(), 1u);
}

// Leaving the play scene ends casting at once; the caster outlives the scene and stays idle.
TEST_F(AutoSkill, LeavingThePlaySceneEndsCasting)
{
    Platform::PreferenceStore::SetString(kEquippedKey, Stored({"perform a"}));
    (void)Mark("fight_start");
    Step(30);
    ASSERT_EQ(casts.size(), 1u);
    AutoSkillManager *caster = AutoSkillManager::Instance();
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step();
    EXPECT_EQ(AutoSkillManager::Instance(), caster);
    EXPECT_FALSE(caster->isAutoFighting);
    Step(3 * 60);
    EXPECT_EQ(casts.size(), 1u);
    EXPECT_EQ(Sent(), QStringList{"perform a"});
}

// A second caster destroys itself; the first goes on.
TEST_F(AutoSkill, ASecondCasterGivesWay)
{
    AutoSkillManager *first = AutoSkillManager::Instance();
    {
        Platform::Engine::ConstructionScope scope;
        ScreenObject::Create(QStringLiteral("SecondCaster"))->AddComponent<AutoSkillManager>();
    }
    Step(2);
    EXPECT_EQ(AutoSkillManager::Instance(), first);
    EXPECT_EQ(engine->FindByName(QStringLiteral("SecondCaster")), nullptr);
    Platform::PreferenceStore::SetString(kEquippedKey, Stored({"perform a"}));
    (void)Mark("fight_start");
    Step(31);
    EXPECT_EQ(Commands(), QStringList{"perform a"}) << "two casters would cast twice";
}

} // namespace
