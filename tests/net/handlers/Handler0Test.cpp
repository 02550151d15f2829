/*
 * Drives raw lines through the process-wide handler registry and checks where their text ends up.
 * Outside the play scene a text goes into Handler0's static cache, and loading HomeScene replays
 * it in order; inside the play scene it is shown at once, or after a wait of up to three seconds
 * for the log view. The tests steer the replay with the shared replayBudgetMs: 0 gives one text a
 * frame, 60000 leaves time to spare. Texts also reach open popups that implement IInfoTextPanel.
 */
#include "HandlerScene.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "popups/IInfoTextPanel.h"

#include <QJsonDocument>
#include <QJsonObject>

using Manager::Factories::MessageHandlerFactory;
using Manager::Factories::Handlers::Handler0;

namespace {

// A panel's message log as the panels of later screens keep it.
class InfoLog final : public Platform::Component, public IInfoTextPanel
{
public:
    void AddInfoText(const QString &text) override { texts << text; }
    QStringList texts;
};

// Compact output keeps the envelope on one line. An empty msg still appears as a key, unlike in
// the hand-written envelope that has none.
QString Envelope(const QString &code, const QString &msg)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}}).toJson(QJsonDocument::Compact));
}

// Dispatches as the connection does: the raw line through the process's registry.
void Receive(const QString &line)
{
    MessageHandlerFactory::Instance().Dispatch(line);
}

class GeneralText : public HandlerScene
{
protected:
    void TearDown() override
    {
        // The budget is static, so a value set by one test would stay in force for the next unless
        // it is put back here.
        Handler0::replayBudgetMs = Handler0::DEFAULT_REPLAY_BUDGET_MS;
        HandlerScene::TearDown();
    }

    // Registers one template for each key in INFO_PANEL_KEYS, so those panels can be opened by
    // name. Each gets a Popup and an InfoLog; the log is how a test reads what the panel received.
    std::vector<PopupManger::PopupPrefabItem> Catalogue() override
    {
        std::vector<PopupManger::PopupPrefabItem> items;
        for (const char *key : Handler0::INFO_PANEL_KEYS) {
            const QString name = QString::fromUtf8(key);
            const QString prefab = QStringLiteral("Panel_") + name;
            Platform::Templates::Register(prefab, [](Platform::ScreenObject &root) {
                root.rect.sizeDelta = QSizeF(800, 600);
                root.AddComponent<Popup>();
                root.AddComponent<InfoLog>();
            });
            items.push_back({name, prefab});
        }
        return items;
    }
};

struct FightCase
{
    const char *name;
    int isInFight;
    LogTypeManager::LogType channel; // besides 全部
};

class CachedReplay : public GeneralText, public ::testing::WithParamInterface<FightCase>
{
};

