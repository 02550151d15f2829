/*
 * Checks MainPlay in a stepped engine: the one delayed look command, popups that replace each
 * other inside a container, and the rule of a single live root. The fixture registers templates
 * and the scene, but a root appears when a test loads the scene and steps a frame, so panels are
 * registered and popups opened after that step. Socket tests bracket the command with marker lines
 * and compare the bytes that reach the peer. Popup tests open by name through MainPlay, step
 * frames, and read a container's children back with Shown.
 */
#include "logview/MainPlay.h"

#include "MainPlayFixture.h"
#include "app/HomeScene.h"
#include "app/TemplateCatalogue.h"
#include "platform/engine/Templates.h"
#include "popups/Popup.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "popups/SafeAreaPanelManager.h"

#include <map>
#include <vector>

using Platform::ScreenObject;
using TestSupport::kFrame;
using TestSupport::StepFrames;

namespace {

// Each name gets a bare popup frame as its template. Callers first load the scene or instantiate
// the popup manager and step a frame, because PopupManger::Instance() is dereferenced here without
// a check.
void RegisterPanels()
{
    for (const char *name : {"技能", "聊天面板", "007", "背包", "快捷提示"}) {
        const QString n = QString::fromUtf8(name);
        // The lambda captures nothing: the frame takes its name from the root it is given, so one
        // body serves all five names.
        Platform::Templates::Register(n, [](ScreenObject &root) {
            (void)PopupTemplates::BuildPopupFrame(root, root.Name());
        });
        // Popup key and template name are the same string, so a test can look a popup up by the
        // name it opened.
        PopupManger::Instance()->RegisterPopup(n, n);
    }
}

// The popups shown in a container: neither closing nor on their way out.
QStringList Shown(const Platform::WeakRef<ScreenObject> &container)
{
    // Repeated names stay in the list: two live popups called 背包 would give two entries and could
    // not pass for one.
    QStringList names;
    for (const auto &child : container->Children()) {
        // Children without a Popup component are left out, so other objects in a container do not
        // disturb the comparison.
        auto *popup = child->GetComponent<Popup>();
        if (popup && !popup->IsClosing() && !child->IsPendingDestroy()) {
            names << child->Name();
        }
    }
    return names;
}

} // namespace

class PlayScene : public PlayConnection
{
protected:
    void SetUp() override
    {
        // This override hides the base fixture's set-up, which would not run at all without the
        // call.
        PlayConnection::SetUp();
        TemplateCatalogue::RegisterAll();
        HomeScene::Register(engine, nullptr);
    }
};

// The order of sends on one TCP stream is kept, so the markers show in which frame the command
// went out: after mark1 and before mark2 means the second frame.
TEST_F(PlayScene, SendsExactlyOneLookOneFrameAfterTheRootIsCreated)
{
    Connect();
    engine.LoadScene(HomeScene::kSceneName);
    engine.Step(kFrame); // the scene is built: the root exists, nothing sent yet
    ASSERT_NE(MainPlay::Instance(), nullptr);
    EXPECT_EQ(log.count("MainPlay initialized successfully!"), 1);
    EXPECT_EQ(log.count("Sending delayed look command"), 0);
    socket->Send("mark1");
    engine.Step(kFrame);
    EXPECT_EQ(log.count("Sending delayed look command"), 1);
    socket->Send("mark2");
    // Thirty further frames give a repeated command time to appear between mark2 and end.
    StepFrames(engine, 30);
    socket->Send("end");
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
        // The bytes may arrive in several pieces, so they are gathered until the closing marker is
        // complete.
        received += peer->readAll();
        return received.endsWith("end\r\n");
    }));
    EXPECT_EQ(received, QByteArray("mark1\r\nlook\r\nmark2\r\nend\r\n"));
}

// Opens in the play scene's containers, then what each container shows a frame later.
struct Open
{
    const char *container; // "main", "cover" or "top"
    const char *name;
};

// One sequence of opens and the names each container must show at the end; an empty list means
// that it shows no popup.
struct ContainerCase
{
    const char *name;
    std::vector<Open> opens;
    QStringList main, cover, top;
};

class PlayContainers : public PlayScene, public ::testing::WithParamInterface<ContainerCase>
{
};

