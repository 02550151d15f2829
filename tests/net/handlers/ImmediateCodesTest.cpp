/*
 * Covers codes 200 and 405, whose effects are a scene change, a popup or a toast. Code 200 is
 * decided by its text: 登录成功 leads to HomeScene, 建立角色 opens the creation popup, and the other texts
 * tried do nothing. Code 405 shows its text in a toast that later removes itself. Messages go
 * through the process-wide registry, and the tests step the engine before reading scenes, because
 * a load takes effect in a later frame.
 */
#include "HandlerScene.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/Toast.h"

#include <QJsonDocument>
#include <QJsonObject>

using Manager::Factories::MessageHandlerFactory;

namespace {

QString Envelope(const QString &code, const QString &msg)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}}).toJson(QJsonDocument::Compact));
}

// Drops the dispatch result; the test that expects a failure calls Dispatch itself.
void Receive(const QString &line)
{
    MessageHandlerFactory::Instance().Dispatch(line);
}

class ImmediateCodes : public HandlerScene
{
protected:
    std::vector<PopupManger::PopupPrefabItem> Catalogue() override
    {
        // The template has a name of its own, by which CreationPopups recognises its instances
        // among the active popups.
        PopupTestScene::RegisterFrame(QStringLiteral("CreationForTest"));
        return {{QStringLiteral("创建角色"), QStringLiteral("CreationForTest")}};
    }

    [[nodiscard]] int CreationPopups() const
    {
        int n = 0;
        for (const auto &ref : scene->manager->activePopups) {
            // The list holds weak references, so each one is tested before its name is read.
            n += ref && ref->Name().contains(QStringLiteral("CreationForTest")) ? 1 : 0;
        }
        return n;
    }
};

struct LoginCase
{
    const char *name;
    bool startInPlayScene;
    QStringList messages;
    int homeLoads; // loads of "HomeScene" caused by the messages
    int creationPopups;
};

class LoginResult : public ImmediateCodes, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(LoginResult, EntersThePlaySceneOnceOrOpensCreationOrDoesNothing)
{
    const LoginCase c = GetParam();
    if (c.startInPlayScene) {
        EnterPlayScene();
    }
    // Entering the play scene may itself count as a load, so only loads after this point are
    // compared.
    const int loadsBefore = homeLoads;
    for (const QString &msg : c.messages) {
        Receive(Envelope("200", msg));
        // A frame between messages lets the first success change the scene, so the second one
        // arrives in the play scene and must not load it again.
        Step();
    }
    Step(2);
    EXPECT_EQ(homeLoads - loadsBefore, c.homeLoads);
    EXPECT_EQ(engine->ActiveSceneName(),
              c.startInPlayScene || c.homeLoads > 0 ? "HomeScene" : "LoginScene");
    EXPECT_EQ(CreationPopups(), c.creationPopups);
    EXPECT_FALSE(scene->manager->IsPopupOpen(QStringLiteral("创建角色"))); // opened without key
}

// OtherText includes the success text with a space in front: it must match exactly, so that line
// loads nothing.
INSTANTIATE_TEST_SUITE_P(
    Messages,
    LoginResult,
    ::testing::Values(LoginCase{"SuccessOnLoginScene", false, {"登录成功"}, 1, 0},
                      LoginCase{"SecondSuccessInPlayScene", false, {"登录成功", "登录成功"}, 1, 0},
                      LoginCase{"SuccessInPlayScene", true, {"登录成功"}, 0, 0},
                      LoginCase{"CreateCharacter", false, {"建立角色"}, 0, 1},
                      LoginCase{"OtherText", false, {"登录失败", " 登录成功", ""}, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Each "建立角色" stacked another creation screen (hundreds of megabytes for a few hundred).
TEST_F(ImmediateCodes, CreationIsNeverStackedOnItself)
{
    // No frame passes between these messages, so the check for an open creation screen has to work
    // before the first one has had a frame.
    for (int i = 0; i < 200; ++i) {
        Receive(Envelope("200", "建立角色"));
    }
    Step();
    EXPECT_EQ(CreationPopups(), 1);
    Receive(Envelope("200", "建立角色"));
    Step(2);
    ASSERT_EQ(CreationPopups(), 1);
    const Platform::WeakRef<Platform::ScreenObject> first = scene->manager->activePopups.back();

    // Once it is closed, the next one opens a fresh screen.
    scene->manager->ClosePopupWithoutBackground(first.Get());
    Receive(Envelope("200", "建立角色"));
    Step();
    EXPECT_EQ(CreationPopups(), 1);
    EXPECT_NE(scene->manager->activePopups.back().Get(), first.Get());
}

TEST_F(ImmediateCodes, LoginSuccessKeepsTheCurrentSceneWhenThereIsNoPlayScene)
{
    // This engine knows LoginScene but no HomeScene. The failed load must be reported as
    // HandlerFailed and must leave the login root in place.
    Platform::Engine other;
    other.RegisterScene(QStringLiteral("LoginScene"),
                        [] { Platform::ScreenObject::Create(QStringLiteral("LoginRoot")); });
    other.LoadScene(QStringLiteral("LoginScene"));
    TestSupport::StepFrames(other, 1);
    EXPECT_EQ(MessageHandlerFactory::Instance().Dispatch(Envelope("200", "登录成功")),
              MessageHandlerFactory::DispatchResult::HandlerFailed);
    TestSupport::StepFrames(other, 1);
    EXPECT_EQ(other.ActiveSceneName(), "LoginScene");
    EXPECT_NE(other.FindByName(QStringLiteral("LoginRoot")), nullptr);
}

TEST_F(ImmediateCodes, NoticeIsAToastAtTheBottomThatGoesAway)
{
    EnterPlayScene();
    Receive(Envelope("405", "你的内力不足。"));
    Toast *toast = engine->FindComponent<Toast>();
    ASSERT_NE(toast, nullptr);
    ASSERT_NE(toast->messageText.Get(), nullptr);
    EXPECT_EQ(toast->messageText->text(), QStringLiteral("你的内力不足。"));
    EXPECT_LT(toast->gameObject()->rect.anchoredPosition.y(), 0); // below the middle
    const Platform::WeakRef<Platform::ScreenObject> object = toast->gameObject()->Ref();
    // Ten seconds of frames at most for the toast to destroy itself, seen through the weak
    // reference turning empty.
    EXPECT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] { return !object; },
        10 * 60,
        0));
}

TEST_F(ImmediateCodes, NoticeNeedsNoPlaySceneAndShowsEvenAnEmptyText)
{
    Receive(Envelope("405", ""));
    EXPECT_NE(engine->FindComponent<Toast>(), nullptr);
}

} // namespace
