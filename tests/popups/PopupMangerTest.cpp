/*
 * Checks opening, switching and closing of popups by stepping an engine frame by frame and reading
 * the manager's lists, the popups' own state and the log. A test sets up an Engine first and then,
 * except where it builds the manager itself, a PopupTestScene that supplies the manager, the
 * canvas and the recorded log lines. Opening enters a popup in activePopups and, when a key was
 * given, in activePopupsByKey; closing takes it out of both at once, while the object lives on
 * until its fade has run. The smooth operations put the closing off by one frame, so assertions
 * before and after a single Step mean different things. Time is counted in frames of a sixtieth of
 * a second.
 */
#include "PopupTestScene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "popups/Popup.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::kFrame;
using TestSupport::StepFrames;

namespace {

// Registers the frames as a side effect and returns the items that name them. It is called as a
// constructor argument of the scene, so the frames are registered before the scene's constructor
// runs.
std::vector<PopupManger::PopupPrefabItem> Catalogue()
{
    // The name 装备技能书 contains 技能, which the by-name smooth close relies on to match two popups
    // with one text.
    for (const char *name : {"技能", "聊天面板", "007", "装备技能书", "背包"}) {
        PopupTestScene::RegisterFrame(QString::fromUtf8(name));
    }
    return {{"技能", "技能"},
            {"聊天面板", "聊天面板"},
            {"007", "007"},
            {"装备技能书", "装备技能书"},
            {"背包", "背包"}};
}

ScreenObject *MakeContainer(ScreenObject *parent, const QString &name)
{
    ScreenObject *object = ScreenObject::Create(name, parent);
    object->rect.Stretch();
    return object;
}

// Searches by object and not by key, so it also finds popups opened without a key. The popup
// pointer is compared but not followed.
bool Listed(PopupManger *manager, ScreenObject *popup)
{
    for (const auto &ref : manager->activePopups) {
        if (ref.Get() == popup) {
            return true;
        }
    }
    return false;
}

} // namespace

// Of the five items two survive: 甲 with A and 丙 with B. The empty key, the empty prefab of 乙 and
// the second 甲 each cost one error, and none of them stops the items after it from being read.
TEST(PopupMangerRegistry, SkipsBadCatalogueItemsWithErrorsAndKeepsTheFirstOfAKey)
{
    Engine engine;
    PopupTestScene::RegisterFrame("A");
    PopupTestScene::RegisterFrame("B");
    PopupTestScene scene(false, {{"甲", "A"}, {"", "A"}, {"乙", ""}, {"甲", "B"}, {"丙", "B"}});
    PopupManger *m = scene.manager;
    // Written even with the debug switch off.
    EXPECT_EQ(scene.Count("Found popup prefab with empty key!", LogLevel::Error), 1);
    EXPECT_EQ(scene.Count("No prefab assigned for key: 乙", LogLevel::Error), 1);
    EXPECT_EQ(scene.Count("Duplicate popup key found: 甲", LogLevel::Error), 1);
    ASSERT_EQ(m->popupPrefabs.size(), 3u); // the frame of the manager's template, 甲 and 丙
    // A and not B: the later item of the same key has not overwritten the first.
    EXPECT_EQ(m->popupPrefabs.at("甲"), "A");
    EXPECT_EQ(m->popupPrefabs.at("丙"), "B");

    m->RegisterPopup("甲", "B"); // a registered name stays as it is
    m->RegisterPopup("丁", "B");
    EXPECT_EQ(m->popupPrefabs.at("甲"), "A");
    EXPECT_EQ(m->popupPrefabs.at("丁"), "B");
}

