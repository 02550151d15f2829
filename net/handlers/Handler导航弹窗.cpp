/*
 * Shows the navigation dialog a message describes. Handle tests the scene and the text, asks
 * NavigationDialog whether the message is readable, and then gives PanelFeed the popup key with a
 * callback that does the filling. The message is thus checked before any popup is touched.
 */
#include "net/handlers/Handler导航弹窗.h"

#include "launcher/LogUtils.h"
#include "net/handlers/HandlerContext.h"
#include "net/handlers/PanelFeed.h"
#include "platform/engine/ScreenObject.h"
#include "popups/NavigationDialog.h"
#include "popups/PopupManger.h"

#include <exception>

namespace Manager::Factories::Handlers {

void Handler导航弹窗::Handle(const QString &message)
{
    if (!HandlerContext::InPlayScene()) {
        return;
    }
    if (LogUtils::IsDebugMode()) {
        LogUtils::Log(QStringLiteral("导航弹窗 Handler: ") + message);
    }
    if (message.isEmpty()) {
        return;
    }
    // A payload that is no dialog opens nothing.
    if (QString problem; !NavigationDialog::IsReadable(message, &problem)) {
        LogUtils::LogError(QStringLiteral("Error parsing dialog data: ") + problem);
        return;
    }
    const QString key = QString::fromUtf8(NavigationDialog::POPUP_KEY);
    // A dialog that is not open is only logged; control goes on to PanelFeed::Start in both cases.
    if (PopupManger *popups = PopupManger::Instance(); !popups || !popups->IsPopupOpen(key)) {
        LogUtils::LogError(QStringLiteral("Cannot find dialog with key: ") + key);
    }
    // The message is captured by copy because the callback runs after Handle has returned, when
    // its reference may no longer be valid.
    PanelFeed::Start(key, [message](Platform::ScreenObject &object) {
        auto *dialog
            = object.GetComponentInChildren<NavigationDialog>(Platform::IncludeInactive::Yes);
        if (!dialog) {
            LogUtils::LogError(QStringLiteral("Popup 导航弹窗 has no NavigationDialog."));
            return;
        }
        // Being readable does not rule out a throw while the dialog builds itself, so the callback
        // logs that itself.
        try {
            dialog->ParseNavigationData(message);
        } catch (const std::exception &ex) {
            LogUtils::LogError(QStringLiteral("Error parsing dialog data: ")
                               + QString::fromUtf8(ex.what()));
        }
    });
}

} // namespace Manager::Factories::Handlers
