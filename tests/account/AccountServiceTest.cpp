/*
 * Drives the log-in, registration and identity-verification screens through an EntryScene, then
 * checks the toasts, open popups, log lines and stored values they leave behind. One fixture talks
 * to a real WorldProcess that its tests share; the other gets its replies from a
 * ScriptedHttpServer built anew for each test. A test fills the fields, presses a button or calls
 * the click handler, and steps the engine until the screen's request task has ended before it
 * looks at results. Both OpenLogin helpers first wait for the version check and the credential
 * read, so their effects cannot arrive in the middle of a test.
 */
#include "EntryScene.h"
#include "ScriptedHttpServer.h"
#include "WorldProcess.h"
#include "account/Login.h"
#include "account/Reg.h"
#include "account/Verify.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"

#include <gtest/gtest.h>
#include <memory>

#include <QJsonDocument>
#include <QJsonObject>

using Platform::CredentialStore;
using Platform::Engine;
using Platform::PreferenceStore;
using UI::Example::Login;
using UI::Example::Reg;
using UI::Example::Verify;

namespace {

// A valid identity-card number (its check character included) for the world's own check.
const QString kIdCard = QStringLiteral("11010519491231002X");

// Accepts the result of Open directly: a null popup gives a null screen, so callers have one
// pointer to check.
template <class T> T *ScreenOf(Platform::ScreenObject *popup)
{
    return popup ? popup->GetComponent<T>() : nullptr;
}

// An ASSERT leaves only the function it stands in. With a dead reference this helper records the
// failure and returns before the dereference, while the calling test goes on.
void Fill(Platform::WeakRef<Platform::InputField> &input, const QString &text)
{
    ASSERT_TRUE(input);
    input->SetText(text);
}

// The real world's account service, one process for the suite.
class AccountWithWorld : public ::testing::Test
{
protected:
    // Accounts registered by one test can still exist in the next, because the process lives as
    // long as the suite. Tests therefore register different names, such as wuxia01 and wuxia02.
    static void SetUpTestSuite()
    {
        world = std::make_unique<WorldProcess>();
        // The world's own output goes into the failure text, since nothing else here would tell
        // why it did not start.
        ASSERT_TRUE(world->Start()) << world->Output().toStdString();
    }
    // Ends the process with the suite instead of leaving it to static destruction at program exit.
    static void TearDownTestSuite() { world.reset(); }

    // Uses EXPECT because ASSERT macros need a function returning void. The result may be null
    // after a failure, so callers must check it.
    Login *OpenLogin(EntryScene &scene)
    {
        Login *login = ScreenOf<Login>(scene.Open(engine, AccountTemplates::kLogin));
        EXPECT_TRUE(login);
        if (login) {
            // Both tasks start when the screen opens. Waiting for them here means that fields can
            // be read, or typed into, without a late answer changing them.
            EXPECT_TRUE(WaitForTask(engine, login->versionCheckTask()));
            EXPECT_TRUE(WaitForTask(engine, login->credentialTask()));
        }
        return login;
    }

    // Returns once the request has ended, whether the service accepted or refused it; the caller
    // learns which from toasts, popups and storage.
    Login *LogIn(EntryScene &scene, const QString &name, const QString &password)
    {
        Login *login = OpenLogin(scene);
        if (!login) {
            return nullptr;
        }
        login->usernameInput->SetText(name);
        login->passwordInput->SetText(password);
        login->loginButton->Press();
        // The task is fetched after the press, because the press is what starts the request.
        EXPECT_TRUE(WaitForTask(engine, login->lastRequestTask()));
        return login;
    }

    // Types the same password twice, so the form's equality rule passes and the outcome is the
    // service's. It serves for accepted and refused registrations alike.
    void Register(EntryScene &scene, const QString &name, const QString &password)
    {
        Reg *reg = ScreenOf<Reg>(scene.Open(engine, AccountTemplates::kRegister));
        ASSERT_TRUE(reg);
        Fill(reg->usernameInput, name);
        Fill(reg->passwordInput, password);
        Fill(reg->confirmPasswordInput, password);
        reg->registerButton->Press();
        ASSERT_TRUE(WaitForTask(engine, reg->lastRequestTask()));
    }