TEST(PopupMangerRegistry, CatalogueAdditionsWaitForAManagerNotYetAwakeAndRegisterOnARunningOne)
{
    Engine engine;
    PopupTestScene::RegisterFrame("戊");
    PopupTestScene::RegisterFrame("己");
    {
        // Built but not yet woken: the names go to the list it reads, each once.
        Engine::ConstructionScope scope;
        ScreenObject *object = ScreenObject::Create(QStringLiteral("PopupManger"));
        auto *pending = object->AddComponent<PopupManger>();
        // The same name is given twice, yet the list must end with one item, whose key and prefab
        // are both that name.
        pending->AddToCatalogue({QStringLiteral("戊"), QStringLiteral("戊")});
        // Must stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(pending->popupPrefabsList.size(), 1u);
        EXPECT_EQ(pending->popupPrefabsList.front().key, QStringLiteral("戊"));
        EXPECT_EQ(pending->popupPrefabsList.front().prefab, QStringLiteral("戊"));
    }
    // The construction scope has ended by now, so the manager has woken, become the instance and
    // read its list into popupPrefabs without a frame having been stepped.
    PopupManger *running = PopupManger::Instance();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->popupPrefabs.count(QStringLiteral("戊")), 1u);
    // On a running manager the name goes into popupPrefabs during the call, so it can be looked up
    // on the next line.
    running->AddToCatalogue({QStringLiteral("己")});
    EXPECT_EQ(running->popupPrefabs.at(QStringLiteral("己")), QStringLiteral("己"));
}

TEST(PopupMangerRegistry, OneManagerForTheRunThatSurvivesSceneLoads)
{
    Engine engine;
    // The scene has to be known to the engine before LoadScene asks for it by name.
    engine.RegisterScene("Next", [] { PopupTestScene::MakeCanvas(); });
    PopupTestScene scene(false);
    // Held weakly because the second manager is expected to be destroyed; a plain pointer could
    // not be tested after that.
    const WeakRef<ScreenObject> second
        = Templates::Instantiate(PopupTemplates::kPopupManager)->Ref();
    engine.Step(kFrame);
    EXPECT_FALSE(second.IsAlive());
    EXPECT_EQ(PopupManger::Instance(), scene.manager);

    // Taken before the load so that survival can be tested without touching a pointer that might
    // have gone stale.
    WeakRef<PopupManger> ref = scene.manager->RefAs<PopupManger>();
    engine.LoadScene("Next");
    StepFrames(engine, 2);
    ASSERT_TRUE(ref.IsAlive());
    EXPECT_EQ(PopupManger::Instance(), ref.Get());
}

// Opening by name and key through the three opens.
enum class OpenKind
{
    FullScreen,
    WithoutBackground,
    InContainer
};

struct OpenCase
{
    const char *name;
    OpenKind kind;
    // Passed to the scene as its debug switch. The two opens on the canvas write their warnings
    // with it off; the open in a container writes them when it is on.
    bool debug;
    bool warningsWritten; // the unknown-name and duplicate-key warnings
};

class PopupOpen : public ::testing::TestWithParam<OpenCase>
{
};

// One sequence runs for all three opens: a keyed open, the same key again, two opens without a key
// and an unknown name. Three popups are left, as the repeated key hands back the existing popup
// and the unknown name gives null.
TEST_P(PopupOpen, CreatesOncePerKeyAndTwiceWithoutKey)
{
    const OpenCase &c = GetParam();
    Engine engine;
    PopupTestScene scene(c.debug, Catalogue());
    PopupManger *m = scene.manager;
    ScreenObject *container = MakeContainer(scene.canvas, "Container");
    engine.Step(kFrame);
    // The container is the parent for the container open alone; both other opens put the popup
    // straight on the canvas.
    ScreenObject *parent = c.kind == OpenKind::InContainer ? container : scene.canvas;
    // Hides which open is under test. Its return type is deduced, so all the returns must have the
    // same type.
    const auto open = [&](const QString &name, const QString &key) {
        switch (c.kind) {
        case OpenKind::FullScreen:
            return m->OpenPopup(name, key);
        case OpenKind::WithoutBackground:
            return m->OpenPopupWithoutBackground(name, key);
        case OpenKind::InContainer:
            return m->OpenPopupInContainer(name, container, key);
        }
        // Not reached for the three enumerators. The cast is needed because a bare nullptr would
        // give the lambda a second, conflicting return type.
        return static_cast<ScreenObject *>(nullptr);
    };

    ScreenObject *first = open("技能", "技能");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent(), parent);
    // Read before any frame has run, so this is the starting scale and not a step of the
    // animation.
    EXPECT_EQ(first->rect.localScale, QPointF(0, 0)); // the animation grows it
    EXPECT_TRUE(m->IsPopupOpen("技能"));
    EXPECT_EQ(m->GetPopupByKey("技能"), first);

    ScreenObject *again = open("技能", "技能");
    EXPECT_EQ(again, first);
    EXPECT_EQ(PopupTestScene::LiveChildren(parent, "技能"), 1);
    EXPECT_EQ(scene.Count("Popup with key 技能 already exists!", LogLevel::Warning),
              c.warningsWritten ? 1 : 0);

    ScreenObject *a = open("聊天面板", "");
    ScreenObject *b = open("聊天面板", "");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // The three are 技能 and the two keyless 聊天面板.
    EXPECT_EQ(m->activePopups.size(), 3u);
    EXPECT_TRUE(Listed(m, a) && Listed(m, b));
    // Both are open, but without a key they cannot be found by one, even though the text asked for
    // is their prefab name.
    EXPECT_FALSE(m->IsPopupOpen("聊天面板"));

    EXPECT_EQ(open("无此弹窗", "无此弹窗"), nullptr);
    EXPECT_EQ(scene.Count("Popup prefab with name 无此弹窗 not found!", LogLevel::Warning),
              c.warningsWritten ? 1 : 0);
    // The failed open has left no empty entry behind.
    EXPECT_EQ(m->activePopups.size(), 3u);

    // The popup's animator brings it to full size.
    StepFrames(engine, 20);
    // Twenty frames are about 0.33 s, by which time the opening animation has finished.
    EXPECT_EQ(first->rect.localScale, QPointF(1, 1));
    EXPECT_EQ(first->GetComponent<Animator>()->currentStateName(), "Open");
    const bool background = c.kind == OpenKind::FullScreen;
    // A full-screen open makes one background per popup created, hence three; the repeated key and
    // the unknown name add none.
    EXPECT_EQ(PopupTestScene::LiveChildren(scene.canvas, "PopupBackground"), background ? 3 : 0);
}

