/*
 * Turns a skill page message into a filled panel, in steps spread over frames. Handle filters by
 * scene and emptiness and starts Feed; Feed gets the popup, waits a frame, finds the
 * SkillPageManager in it and only then parses the JSON. So an unreadable message still opens the
 * panel, and each failure is logged and ends the task.
 */
#include "net/handlers/Handlerskills_popup.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/HandlerContext.h"
#include "panels/SkillPageManager.h"
#include "platform/engine/ScreenObject.h"
#include "popups/PopupManger.h"
#include "logview/MainPlay.h"

#include <exception>

#include <QJsonDocument>
#include <QJsonObject>

namespace Manager::Factories::Handlers {

void Handlerskills_popup::Handle(const QString &message)
{
    if (!HandlerContext::InPlayScene()) {
        return;
    }
    if (LogUtils::IsDebugMode()) {
        LogUtils::Log(QStringLiteral("skills_popup Handler: ") + message);
    }
    if (message.isEmpty()) {
        return;
    }
    HandlerContext::Dispatcher().StartTask(Feed(message));
}

Platform::FrameTask Handlerskills_popup::Feed(QString message)
{
    const QString key = QString::fromUtf8(SkillPageManager::POPUP_KEY);
    // Only a weak reference is kept across the frame wait, because the popup can be closed
    // meanwhile and a raw pointer would then dangle.
    Platform::WeakRef<Platform::ScreenObject> popup;
    try {
        Platform::ScreenObject *found = nullptr;
        // When the key counts as open but the lookup yields null, the main container is not tried;
        // found stays null and the check after the wait reports it.
        if (PopupManger *popups = PopupManger::Instance(); popups && popups->IsPopupOpen(key)) {
            found = popups->GetPopupByKey(key);
        } else if (MainPlay *play = MainPlay::Instance()) {
            found = play->OpenPopupInMainPlan(key);
        }
        if (found) {
            popup = found->Ref();
        }
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Cannot open panel ") + key + QStringLiteral(": ")
                           + QString::fromUtf8(ex.what()));
        co_return;
    }
    co_await Platform::NextFrame{};
    Platform::ScreenObject *object = popup.Get();
    auto *panel
        = object ? object->GetComponentInChildren<SkillPageManager>(Platform::IncludeInactive::Yes)
                 : nullptr;
    // Covers two cases with one message: the popup is gone or was never obtained, or it holds no
    // SkillPageManager.
    if (!panel) {
        LogUtils::LogError(QStringLiteral("Panel ") + key
                           + QStringLiteral(" has no SkillPageManager; page dropped."));
        co_return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (!document.isObject()) {
        LogUtils::LogError(QStringLiteral("Error parsing skill page: ") + error.errorString());
        co_return;
    }
    try {
        // A missing or non-object "data" becomes an empty object here, so FromJson is still called
        // and the panel is still initialized.
        panel->InitializeSkillPage(
            SkillPageData::FromJson(document.object().value(QLatin1String("data")).toObject()));
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error feeding panel ") + key + QStringLiteral(": ")
                           + QString::fromUtf8(ex.what()));
    }
    co_await Platform::NextFrame{};
}

} // namespace Manager::Factories::Handlers