// With no time to spare in a frame the replay still shows one text a frame, in order.
TEST_P(CachedReplay, TextsFromTheLoginScreenAreShownInOrderAtLeastOnePerFrameAfterHomeSceneLoads)
{
    Handler0::replayBudgetMs = 0;
    Platform::PreferenceStore::SetInt(QStringLiteral("IsInFight"), GetParam().isInFight);
    Receive(QStringLiteral("一"));
    Receive(QStringLiteral("二"));
    Receive(QStringLiteral("三"));
    EXPECT_EQ(Handler0::cachedMessages.size(), 3u);
    // The flag is already set while the texts merely wait in this scene; it does not mean that
    // texts are being shown.
    EXPECT_TRUE(Handler0::isProcessingCachedMessages);
    Step(5);
    EXPECT_EQ(Handler0::cachedMessages.size(), 3u); // other scenes do not replay

    engine->LoadScene(QStringLiteral("HomeScene"));
    const std::deque<LogManager::LogData> *normal = nullptr;
    for (int frame = 1; frame <= 3; ++frame) {
        Step();
        LogTypeManager *channels = LogTypeManager::Instance();
        ASSERT_NE(channels, nullptr);
        normal = &channels->normalLogs;
        // Frame 1 expects 一, frame 2 expects 一 and 二, frame 3 all three. More would exceed the
        // budget of 0, fewer would miss the minimum of one a frame.
        const QStringList expected = QStringList{"一", "二", "三"}.mid(0, frame);
        EXPECT_EQ(Texts(channels->normalLogs), expected) << "frame " << frame;
        EXPECT_EQ(Texts(channels->Logs(GetParam().channel)), expected) << "frame " << frame;
        const auto other = GetParam().channel == LogTypeManager::LogType::Battle
                               ? LogTypeManager::LogType::System
                               : LogTypeManager::LogType::Battle;
        EXPECT_TRUE(channels->Logs(other).empty());
    }
    Step();
    EXPECT_EQ(normal->size(), 3u);
    EXPECT_TRUE(Handler0::cachedMessages.empty());
    EXPECT_FALSE(Handler0::isProcessingCachedMessages);
    EXPECT_EQ(LogManager::Instance()->inMemoryLogs.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    InAndOutOfFights,
    CachedReplay,
    ::testing::Values(FightCase{"OutsideAFight", 0, LogTypeManager::LogType::System},
                      FightCase{"DuringAFight", 1, LogTypeManager::LogType::Battle}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GeneralText, EmptyTextChangesNothingAndIsNotCached)
{
    // Three ways of being empty: no line at all, an envelope with an empty msg, and one with no
    // msg key. Each is tried in the login scene, where it could be cached, and again in the play
    // scene, where it could be shown.
    const QString lines[] = {QString(), Envelope("0", ""), QStringLiteral(R"({"code":"0"})")};
    for (const QString &line : lines) {
        Receive(line);
    }
    EXPECT_TRUE(Handler0::cachedMessages.empty());
    EXPECT_FALSE(Handler0::isProcessingCachedMessages);
    EnterPlayScene();
    for (const QString &line : lines) {
        Receive(line);
    }
    Step(3);
    EXPECT_TRUE(LogTypeManager::Instance()->normalLogs.empty());
}

TEST_F(GeneralText, CacheOutlivesAPlaySceneWithoutLogViewAndReplaysOnTheNextLoad)
{
    Receive(QStringLiteral("留着"));
    homeHasLogView = false;
    EnterPlayScene();
    // 192 frames at 60 a second are 3.2 seconds, just past the three-second wait for the log view.
    Step(int(3.2 * 60));
    EXPECT_EQ(scene->Count(QStringLiteral("LogManager not found after waiting 3 seconds!")), 1);
    // Giving up on the log view does not drop the cache: the text and the flag both stay for
    // another load of the scene.
    EXPECT_EQ(Handler0::cachedMessages.size(), 1u);
    EXPECT_TRUE(Handler0::isProcessingCachedMessages);

    // The scene builder reads this flag when it runs, so it has to change before the load.
    homeHasLogView = true;
    engine->LoadScene(QStringLiteral("HomeScene"));
    Step(2);
    ASSERT_NE(LogTypeManager::Instance(), nullptr);
    EXPECT_EQ(Texts(LogTypeManager::Instance()->normalLogs), QStringList{"留着"});
    EXPECT_TRUE(Handler0::cachedMessages.empty());
}

TEST_F(GeneralText, InPlaySceneTextIsShownInTheSameFrameConvertedOnce)
{
    EnterPlayScene();
    const QString esc(QChar(0x1B));
    // The second sequence ends in 0, a reset, and becomes the closing tag. No step follows, so the
    // text must be shown within the call itself.
    Receive(esc + QStringLiteral("[31m红字") + esc + QStringLiteral("[2;37;0m"));
    LogTypeManager *channels = LogTypeManager::Instance();
    EXPECT_EQ(Texts(channels->normalLogs), QStringList{"<color=#FF0000>红字</color>"});
    EXPECT_EQ(Texts(channels->systemLogs), QStringList{"<color=#FF0000>红字</color>"});
}

TEST_F(GeneralText, TextWaitsUpToThreeSecondsForTheLogView)
{
    const struct
    {
        const char *name;
        int framesUntilView; // -1: never
        bool shown;
    } cases[] = {{"appears after one second", 60, true},
                 {"appears just before the limit", 170, true},
                 {"never appears", -1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        homeHasLogView = false;
        EnterPlayScene();
        // The timeout message is counted below, so lines from earlier cases must be gone before
        // the text is sent.
        scene->lines.clear();
        Receive(QStringLiteral("等一等"));
        Platform::ScreenObject *view = nullptr;
        // 240 frames are four seconds, so the wait runs out within the loop if no view comes. 170
        // frames are about 2.8 seconds and still in time.
        for (int frame = 1; frame <= 240; ++frame) {
            if (frame == c.framesUntilView) {
                // The wrapper gives the late log view a single root, so that destroying it below
                // removes both instantiated templates before the next case.
                view = Platform::ScreenObject::Create("LateLog", engine->FindByName("Home"));
                InstantiateLog(view);
            }
            Step();
        }
        if (c.shown) {
            ASSERT_NE(LogTypeManager::Instance(), nullptr);
            EXPECT_EQ(Texts(LogTypeManager::Instance()->normalLogs), QStringList{"等一等"});
        } else {
            EXPECT_EQ(scene->Count(QStringLiteral("LogManager not found after waiting 3 seconds!")),
                      1);
        }
        if (view) {
            engine->Destroy(view);
            Step();
        }
    }
}

TEST_F(GeneralText, OpenPanelsReceiveTheTextAndClosedOnesDoNot)
{
    EnterPlayScene();
    PopupManger *popups = scene->manager;
    ASSERT_NE(popups->OpenPopup("背包", "背包"), nullptr);
    ASSERT_NE(popups->OpenPopup("商城", "商城"), nullptr);
    Step();
    Receive(QStringLiteral("[33m金光一闪[0m"));
    for (const char *key : Handler0::INFO_PANEL_KEYS) {
        const QString name = QString::fromUtf8(key);
        // Only these two were opened above. The check on the other keys also shows that the
        // handler feeds open panels without opening closed ones.
        const bool open = name == "背包" || name == "商城";
        EXPECT_EQ(popups->IsPopupOpen(name), open) << key;
        if (open) {
            auto *log = popups->GetPopupByKey(name)->GetComponent<InfoLog>();
            EXPECT_EQ(log->texts, QStringList{"<color=#FFFF00>金光一闪</color>"}) << key;
        }
    }
    EXPECT_EQ(LogTypeManager::Instance()->normalLogs.size(), 1u);
}

// Text that arrives while cached text is still being shown waits behind it.
TEST_F(GeneralText, TextArrivingDuringTheReplayQueuesBehindTheCache)
{
    Handler0::replayBudgetMs = 0; // one text a frame, so that the replay spans frames
    Receive(QStringLiteral("旧一"));
    Receive(QStringLiteral("旧二"));
    engine->LoadScene(QStringLiteral("HomeScene"));
    Step(); // the first cached text is shown in the loading frame
    EXPECT_TRUE(Handler0::IsReplaying());
    // 旧二 is still cached, so this text joins the queue after it instead of being shown at once.
    Receive(QStringLiteral("新"));
    Step(3);
    EXPECT_EQ(Texts(LogTypeManager::Instance()->normalLogs), (QStringList{"旧一", "旧二", "新"}));
    EXPECT_FALSE(Handler0::IsReplaying());
    Receive(QStringLiteral("后"));
    EXPECT_EQ(Texts(LogTypeManager::Instance()->normalLogs).last(), QStringLiteral("后"))
        << "after the replay text is shown at once again";
}

// A time budget a frame: a short cache is shown in the loading frame.
TEST_F(GeneralText, ReplayShowsAsManyTextsAFrameAsItsBudgetAllows)
{
    // A minute is far more than 50 texts need, so the budget does not cut the frame short. The
    // count must also stay within FIRST_REPLAY_BATCH, which limits the first frame of a replay.
    Handler0::replayBudgetMs = 60000;
    for (int i = 0; i < 50; ++i) {
        Receive(QStringLiteral("第%1行").arg(i));
    }
    engine->LoadScene(QStringLiteral("HomeScene"));
    Step();
    QStringList expected;
    for (int i = 0; i < 50; ++i) {
        expected << QStringLiteral("第%1行").arg(i);
    }
    EXPECT_EQ(Texts(LogTypeManager::Instance()->normalLogs), expected);
    EXPECT_TRUE(Handler0::cachedMessages.empty());
    EXPECT_FALSE(Handler0::isProcessingCachedMessages);
}

// The cache keeps the newest texts only; overflowing says so once, and the kept texts replay
// in order.
TEST_F(GeneralText, CacheKeepsTheNewestThousandTextsAndSaysSoOnce)
{
    // With a limit of 1000 this sends 1250 texts, 第0行 to 第1249行. The oldest 250 fall out, which
    // leaves 第250行 at the front and 第1249行 at the back.
    const int sent = int(Handler0::MAX_CACHED_MESSAGES) + 250;
    for (int i = 0; i < sent; ++i) {
        Receive(QStringLiteral("第%1行").arg(i));
    }
    ASSERT_EQ(Handler0::cachedMessages.size(), Handler0::MAX_CACHED_MESSAGES);
    EXPECT_EQ(Handler0::cachedMessages.front(), QStringLiteral("第250行"));
    EXPECT_EQ(Handler0::cachedMessages.back(), QStringLiteral("第%1行").arg(sent - 1));
    int warnings = 0;
    for (const QString &line : scene->lines) {
        warnings += line.startsWith(QLatin1String("[Handler0] More than 1000 texts")) ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);

    Handler0::replayBudgetMs = 60000;
    engine->LoadScene(QStringLiteral("HomeScene"));
    Step();
    EXPECT_EQ(Handler0::cachedMessages.size(), 1000u - Handler0::FIRST_REPLAY_BATCH)
        << "the first frame measures what a text costs";
    Step();
    EXPECT_TRUE(Handler0::cachedMessages.empty()) << "the budget takes the rest in one frame";
    const QStringList shown = Texts(LogTypeManager::Instance()->normalLogs);
    ASSERT_EQ(shown.size(), int(Handler0::MAX_CACHED_MESSAGES));
    for (int i = 0; i < shown.size(); ++i) {
        ASSERT_EQ(shown[i], QStringLiteral("第%1行").arg(250 + i)) << i;
    }
    EXPECT_FALSE(Handler0::isProcessingCachedMessages);
}

// A play scene that goes away in the middle of a replay keeps the rest for its next load.
TEST_F(GeneralText, ReplayInterruptedBySceneChangeResumesOnTheNextLoad)
{
    Handler0::replayBudgetMs = 0;
    for (const char *text : {"甲", "乙", "丙", "丁"}) {
        Receive(QString::fromUtf8(text));
    }
    engine->LoadScene(QStringLiteral("HomeScene"));
    Step(2); // 甲, 乙
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step(3);
    EXPECT_EQ(Handler0::cachedMessages.size(), 2u);
    EXPECT_TRUE(Handler0::isProcessingCachedMessages);
    engine->LoadScene(QStringLiteral("HomeScene"));
    Step(3);
    // The second load builds a new log view, so it holds just the two texts that were left and not
    // 甲 and 乙.
    EXPECT_EQ(Texts(LogTypeManager::Instance()->normalLogs), (QStringList{"丙", "丁"}));
    EXPECT_TRUE(Handler0::cachedMessages.empty());
}

} // namespace