// The two container cases differ in the debug switch alone, which isolates its effect on the
// warnings. The names must be unique and made of letters, digits or underscores, as GoogleTest
// builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Kinds,
    PopupOpen,
    ::testing::Values(OpenCase{"FullScreen", OpenKind::FullScreen, false, true},
                      OpenCase{"WithoutBackground", OpenKind::WithoutBackground, false, true},
                      OpenCase{"ContainerQuiet", OpenKind::InContainer, false, false},
                      OpenCase{"ContainerDebug", OpenKind::InContainer, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PopupOpen, MissingContainerIsAnErrorEvenWithoutDebug)
{
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    EXPECT_EQ(scene.manager->OpenPopupInContainer("技能", nullptr, "技能"), nullptr);
    EXPECT_EQ(scene.Count("Parent container is null!", LogLevel::Error), 1);
    // The smooth operations keep it a debug line.
    EXPECT_EQ(scene.manager->SmoothSwitchPopupInContainer("技能", nullptr, "技能"), nullptr);
    scene.manager->SmoothClosePopupsInContainer(nullptr);
    // Counted without a level and still 1: that is the error of the plain open, and the two smooth
    // calls have added no line while debug is off.
    EXPECT_EQ(scene.Count("Parent container is null!"), 1);
    EXPECT_TRUE(scene.manager->activePopups.empty());
}

TEST(PopupBackground, LiesBeneathThePopupFadesInAndOutAndGoesWithIt)
{
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    PopupManger *m = scene.manager;
    ScreenObject *hud = MakeContainer(scene.canvas, "Hud");
    engine.Step(kFrame);

    ScreenObject *popup = m->OpenPopup("技能", "技能");
    ASSERT_NE(popup, nullptr);
    auto *component = popup->GetComponent<Popup>();
    ScreenObject *background = component->m_background.Get();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Name(), "PopupBackground");
    EXPECT_EQ(background->Parent(), scene.canvas);
    // Siblings are drawn in index order, so the background must come directly before its popup:
    // above the Hud made earlier, but with nothing between it and the window.
    EXPECT_EQ(background->SiblingIndex() + 1, popup->SiblingIndex());
    EXPECT_GT(background->SiblingIndex(), hud->SiblingIndex());
    EXPECT_EQ(background->rect.sizeDelta, QSizeF(1080, 1920));
    EXPECT_EQ(background->rect.pivot, QPointF(0.5, 0.5));
    auto *image = background->GetComponent<Image>();
    EXPECT_EQ(image->rendererColor().alphaF(), 0.0);
    // The picture holds the background colour from the start; the fade works through the
    // renderer's alpha alone.
    EXPECT_EQ(image->picture().pixelColor(0, 0), component->backgroundColor);
    EXPECT_TRUE(image->raycastTarget); // taps on the dimmed game do not reach it

    StepFrames(engine, 12); // 0.2 s of the 0.4 s fade
    // Half of the fade gives 0.5. One frame moves the alpha by about 0.04, so the tolerance allows
    // for being one frame off.
    EXPECT_NEAR(image->rendererColor().alphaF(), 0.5, 0.06);
    StepFrames(engine, 14);
    // 12 + 14 = 26 frames are about 0.43 s, just past the end of the 0.4 s fade.
    EXPECT_NEAR(image->rendererColor().alphaF(), 1.0, 1e-3);

    m->ClosePopupByKey("技能");
    // The key and the list entry are given up during the close call, before any frame, although
    // the popup is still visible.
    EXPECT_FALSE(m->IsPopupOpen("技能"));
    EXPECT_TRUE(m->activePopups.empty());
    EXPECT_EQ(popup->GetComponent<Animator>()->currentStateName(), "Close");
    StepFrames(engine, 6); // 0.1 s of the 0.2 s fade-out
    // This fade is twice as fast: a frame is worth about 0.08, so here a fade that is one frame
    // off falls outside the tolerance.
    EXPECT_NEAR(image->rendererColor().alphaF(), 0.5, 0.06);
    // Both references are taken while the objects are alive, because the plain pointers must not
    // be used once the popup has been destroyed.
    WeakRef<ScreenObject> popupRef = popup->Ref();
    WeakRef<ScreenObject> backgroundRef = background->Ref();
    StepFrames(engine, 22); // 0.47 s after closing began
    EXPECT_TRUE(popupRef.IsAlive());
    // 6 + 22 + 3 = 31 frames are about 0.52 s since the close, against 28 frames at the check
    // before. The background has to be gone by the same frame as the popup.
    StepFrames(engine, 3); // past destroyTime
    EXPECT_FALSE(popupRef.IsAlive());
    EXPECT_FALSE(backgroundRef.IsAlive());
}