    static inline std::unique_ptr<WorldProcess> world;
    // Built anew for each test, as gtest makes a new fixture object per test. The EntryScene is a
    // local of the test body, so it is gone before the engine is destroyed.
    Engine engine;
};

// One long test, because each stage needs what the one before left in the service and in storage:
// the account, then its unverified state, then its verified state.
TEST_F(AccountWithWorld, RegisterLogInUnverifiedVerifyThenLogInVerified)
{
    EntryScene scene(world->AccountPort());
    const QString name = QStringLiteral("wuxia01");
    const QString password = QStringLiteral("Sword2024");

    Register(scene, name, password);
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("注册成功！")));
    EXPECT_FALSE(scene.IsOpen(AccountTemplates::kRegister)) << "the form closes itself";
    EXPECT_FALSE(PreferenceStore::HasKey(QStringLiteral("LoginName")))
        << "registration stores nothing";

    // The form closed itself after the first success, so it is opened again; the same name must
    // now be refused.
    Register(scene, name, password);
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("注册失败：用户名已存在")));

    Login *login = LogIn(scene, name, password);
    ASSERT_TRUE(login);
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("请完成实名认证")));
    EXPECT_TRUE(scene.IsOpen(AccountTemplates::kVerify));
    // The default of -1 tells a stored 0 from a missing key: an unverified log-in does write
    // UserId, with the value 0.
    EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("UserId"), -1), 0);
    EXPECT_EQ(PreferenceStore::GetString(QStringLiteral("LoginName")), name);
    EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("IsVerified"), -1), 0);
    EXPECT_EQ(CredentialStore::Read(QStringLiteral("Password")).value_or(QString()), password);
    EXPECT_FALSE(PreferenceStore::HasKey(QStringLiteral("Password")))
        << "the password never lands in the preference file";
    EXPECT_FALSE(scene.LoggedContaining(password)) << "debug lines mask the password";

    Verify *verify = nullptr;
    // The log-in screen opened this popup itself, so no call here returned it and it has to be
    // found by name among the active ones. A reference may be dead, hence the test before Name().
    for (const auto &ref : scene.manager->activePopups) {
        if (ref && ref->Name() == QString::fromUtf8(AccountTemplates::kVerify)) {
            verify = ref->GetComponent<Verify>();
        }
    }
    ASSERT_TRUE(verify);
    TestSupport::StepFrames(engine, 1);
    EXPECT_EQ(verify->descriptionText->text(), Verify::NoticeText());

    // Eighteen characters of any kind go to the service, which refuses them.
    Fill(verify->realNameInput, QStringLiteral("张无忌"));
    Fill(verify->idCardInput, QStringLiteral("ABCDEFGHIJKLMNOPQR"));
    verify->verifyButton->Press();
    ASSERT_TRUE(WaitForTask(engine, verify->lastRequestTask()));
    EXPECT_TRUE(
        scene.Toasts().contains(QStringLiteral("认证失败：身份证号无效，请检查后重新输入")));

    // Only the card number is replaced; the name typed for the refused try is still in the form.
    Fill(verify->idCardInput, kIdCard);
    verify->verifyButton->Press();
    ASSERT_TRUE(WaitForTask(engine, verify->lastRequestTask()));
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("实名认证成功！")));
    EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("IsVerified")), 1);
    // Success leads straight to the server list and closes the log-in screen too, not just the
    // verification popup.
    EXPECT_TRUE(scene.IsOpen(AccountTemplates::kServerSelect));
    EXPECT_FALSE(scene.IsOpen(AccountTemplates::kVerify));
    EXPECT_FALSE(scene.IsOpen(AccountTemplates::kLogin));
    EXPECT_FALSE(scene.LoggedContaining(kIdCard)) << "debug lines mask the identity number";
    EXPECT_FALSE(scene.LoggedContaining(QStringLiteral("张无忌")))
        << "the legal name is never written to the log";
    // Shows that the reply was logged at all, so the two checks above do not pass merely because
    // the log is empty.
    EXPECT_TRUE(scene.LoggedContaining(QStringLiteral("Verify Response: ")));

    // The server list is still open from the verification. Without closing it, the IsOpen check
    // after this log-in would pass whatever the log-in did.
    scene.manager->CloseAllPopups();
    LogIn(scene, name, password);
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("登录成功！")));
    EXPECT_TRUE(scene.IsOpen(AccountTemplates::kServerSelect));
    EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("IsVerified")), 1);
    // The unverified log-in stored 0 here; a verified one must replace it with the account's real,
    // positive id.
    EXPECT_GT(PreferenceStore::GetInt(QStringLiteral("UserId")), 0);
    EXPECT_EQ(PreferenceStore::GetString(QStringLiteral("Username")), name);

    // The next log-in screen is pre-filled with what the player typed.
    Login *again = OpenLogin(scene);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->usernameInput->text(), name);
    EXPECT_EQ(again->passwordInput->text(), password);
}

