/*
 * Collects a legal name and card number, posts them with the stored login name, and records a
 * positive answer in the preferences. The button and the form keys both lead to OnVerifyClick,
 * which validates, checks the login name and starts VerifyRequest as a coroutine unless one is
 * still running. VerifyRequest returns early on each failure, so the flag is saved and the popups
 * change only when the reply says verified. The masking helpers are static and serve only the
 * debug log; the request itself carries the real values.
 */
#include "account/Verify.h"

#include "account/AccountApi.h"
#include "account/AccountInput.h"
#include "account/AccountPreferences.h"
#include "account/BusyButton.h"
#include "account/FormKeys.h"
#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/net/WebRequest.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/PopupManger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace UI::Example {

namespace {

QString StoredLoginName()
{
    return Platform::PreferenceStore::GetString(
        QString::fromLatin1(AccountPreferences::LOGIN_NAME));
}

} // namespace

QString Verify::NoticeText()
{
    const QStringList lines{
        QStringLiteral("江湖告示："),
        QString(),
        QStringLiteral("【缘由】"),
        QStringLiteral(
            "承蒙阁下青睐，欲入我派修习武艺。然国法所需，习武之人需先验明正身，以正道统。"),
        QString(),
        QStringLiteral("【说明】"),
        QStringLiteral("• 依据《网络游戏管理暂行办法》规定，游戏用户需完成实名认证。"),
        QStringLiteral("• 阁下所提供的信息将经由国家权威部门认证，绝不作他用。"),
        QStringLiteral("• 个人信息将经特殊加密存储，不予外传，请阁下放心。"),
        QString(),
        QStringLiteral("【注意】"),
        QStringLiteral("• 请填写真实姓名及身份证号"),
        QStringLiteral("• 认证通过后方可继续江湖历练"),
        QStringLiteral("• 未满18岁的少侠将受到防沉迷系统的保护"),
        QString(),
        QStringLiteral(
            "我们承诺：阁下的信息将如同武林秘籍一般，严加保管。此举仅为遵循国法，以正道统。"),
    };
    // The separator goes between entries only, so each empty QString in the list becomes one blank
    // line and the text has no trailing line break.
    return lines.join(QStringLiteral("\r\n"));
}

QString Verify::ShownReply(const QString &replyText)
{
    QJsonDocument document = QJsonDocument::fromJson(replyText.toUtf8());
    // Malformed text gives a null document and a top-level array is not an object, so both end
    // here and only a length is returned.
    if (!document.isObject()) {
        // Not a reply the service would send; it could hold anything, so its text stays out.
        return QStringLiteral("(%1 characters, not JSON)").arg(replyText.size());
    }
    QJsonObject root = document.object();
    // A missing or non-object "data" gives an empty object here, so the loop below finds nothing
    // to mask in it.
    QJsonObject data = root.value(QStringLiteral("data")).toObject();
    for (const QString &field : {QStringLiteral("realName"), QStringLiteral("idCard")}) {
        if (root.contains(field)) {
            root.insert(field, QStringLiteral("******"));
        }
        if (data.contains(field)) {
            data.insert(field, QStringLiteral("******"));
        }
    }
    // `data` is a copy, so the masked version has to be put back. The check keeps a reply whose
    // "data" is null, text or absent from showing an object it never had.
    if (root.value(QStringLiteral("data")).isObject()) {
        root.insert(QStringLiteral("data"), data);
    }
    return AccountApi::BodyText(root);
}

QString Verify::MaskIdCard(const QString &idCard)
{
    // With one or two characters, keeping the first and last would reveal the whole value, so all
    // of it is starred. From three on the length is kept: "12345" becomes "1***5".
    if (idCard.size() <= 2) {
        return QString(idCard.size(), u'*');
    }
    return idCard.left(1) + QString(idCard.size() - 2, u'*') + idCard.right(1);
}

void Verify::Start()
{
    if (Platform::Button *b = verifyButton.Get()) {
        Platform::WeakRef<Verify> self = RefAs<Verify>();
        // The listener holds a weak reference, so a click that arrives after this component is
        // gone does nothing.
        b->onClick.AddListener([self] {
            if (Verify *verify = self.Get()) {
                verify->OnVerifyClick();
            }
        });
    }
    Platform::WeakRef<Verify> self = RefAs<Verify>();
    // The form keys share the button's handler, so validation and the one-request check apply to
    // both ways of submitting.
    FormKeys::Bind(*this, {realNameInput, idCardInput}, [self] {
        if (Verify *verify = self.Get()) {
            verify->OnVerifyClick();
        }
    });
    LogUtils::Log(QStringLiteral("Current Verify API URL: ")
                  + AccountApi::Url(QString::fromLatin1(API_ENDPOINT)));
    LogUtils::Log(QStringLiteral("Current username for verification: ") + StoredLoginName());
    if (Platform::RichTextLabel *text = descriptionText.Get()) {
        text->SetText(NoticeText());
    }
}

