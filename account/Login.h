#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <QString>

#include <memory>

namespace Platform {
class CredentialJob;
class Button;
class InputField;
class RichTextLabel;
} // namespace Platform

namespace UI::Example {

// The log-in screen of the start scene (popup "登录"): checks the game version when it starts,
// logs in with the typed name and password, and opens registration, verification or the
// server list as the account service answers.
class Login final : public Platform::Component
{
public:
    static constexpr const char *API_ENDPOINT = "/api/users/login";
    static constexpr const char *VERSION_CHECK_URL = "/api/users/latest-version";
    static constexpr const char *TAP_LOGIN_ENDPOINT = "/api/users/tap-login";
    // The players' chat group on the QQ messenger and the regulatory filing number: values of
    // this build.
    static constexpr const char *QQ_GROUP_URL = "https://qm.qq.com/q/mudclient";
    static constexpr const char *FILING_NUMBER = "未备案（开发版本）";

    // Scene settings.
    Platform::WeakRef<Platform::InputField> usernameInput;
    Platform::WeakRef<Platform::InputField> passwordInput;
    Platform::WeakRef<Platform::Button> loginButton;
    Platform::WeakRef<Platform::Button> registerButton;
    Platform::WeakRef<Platform::Button> joinQQGroupButton;
    Platform::WeakRef<Platform::Button> tapLoginButton;
    Platform::WeakRef<Platform::Button> updateAnnouncementButton;
    Platform::WeakRef<Platform::Button> tapDynamicLoginButton;
    Platform::WeakRef<Platform::RichTextLabel> versionText;

    void OnLoginClick();
    void OnRegisterClick();
    void OnJoinQQGroupClick();
    void OnTapLoginClick();
    void OnTapDynamicLoginClick();
    void OnUpdateAnnouncementClick();
    // Turns a platform account into the game account's credentials and logs in with them.
    void TapLogin(const QString &tapAccount);
    void InitTapSDK();

    // The job keeps the password in the keyring; see AccountPreferences::Save.
    static std::shared_ptr<Platform::CredentialJob> SaveUserInfo(int userId,
                             const QString &username,
                             const QString &loginName,
                             const QString &password,
                             bool isVerified);
    // False (after its toast) when the pair breaks a form rule.
    static bool ValidateInput(const QString &username, const QString &password);

    // The running version check and log-in requests, for tests that wait on them.
    [[nodiscard]] const Platform::TaskHandle &versionCheckTask() const { return _versionTask; }
    [[nodiscard]] const Platform::TaskHandle &lastRequestTask() const { return _requestTask; }
    // Fetching the stored password into the form, and keeping the typed one after a log-in.
    [[nodiscard]] const Platform::TaskHandle &credentialTask() const { return _credentialTask; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Platform::FrameTask CheckVersion();
    Platform::FrameTask FillStoredPassword(QString loginName);
    Platform::FrameTask LoginOncePasswordKnown();
    Platform::FrameTask KeepPassword(std::shared_ptr<Platform::CredentialJob> write);
    Platform::FrameTask LoginRequest(QString username, QString password);
    Platform::FrameTask TapLoginRequest(QString tapAccount);
    Platform::FrameTask TapPlatformLogin();
    void Bind(const Platform::WeakRef<Platform::Button> &button, void (Login::*action)());
    [[nodiscard]] bool IsPlatformBuild() const;

    Platform::TaskHandle _versionTask;
    Platform::TaskHandle _requestTask;
    Platform::TaskHandle _credentialTask;
    Platform::TaskHandle _fillTask; // the stored password on its way into the form
};

} // namespace UI::Example