TEST(PopupBackground, GoesWithAPopupDestroyedByOtherMeans)
{
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    engine.Step(kFrame);
    ScreenObject *popup = scene.manager->OpenPopup("背包", "背包");
    // Copied out of the component now, since the component goes with the popup on the next line.
    WeakRef<ScreenObject> background = popup->GetComponent<Popup>()->m_background;
    // Goes round the manager, which gets no close call and has to cope with a reference that died
    // in its lists.
    engine.Destroy(popup);
    engine.Step(kFrame);
    EXPECT_FALSE(background.IsAlive());
    // The key of a popup that is gone is free again.
    EXPECT_FALSE(scene.manager->IsPopupOpen("背包"));
    ScreenObject *reopened = scene.manager->OpenPopup("背包", "背包");
    EXPECT_NE(reopened, nullptr);
    // One entry and not two: the dead popup's reference no longer sits beside the new one.
    EXPECT_EQ(scene.manager->activePopups.size(), 1u);
}

TEST(PopupClose, KeyWarningsTopPopupAndCloseAll)
{
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    PopupManger *m = scene.manager;
    engine.Step(kFrame);

    m->CloseTopPopup(); // nothing open: nothing happens
    m->ClosePopupByKey("");
    m->ClosePopupWithoutBackgroundByKey("");
    m->ClosePopupByKey("技能");
    m->ClosePopupWithoutBackgroundByKey("技能");
    // Each of the two by-key closes warns once about the empty key, and likewise once about the
    // key that is not open.
    EXPECT_EQ(scene.Count("Invalid key provided to close popup!", LogLevel::Warning), 2);
    EXPECT_EQ(scene.Count("No popup found with key: 技能", LogLevel::Warning), 2);

    ScreenObject *a = m->OpenPopup("技能", "技能");
    ScreenObject *b = m->OpenPopupWithoutBackground("聊天面板", "聊天面板");
    ScreenObject *c = m->OpenPopup("007", "");
    // Opened without a key, so it can be closed by its object but not by a key.
    m->ClosePopup(c);
    EXPECT_FALSE(Listed(m, c));
    // Top here means the last one still listed: with c gone, b was opened after a.
    m->CloseTopPopup(); // now b
    EXPECT_FALSE(m->IsPopupOpen("聊天面板"));
    EXPECT_TRUE(b->GetComponent<Popup>()->IsClosing());
    EXPECT_TRUE(m->IsPopupOpen("技能"));
    // The popup was opened with a background but is closed through the call without one; the list
    // and the key table are cleared all the same.
    m->ClosePopupWithoutBackgroundByKey("技能");
    EXPECT_TRUE(a->GetComponent<Popup>()->IsClosing());
    EXPECT_TRUE(m->activePopups.empty());
    EXPECT_TRUE(m->activePopupsByKey.empty());

    // A popup of the same key opens at once while the old one is still fading.
    ScreenObject *again = m->OpenPopup("技能", "技能");
    // No frame has passed since the close, so the old popup still exists and the two pointers can
    // be compared meaningfully.
    EXPECT_NE(again, a);
    EXPECT_EQ(m->GetPopupByKey("技能"), again);
}

