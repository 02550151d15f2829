/*
 * Checks the registration form, posts the new account and hands its name to the log-in form. The
 * register button and the form keys both lead to OnRegisterClick, which starts RegisterRequest
 * only once its checks pass. A success fills the log-in form and closes this popup, while a
 * failure leaves the form open for another try. The task handle links the two: while it runs,
 * further submits are dropped.
 */
#include "account/Reg.h"

#include "account/AccountApi.h"
#include "account/BusyButton.h"
#include "account/FormKeys.h"
#include "account/Login.h"
#include "launcher/LogUtils.h"
#include "platform/engine/ScreenObject.h"
#include "platform/net/WebRequest.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "popups/PopupManger.h"

#include <QJsonObject>

namespace UI::Example {

void Reg::Start()
{
    // The listeners hold a weak reference, so a click that arrives after this component is gone
    // finds null instead of a dead object.
    Platform::WeakRef<Reg> self = RefAs<Reg>();
    if (Platform::Button *b = registerButton.Get()) {
        b->onClick.AddListener([self] {
            if (Reg *reg = self.Get()) {
                reg->OnRegisterClick();
            }
        });
    }
    if (Platform::Button *b = loginButton.Get()) {
        b->onClick.AddListener([self] {
            if (Reg *reg = self.Get()) {
                reg->OnLoginClick();
            }
        });
    }
    FormKeys::Bind(*this, {usernameInput, passwordInput, confirmPasswordInput}, [self] {
        if (Reg *reg = self.Get()) {
            reg->OnRegisterClick();
        }
    });
}

void Reg::OnDestroy()
{
    for (const auto &button : {registerButton, loginButton}) {
        if (Platform::Button *b = button.Get()) {
            b->onClick.RemoveAllListeners();
        }
    }
}

bool Reg::ValidateInput(const QString &username, const QString &password)
{
    // Uses the log-in form's own rule, so a pair accepted here also passes the check there.
    return Login::ValidateInput(username, password);
}

void Reg::OnRegisterClick()
{
    const QString username = usernameInput ? usernameInput->text() : QString();
    const QString password = passwordInput ? passwordInput->text() : QString();
    if (!ValidateInput(username, password)) {
        LogUtils::LogWarning(QStringLiteral("Invalid username or password format!"));
        return;
    }
    // Where the scene has no repeat field, the password is compared with itself and the check
    // passes.
    const QString again = confirmPasswordInput ? confirmPasswordInput->text() : password;
    if (again != password) {
        AccountApi::ShowToast(QStringLiteral("两次输入的密码不一致"));
        return;
    }
    // One request at a time: Enter pressed twice or a double tap sends one.
    if (_requestTask.IsRunning()) {
        return;
    }
    _requestTask = StartTask(RegisterRequest(username, password));
}

void Reg::FillLoginForm(const QString &username)
{
    PopupManger *popups = PopupManger::Instance();
    if (!popups) {
        return;
    }
    for (const auto &popup : popups->activePopups) {
        Platform::ScreenObject *object = popup.Get();
        // A popup reference may be dead or its object may be awaiting destruction; both count as
        // no form. The first live log-in form is filled and the search ends.
        Login *login = object && !object->IsPendingDestroy() ? object->GetComponent<Login>()
                                                              : nullptr;
        if (!login) {
            continue;
        }
        if (Platform::InputField *input = login->usernameInput.Get()) {
            input->SetText(username);
        }
        if (Platform::InputField *input = login->passwordInput.Get()) {
            input->SetText(QString());
        }
        return;
    }
}

void Reg::OnLoginClick()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopup(gameObject());
    }
}

// The strings are taken by value because the coroutine outlives OnRegisterClick, whose locals
// would be gone after the first co_await.
Platform::FrameTask Reg::RegisterRequest(QString username, QString password)
{
    // A named object lives in the coroutine frame until the request ends, on whichever path; a
    // temporary would end on this same line.
    const BusyButton busy(registerButton, QStringLiteral("注册中…"));
    const QString path = QString::fromLatin1(API_ENDPOINT);
    const QJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("password"), password}};
    LogUtils::Log(QStringLiteral("Sending register request to: ") + AccountApi::Url(path));
    LogUtils::Log(QStringLiteral("Request body: ")
                  + AccountApi::MaskedBodyText(body, {QStringLiteral("password")}));
    auto request = AccountApi::Post(path, body);
    co_await request;
    if (AccountApi::IsTransportFailure(*request)) {
        AccountApi::ReportTransportFailure(QStringLiteral("Register request failed: "), *request);
        co_return;
    }
    LogUtils::Log(QStringLiteral("Register Response: ") + request->Text());
    const auto reply = AccountApi::ParseReply(request->Text());
    if (!reply) {
        co_return;
    }
    if (reply->IsSuccess()) {
        AccountApi::ShowToast(QStringLiteral("注册成功！"));
        const QJsonObject data = reply->data.toObject();
        LogUtils::LogFormat(QStringLiteral("Register successful! User ID: {0}, Username: {1}"),
                            data.value(QStringLiteral("id")).toInt(),
                            data.value(QStringLiteral("username")).toString());
        // The name goes in before this popup closes itself. It is the name as typed, not the one
        // in the reply.
        FillLoginForm(username);
        OnLoginClick();
    } else {
        AccountApi::ShowToast(QStringLiteral("注册失败：") + reply->message);
        LogUtils::LogError(QStringLiteral("Register failed! Message: ") + reply->message);
    }
}

} // namespace UI::Example
