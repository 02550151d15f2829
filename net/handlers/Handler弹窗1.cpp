/*
 * Shows a server-defined dialog with a title and buttons. Handle filters the message and starts
 * Show, which parses it, finds or opens the popup, waits a frame and calls Apply to fill it. The
 * parsed response lives in the coroutine across that wait. Every button gets the same close
 * callback, which finds the dialog by its key.
 */
#include "net/handlers/Handler弹窗1.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "logview/MainPlay.h"
#include "net/handlers/HandlerContext.h"
#include "platform/engine/ScreenObject.h"
#include "popups/DialogPrefabController.h"
#include "popups/PopupManger.h"
#include "text/AnsiToRichTextConverter.h"

#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Manager::Factories::Handlers {
namespace {

QString Key()
{
    return QString::fromUtf8(Handler弹窗1::POPUP_KEY);
}

// Looks the popup up at the moment of the click, so the button callbacks need no pointer to a
// dialog that may already be gone.
void CloseDialog()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopupByKey(Key());
    }
}

} // namespace

// Throws when the envelope or its "data" is not an object; Show catches this and logs it. Anything
// missing further down is tolerated and keeps an empty or zero value.
Handler弹窗1::DialogResponse Handler弹窗1::ParseResponse(const QString &envelope)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(envelope.toUtf8(), &error);
    if (!document.isObject()) {
        // Valid JSON of another kind, such as an array, leaves the parse error at NoError, so a
        // fixed text explains the refusal instead.
        throw std::runtime_error(error.error != QJsonParseError::NoError
                                     ? error.errorString().toStdString()
                                     : "the envelope is not an object");
    }
    const QJsonObject root = document.object();
    const QJsonValue dataValue = root.value(QStringLiteral("data"));
    if (!dataValue.isObject()) {
        throw std::runtime_error("the envelope has no data object");
    }
    const QJsonObject data = dataValue.toObject();
    DialogResponse response;
    // The code goes through Text and may be a number. The fields below are read strictly: a title
    // sent as 5 becomes an empty string.
    response.code = HandlerContext::Text(root, QStringLiteral("code"));
    response.data.title = data.value(QStringLiteral("title")).toString();
    response.data.number = data.value(QStringLiteral("number")).toInt();
    for (const QJsonValue &element : data.value(QStringLiteral("buttons")).toArray()) {
        // Elements that are not objects are skipped, but an object without "command" or "name"
        // still yields a button with empty text in that place.
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject button = element.toObject();
        response.data.buttons.push_back({button.value(QStringLiteral("command")).toString(),
                                         button.value(QStringLiteral("name")).toString()});
    }
    return response;
}

void Handler弹窗1::Handle(const QString &message)
{
    if (!HandlerContext::InPlayScene()) {
        return;
    }
    if (LogUtils::IsDebugMode()) {
        LogUtils::Log(QStringLiteral("弹窗1 Handler: ") + message);
    }
    if (message.isEmpty()) {
        return;
    }
    HandlerContext::Dispatcher().StartTask(Show(message));
}

Platform::FrameTask Handler弹窗1::Show(QString envelope)
{
    // Read first: a payload that is no dialog opens nothing.
    DialogResponse response;
    try {
        response = ParseResponse(envelope);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error parsing dialog data: ")
                           + QString::fromUtf8(ex.what()));
        co_return;
    }
    Platform::WeakRef<Platform::ScreenObject> popup;
    PopupManger *popups = PopupManger::Instance();
    // An open dialog is reused and given new content. If the key counts as open but the lookup
    // gives null, nothing is opened and the check after the wait logs it.
    if (popups && popups->IsPopupOpen(Key())) {
        if (Platform::ScreenObject *open = popups->GetPopupByKey(Key())) {
            popup = open->Ref();
        }
    } else {
        LogUtils::LogError(QStringLiteral("Cannot find dialog with key: ") + Key());
        if (MainPlay *play = MainPlay::Instance()) {
            if (Platform::ScreenObject *opened = play->OpenPopupInCoverPlan(Key())) {
                popup = opened->Ref();
            }
        }
    }
    // The popup may close during this frame, so the weak reference is resolved again afterwards.
    co_await Platform::NextFrame{};
    if (Platform::ScreenObject *target = popup.Get()) {
        Apply(*target, response);
    } else {
        LogUtils::LogError(QStringLiteral("Dialog ") + Key() + QStringLiteral(" not available."));
    }
    co_await Platform::NextFrame{};
}

void Handler弹窗1::Apply(Platform::ScreenObject &popup, const DialogResponse &response)
{
    auto *dialog
        = popup.GetComponentInChildren<DialogPrefabController>(Platform::IncludeInactive::Yes);
    if (!dialog) {
        LogUtils::LogError(QStringLiteral("Dialog ") + Key()
                           + QStringLiteral(" has no DialogPrefabController."));
        return;
    }
    std::vector<DialogPrefabController::ButtonData> buttons;
    const auto close = [](const QString &) { CloseDialog(); };
    for (const DialogButton &button : response.data.buttons) {
        // Tested before adding, so the limit covers only the server's buttons; the close button
        // comes on top, and the dialog can receive MAX_BUTTONS + 1. The break also keeps the
        // warning to one per message.
        if (int(buttons.size()) >= MAX_BUTTONS) {
            LogUtils::LogWarning(QStringLiteral("弹窗1 Handler: %1 buttons sent; only the first %2 "
                                                "are shown")
                                     .arg(response.data.buttons.size())
                                     .arg(MAX_BUTTONS));
            break;
        }
        // The order here is name, then command, the reverse of the order in which ParseResponse
        // fills a DialogButton.
        buttons.push_back({button.name, button.command, close});
    }
    // Whatever the server sent, the dialog can always be closed.
    buttons.push_back({QStringLiteral("关闭"), QString(), close});
    // Only the title is converted from ANSI to rich text; button names are passed on as they came.
    dialog->SetContent(AnsiToRichTextConverter::Convert(response.data.title),
                       buttons,
                       false,
                       QString());
    // The count includes the added close button: two buttons from the server are logged as 3.
    LogUtils::LogFormat(QStringLiteral("Dialog shown with {0} buttons"), int(buttons.size()));
}

} // namespace Manager::Factories::Handlers
