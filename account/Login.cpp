/*
 * Runs the log-in screen: it fills in the remembered account, checks the entered name and
 * password, posts them to the account service and opens the next popup according to the reply.
 * Start wires the buttons and launches two coroutines beside the usable form, one comparing
 * versions and one fetching the stored password. A tap, Enter in the form or a platform log-in
 * ends up in LoginRequest, which stores the account and picks the popup. _fillTask tells a tap
 * whether the stored password is still on its way, and _requestTask whether a request is already
 * running. Parts that belong to the platform build depend on IsPlatformBuild.
 */
#include "account/Login.h"

#include "account/AccountApi.h"
#include "account/AccountInput.h"
#include "account/AccountPreferences.h"
#include "account/BusyButton.h"
#include "account/FormKeys.h"
#include "account/MomentManager.h"
#include "account/UpdateManager.h"
#include "launcher/GameLauncher.h"
#include "launcher/LogUtils.h"
#include "platform/device/PlatformKit.h"
#include "platform/device/UrlOpener.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/net/WebRequest.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/PopupManger.h"

#include <QJsonObject>

namespace UI::Example {

namespace {

const QString kTapScope = QStringLiteral("public_profile");

// For the plain ASCII keys and endpoint paths kept as C strings. fromLatin1 turns each byte into
// one character, so constants that may hold Chinese text, such as FILING_NUMBER, go through
// fromUtf8 instead.
QString Latin(const char *text)
{
    return QString::fromLatin1(text);
}

// The platform build's feed and update managers live from the log-in screen on; the launcher
// names their templates.
void CreatePlatformManagers(const GameLauncher &launcher)
{
    // The Instance check keeps a return to this screen from creating a second manager; an empty
    // template name means there is none to create.
    if (!Manager::MomentManager::Instance() && !launcher.momentManagerPrefab.isEmpty()) {
        (void)Platform::Templates::Instantiate(launcher.momentManagerPrefab);
    }
    if (!Manager::UpdateManager::Instance() && !launcher.updateManagerPrefab.isEmpty()) {
        (void)Platform::Templates::Instantiate(launcher.updateManagerPrefab);
    }
}

// Deactivates the button's whole object rather than just the button. A reference that is unset or
// whose button is gone is skipped.
void HideButton(const Platform::WeakRef<Platform::Button> &button)
{
    if (Platform::Button *b = button.Get()) {
        b->gameObject()->SetActive(false);
    }
}

} // namespace

// Also false while the launcher or its configuration record is missing, so the screen then behaves
// like a build without the platform: its buttons are hidden and its kit is left alone.
bool Login::IsPlatformBuild() const
{
    GameLauncher *launcher = GameLauncher::Instance();
    return launcher && launcher->gameConfig()
           && launcher->gameConfig()->IsPlatform(GamePlatform::TapTap);
}

// The listener captures a weak reference instead of this, so a click that arrives after the screen
// is gone finds no Login and does nothing. The member pointer is captured by value, which lets one
// helper serve every button.
void Login::Bind(const Platform::WeakRef<Platform::Button> &button, void (Login::*action)())
{
    if (Platform::Button *b = button.Get()) {
        Platform::WeakRef<Login> self = RefAs<Login>();
        b->onClick.AddListener([self, action] {
            if (Login *login = self.Get()) {
                (login->*action)();
            }
        });
    }
}

void Login::Start()
{
    // Nothing below waits for this check. Its outcome is at most a toast or the kit's own update
    // dialog, and logging in stays possible whatever it finds.
    _versionTask = StartTask(CheckVersion());

    Bind(loginButton, &Login::OnLoginClick);
    Bind(registerButton, &Login::OnRegisterClick);
    Bind(joinQQGroupButton, &Login::OnJoinQQGroupClick);
    {
        Platform::WeakRef<Login> self = RefAs<Login>();
        // The order of the fields matters: Enter in the name field moves to the password field
        // while that is empty and submits once it is filled, and Enter in the password field,
        // being last, submits straight away.
        FormKeys::Bind(*this, {usernameInput, passwordInput}, [self] {
            if (Login *login = self.Get()) {
                login->OnLoginClick();
            }
        });
    }
    GameLauncher *launcher = GameLauncher::Instance();
    // Without a configuration record the label shows 0. CheckVersion uses empty text for the same
    // case, so the two fallbacks are not interchangeable.
    const int versionCode
        = launcher && launcher->gameConfig() ? launcher->gameConfig()->bundleVersionCode() : 0;
    if (Platform::RichTextLabel *text = versionText.Get()) {
        text->SetText(QStringLiteral("版本号：") + QString::number(versionCode) + QLatin1Char('\n')
                      + QStringLiteral("备案号：") + QString::fromUtf8(FILING_NUMBER));
    }

    const bool platformBuild = IsPlatformBuild();
    if (platformBuild) {
        for (const auto &button : {tapLoginButton, tapDynamicLoginButton}) {
            if (Platform::Button *b = button.Get()) {
                b->gameObject()->SetActive(true);
            }
        }
        Bind(tapLoginButton, &Login::OnTapLoginClick);
        Bind(tapDynamicLoginButton, &Login::OnTapDynamicLoginClick);
        InitTapSDK();
        if (launcher) {
            CreatePlatformManagers(*launcher);
        }
    } else {
        HideButton(tapLoginButton);
        HideButton(tapDynamicLoginButton);
    }

    if (launcher && launcher->gameConfig()) {
        LogUtils::Log(QStringLiteral("Current Platform: ")
                      + launcher->gameConfig()->GetPlatformName());
    }
    LogUtils::Log(QStringLiteral("Current API URL: ") + AccountApi::Url(Latin(API_ENDPOINT)));

    // LOGIN_NAME holds what the player typed to log in, which can differ from the user name the
    // service returns. It goes into the field before FillStoredPassword starts, because that task
    // later compares the field with this name.
    const QString loginNameKey = Latin(AccountPreferences::LOGIN_NAME);
    if (Platform::PreferenceStore::HasKey(loginNameKey)) {
        const QString loginName = Platform::PreferenceStore::GetString(loginNameKey);
        if (Platform::InputField *input = usernameInput.Get()) {
            input->SetText(loginName);
        }
        // The keyring may first ask for its own password: the form stays usable meanwhile.
        _credentialTask = StartTask(FillStoredPassword(loginName));
        // A second handle to the same task. _credentialTask is reused for the password write after
        // a log-in, while _fillTask keeps pointing at the fill, which is what OnLoginClick and
        // LoginOncePasswordKnown need to ask about.
        _fillTask = _credentialTask;
    }

    if (updateAnnouncementButton) {
        if (platformBuild) {
            updateAnnouncementButton->gameObject()->SetActive(true);
            Bind(updateAnnouncementButton, &Login::OnUpdateAnnouncementClick);
        } else {
            HideButton(updateAnnouncementButton);
        }
    }
}

void Login::OnDestroy()
{
    // Removes every listener of these buttons, including those added from elsewhere. The submit
    // listeners that FormKeys put on the input fields are not removed here; they hold weak
    // references to the screen and return early once it is gone.
    for (const auto &button : {loginButton,
                               registerButton,
                               joinQQGroupButton,
                               tapLoginButton,
                               updateAnnouncementButton,
                               tapDynamicLoginButton}) {
        if (Platform::Button *b = button.Get()) {
            b->onClick.RemoveAllListeners();
        }
    }
}

// A failed request or a refusal by the service goes to the log without a toast, since the player
// did not ask for this check and can log in without it.
Platform::FrameTask Login::CheckVersion()
{
    const QString url = AccountApi::Url(Latin(VERSION_CHECK_URL));
    LogUtils::Log(QStringLiteral("Checking version at: ") + url);
    auto request = Platform::WebRequest::Get(url);
    co_await request;
    if (AccountApi::IsTransportFailure(*request)) {
        LogUtils::LogError(QStringLiteral("Version check request failed: ") + request->ErrorText());
        co_return;
    }
    LogUtils::Log(QStringLiteral("Version check response: ") + request->Text());
    const auto reply = AccountApi::ParseReply(request->Text());
    if (!reply) {
        co_return;
    }
    if (!reply->IsSuccess()) {
        LogUtils::LogError(QStringLiteral("Version check failed: ") + reply->message);
        co_return;
    }
    GameLauncher *launcher = GameLauncher::Instance();
    const QString current = launcher && launcher->gameConfig()
                                ? QString::number(launcher->gameConfig()->bundleVersionCode())
                                : QString();
    // Read as text whatever JSON type the service chose.
    const QJsonValue code = reply->data.toObject().value(QStringLiteral("versionCode"));
    // Both sides are compared as text, so 42 and "42" each become "42" and match a bundle version
    // code of 42. The number goes through toInteger to keep it free of a decimal point or
    // exponent.
    const QString latest
        = code.isDouble() ? QString::number(code.toInteger()) : code.toVariant().toString();
    LogUtils::Log(QStringLiteral("Latest version: ") + latest
                  + QStringLiteral(", Current version: ") + current);
    // Any difference counts: a server that rolled back is also a version to follow.
    if (latest != current) {
        // Without the kit's own dialog the player is still told.
        QString error;
        // The order of the conditions matters: outside the platform build the kit is not called at
        // all, error stays empty and just the toast appears. In the platform build the toast
        // appears when CheckForUpdate returns false, preceded by a warning if it gave a reason.
        if (!IsPlatformBuild() || !Platform::PlatformKit::Current().CheckForUpdate([] {}, &error)) {
            if (!error.isEmpty()) {
                LogUtils::LogWarning(QStringLiteral("Update check not made: ") + error);
            }
            AccountApi::ShowToast(QStringLiteral("发现新版本，请更新游戏"));
        }
    }
}

// Takes the name by value because the coroutine goes on after Start, whose local string it came
// from, has returned. The password comes from the preference file if a copy is still there,
// otherwise from the credential store.
Platform::FrameTask Login::FillStoredPassword(QString loginName)
{
    using Platform::PreferenceStore;
    const QString key = QString::fromLatin1(AccountPreferences::PASSWORD);
    QString password;
    if (PreferenceStore::HasKey(key)) {
        // An older build kept it in the preference file: moved to the keyring, then deleted.
        password = PreferenceStore::GetString(key);
        auto write = Platform::CredentialStore::WriteAsync(key, password);
        co_await write;
        // The preference copy is deleted only after the write is confirmed, since until then it
        // may be the one lasting copy. If the write fails, the key stays and the next start of the
        // screen tries the move again; the password is still filled in this time.
        if (write->Persisted()) {
            PreferenceStore::DeleteKey(key);
            PreferenceStore::Save();
        } else {
            LogUtils::LogWarning(
                QStringLiteral("The stored password could not be moved to the keyring."));
        }
    } else {
        auto read = Platform::CredentialStore::ReadAsync(key);
        co_await read;
        password = read->Secret().value_or(QString());
    }
    // Whatever the player typed meanwhile wins.
    Platform::InputField *user = usernameInput.Get();
    // The fields are looked up after the waits, not before them, because the screen's objects may
    // have gone in the meantime.
    Platform::InputField *pass = passwordInput.Get();
    // The name must still be the one the password was stored for. If the player has changed it
    // from "a" to "b" during the wait, the password of "a" is not put beside "b". A missing name
    // field counts as unchanged.
    if (pass && pass->text().isEmpty() && (!user || user->text() == loginName)) {
        pass->SetText(password);
    }
}

// Waits for the password write beside the rest of the log-in, so a slow keyring does not hold up
// the next popup. The shared pointer is taken by value and keeps the job alive until its result
// has been read.
Platform::FrameTask Login::KeepPassword(std::shared_ptr<Platform::CredentialJob> write)
{
    co_await write;
    AccountPreferences::TellIfNotRemembered(*write);
}

// CheckCredentials answers with the text of the problem, and empty text means the input is valid.
// That text is shown to the player as it is.
bool Login::ValidateInput(const QString &username, const QString &password)
{
    const QString problem = AccountInput::CheckCredentials(username, password);
    if (problem.isEmpty()) {
        return true;
    }
    AccountApi::ShowToast(problem);
    return false;
}

// Returns the password write, which may still be in progress; callers hand it to KeepPassword so
// that a failure is reported. username is the account's name and loginName what the player typed,
// and they must not be swapped, as Start fills the form from the latter.
std::shared_ptr<Platform::CredentialJob> Login::SaveUserInfo(int userId,
                                                             const QString &username,
                                                             const QString &loginName,
                                                             const QString &password,
                                                             bool isVerified)
{
    return AccountPreferences::Save(userId, username, loginName, password, isVerified);
}

void Login::OnLoginClick()
{
    // A tap before the keyring gave the stored password back waits for it, then logs in.
    if (_fillTask.IsRunning() && passwordInput && passwordInput->text().isEmpty()) {
        // Further taps during the wait start nothing, so one wait leads to one log-in. The return
        // below applies either way: validating now would complain about a password that is about
        // to be filled in.
        if (!_requestTask.IsRunning()) {
            _requestTask = StartTask(LoginOncePasswordKnown());
        }
        return;
    }
    const QString username = usernameInput ? usernameInput->text() : QString();
    const QString password = passwordInput ? passwordInput->text() : QString();
    // Validation comes before the check for a running request, so a tap with bad input gets its
    // toast even while an earlier request is still out.
    if (!ValidateInput(username, password)) {
        LogUtils::LogWarning(QStringLiteral("Invalid username or password format!"));
        return;
    }
    // One request at a time: Enter pressed twice or a double tap sends one.
    if (_requestTask.IsRunning()) {
        return;
    }
    _requestTask = StartTask(LoginRequest(username, password));
}

Platform::FrameTask Login::LoginOncePasswordKnown()
{
    {
        // The inner block ends this BusyButton as soon as the wait is over. LoginRequest makes its
        // own for the same button, and the two must not overlap.
        const BusyButton busy(loginButton, QStringLiteral("登录中…"));
        co_await _fillTask;
    }
    // The fields are read only now, after the wait: they hold either the stored password or what
    // the player typed meanwhile. If the store had none, the password is still empty and goes to
    // ValidateInput like any other input.
    const QString username = usernameInput ? usernameInput->text() : QString();
    const QString password = passwordInput ? passwordInput->text() : QString();
    if (!ValidateInput(username, password)) {
        LogUtils::LogWarning(QStringLiteral("Invalid username or password format!"));
        co_return;
    }
    // Awaited directly instead of going through OnLoginClick, whose guard would see this very task
    // running in _requestTask and send nothing.
    co_await LoginRequest(username, password);
}

// Both strings are taken by value, since the coroutine outlives the locals of OnLoginClick that
// they come from.
Platform::FrameTask Login::LoginRequest(QString username, QString password)
{
    // Lives until the coroutine ends, so each early co_return below also releases the button.
    const BusyButton busy(loginButton, QStringLiteral("登录中…"));
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("password"), password}};
    LogUtils::Log(QStringLiteral("Sending request to: ") + AccountApi::Url(Latin(API_ENDPOINT)));
    LogUtils::Log(QStringLiteral("Request body: ")
                  + AccountApi::MaskedBodyText(body, {QStringLiteral("password")}));
    auto request = AccountApi::Post(Latin(API_ENDPOINT), body);
    co_await request;
    if (AccountApi::IsTransportFailure(*request)) {
        AccountApi::ReportTransportFailure(QStringLiteral("Login request failed: "), *request);
        co_return;
    }
    LogUtils::Log(QStringLiteral("Login Response: ") + request->Text());
    const auto reply = AccountApi::ParseReply(request->Text());
    if (!reply) {
        co_return;
    }
    if (reply->IsSuccess()) {
        if (!reply->HasDataObject()) {
            co_return;
        }
        const QJsonObject data = reply->data.toObject();
        const int id = data.value(QStringLiteral("id")).toInt();
        const QString serviceName = data.value(QStringLiteral("username")).toString();
        // A missing or non-boolean flag reads as false, and the region popup then stays closed.
        const bool verified = data.value(QStringLiteral("isVerified")).toBool(false);
        // SaveUserInfo runs before the region popup opens. GameLoginLine::Send later takes the
        // name and password from storage, not from this form, so the account has to be handed over
        // first.
        _credentialTask
            = StartTask(KeepPassword(SaveUserInfo(id, serviceName, username, password, verified)));
        AccountApi::ShowToast(QStringLiteral("登录成功！"));
        if (verified) {
            if (PopupManger *popups = PopupManger::Instance()) {
                popups->OpenPopup(QStringLiteral("选择大区"));
            }
        }
        LogUtils::LogFormat(QStringLiteral("Login successful! User ID: {0}, Username: {1}, "
                                           "Verified: {2}"),
                            id,
                            serviceName,
                            verified ? QStringLiteral("True") : QStringLiteral("False"));
    } else if (reply->code == 500 && reply->message == QStringLiteral("用户未实名认证")) {
        // This case needs both code 500 and exactly this message; a 500 with other text falls to
        // the general failure below, so a reworded message would no longer open the verification
        // popup. No account data is read from the reply, hence id 0 and the typed name in both
        // places.
        _credentialTask = StartTask(KeepPassword(SaveUserInfo(0, username, username, password, false)));
        AccountApi::ShowToast(QStringLiteral("请完成实名认证"));
        if (PopupManger *popups = PopupManger::Instance()) {
            popups->OpenPopup(QStringLiteral("实名认证"));
        }
        LogUtils::Log(QStringLiteral("Opening verification popup due to unverified user"));
    } else {
        AccountApi::ShowToast(QStringLiteral("登录失败：") + reply->message);
        LogUtils::LogError(QStringLiteral("Login failed! Message: ") + reply->message);
    }
}

