/*
 * Checks two handler templates through small test subclasses. WaitForTargetHandler looks for its
 * target when a message comes in, applies the payload in the same frame if it finds it and
 * otherwise keeps looking up to a limit; the scene guard and the empty-payload rule drop a message
 * before that. OpenPanelHandler opens its popup if needed and hands it the whole envelope one
 * frame later. Both act only in the play scene here, and the waiting handler also needs a
 * MainThreadDispatcher.
 */
#include "HandlerScene.h"
#include "net/handlers/OpenPanelHandler.h"
#include "net/handlers/WaitForTargetHandler.h"
#include "logview/MainPlay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Manager::Factories::Handlers;

namespace {

// A single-instance widget such as the exits navigator.
class Target final : public Platform::Component
{
public:
    static inline Target *instance = nullptr;
    QStringList applied;

protected:
    void Awake() override { instance = this; }
    void OnDestroy() override
    {
        // A newer Target may have taken the slot in Awake before this one goes, and its
        // registration must not be cleared.
        if (instance == this) {
            instance = nullptr;
        }
    }
};

class WaitingHandler final : public WaitForTargetHandler<Target>
{
public:
    explicit WaitingHandler(Options options) : WaitForTargetHandler(std::move(options)) {}

protected:
    // The lookup the template relies on while it waits; null means the target is not there yet.
    Target *FindTarget() override { return Target::instance; }
    void Apply(Target &target, const Payload &payload) override { target.applied << payload.msg; }
};

// A panel with a parse operation, as the panels of later screens have.
class Panel final : public Platform::Component
{
public:
    QStringList parsed;
    std::uint64_t parsedInFrame = 0;
};

class PanelHandler final : public OpenPanelHandler<Panel>
{
public:
    PanelHandler() : OpenPanelHandler(QStringLiteral("panel"), QStringLiteral("背包")) {}

protected:
    void Parse(Panel &panel, const QString &envelope) override
    {
        panel.parsed << envelope;
        panel.parsedInFrame = Platform::Engine::Current().frameCount();
    }
};

QString Envelope(const QString &code, const QString &msg)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}}).toJson(QJsonDocument::Compact));
}

class Patterns : public HandlerScene
{
protected:
    std::vector<PopupManger::PopupPrefabItem> Catalogue() override
    {
        Platform::Templates::Register(QStringLiteral("PanelForTest"),
                                      [](Platform::ScreenObject &root) {
                                          root.rect.sizeDelta = QSizeF(800, 600);
                                          root.AddComponent<Popup>();
                                          root.AddComponent<Panel>();
                                      });
        return {{QStringLiteral("背包"), QStringLiteral("PanelForTest")}};
    }

    // The instance is available as soon as this returns: a message handled right after it finds
    // the target without a step in between.
    Platform::ScreenObject *MakeTarget()
    {
        return Platform::ScreenObject::Create(QStringLiteral("Target"))
            ->AddComponent<Target>()
            ->gameObject();
    }
};

struct WaitCase
{
    const char *name;
    int framesUntilTarget; // 0: there already; -1: never
    double limit;
    WaitForTargetHandler<Target>::OnMissing onMissing;
    bool applied;
    int errors;
};

class Waiting : public Patterns, public ::testing::WithParamInterface<WaitCase>
{
};