TEST(PopupClose, CloseAllKeepsExactlyTheKeptPopup)
{
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    PopupManger *m = scene.manager;
    engine.Step(kFrame);
    ScreenObject *a = m->OpenPopup("技能", "技能");
    ScreenObject *b = m->OpenPopup("聊天面板", "聊天面板");
    m->OpenPopup("007", "");

    // Kept popup that was never opened through the manager.
    ScreenObject *stranger = ScreenObject::Create("Stranger", scene.canvas);
    // The kept object becomes the list's one entry although the manager did not open it. It gets
    // no key, so the key table ends empty.
    m->CloseAllPopups(stranger);
    ASSERT_EQ(m->activePopups.size(), 1u);
    EXPECT_EQ(m->activePopups[0].Get(), stranger);
    EXPECT_TRUE(m->activePopupsByKey.empty());
    EXPECT_TRUE(a->GetComponent<Popup>()->IsClosing());
    EXPECT_TRUE(b->GetComponent<Popup>()->IsClosing());

    ScreenObject *c = m->OpenPopup("背包", "背包");
    ScreenObject *d = m->OpenPopup("007", "007");
    // The list holds the stranger, c and d at this point. Keeping c drops the stranger too, so
    // having been kept once gives no lasting place.
    m->CloseAllPopups(c);
    ASSERT_EQ(m->activePopups.size(), 1u);
    EXPECT_EQ(m->activePopups[0].Get(), c);
    // The kept popup retains its key as well as its list entry, so it can still be found and
    // closed by key.
    ASSERT_EQ(m->activePopupsByKey.size(), 1u);
    EXPECT_EQ(m->activePopupsByKey[0].first, "背包");
    EXPECT_FALSE(c->GetComponent<Popup>()->IsClosing());
    EXPECT_TRUE(d->GetComponent<Popup>()->IsClosing());

    // With no popup to keep, the list and the key table both end empty, including the one spared
    // before.
    m->CloseAllPopups();
    EXPECT_TRUE(m->activePopups.empty());
    EXPECT_TRUE(m->activePopupsByKey.empty());
}

// Smooth switches in a container: the new popup is there at once, the old one closes a frame
// later, after the new one has been drawn.
struct SwitchCase
{
    const char *name;
    const char *first;
    // An empty key opens the popup without one, as the NoKeys and KeyedThenUnkeyed pairs do.
    const char *firstKey;
    const char *second;
    const char *secondKey;
};

class SmoothSwitch : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(SmoothSwitch, ReplacesTheContainersPopupOneFrameLater)
{
    const SwitchCase &c = GetParam();
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    PopupManger *m = scene.manager;
    ScreenObject *main = MakeContainer(scene.canvas, "Main");
    ScreenObject *cover = MakeContainer(scene.canvas, "Cover");
    engine.Step(kFrame);
    // A popup in a second container, there to show that a switch in Main leaves other containers
    // alone. With nothing to replace, a smooth switch simply opens.
    ScreenObject *elsewhere = m->SmoothSwitchPopupInContainer("背包", cover, "背包");

