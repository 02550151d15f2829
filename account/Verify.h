#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class Button;
class InputField;
class RichTextLabel;
} // namespace Platform

namespace UI::Example {

// The real-name verification form (popup "实名认证"): sends the legal name and identity-card
// number for the name last typed on the log-in screen; on success it opens the server list and
// closes itself and the log-in screen.
class Verify final : public Platform::Component
{
public:
    static constexpr const char *API_ENDPOINT = "/api/users/verify";
    // The object name the open log-in popup carries.
    static constexpr const char *LOGIN_POPUP_NAME = "登录";

    // Scene settings.
    Platform::WeakRef<Platform::InputField> realNameInput;
    Platform::WeakRef<Platform::InputField> idCardInput;
    Platform::WeakRef<Platform::Button> verifyButton;
    Platform::WeakRef<Platform::RichTextLabel> descriptionText;

    void OnVerifyClick();
    // False (after its toast) when a field breaks a form rule.
    static bool ValidateInput(const QString &realName, const QString &idCard);
    // The notice shown above the form, lines joined by CR LF.
    [[nodiscard]] static QString NoticeText();
    // The identity-card number with all but its first and last characters hidden.
    [[nodiscard]] static QString MaskIdCard(const QString &idCard);
    // A reply as the debug log may show it: the legal name and card number masked wherever the
    // reply carries them; a reply that is not JSON is shown by its length only.
    [[nodiscard]] static QString ShownReply(const QString &replyText);

    [[nodiscard]] const Platform::TaskHandle &lastRequestTask() const { return _requestTask; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Platform::FrameTask VerifyRequest(QString loginName, QString realName, QString idCard);

    Platform::TaskHandle _requestTask;
};

} // namespace UI::Example