// The wrong password has the same length and kind of characters as the right one, so the form lets
// it through and the refusal comes from the service.
TEST_F(AccountWithWorld, WrongPasswordShowsTheServiceMessageAndStoresNothing)
{
    EntryScene scene(world->AccountPort());
    Register(scene, QStringLiteral("wuxia02"), QStringLiteral("Blade2024"));
    LogIn(scene, QStringLiteral("wuxia02"), QStringLiteral("Wrong2024"));
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("登录失败：用户名或密码错误")));
    EXPECT_TRUE(scene.Logged(QStringLiteral("Login failed! Message: 用户名或密码错误")));
    // Holds only if no LoginName from an earlier test is still stored when this one starts.
    EXPECT_FALSE(PreferenceStore::HasKey(QStringLiteral("LoginName")));
    EXPECT_FALSE(scene.IsOpen(AccountTemplates::kVerify));
}

// Version 1 is lower than 13 and is still announced as new: the screen compares for difference,
// not for order.
TEST_F(AccountWithWorld, VersionOfTheWorldDiffersFromTheBuild)
{
    EntryScene scene(world->AccountPort());
    OpenLogin(scene);
    // The world reports its configuration's version code 1; this build is 13.
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("发现新版本，请更新游戏")));
    EXPECT_TRUE(scene.LoggedContaining(QStringLiteral("Latest version: 1, Current version: 13")));
}

// Replies the real service never gives, from a scripted local server.
class AccountWithScriptedServer : public ::testing::Test
{
protected:
    // The version matches this build, so opening the log-in screen raises no toast. Tests that
    // compare the whole toast list depend on this.
    void SetUp() override
    {
        server.Set(QStringLiteral("/api/users/latest-version"),
                   200,
                   R"({"code":200,"message":"ok","data":{"versionCode":"13"}})");
    }

    Login *OpenLogin(EntryScene &scene)
    {
        Login *login = ScreenOf<Login>(scene.Open(engine, AccountTemplates::kLogin));
        // The && keeps a null screen from being dereferenced; both expectations then fail and null
        // is returned.
        EXPECT_TRUE(login && WaitForTask(engine, login->versionCheckTask()));
        EXPECT_TRUE(login && WaitForTask(engine, login->credentialTask()));
        return login;
    }

    Engine engine;
    ScriptedHttpServer server;
};