void Login::OnRegisterClick()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->OpenPopup(QStringLiteral("注册"));
    }
}

void Login::OnJoinQQGroupClick()
{
    if (!Platform::UrlOpener::Open(QString::fromUtf8(QQ_GROUP_URL))) {
        LogUtils::LogWarning(QStringLiteral("The chat group address could not be opened."));
        AccountApi::ShowToast(QStringLiteral("无法打开交流群链接，请稍后重试"));
    }
}

void Login::InitTapSDK()
{
    GameLauncher *launcher = GameLauncher::Instance();
    // Start gets here only when IsPlatformBuild has already found the record; the check covers
    // calls from elsewhere. The kit then stays uninitialized.
    if (!launcher || !launcher->gameConfig()) {
        return;
    }
    Platform::PlatformKit::Options options;
    options.clientId = launcher->gameConfig()->TapClientId();
    options.clientToken = launcher->gameConfig()->TapClientToken();
    options.region = QStringLiteral("CN");
    options.language = QStringLiteral("zh_Hans");
    options.logging = true;
    Platform::PlatformKit::Current().Initialize(options);
}

void Login::OnTapLoginClick()
{
    _requestTask = StartTask(TapPlatformLogin());
}

// Covers only the kit's side of the log-in. Success yields a union id, which TapLogin exchanges
// for a game account; a cancel or an error ends here with a toast and sends nothing to the account
// service.
Platform::FrameTask Login::TapPlatformLogin()
{
    auto login = Platform::PlatformKit::Current().LogIn({kTapScope});
    co_await login;
    switch (login->outcome) {
    case Platform::PlatformKit::LoginOutcome::Success:
        LogUtils::Log(QStringLiteral("TapTap登录成功，当前用户 ID：") + login->account.unionId);
        // Puts the follow-up request into _requestTask in place of this task, so a tap on the
        // ordinary log-in button is held back until that request has finished too.
        TapLogin(login->account.unionId);
        break;
    case Platform::PlatformKit::LoginOutcome::Cancelled:
        LogUtils::Log(QStringLiteral("用户取消登录"));
        AccountApi::ShowToast(QStringLiteral("已取消 TapTap 登录"));
        break;
    case Platform::PlatformKit::LoginOutcome::Error:
        LogUtils::Log(
            LogUtils::Format(QStringLiteral("登录失败，出现异常：{0}"), {login->errorText}));
        // A build without the kit says so: trying again would not help.
        AccountApi::ShowToast(Platform::PlatformKit::Current().IsAvailable()
                                  ? QStringLiteral("TapTap 登录失败")
                                  : QStringLiteral("TapTap 登录失败：") + login->errorText);
        break;
    }
}

