/*
 * Opens the announcement popup on Android, directly from Start when the popup manager exists and
 * otherwise from a task that waits for it.
 */
#include "popups/OpenAnnouncement.h"

#include "platform/device/AndroidBridge.h"
#include "popups/GameAnnouncement.h"
#include "popups/PopupManger.h"

void OpenAnnouncement::Start()
{
    if (!Platform::AndroidBridge::Current().IsAndroid()) {
        return;
    }
    if (PopupManger::Instance()) {
        Open();
    } else {
        (void)StartTask(OpenWhenManagerExists());
    }
}

Platform::FrameTask OpenAnnouncement::OpenWhenManagerExists()
{
    co_await Platform::WaitUntil{[] { return PopupManger::Instance() != nullptr; }};
    Open();
}

void OpenAnnouncement::Open()
{
    // Fetched again rather than passed in; without a manager the call does nothing.
    if (PopupManger *popups = PopupManger::Instance()) {
        (void)popups->OpenPopupWithoutBackground(QString::fromUtf8(GameAnnouncement::POPUP_NAME));
    }
}
