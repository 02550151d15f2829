/*
 * Checks that the entry forms send one request however often the player submits, and that log-in
 * goes on while the password store is slow or absent. Most tests use a world process shared by the
 * suite and count lines in its log to learn how many requests it handled. The credential store has
 * process-wide test switches: a test holds back the keyring's answers or shortens the wait, and
 * TearDown puts both back before the next test.
 */
#include "EntryScene.h"
#include "ScriptedHttpServer.h"
#include "WorldProcess.h"
#include "account/AccountPreferences.h"
#include "account/BusyButton.h"
#include "account/Login.h"
#include "account/Reg.h"
#include "account/Verify.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"

#include <gtest/gtest.h>
#include <memory>

using Platform::CredentialStore;
using Platform::Engine;
using Platform::EventSystem;
using Platform::PreferenceStore;
using UI::Example::Login;
using UI::Example::Reg;
using UI::Example::Verify;

namespace {

const QString kIdCard = QStringLiteral("11010519491231002X");

// Finds a popup that another screen opened, for which the test holds no pointer. Popups already
// marked for destruction are skipped, so a closing form is not returned; null means none is open.
template <class T> T *ScreenIn(EntryScene &scene, const char *name)
{
    for (const auto &ref : scene.manager->activePopups) {
        if (ref && !ref->IsPendingDestroy() && ref->Name() == QString::fromUtf8(name)) {
            return ref->GetComponent<T>();
        }
    }
    return nullptr;
}

QString Caption(const Platform::WeakRef<Platform::Button> &button)
{
    // A button without a caption label gives an empty string, so a comparison fails instead of
    // crashing.
    Platform::RichTextLabel *label = BusyButton::CaptionOf(button.Get());
    return label ? label->text() : QString();
}

// Enter in a field, through the real event system: the field is selected, then the key sent.
void PressEnterIn(Platform::InputField *field)
{
    EventSystem &events = EventSystem::Ensure();
    events.SetSelectedGameObject(field->gameObject());
    field->ActivateInputField();
    events.SendKey(Qt::Key_Return);
}

// How often the world's account service logged a line: one per request it handled.
int Served(WorldProcess &world, const QString &line)
{
    // Searches all output since the world started, including that of earlier tests, so each test
    // needs names of its own: enter001, enter002, enter003.
    return world.Output().count(line);
}

class EntryForms : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        world = std::make_unique<WorldProcess>();
        ASSERT_TRUE(world->Start()) << world->Output().toStdString();
    }
    static void TearDownTestSuite() { world.reset(); }
    // These switches are static and outlive the fixture. Left on, a held answer or a 1 ms limit
    // would carry over into the next test.
    void TearDown() override
    {
        CredentialStore::HoldAnswersForTests(false);
        CredentialStore::SetAsyncWaitLimitMs(120000);
        CredentialStore::ResetForTests();
    }

    // Waits for the version check only. With the keyring's answers held, the credential task would
    // not end, and waiting for it here would fail the test.
    Login *OpenLogin(EntryScene &scene)
    {
        Login *login = scene.Open(engine, AccountTemplates::kLogin)->GetComponent<Login>();
        EXPECT_TRUE(login && WaitForTask(engine, login->versionCheckTask()));
        return login;
    }

    // Waits for the world to have logged `line` `count` times, then a few frames more, so that
    // a second request, had one been sent, would have been logged too.
    void AwaitServed(const QString &line, int count)
    {
        // Passes at count or more; the caller compares the exact number after the additional
        // frames.
        EXPECT_TRUE(TestSupport::StepUntil(
            engine,
            [&] { return Served(*world, line) >= count; },
            1200,
            2));
        TestSupport::StepFrames(engine, 30);
    }

    void Register(EntryScene &scene, const QString &name, const QString &password)
    {
        Reg *reg = scene.Open(engine, AccountTemplates::kRegister)->GetComponent<Reg>();
        ASSERT_TRUE(reg);
        reg->usernameInput->SetText(name);
        reg->passwordInput->SetText(password);
        reg->confirmPasswordInput->SetText(password);
        reg->registerButton->Press();
        ASSERT_TRUE(WaitForTask(engine, reg->lastRequestTask()));
    }

    static inline std::unique_ptr<WorldProcess> world;
    Engine engine;
};