void Verify::OnDestroy()
{
    if (Platform::Button *b = verifyButton.Get()) {
        b->onClick.RemoveAllListeners();
    }
}

bool Verify::ValidateInput(const QString &realName, const QString &idCard)
{
    // An empty string means that both fields passed; otherwise the returned text is itself the
    // toast.
    const QString problem = AccountInput::CheckVerification(realName, idCard);
    if (problem.isEmpty()) {
        return true;
    }
    AccountApi::ShowToast(problem);
    return false;
}

void Verify::OnVerifyClick()
{
    // An input that is not set or no longer exists counts as empty text and goes through the same
    // validation.
    const QString realName = realNameInput ? realNameInput->text() : QString();
    const QString idCard = idCardInput ? idCardInput->text() : QString();
    if (!ValidateInput(realName, idCard)) {
        return;
    }
    // Read at each click rather than kept from Start, so a name stored in the meantime is the one
    // sent.
    const QString loginName = StoredLoginName();
    if (loginName.isEmpty()) {
        AccountApi::ShowToast(QStringLiteral("用户信息获取失败，请重新登录"));
        return;
    }
    // One request at a time: Enter pressed twice or a double tap sends one.
    if (_requestTask.IsRunning()) {
        return;
    }
    // This handle is what IsRunning checks on the next click, so the task must be stored here for
    // the check to work.
    _requestTask = StartTask(VerifyRequest(loginName, realName, idCard));
}

// The strings are taken by value because the coroutine outlives OnVerifyClick: its locals are gone
// by the time the request resumes, while these copies live in the coroutine frame.
Platform::FrameTask Verify::VerifyRequest(QString loginName, QString realName, QString idCard)
{
    // A named local, so it lives in the coroutine frame across the wait and is destroyed at
    // whichever co_return is reached.
    const BusyButton busy(verifyButton, QStringLiteral("认证中…"));
    const QString path = QString::fromLatin1(API_ENDPOINT);
    const QJsonObject body{{QStringLiteral("username"), loginName},
                           {QStringLiteral("realName"), realName},
                           {QStringLiteral("idCard"), idCard}};
    LogUtils::Log(QStringLiteral("Sending verify request to: ") + AccountApi::Url(path));
    if (LogUtils::IsDebugMode()) {
        // The legal name is never written to a log; the card number only masked.
        QJsonObject shown = body;
        shown.insert(QStringLiteral("realName"), QStringLiteral("******"));
        shown.insert(QStringLiteral("idCard"), MaskIdCard(idCard));
        LogUtils::Log(QStringLiteral("Request body: ") + AccountApi::BodyText(shown));
    }
    auto request = AccountApi::Post(path, body);
    co_await request;
    if (AccountApi::IsTransportFailure(*request)) {
        AccountApi::ReportTransportFailure(QStringLiteral("Verify request failed: "), *request);
        co_return;
    }
    const auto reply = AccountApi::ParseReply(request->Text());
    // Logged before the parse result is checked, so a reply that could not be parsed still leaves
    // a debug line.
    if (LogUtils::IsDebugMode()) {
        LogUtils::Log(QStringLiteral("Verify Response: ") + ShownReply(request->Text()));
    }
    if (!reply) {
        co_return;
    }
    if (!reply->IsSuccess()) {
        AccountApi::ShowToast(QStringLiteral("认证失败：") + reply->message);
        LogUtils::LogError(QStringLiteral("Verify failed! Message: ") + reply->message);
        co_return;
    }
    // A success without a data object is no proof of verification: treated as not verified.
    if (!reply->data.toObject().value(QStringLiteral("isVerified")).toBool(false)) {
        AccountApi::ShowToast(QStringLiteral("实名认证失败，请检查信息是否正确"));
        co_return;
    }
    // Stored and saved before any popup work, so the result is kept even when there is no popup
    // manager.
    Platform::PreferenceStore::SetInt(QString::fromLatin1(AccountPreferences::IS_VERIFIED), 1);
    Platform::PreferenceStore::Save();
    AccountApi::ShowToast(QStringLiteral("实名认证成功！"));
    PopupManger *popups = PopupManger::Instance();
    if (!popups) {
        co_return;
    }
    popups->ClosePopup(gameObject());
    popups->OpenPopup(QStringLiteral("选择大区"));
    // Iterates over a copy, because ClosePopup may change activePopups during the loop.
    const auto open = popups->activePopups;
    for (const auto &popup : open) {
        Platform::ScreenObject *object = popup.Get();
        // An entry may be gone or already awaiting destruction while still carrying the name;
        // skipping those lets the loop reach a live log-in popup.
        if (object && !object->IsPendingDestroy()
            && object->Name() == QString::fromUtf8(LOGIN_POPUP_NAME)) {
            popups->ClosePopup(object);
            break;
        }
    }
}

} // namespace UI::Example