// Checks each open twice: at once, when the new popup must already be in place under its
// container, and after the whole sequence, when the replaced ones must be gone.
TEST_P(PlayContainers, EachShowsOnePopupAndReplacesItAFrameLater)
{
    const ContainerCase &c = GetParam();
    engine.LoadScene(HomeScene::kSceneName);
    engine.Step(kFrame);
    RegisterPanels();
    MainPlay *play = MainPlay::Instance();
    const std::map<QString, Platform::WeakRef<ScreenObject>> containers{{"main", play->mainPlan},
                                                                        {"cover", play->coverPlan},
                                                                        {"top", play->topPlan}};

    for (const Open &open : c.opens) {
        const QString where = QString::fromUtf8(open.container);
        const QString name = QString::fromUtf8(open.name);
        // A container name other than main or cover falls through to the top plan; a misspelt one
        // is still caught, since containers.at throws on an unknown key.
        ScreenObject *popup = where == "main"    ? play->OpenPopupInMainPlan(name)
                              : where == "cover" ? play->OpenPopupInCoverPlan(name)
                                                 : play->OpenPopupInTopPlan(name);
        ASSERT_NE(popup, nullptr) << open.name;
        EXPECT_EQ(popup->Parent(), containers.at(where).Get());
        // When a name is opened a second time, the key must lead to the new popup and not to the
        // one being replaced.
        EXPECT_EQ(PopupManger::Instance()->GetPopupByKey(name), popup);
        // The old popup is still shown in the frame the new one appears.
        EXPECT_TRUE(Shown(containers.at(where)).contains(name));
        // Twenty frames let the replacement settle before the next open or the final check.
        StepFrames(engine, 20);
    }
    EXPECT_EQ(Shown(play->mainPlan), c.main);
    EXPECT_EQ(Shown(play->coverPlan), c.cover);
    EXPECT_EQ(Shown(play->topPlan), c.top);
}

