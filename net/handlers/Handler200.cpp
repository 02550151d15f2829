/*
 * Acts on two exact log-in texts: one replaces the active scene with the play scene, the other
 * opens character creation. The weak reference to that popup lasts between messages, so a repeated
 * request can find it still open and leave it alone.
 */
#include "net/handlers/Handler200.h"

#include "launcher/LogUtils.h"
#include "net/handlers/HandlerContext.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "popups/Popup.h"
#include "popups/PopupManger.h"

#include <stdexcept>

namespace Manager::Factories::Handlers {

void Handler200::Act(const QString &msg, const QString &envelope)
{
    Q_UNUSED(envelope);
    if (msg == QStringLiteral("登录成功")) {
        Platform::Engine &engine = Platform::Engine::Current();
        const QString playScene = QString::fromLatin1(HandlerContext::PLAY_SCENE);
        // A repeated success while already in the play scene must not unload and reload it.
        if (engine.ActiveSceneName() == playScene) {
            return;
        }
        // Unloading first would leave the player on an empty screen if the play scene
        // could not be loaded.
        if (!engine.HasScene(playScene)) {
            throw std::runtime_error("the play scene is not registered");
        }
        engine.UnloadScene(engine.ActiveSceneName());
        engine.LoadScene(playScene);
    } else if (msg == QStringLiteral("建立角色")) {
        PopupManger *popups = PopupManger::Instance();
        if (!popups) {
            throw std::runtime_error("PopupManger not found");
        }
        // A new popup is opened when the reference is empty, its object awaits destruction or its
        // Popup is closing. An object without a Popup component does not count as open.
        if (Platform::ScreenObject *open = _creation.Get(); open && !open->IsPendingDestroy()) {
            const Popup *popup = open->GetComponent<Popup>();
            if (!popup || !popup->IsClosing()) {
                return;
            }
        }
        if (Platform::ScreenObject *opened
            = popups->OpenPopupWithoutBackground(QStringLiteral("创建角色"))) {
            _creation = opened->Ref();
        }
    }
}

} // namespace Manager::Factories::Handlers