// One row of the table: the reply the server gives and what the player and the storage must show
// afterwards.
struct LoginReplyCase
{
    // Becomes part of the gtest name, so it must be unique in the table and made of letters and
    // digits.
    const char *name;
    // The HTTP status, which is separate from the "code" inside the body: the Code500 rows arrive
    // with status 200.
    int status;
    const char *body;
    const char *toast; // empty: none expected
    bool stored;       // "LoginName" written
    bool verifyOpens;
    // Also decides the expected IsVerified value in rows where something is stored.
    bool serverListOpens;
};

// The rows cover three layers: a failing HTTP status, a failing code inside a 200 reply, and a
// success with parts missing. Code 500 normally shows the service's message behind a prefix, but
// the message 用户未实名认证 opens the verification screen and stores the name. A success without
// isVerified counts as unverified, yet opens neither popup. A reply without data, or one that is
// not JSON, ends silently and stores nothing.
const LoginReplyCase kLoginReplies[] = {
    {"Http404", 404, "{}", "服务器连接失败，请稍后重试", false, false, false},
    {"Http500", 500, "{}", "服务器内部错误，请联系管理员", false, false, false},
    {"Http503", 503, "{}", "网络连接失败，请检查网络设置", false, false, false},
    {"Code500OtherMessage",
     200,
     R"({"code":500,"message":"数据库繁忙"})",
     "登录失败：数据库繁忙",
     false,
     false,
     false},
    {"Code500Unverified",
     200,
     R"({"code":500,"message":"用户未实名认证"})",
     "请完成实名认证",
     true,
     true,
     false},
    {"SuccessWithoutIsVerified",
     200,
     R"({"code":200,"message":"ok","data":{"id":7,"username":"HERO01"}})",
     "登录成功！",
     true,
     false,
     false},
    {"SuccessVerified",
     200,
     R"({"code":200,"message":"ok","data":{"id":7,"username":"HERO01","isVerified":true}})",
     "登录成功！",
     true,
     false,
     true},
    {"SuccessWithoutData", 200, R"({"code":200,"message":"ok"})", "", false, false, false},
    {"NotJson", 200, "<html>busy</html>", "", false, false, false},
};

// Joins the scripted server of the base fixture with a table row, so that the test body can use
// both.
class LoginReplies : public AccountWithScriptedServer,
                     public ::testing::WithParamInterface<LoginReplyCase>
{
};

// In the row SuccessVerified, for example, the service answers with HERO01; the test expects
// 登录成功！, the server list open, IsVerified 1 and LoginName still hero01 as typed.
TEST_P(LoginReplies, ToastStorageAndNextPopup)
{
    const LoginReplyCase &c = GetParam();
    server.Set(QStringLiteral("/api/users/login"), c.status, c.body);
    EntryScene scene(server.Port());
    Login *login = OpenLogin(scene);
    ASSERT_TRUE(login);
    login->usernameInput->SetText(QStringLiteral("hero01"));
    login->passwordInput->SetText(QStringLiteral("pass9999"));
    login->OnLoginClick();
    ASSERT_TRUE(WaitForTask(engine, login->lastRequestTask()));

    const QStringList toasts = scene.Toasts();
    if (QString::fromUtf8(c.toast).isEmpty()) {
        // The exact comparison also catches an extra toast, which a search for the expected text
        // would miss.
        EXPECT_TRUE(toasts.isEmpty()) << toasts.join(',').toStdString();
    } else {
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(c.toast)});
    }
    EXPECT_EQ(PreferenceStore::HasKey(QStringLiteral("LoginName")), c.stored);
    EXPECT_EQ(scene.IsOpen(AccountTemplates::kVerify), c.verifyOpens);
    EXPECT_EQ(scene.IsOpen(AccountTemplates::kServerSelect), c.serverListOpens);
    if (c.stored) {
        // The form is pre-filled with the typed name, never the service's spelling.
        EXPECT_EQ(PreferenceStore::GetString(QStringLiteral("LoginName")),
                  QStringLiteral("hero01"));
        // The default of -1 makes a missing key fail: unverified rows must write 0, not leave the
        // key out.
        EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("IsVerified"), -1),
                  c.serverListOpens ? 1 : 0);
    }

    // The version check ended inside OpenLogin, so the log-in is expected to be the newest request
    // on record.
    const ScriptedHttpServer::Request &sent = server.Requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.contentType, "application/json");
    // Parsed objects are compared, so key order and spacing in the body do not matter, while an
    // additional key would fail.
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
              (QJsonObject{{"username", "hero01"}, {"password", "pass9999"}}));
}