void Login::OnTapDynamicLoginClick()
{
    const Manager::MomentManager *moments = Manager::MomentManager::Instance();
    QString error;
    // Without a MomentManager the kit gets an empty scene id. When it returns false, its reason
    // goes both to the log and into the toast.
    if (!Platform::PlatformKit::Current().OpenCommunity(moments ? moments->communitySceneId
                                                                : QString(),
                                                        &error)) {
        LogUtils::LogWarning(QStringLiteral("Community feed not opened: ") + error);
        AccountApi::ShowToast(QStringLiteral("无法打开 TapTap 社区：") + error);
    }
}

void Login::OnUpdateAnnouncementClick()
{
    // The button is hidden outside the platform build, and this check makes a direct call do
    // nothing there as well.
    if (!IsPlatformBuild()) {
        return;
    }
    LogUtils::Log(QStringLiteral("Opening update announcement..."));
    if (Manager::MomentManager *moments = Manager::MomentManager::Instance()) {
        moments->OpenUpdateAnnouncement();
    } else {
        LogUtils::LogWarning(QStringLiteral("No MomentManager for the update announcement"));
    }
}

void Login::TapLogin(const QString &tapAccount)
{
    _requestTask = StartTask(TapLoginRequest(tapAccount));
}

// Trades the kit's account id for a name and password from the service, then continues as an
// ordinary log-in with them. Saving the account and choosing the popup are therefore left to
// LoginRequest.
Platform::FrameTask Login::TapLoginRequest(QString tapAccount)
{
    const QJsonObject body{{QStringLiteral("tapAccount"), tapAccount}};
    LogUtils::Log(QStringLiteral("Sending TAP login request to: ")
                  + AccountApi::Url(Latin(TAP_LOGIN_ENDPOINT)));
    LogUtils::Log(QStringLiteral("Request body: ") + AccountApi::BodyText(body));
    auto request = AccountApi::Post(Latin(TAP_LOGIN_ENDPOINT), body);
    co_await request;
    if (AccountApi::IsTransportFailure(*request)) {
        AccountApi::ShowToast(QStringLiteral("网络连接失败，请检查网络设置"));
        LogUtils::LogError(QStringLiteral("TAP login request failed: ") + request->ErrorText());
        co_return;
    }
    const auto reply = AccountApi::ParseReply(request->Text());
    if (!reply) {
        co_return;
    }
    if (LogUtils::IsDebugMode()) {
        QJsonObject shown{{QStringLiteral("code"), reply->code},
                          {QStringLiteral("message"), reply->message}};
        // data is a copy, so masking the password for the log leaves the reply intact; the real
        // one is read from reply->data further down.
        QJsonObject data = reply->data.toObject();
        if (data.contains(QStringLiteral("password"))) {
            data.insert(QStringLiteral("password"), QStringLiteral("******"));
        }
        shown.insert(QStringLiteral("data"), data);
        LogUtils::Log(QStringLiteral("TAP Login Response: ") + AccountApi::BodyText(shown));
    }
    if (reply->IsSuccess() && reply->HasDataObject()) {
        const QJsonObject data = reply->data.toObject();
        const QString username = data.value(QStringLiteral("username")).toString();
        const QString password = data.value(QStringLiteral("password")).toString();
        // Filling the fields is for display and later taps. The log-in below uses the local
        // strings, so it works even if a field is missing.
        if (Platform::InputField *input = usernameInput.Get()) {
            input->SetText(username);
        }
        if (Platform::InputField *input = passwordInput.Get()) {
            input->SetText(password);
        }
        // The log-in is this request's own next step: the one-request-at-a-time guard of a tap
        // would see this task still running and send nothing.
        if (!ValidateInput(username, password)) {
            LogUtils::LogWarning(QStringLiteral("Invalid username or password format!"));
            co_return;
        }
        co_await LoginRequest(username, password);
    } else if (!reply->IsSuccess()) {
        AccountApi::ShowToast(QStringLiteral("TapTap账号登录失败：") + reply->message);
        LogUtils::LogError(QStringLiteral("TAP login failed! Message: ") + reply->message);
    }
}

} // namespace UI::Example