// In ThreeContainersIndependent the cover plan gets 快捷提示 and then 007, so it ends with 007 alone,
// while 背包 on top and 技能 in main stay because nothing else was opened beside them.
INSTANTIATE_TEST_SUITE_P(Sequences,
                         PlayContainers,
                         ::testing::Values(ContainerCase{"SkillsReplaceChat",
                                                         {{"main", "聊天面板"}, {"main", "技能"}},
                                                         {"技能"},
                                                         {},
                                                         {}},
                                           ContainerCase{"CardLeavesMainInPlace",
                                                         {{"main", "聊天面板"}, {"cover", "007"}},
                                                         {"聊天面板"},
                                                         {"007"},
                                                         {}},
                                           ContainerCase{"SameNameAgainIsOneNewPopup",
                                                         {{"top", "背包"}, {"top", "背包"}},
                                                         {},
                                                         {},
                                                         {"背包"}},
                                           ContainerCase{"ThreeContainersIndependent",
                                                         {{"top", "背包"},
                                                          {"main", "技能"},
                                                          {"cover", "快捷提示"},
                                                          {"cover", "007"}},
                                                         {"技能"},
                                                         {"007"},
                                                         {"背包"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// The main plan is told to keep one popup; the cover and top plans get no popup to keep and must
// empty.
TEST_F(PlayScene, SmoothClosesEmptyAContainerButTheKeptPopup)
{
    engine.LoadScene(HomeScene::kSceneName);
    engine.Step(kFrame);
    RegisterPanels();
    MainPlay *play = MainPlay::Instance();
    ScreenObject *skills = play->OpenPopupInMainPlan("技能");
    ScreenObject *card = play->OpenPopupInCoverPlan("007");
    play->OpenPopupInTopPlan("背包");
    play->SmoothClosePopupsInMainPlan(skills);
    play->SmoothClosePopupsInCoverPlan();
    play->SmoothClosePopupsInTopPlan();
    EXPECT_EQ(Shown(play->coverPlan), QStringList{"007"}); // a frame later, not at once
    engine.Step(kFrame);
    EXPECT_EQ(Shown(play->mainPlan), QStringList{"技能"});
    EXPECT_TRUE(Shown(play->coverPlan).isEmpty());
    EXPECT_TRUE(Shown(play->topPlan).isEmpty());
    // The card is dereferenced one frame after its close was requested, so the test relies on the
    // object still existing while it closes.
    EXPECT_TRUE(card->GetComponent<Popup>()->IsClosing());

    // Popups opened under the root itself do not switch.
    ScreenObject *a = play->OpenPopup("快捷提示");
    // Passing the root as the container gives the same parent as plain OpenPopup, so both popups
    // are siblings here.
    ScreenObject *b = play->OpenPopupInContainer("聊天面板", play->gameObject());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Parent(), play->gameObject());
    // One frame was enough for the closes above to show, so a switch between these two would be
    // visible by now.
    engine.Step(kFrame);
    EXPECT_FALSE(a->GetComponent<Popup>()->IsClosing());
    EXPECT_FALSE(b->GetComponent<Popup>()->IsClosing());
}

// No scene is loaded, yet Instance() must give a root, and the same one on a second call. Its
// three plans are unset, so opens return null and closes only log.
TEST_F(PlayScene, ARootMadeOutsideThePlaySceneHasNoContainers)
{
    // The manager's template has to be registered before it can be instantiated by name on the
    // next line.
    PopupTemplates::RegisterAll();
    Platform::Templates::Instantiate(PopupTemplates::kPopupManager);
    engine.Step(kFrame);
    RegisterPanels();
    MainPlay *play = MainPlay::Instance();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->gameObject()->Name(), "MainPlay");
    EXPECT_EQ(MainPlay::Instance(), play);

    EXPECT_EQ(play->OpenPopupInMainPlan("技能"), nullptr);
    EXPECT_EQ(play->OpenPopupInCoverPlan("007"), nullptr);
    EXPECT_EQ(play->OpenPopupInTopPlan("背包"), nullptr);
    play->SmoothClosePopupsInMainPlan();
    play->SmoothClosePopupsInCoverPlan();
    play->SmoothClosePopupsInTopPlan();
    // Main and cover log once for the open and once for the close, hence 2. The top open does not
    // test its plan, so it fails later with the parent container message and leaves one topPlan
    // line from the close.
    EXPECT_EQ(log.count("mainPlan is null!"), 2);
    EXPECT_EQ(log.count("coverPlan is null!"), 2);
    EXPECT_EQ(log.count("topPlan is null!"), 1);
    EXPECT_EQ(log.count("Parent container is null!"), 1); // the unchecked top open
    // A failed open must leave no entry behind in the list of active popups.
    EXPECT_TRUE(PopupManger::Instance()->activePopups.empty());
}

TEST_F(PlayScene, ASecondRootDestroysItself)
{
    engine.LoadScene(HomeScene::kSceneName);
    engine.Step(kFrame);
    MainPlay *first = MainPlay::Instance();
    // A weak reference lets the test ask whether the component still exists after the frame in
    // which it is expected to vanish.
    const Platform::WeakRef<MainPlay> second
        = ScreenObject::Create("Another")->AddComponent<MainPlay>()->RefAs<MainPlay>();
    engine.Step(kFrame);
    EXPECT_FALSE(second.IsAlive());
    EXPECT_EQ(MainPlay::Instance(), first);
    // The count stays at 1, so the second root must go away without reporting itself initialized.
    EXPECT_EQ(log.count("MainPlay initialized successfully!"), 1);
}

TEST_F(PlayScene, ReloadingThePlaySceneMakesAFreshRootAndForgetsItsPopups)
{
    Connect();
    engine.LoadScene(HomeScene::kSceneName);
    // The first frame builds the scene and the second sends the look command, so the old root has
    // sent its own before the reload.
    StepFrames(engine, 2);
    RegisterPanels();
    // Held weakly because the reload destroys this root, and its death is checked below.
    Platform::WeakRef<MainPlay> old = MainPlay::Instance()->RefAs<MainPlay>();
    ASSERT_NE(old->OpenPopupInMainPlan("技能"), nullptr);

    engine.LoadScene(HomeScene::kSceneName);
    StepFrames(engine, 2);
    EXPECT_FALSE(old.IsAlive());
    MainPlay *fresh = MainPlay::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->mainPlan.IsAlive());
    EXPECT_EQ(log.count("MainPlay initialized successfully!"), 2);
    // The panel went with the old scene; opening it again makes a new one.
    EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen("技能"));
    ScreenObject *again = fresh->OpenPopupInMainPlan("技能");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Parent(), fresh->mainPlan.Get());
    EXPECT_NE(Utils::SafeAreaPanelManager::Instance(), nullptr);

    socket->Send("end");
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
        received += peer->readAll();
        return received.endsWith("end\r\n");
    }));
    // One look per root: two loads give two commands, and end follows directly, so neither root
    // sent a second one.
    EXPECT_EQ(received, QByteArray("look\r\nlook\r\nend\r\n"));
}
