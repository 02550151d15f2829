/*
 * Applies a one-item change to an open backpack. Handle checks the scene, the message and the
 * popup on arrival, and Apply waits a frame before giving the envelope to the controller. A popup
 * that is not open is a normal case, so the change is dropped without a log entry.
 */
#include "net/handlers/Handlerupdate_obj_data.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/HandlerContext.h"
#include "panels/BackpackController.h"
#include "platform/engine/ScreenObject.h"
#include "popups/PopupManger.h"

namespace Manager::Factories::Handlers {

void Handlerupdate_obj_data::Handle(const QString &message)
{
    if (!HandlerContext::InPlayScene()) {
        return;
    }
    if (LogUtils::IsDebugMode()) {
        LogUtils::Log(QStringLiteral("update_obj_data Handler: ") + message);
    }
    if (message.isEmpty()) {
        return;
    }
    const QString key = QString::fromUtf8(BackpackController::POPUP_KEY);
    PopupManger *popups = PopupManger::Instance();
    if (!popups || !popups->IsPopupOpen(key)) {
        return;
    }
    if (Platform::ScreenObject *popup = popups->GetPopupByKey(key)) {
        // The task is bound to the popup found now, by weak reference. One that closes during the
        // wait gets nothing, and another opened under the same key in that time is not looked up.
        HandlerContext::Dispatcher().StartTask(Apply(popup->Ref(), message));
    }
}

Platform::FrameTask Handlerupdate_obj_data::Apply(Platform::WeakRef<Platform::ScreenObject> popup,
                                                  QString envelope)
{
    co_await Platform::NextFrame{};
    Platform::ScreenObject *target = popup.Get();
    if (auto *panel = target ? target->GetComponentInChildren<BackpackController>(
                          Platform::IncludeInactive::Yes)
                             : nullptr) {
        panel->UpdateItemAmount(envelope);
    }
}

} // namespace Manager::Factories::Handlers
