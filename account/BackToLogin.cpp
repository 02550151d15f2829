#include "account/BackToLogin.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/ScreenObject.h"
#include "popups/PopupManger.h"

void BackToLogin::Go()
{
    // A half-finished entry must not leave a connection behind: the next press of the
    // enter-game button would find it open and stay greyed out.
    if (Manager::SocketManager *socket = Manager::SocketManager::Instance()) {
        socket->Disconnect();
    }
    PopupManger *popups = PopupManger::Instance();
    if (!popups) {
        LogUtils::LogError(QStringLiteral("BackToLogin: no popup manager"));
        return;
    }
    const QString loginName = QString::fromUtf8(LOGIN_POPUP_NAME);
    Platform::ScreenObject *login = nullptr;
    for (const auto &ref : popups->activePopups) {
        Platform::ScreenObject *popup = ref.Get();
        if (popup && !popup->IsPendingDestroy() && popup->Name() == loginName) {
            login = popup;
        }
    }
    popups->CloseAllPopups(login);
    if (!login) {
        popups->OpenPopupWithoutBackground(loginName);
    }
}