    ScreenObject *old = m->SmoothSwitchPopupInContainer(c.first, main, c.firstKey);
    // Lets the first popup reach full size, so that the scale check after the switch can tell an
    // untouched popup from one that is closing.
    StepFrames(engine, 20);
    ScreenObject *fresh = m->SmoothSwitchPopupInContainer(c.second, main, c.secondKey);
    ASSERT_TRUE(old && fresh);
    EXPECT_NE(old, fresh); // no duplicate-key check: always a new popup
    EXPECT_EQ(fresh->Parent(), main);
    if (QString(c.secondKey).size() > 0) {
        // With SameKey the key already leads to the new popup while the old one is still listed.
        EXPECT_EQ(m->GetPopupByKey(c.secondKey), fresh);
    }
    // Same frame: both listed, the old one untouched.
    EXPECT_TRUE(Listed(m, old));
    EXPECT_FALSE(old->GetComponent<Popup>()->IsClosing());
    EXPECT_EQ(old->rect.localScale, QPointF(1, 1));

    engine.Step(kFrame);
    EXPECT_FALSE(Listed(m, old));
    EXPECT_TRUE(Listed(m, fresh));
    EXPECT_TRUE(old->GetComponent<Popup>()->IsClosing());
    EXPECT_EQ(old->GetComponent<Animator>()->currentStateName(), "Close");
    // With SameKey the first key must still be open, now for the new popup, and an empty key names
    // nothing, so neither case is checked.
    if (QString(c.firstKey) != QString(c.secondKey) && QString(c.firstKey).size() > 0) {
        EXPECT_FALSE(m->IsPopupOpen(c.firstKey));
    }
    // Another container's popup stays.
    EXPECT_TRUE(Listed(m, elsewhere));
    EXPECT_FALSE(elsewhere->GetComponent<Popup>()->IsClosing());