TEST_F(EntryForms, EnterAndADoubleTapSendOneRequestPerFormWhileTheButtonShowsProgress)
{
    EntryScene scene(world->AccountPort());
    Login *login = OpenLogin(scene);
    ASSERT_TRUE(login);

    // Registration: Enter in the last field, then a tap on the held button.
    login->registerButton->Press();
    TestSupport::StepFrames(engine, 1);
    Reg *reg = ScreenIn<Reg>(scene, AccountTemplates::kRegister);
    ASSERT_TRUE(reg && reg->confirmPasswordInput);
    // Read before submitting, because the press replaces the caption with the progress text.
    const QString registerCaption = Caption(reg->registerButton);
    reg->usernameInput->SetText(QStringLiteral("enter001"));
    reg->passwordInput->SetText(QStringLiteral("Sword2024"));
    reg->confirmPasswordInput->SetText(QStringLiteral("Sword2024"));
    PressEnterIn(reg->confirmPasswordInput.Get());
    // No frame is stepped in between: the button must be held by the submit itself, or a second
    // tap in the same frame could get through.
    EXPECT_EQ(Caption(reg->registerButton), QStringLiteral("注册中…"));
    EXPECT_FALSE(reg->registerButton->interactable());
    // Both routes are tried while the request runs, the tap and then Enter in another field;
    // neither may start a second request.
    reg->registerButton->Press();
    PressEnterIn(reg->passwordInput.Get());
    ASSERT_TRUE(WaitForTask(engine, reg->lastRequestTask()));
    AwaitServed(QStringLiteral("account: registered enter001"), 1);
    EXPECT_EQ(Served(*world, QStringLiteral("account: registered enter001")), 1);
    EXPECT_EQ(registerCaption, QStringLiteral("立 即 注 册"));
    EXPECT_FALSE(scene.IsOpen(AccountTemplates::kRegister));
    // The new name waits in the log-in form.
    EXPECT_EQ(login->usernameInput->text(), QStringLiteral("enter001"));
    EXPECT_TRUE(login->passwordInput->text().isEmpty());

    // Log-in: a double tap, then Enter in the password field, while the request runs.
    const QString loginCaption = Caption(login->loginButton);
    login->passwordInput->SetText(QStringLiteral("Sword2024"));
    login->loginButton->Press();
    EXPECT_EQ(Caption(login->loginButton), QStringLiteral("登录中…"));
    EXPECT_FALSE(login->loginButton->interactable());
    login->loginButton->Press();
    PressEnterIn(login->passwordInput.Get());
    ASSERT_TRUE(WaitForTask(engine, login->lastRequestTask()));
    // The account is new and unverified, so the service logs this line for each log-in it handles,
    // which makes it the one to count.
    AwaitServed(QStringLiteral("account: enter001 must verify first"), 1);
    EXPECT_EQ(Served(*world, QStringLiteral("account: enter001 must verify first")), 1);
    EXPECT_EQ(Caption(login->loginButton), loginCaption) << "the caption comes back";
    EXPECT_TRUE(login->loginButton->interactable());

    // Verification: Enter in the card field, then a tap.
    Verify *verify = ScreenIn<Verify>(scene, AccountTemplates::kVerify);
    ASSERT_TRUE(verify);
    TestSupport::StepFrames(engine, 1);
    verify->realNameInput->SetText(QStringLiteral("张无忌"));
    verify->idCardInput->SetText(kIdCard);
    // Enter in the last field submits, as in the other two forms, and the tap that follows must be
    // ignored.
    PressEnterIn(verify->idCardInput.Get());
    EXPECT_EQ(Caption(verify->verifyButton), QStringLiteral("认证中…"));
    verify->verifyButton->Press();
    ASSERT_TRUE(WaitForTask(engine, verify->lastRequestTask()));
    AwaitServed(QStringLiteral("account: enter001 verified"), 1);
    EXPECT_EQ(Served(*world, QStringLiteral("account: enter001 verified")), 1);
    EXPECT_TRUE(scene.IsOpen(AccountTemplates::kServerSelect));
}

// Uses a scripted server, whose request count can show that nothing was sent. The passwords differ
// only in their last character.
TEST_F(EntryForms, MismatchedPasswordsShowAToastAndSendNothing)
{
    ScriptedHttpServer server;
    EntryScene scene(server.Port());
    Reg *reg = scene.Open(engine, AccountTemplates::kRegister)->GetComponent<Reg>();
    ASSERT_TRUE(reg);
    reg->usernameInput->SetText(QStringLiteral("hero0001"));
    reg->passwordInput->SetText(QStringLiteral("Sword2024"));
    reg->confirmPasswordInput->SetText(QStringLiteral("Sword2025"));
    reg->registerButton->Press();
    PressEnterIn(reg->confirmPasswordInput.Get());
    TestSupport::StepFrames(engine, 10);
    // One toast per try: the tap and the Enter.
    EXPECT_EQ(scene.Toasts(), QStringList(2, QStringLiteral("两次输入的密码不一致")));
    EXPECT_EQ(server.CountFor(QStringLiteral("/api/users/register")), 0);
    // The mismatch is found before a request starts, so the button is never left held.
    EXPECT_TRUE(reg->registerButton->interactable());
}