TEST_P(Waiting, AppliesWhenTheTargetAppearsWithinTheLimitElseDropsTheMessage)
{
    const WaitCase c = GetParam();
    EnterPlayScene();
    // The last option is the name used in the timeout message, as in "MapInfo not found after
    // waiting 3 seconds!".
    WaitingHandler handler({QStringLiteral("004"),
                            c.limit,
                            c.onMissing,
                            WaitingHandler::SceneGuard::PlaySceneOnly,
                            WaitingHandler::EmptyPayload::Drop,
                            QStringLiteral("MapInfo")});
    if (c.framesUntilTarget == 0) {
        MakeTarget();
    }
    // Cleared just before the message, since the last check counts the handler's log lines from
    // here on.
    scene->lines.clear();
    handler.Handle(Envelope("004", "扬州城"));
    if (c.framesUntilTarget == 0) {
        // Served in the same frame, without any delay.
        EXPECT_EQ(Target::instance->applied, QStringList{"扬州城"});
    }
    // Runs half a second past the limit: 210 frames for 3 seconds. TooLate makes its target at
    // frame 200, about 3.3 seconds, so the target exists but the message is already gone. The
    // values 0 and -1 match no frame.
    for (int frame = 1; frame <= int(c.limit * 60) + 30; ++frame) {
        if (frame == c.framesUntilTarget) {
            MakeTarget();
        }
        Step();
    }
    // The null check comes first because in the two Never cases no target exists.
    EXPECT_EQ(Target::instance != nullptr && Target::instance->applied == QStringList{"扬州城"},
              c.applied);
    EXPECT_EQ(
        scene->Count(QStringLiteral("MapInfo not found after waiting %1 seconds!").arg(c.limit)),
        c.errors);
    // One line with this prefix is expected in every case, whether the message was applied or
    // dropped.
    EXPECT_EQ(scene->lines.filter(QRegularExpression(QStringLiteral("^004 Handler: "))).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Targets,
    Waiting,
    ::testing::Values(
        WaitCase{"AlreadyThere", 0, 3, WaitingHandler::OnMissing::LogError, true, 0},
        WaitCase{"AfterTwoSeconds", 120, 3, WaitingHandler::OnMissing::LogError, true, 0},
        WaitCase{"AfterFourSecondsOfFive", 240, 5, WaitingHandler::OnMissing::LogError, true, 0},
        WaitCase{"TooLate", 200, 3, WaitingHandler::OnMissing::LogError, false, 1},
        WaitCase{"NeverLogged", -1, 3, WaitingHandler::OnMissing::LogError, false, 1},
        WaitCase{"NeverSilent", -1, 3, WaitingHandler::OnMissing::Silent, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Patterns, SceneGuardAndEmptyPayloadDropAtOnceAndNothingIsReplayedLater)
{
    WaitingHandler guarded({QStringLiteral("003"), 3});
    // The target is there before the message and survives the scene load. A dropped message is
    // then due to the scene guard, not to a missing target, and a late replay would be seen.
    MakeTarget()->DontDestroyOnLoad();
    guarded.Handle(Envelope("003", "北"));
    EnterPlayScene();
    Step(10);
    EXPECT_TRUE(Target::instance->applied.isEmpty());

    guarded.Handle(Envelope("003", ""));
    guarded.Handle(QStringLiteral(R"({"code":"003"})"));
    Step(2);
    EXPECT_TRUE(Target::instance->applied.isEmpty());

    // The same handler and target still work, so the drops above came from the guard and the empty
    // payloads.
    guarded.Handle(Envelope("003", "南"));
    EXPECT_EQ(Target::instance->applied, QStringList{"南"});
}

TEST_F(Patterns, WithoutADispatcherTheHandlerThrows)
{
    EnterPlayScene();
    // The step lets the destruction take effect; the instance must be null before the handler is
    // tried.
    engine->Destroy(MainThreadDispatcher::Instance()->gameObject());
    Step();
    ASSERT_EQ(MainThreadDispatcher::Instance(), nullptr);
    WaitingHandler handler({QStringLiteral("004"), 3});
    EXPECT_THROW(handler.Handle(Envelope("004", "x")), std::runtime_error);
}

TEST_F(Patterns, PanelIsOpenedInTheTopContainerAndFedTheWholeEnvelopeOneFrameLater)
{
    EnterPlayScene();
    Platform::ScreenObject *playRoot
        = Platform::ScreenObject::Create(QStringLiteral("MainPlay"), engine->FindByName("Home"));
    // The popup's parent is compared with this object, so MainPlay must hold it as topPlan before
    // the message arrives.
    Platform::ScreenObject *top
        = Platform::ScreenObject::Create(QStringLiteral("TopPlan"), playRoot);
    playRoot->AddComponent<MainPlay>()->topPlan = top->Ref();
    Step();

    PanelHandler handler;
    const QString first = QStringLiteral(R"({"code":"panel","data":[1,2]})");
    handler.Handle(first);
    ASSERT_TRUE(scene->manager->IsPopupOpen(QStringLiteral("背包")));
    Platform::ScreenObject *opened = scene->manager->GetPopupByKey(QStringLiteral("背包"));
    EXPECT_EQ(opened->Parent(), top);
    auto *panel = opened->GetComponent<Panel>();
    // Taken before the step, so the parse is expected in exactly this frame plus one.
    const std::uint64_t openFrame = engine->frameCount();
    EXPECT_TRUE(panel->parsed.isEmpty());
    Step();
    EXPECT_EQ(panel->parsed, QStringList{first});
    EXPECT_EQ(panel->parsedInFrame, openFrame + 1);

    // Open already: the same panel is fed, nothing new is opened.
    const QString second = QStringLiteral(R"({"code":"panel","data":[3]})");
    handler.Handle(second);
    Step(2);
    EXPECT_EQ(scene->manager->GetPopupByKey(QStringLiteral("背包")), opened);
    EXPECT_EQ(panel->parsed, (QStringList{first, second}));
}

TEST_F(Patterns, PanelMessageOutsideThePlaySceneIsDropped)
{
    PanelHandler handler;
    handler.Handle(QStringLiteral(R"({"code":"panel","data":[]})"));
    // Three frames leave room for the one-frame delay, so a late opening would be noticed too.
    Step(3);
    EXPECT_FALSE(scene->manager->IsPopupOpen(QStringLiteral("背包")));
}

} // namespace