    WeakRef<ScreenObject> oldRef = old->Ref();
    // The close began in the frame stepped above; 31 more frames are about 0.52 s and outlast the
    // closing popup.
    StepFrames(engine, 31);
    EXPECT_FALSE(oldRef.IsAlive());
    // In the SameKey case both popups share a name, so the count of one also shows that the old
    // object has gone.
    EXPECT_EQ(PopupTestScene::LiveChildren(main, c.second), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs,
    SmoothSwitch,
    ::testing::Values(SwitchCase{"OtherName", "聊天面板", "聊天面板", "技能", "技能"},
                      SwitchCase{"SameKey", "技能", "技能", "技能", "技能"},
                      SwitchCase{"NoKeys", "技能", "", "007", ""},
                      SwitchCase{"KeyedThenUnkeyed", "007", "007", "聊天面板", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Without a container the switch reaches over the whole manager: it closes the canvas popup a and
// also the one inside Main.
TEST(SmoothSwitch, FullScreenSwitchClosesEveryOtherPopupWithItsBackground)
{
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    PopupManger *m = scene.manager;
    ScreenObject *main = MakeContainer(scene.canvas, "Main");
    engine.Step(kFrame);
    ScreenObject *a = m->OpenPopup("技能", "技能");
    ScreenObject *inside = m->OpenPopupInContainer("007", main, "007");
    StepFrames(engine, 2);
    ScreenObject *fresh = m->SmoothSwitchPopup("聊天面板", "聊天面板");
    ASSERT_NE(fresh, nullptr);
    // Old and new are listed together until the next frame, when the two older ones are closed.
    EXPECT_EQ(m->activePopups.size(), 3u);
    engine.Step(kFrame);
    ASSERT_EQ(m->activePopups.size(), 1u);
    EXPECT_EQ(m->activePopups[0].Get(), fresh);
    EXPECT_TRUE(a->GetComponent<Popup>()->IsClosing());
    EXPECT_TRUE(inside->GetComponent<Popup>()->IsClosing());
    EXPECT_FALSE(fresh->GetComponent<Popup>()->IsClosing());
    // An unknown name gives null from the switch as it does from a plain open.
    EXPECT_EQ(m->SmoothSwitchPopup("无此弹窗", ""), nullptr);
}

TEST(SmoothClose, ByNameTextInContainerAndAllWithTheirDebugLines)
{
    Engine engine;
    PopupTestScene scene(true, Catalogue());
    PopupManger *m = scene.manager;
    ScreenObject *main = MakeContainer(scene.canvas, "Main");
    ScreenObject *cover = MakeContainer(scene.canvas, "Cover");
    engine.Step(kFrame);

    m->SmoothCloseAllPopups(); // nothing open: no line
    m->SmoothClosePopupByKey("技能");
    // With nothing open the call writes no line at all, not even one reporting zero.
    EXPECT_EQ(scene.Count("Smoothly closing 0 popups with key 技能"), 0);

    ScreenObject *skills = m->OpenPopupInContainer("技能", main, "技能");
    ScreenObject *book = m->OpenPopupInContainer("装备技能书", cover, "装备技能书");
    ScreenObject *chat = m->OpenPopupInContainer("聊天面板", main, "聊天面板");
    // The match is on object names, not on keys.
    m->SmoothClosePopupByKey("技能");
    EXPECT_EQ(scene.Count("Found popup with key 技能 to close: 技能"), 1);
    EXPECT_EQ(scene.Count("Found popup with key 技能 to close: 装备技能书"), 1);
    // Two of the three open popups have 技能 in their name, and they sit in different containers, so
    // the search is not bound to one. 聊天面板 does not match.
    EXPECT_EQ(scene.Count("Smoothly closing 2 popups with key 技能"), 1);
    // The line is written when the call is made, but the closing itself waits for the next frame.
    EXPECT_FALSE(skills->GetComponent<Popup>()->IsClosing());
    engine.Step(kFrame);
    EXPECT_TRUE(skills->GetComponent<Popup>()->IsClosing());
    EXPECT_TRUE(book->GetComponent<Popup>()->IsClosing());
    EXPECT_FALSE(chat->GetComponent<Popup>()->IsClosing());
    EXPECT_EQ(m->activePopups.size(), 1u);

    ScreenObject *card = m->OpenPopupInContainer("007", main, "007");
    ScreenObject *bag = m->OpenPopupInContainer("背包", cover, "背包");
    // Main holds chat and card at this point. Card is exempted by the second argument and bag lies
    // in Cover, so chat alone is closed.
    m->SmoothClosePopupsInContainer(main, card);
    engine.Step(kFrame);
    EXPECT_TRUE(chat->GetComponent<Popup>()->IsClosing());
    EXPECT_FALSE(card->GetComponent<Popup>()->IsClosing());
    EXPECT_FALSE(bag->GetComponent<Popup>()->IsClosing());

    m->SmoothCloseAllPopups();
    // The two are card and bag. The earlier by-key line starts with the same words but must not be
    // counted here.
    EXPECT_EQ(scene.Count("Smoothly closing 2 popups"), 1);
    EXPECT_EQ(m->activePopups.size(), 2u);
    engine.Step(kFrame);
    EXPECT_TRUE(m->activePopups.empty());
    EXPECT_TRUE(m->activePopupsByKey.empty());
    EXPECT_TRUE(card->GetComponent<Popup>()->IsClosing());
    EXPECT_TRUE(bag->GetComponent<Popup>()->IsClosing());
    // Closed without background: none was made, none is left.
    EXPECT_EQ(PopupTestScene::LiveChildren(scene.canvas, "PopupBackground"), 0);
}

TEST(SmoothClose, APopupClosedMeanwhileIsNotClosedTwice)
{
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    PopupManger *m = scene.manager;
    ScreenObject *main = MakeContainer(scene.canvas, "Main");
    engine.Step(kFrame);
    ScreenObject *old = m->SmoothSwitchPopupInContainer("技能", main, "技能");
    StepFrames(engine, 20);
    // Leaves a close of the old popup waiting for the next frame; the line below closes the same
    // popup before that frame comes.
    m->SmoothSwitchPopupInContainer("聊天面板", main, "聊天面板");
    m->ClosePopupByKey("技能");
    WeakRef<ScreenObject> ref = old->Ref();
    StepFrames(engine, 29); // 0.48 s after the close
    EXPECT_TRUE(ref.IsAlive());
    // The popup disappears between frames 29 and 31, about 0.48 s and 0.52 s, which is the span of
    // a single close counted from ClosePopupByKey.
    StepFrames(engine, 2);
    EXPECT_FALSE(ref.IsAlive());
}

TEST(PopupScenes, FullScreenOpensFindTheCanvasOfTheCurrentScene)
{
    Engine engine;
    engine.RegisterScene("Next", [] { PopupTestScene::MakeCanvas(); });
    PopupTestScene scene(false, Catalogue());
    engine.Step(kFrame);
    // The manager already holds a live canvas here, so the open after the load shows that it does
    // not cling to the first scene's canvas.
    ASSERT_TRUE(scene.manager->mainCanvas.IsAlive());
    ASSERT_NE(scene.manager->OpenPopup("技能", "技能"), nullptr);
    engine.LoadScene("Next");
    StepFrames(engine, 2);
    EXPECT_FALSE(scene.manager->IsPopupOpen("技能")); // went with its scene
    // Looked up afresh by name, because the scene helper's own canvas pointer belongs to the scene
    // that has been left.
    ScreenObject *canvas = engine.FindByName("Canvas");
    ASSERT_NE(canvas, nullptr);
    ScreenObject *second = scene.manager->OpenPopup("技能", "技能");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Parent(), canvas);
    // The background must follow to the new canvas too, not just the popup.
    EXPECT_EQ(second->GetComponent<Popup>()->m_background->Parent(), canvas);
}

TEST(PopupFrame, ItsCloseButtonClosesThePopupWhenTapped)
{
    Engine engine;
    PopupTestScene scene(false);
    EventSystem &events = EventSystem::Ensure();
    engine.Step(kFrame);
    // No catalogue is passed: the frame is registered through the manager's own template. Its name
    // serves as the key as well.
    ScreenObject *popup
        = scene.manager->OpenPopup(PopupTemplates::kPopupFrame, PopupTemplates::kPopupFrame);
    ASSERT_NE(popup, nullptr);
    // The window grows from scale 0, and the tap below is aimed at the button's rectangle on the
    // canvas, which is settled once the growth is over.
    StepFrames(engine, 20); // grown to full size
    ScreenObject *close = popup->Find("TitleBar/CloseButton");
    ASSERT_NE(close, nullptr);
    // A tap beside the window lands on the dimming background and closes nothing.
    events.Tap(QPointF(20, 20), EventSystem::Space::Canvas);
    EXPECT_TRUE(scene.manager->IsPopupOpen(PopupTemplates::kPopupFrame));
    events.Tap(RectUtility::CanvasRect(close).center(), EventSystem::Space::Canvas);
    EXPECT_FALSE(scene.manager->IsPopupOpen(PopupTemplates::kPopupFrame));
    EXPECT_TRUE(popup->GetComponent<Popup>()->IsClosing());
}

// Back closes the popup drawn on top, whatever the order of opening: one in a container drawn
// later wins over a full-screen popup opened after it; a popup that has no close control of its
// own (closesOnBack off) is passed over; with nothing left Back changes nothing.
TEST(PopupBack, ClosesTheTopmostPopupInDrawingOrder)
{
    Engine engine;
    PopupTestScene scene(false, Catalogue());
    PopupManger *m = scene.manager;
    EventSystem &events = EventSystem::Ensure();
    engine.Step(kFrame);
    ScreenObject *front = ScreenObject::Create("Front", scene.canvas);
    ScreenObject *base = m->OpenPopupWithoutBackground("技能", "技能");
    // This popup stays open to the end and shows that Back passes over it.
    base->GetComponent<Popup>()->closesOnBack = false;
    ScreenObject *card = m->OpenPopupInContainer("007", front, "007");
    ScreenObject *chat = m->OpenPopup("聊天面板", "聊天面板");
    // The container sits above the popups opened on the canvas after it was made.
    front->SetAsLastSibling();
    engine.Step(kFrame);
    // Chat was opened later, but Front has been moved to the end of the canvas, so card inside it
    // is drawn last and wins.
    ASSERT_EQ(m->TopmostPopup(), card);

    events.SendKey(Qt::Key_Escape);
    EXPECT_FALSE(m->IsPopupOpen("007"));
    // With card closing, the search moves on to the next popup in drawing order without needing a
    // frame. Escape and Back are both tried and act alike.
    EXPECT_EQ(m->TopmostPopup(), chat);
    events.SendKey(Qt::Key_Back);
    EXPECT_FALSE(m->IsPopupOpen("聊天面板"));
    EXPECT_TRUE(chat->GetComponent<Popup>()->IsClosing());
    // Null although 技能 is still open, since a popup with closesOnBack off does not count as
    // topmost.
    EXPECT_EQ(m->TopmostPopup(), nullptr);
    events.SendKey(Qt::Key_Escape);
    EXPECT_TRUE(m->IsPopupOpen("技能")) << "the base screen stays";
    // False reports that there was nothing to close.
    EXPECT_FALSE(m->CloseTopmostPopup());
}