INSTANTIATE_TEST_SUITE_P(Table,
                         LoginReplies,
                         ::testing::ValuesIn(kLoginReplies),
                         [](const auto &info) { return std::string(info.param.name); });

// The build is 13, so 12 and 14 are both announced. The number 13 counts as equal to the text
// "13", and a reply without a version stays quiet.
TEST_F(AccountWithScriptedServer, VersionTextsThatDifferEitherWayAnnounceANewVersion)
{
    const struct
    {
        const char *body;
        bool toast;
    } cases[] = {
        {R"({"code":200,"data":{"versionCode":"12"}})", true},
        {R"({"code":200,"data":{"versionCode":"14"}})", true},
        {R"({"code":200,"data":{"versionCode":13}})", false},
        {R"({"code":200,"data":{"versionCode":"13"}})", false},
        {R"({"code":404,"message":"no version"})", false},
    };
    for (const auto &c : cases) {
        // Each row gets its own engine and scene, so a toast raised by one row cannot be counted
        // in the next.
        Engine local;
        server.Set(QStringLiteral("/api/users/latest-version"), 200, c.body);
        EntryScene scene(server.Port());
        // Opened directly, because OpenLogin would use the fixture's engine instead of the row's.
        Login *login = ScreenOf<Login>(scene.Open(local, AccountTemplates::kLogin));
        ASSERT_TRUE(login);
        ASSERT_TRUE(WaitForTask(local, login->versionCheckTask()));
        EXPECT_EQ(scene.Toasts().contains(QStringLiteral("发现新版本，请更新游戏")), c.toast)
            << c.body;
    }
}

// The name has five characters, one too few, while the password's six are enough: a single short
// field stops the form. No frame is stepped after the click, so the toast must come from the click
// itself.
TEST_F(AccountWithScriptedServer, FormRulesStopBeforeAnyRequest)
{
    EntryScene scene(server.Port());
    Login *login = OpenLogin(scene);
    ASSERT_TRUE(login);
    login->usernameInput->SetText(QStringLiteral("abcde"));
    login->passwordInput->SetText(QStringLiteral("abcdef"));
    login->OnLoginClick();
    EXPECT_EQ(scene.Toasts(), QStringList{QStringLiteral("用户名和密码长度必须在6-12位之间！")});
    EXPECT_TRUE(scene.Logged(QStringLiteral("Invalid username or password format!")));
    EXPECT_EQ(server.CountFor(QStringLiteral("/api/users/login")), 0);
}

// A password stored without a name must not appear in the form; both fields stay empty.
TEST_F(AccountWithScriptedServer, MissingLoginNameLeavesTheFormEmpty)
{
    EntryScene scene(server.Port());
    CredentialStore::Write(QStringLiteral("Password"), QStringLiteral("pass9999"));
    Login *login = OpenLogin(scene);
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->usernameInput->text().isEmpty());
    EXPECT_TRUE(login->passwordInput->text().isEmpty());
}

// Starts with a password in the preference file. Opening the screen must show it, put it in the
// credential store and delete the preference key.
TEST_F(AccountWithScriptedServer, PlainPasswordIsMovedToTheCredentialStoreOnce)
{
    EntryScene scene(server.Port());
    // Both values must be stored before the screen opens, since it reads them while opening.
    PreferenceStore::SetString(QStringLiteral("LoginName"), QStringLiteral("hero01"));
    PreferenceStore::SetString(QStringLiteral("Password"), QStringLiteral("old12345"));
    PreferenceStore::Save();
    Login *login = OpenLogin(scene);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->usernameInput->text(), QStringLiteral("hero01"));
    EXPECT_EQ(login->passwordInput->text(), QStringLiteral("old12345"));
    EXPECT_FALSE(PreferenceStore::HasKey(QStringLiteral("Password")));
    EXPECT_EQ(CredentialStore::Read(QStringLiteral("Password")).value_or(QString()),
              QStringLiteral("old12345"));
}

