#include "app/StartScene.h"

#include "account/AccountTemplates.h"
#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "popups/OpenAnnouncement.h"
#include "popups/Popup.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"

namespace {

} // namespace

void StartScene::Build()
{
    if (!Platform::Templates::Has(QString::fromUtf8(AccountTemplates::kLogin))) {
        AccountTemplates::RegisterAll();
    }
    Platform::EventSystem::Ensure();
    {
        // Fields first, lifecycle after: the manager reads its catalogue when it wakes.
        Platform::Engine::ConstructionScope scope;
        if (PopupManger *running = PopupManger::Instance()) {
            running->AddToCatalogue(AccountTemplates::PopupNames());
        } else {
            Platform::ScreenObject *managerObject
                = Platform::Templates::Has(PopupTemplates::kPopupManager)
                      ? Platform::Templates::Instantiate(PopupTemplates::kPopupManager)
                      : nullptr;
            if (!managerObject) {
                managerObject = Platform::ScreenObject::Create(PopupTemplates::kPopupManager);
                PopupTemplates::BuildPopupManager(*managerObject);
            }
            managerObject->GetComponent<PopupManger>()->AddToCatalogue(
                AccountTemplates::PopupNames());
        }
    }

    Platform::ScreenObject *canvas = Platform::ScreenObject::Create(QStringLiteral("Canvas"));
    canvas->AddComponent<Platform::Canvas>();
    auto *scaler = canvas->AddComponent<Platform::CanvasScaler>();
    scaler->referenceResolution = QSizeF(1080, 1920);
    scaler->matchWidthOrHeight = 0; // a phone held upright: the width decides
    canvas->AddComponent<StartScene>();
    // The announcements greet the player at start-up on Android.
    canvas->AddComponent<OpenAnnouncement>();
    // First child, so that every popup and toast draws over it.
    Platform::Templates::Instantiate(QString::fromUtf8(AccountTemplates::kBackdrop), canvas);
}

void StartScene::Start()
{
    PopupManger *popups = PopupManger::Instance();
    if (!popups) {
        LogUtils::LogError(QStringLiteral("StartScene: no popup manager"));
        return;
    }
    Platform::ScreenObject *login
        = popups->OpenPopupWithoutBackground(QString::fromUtf8(LOGIN_POPUP));
    // The entry road starts here: Back must not close it and leave an empty screen.
    if (auto *popup = login ? login->GetComponent<Popup>() : nullptr) {
        popup->closesOnBack = false;
    }
}
