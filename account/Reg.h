#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class Button;
class InputField;
} // namespace Platform

namespace UI::Example {

// The registration form (popup "注册"): asks for the password twice, creates the account and
// closes itself, leaving the new name in the log-in form beneath. Nothing is stored.
class Reg final : public Platform::Component
{
public:
    static constexpr const char *API_ENDPOINT = "/api/users/register";

    // Scene settings.
    Platform::WeakRef<Platform::InputField> usernameInput;
    Platform::WeakRef<Platform::InputField> passwordInput;
    Platform::WeakRef<Platform::InputField> confirmPasswordInput; // the password typed again
    Platform::WeakRef<Platform::Button> registerButton;
    Platform::WeakRef<Platform::Button> loginButton;

    void OnRegisterClick();
    // Back to the log-in screen: closes this popup.
    void OnLoginClick();
    // False (after its toast) when the pair breaks a form rule.
    static bool ValidateInput(const QString &username, const QString &password);

    [[nodiscard]] const Platform::TaskHandle &lastRequestTask() const { return _requestTask; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Platform::FrameTask RegisterRequest(QString username, QString password);
    // Puts the new account's name into the open log-in form, whose password field it empties.
    void FillLoginForm(const QString &username);

    Platform::TaskHandle _requestTask;
};

} // namespace UI::Example