TEST_F(AccountWithScriptedServer, VerificationWithoutStoredLoginNameSendsNothing)
{
    EntryScene scene(server.Port());
    Verify *verify = ScreenOf<Verify>(scene.Open(engine, AccountTemplates::kVerify));
    ASSERT_TRUE(verify);
    verify->realNameInput->SetText(QStringLiteral("张三"));
    // Seventeen characters, so the form's own length rule stops this click.
    verify->idCardInput->SetText(kIdCard.left(17));
    verify->OnVerifyClick();
    EXPECT_EQ(scene.Toasts(), QStringList{QStringLiteral("请输入正确的18位身份证号")});
    // The full number passes the length rule and reaches the next check, which fails because no
    // LoginName is stored.
    verify->idCardInput->SetText(kIdCard);
    verify->OnVerifyClick();
    EXPECT_TRUE(scene.Toasts().contains(QStringLiteral("用户信息获取失败，请重新登录")));
    EXPECT_EQ(server.CountFor(QStringLiteral("/api/users/verify")), 0);
}

// Code 200 alone does not verify anyone: isVerified must be true, and missing data is treated like
// false.
TEST_F(AccountWithScriptedServer, VerificationRepliesWithoutProof)
{
    const struct
    {
        const char *body;
        const char *toast;
    } cases[] = {
        {R"({"code":200,"data":{"isVerified":false}})", "实名认证失败，请检查信息是否正确"},
        {R"({"code":200,"message":"ok"})", "实名认证失败，请检查信息是否正确"},
        {R"({"code":403,"message":"请先登录后再进行实名认证"})",
         "认证失败：请先登录后再进行实名认证"},
    };
    for (const auto &c : cases) {
        Engine local;
        server.Set(QStringLiteral("/api/users/verify"), 200, c.body);
        EntryScene scene(server.Port());
        // Without this name the click would stop before sending, as in the test above.
        PreferenceStore::SetString(QStringLiteral("LoginName"), QStringLiteral("hero01"));
        Verify *verify = ScreenOf<Verify>(scene.Open(local, AccountTemplates::kVerify));
        ASSERT_TRUE(verify);
        verify->realNameInput->SetText(QStringLiteral("张三"));
        verify->idCardInput->SetText(kIdCard);
        verify->OnVerifyClick();
        ASSERT_TRUE(WaitForTask(local, verify->lastRequestTask()));
        EXPECT_EQ(scene.Toasts(), QStringList{QString::fromUtf8(c.toast)}) << c.body;
        EXPECT_EQ(PreferenceStore::GetInt(QStringLiteral("IsVerified"), 0), 0);
        // The popup stays open after each of these refusals, so the player can try again.
        EXPECT_TRUE(scene.IsOpen(AccountTemplates::kVerify));
    }
}

TEST_F(AccountWithScriptedServer, StandardBuildHidesThePlatformButtons)
{
    EntryScene scene(server.Port());
    Login *login = OpenLogin(scene);
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->tapLoginButton->gameObject()->ActiveSelf());
    EXPECT_FALSE(login->tapDynamicLoginButton->gameObject()->ActiveSelf());
    EXPECT_FALSE(login->updateAnnouncementButton->gameObject()->ActiveSelf());
    EXPECT_TRUE(login->loginButton->gameObject()->ActiveSelf());
    EXPECT_EQ(login->versionText->text(),
              QStringLiteral("版本号：13\n备案号：") + QString::fromUtf8(Login::FILING_NUMBER));
}

} // namespace