// Holds the keyring's answers from before the screen opens until the end, and expects registration
// and log-in to work all the same.
TEST_F(EntryForms, AKeyringWaitingForItsPasswordDoesNotHoldTheFormOrTheEntry)
{
    EntryScene scene(world->AccountPort());
    PreferenceStore::SetString(QStringLiteral("LoginName"), QStringLiteral("enter002"));
    PreferenceStore::Save();
    // Must be on before OpenLogin, since opening the screen is what asks for the stored password.
    CredentialStore::HoldAnswersForTests(true);
    Login *login = OpenLogin(scene);
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->credentialTask().IsRunning()) << "the stored password is still asked for";

    // The player types on meanwhile, registers and logs in: every step answers.
    login->registerButton->Press();
    TestSupport::StepFrames(engine, 1);
    Reg *reg = ScreenIn<Reg>(scene, AccountTemplates::kRegister);
    ASSERT_TRUE(reg);
    reg->usernameInput->SetText(QStringLiteral("enter002"));
    reg->passwordInput->SetText(QStringLiteral("Blade2024"));
    reg->confirmPasswordInput->SetText(QStringLiteral("Blade2024"));
    reg->registerButton->Press();
    ASSERT_TRUE(WaitForTask(engine, reg->lastRequestTask()));
    // Only the password is typed; registration has already left the name in the log-in form.
    login->passwordInput->SetText(QStringLiteral("Blade2024"));
    login->loginButton->Press();
    ASSERT_TRUE(WaitForTask(engine, login->lastRequestTask()));
    EXPECT_TRUE(scene.IsOpen(AccountTemplates::kVerify));
    TestSupport::StepFrames(engine, 60);
    EXPECT_TRUE(login->credentialTask().IsRunning()) << "the keyring still holds its answer";
    EXPECT_EQ(CredentialStore::CurrentBackend(), CredentialStore::Backend::Keyring)
        << "waiting is not giving up";
    // The game log-in line finds the password already.
    EXPECT_EQ(CredentialStore::Read(QStringLiteral("Password")).value_or(QString()),
              QStringLiteral("Blade2024"));

    CredentialStore::HoldAnswersForTests(false);
    ASSERT_TRUE(WaitForTask(engine, login->credentialTask()));
    EXPECT_FALSE(scene.Toasts().contains(
        QString::fromUtf8(AccountPreferences::NOT_REMEMBERED_TOAST)));
    // The reset drops what the store holds for itself, so the next read shows whether the password
    // reached the keyring.
    CredentialStore::ResetForTests();
    EXPECT_EQ(CredentialStore::Read(QStringLiteral("Password")).value_or(QString()),
              QStringLiteral("Blade2024"))
        << "kept in the keyring itself";
}

// Covers the case where waiting ends: the store falls back to memory, the player is told a single
// time, and log-in still succeeds.
TEST_F(EntryForms, AnUnavailableKeyringIsToldOnceInChineseAndTheEntryGoesOn)
{
    EntryScene scene(world->AccountPort());
    Register(scene, QStringLiteral("enter003"), QStringLiteral("Sword2024"));
    Login *login = OpenLogin(scene);
    ASSERT_TRUE(login);
    // A keyring that never answers within its limit is one that is not there.
    CredentialStore::HoldAnswersForTests(true);
    // With the answers held, a limit of 1 ms makes the wait run out almost at once instead of
    // after the usual 120000 ms.
    CredentialStore::SetAsyncWaitLimitMs(1);
    const QString toast = QString::fromUtf8(AccountPreferences::NOT_REMEMBERED_TOAST);
    // Two refused log-ins come first: they have no password to keep, so the unavailable keyring
    // must not be mentioned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        login->usernameInput->SetText(QStringLiteral("nobody99"));
        login->passwordInput->SetText(QStringLiteral("Wrong2024"));
        login->loginButton->Press();
        ASSERT_TRUE(WaitForTask(engine, login->lastRequestTask()));
    }
    EXPECT_FALSE(scene.Toasts().contains(toast)) << "a refused log-in keeps nothing";

    PreferenceStore::DeleteAll();
    // Adds up the toasts over two successful log-ins; a notice on each would give 2.
    int told = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        login->usernameInput->SetText(QStringLiteral("enter003"));
        login->passwordInput->SetText(QStringLiteral("Sword2024"));
        login->loginButton->Press();
        ASSERT_TRUE(WaitForTask(engine, login->lastRequestTask()));
        // The password is stored by this second task after the reply, so the toast may not exist
        // before it ends.
        ASSERT_TRUE(WaitForTask(engine, login->credentialTask()));
        told += scene.Toasts().count(toast);
        // If the first toast were still showing, the next round would count it again.
        TestSupport::StepFrames(engine, 400); // the toast fades
    }
    EXPECT_EQ(told, 1) << "said once";
    // Memory keeps the password for this run only, which is enough to enter the game.
    EXPECT_EQ(CredentialStore::CurrentBackend(), CredentialStore::Backend::Memory);
    EXPECT_EQ(CredentialStore::Read(QStringLiteral("Password")).value_or(QString()),
              QStringLiteral("Sword2024"))
        << "this run still enters the game with it";
}

} // namespace
