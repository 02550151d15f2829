/*
 * Runs the review request: one surviving instance waits, shows a dialog with two buttons and
 * records the answer in the preference store. Start launches the wait, RemindLater checks the
 * stored key, and ShowRatingDialog fills the dialog, whose buttons lead to OpenTapRating or
 * MarkAsReminded. Both buttons end in the same stored key, except that a review page that fails to
 * open leaves it unset, so a later run asks again.
 */
#include "account/RatingManager.h"

#include "launcher/LogUtils.h"
#include "platform/device/PlatformKit.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"
#include "popups/DialogPrefabController.h"
#include "popups/PopupManger.h"
#include "logview/MainPlay.h"

#include <vector>

#include <QStringList>

namespace Manager {
namespace {

// Finding, opening and closing the dialog share this key, so they address the same popup.
const QString kDialogKey = QString::fromUtf8(RatingManager::DIALOG_KEY);

void CloseDialog()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopupByKey(kDialogKey);
    }
}

} // namespace

void RatingManager::Awake()
{
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->DontDestroyOnLoad();
}

void RatingManager::Start()
{
    // The flag keeps a repeated Start from launching a second wait, and a duplicate that Awake has
    // given up launches none.
    if (instance != this || isInitialized) {
        return;
    }
    (void)StartTask(RemindLater());
    isInitialized = true;
}

void RatingManager::OnDestroy()
{
    if (instance == this) {
        instance = nullptr;
    }
}

Platform::FrameTask RatingManager::RemindLater()
{
    co_await Platform::WaitSeconds{REMINDER_DELAY_SECONDS};
    // The key is read after the wait, not before it, so an answer given during those 300 seconds
    // already suppresses the dialog. Only the key's presence counts, not its value.
    if (!Platform::PreferenceStore::HasKey(QString::fromLatin1(PREF_HAS_RATING_REMINDED))) {
        ShowRatingDialog();
    }
}

QString RatingManager::RatingText()
{
    // Five entries, the second and fourth empty, so the joined text is three paragraphs with a
    // blank line between them.
    const QStringList lines{
        QStringLiteral("亲爱的玩家："),
        QString(),
        QStringLiteral(
            "感谢您一路以来的支持与陪伴！我们是一个小团队，每一行代码、每一个功能都倾注了我们的"
            "心血。您的评价和建议对我们来说都弥足珍贵，它们不仅是我们持续优化的动力，更是我们"
            "不断前进的指引。"),
        QString(),
        QStringLiteral(
            "如果您觉得游戏体验还不错，请为我们献上一个评价吧！这将帮助更多玩家发现我们的游戏，"
            "也能让我们有更多资源去打造更好的游戏内容。同时您遇到任何问题都可以联系我们，我们"
            "会在第一时间为您解决。可以通过Tap论坛或者客服联系我们。游戏内嵌了Tap的论坛，您可"
            "以点击头像进入论坛。同时建议您加入我们的交流群，因为这可以让我们更好的了解您的需"
            "求，并及时为您解决问题。"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

void RatingManager::ShowRatingDialog()
{
    LogUtils::Log(QStringLiteral("Showing rating dialog..."));
    PopupManger *popups = PopupManger::Instance();
    Platform::ScreenObject *dialog = popups ? popups->GetPopupByKey(kDialogKey) : nullptr;
    if (!dialog) {
        LogUtils::LogError(QStringLiteral("Cannot find dialog with key: ") + kDialogKey);
        // Only an existing play scene: making one here would put a bare root in another scene.
        if (MainPlay *play = Platform::Engine::Current().FindComponent<MainPlay>()) {
            dialog = play->OpenPopupInCoverPlan(kDialogKey);
        }
    }
    if (!dialog) {
        return;
    }
    auto *controller = dialog->GetComponentInChildren<DialogPrefabController>();
    if (!controller) {
        LogUtils::LogError(QStringLiteral("DialogPrefabController not found on ") + kDialogKey);
        return;
    }
    // The manager lives to the end of the run, but the buttons look it up all the same.
    std::vector<DialogPrefabController::ButtonData> buttons{
        {QStringLiteral("现在评价"),
         QString(),
         [](const QString &) {
             if (RatingManager *rating = Instance()) {
                 rating->OpenTapRating();
             }
             // Closes whatever the outcome: if the page did not open, OpenTapRating has left the
             // key unset and raised its own toast.
             CloseDialog();
         }},
        {QStringLiteral("以后再说"),
         QString(),
         [](const QString &) {
             if (RatingManager *rating = Instance()) {
                 rating->MarkAsReminded();
             }
             CloseDialog();
         }},
    };
    controller->SetContent(RatingText(), buttons, false, QString());
}

void RatingManager::OpenTapRating()
{
    LogUtils::Log(QStringLiteral("Opening TapTap rating..."));
    QString error;
    if (Platform::PlatformKit::Current().OpenReviewPage(&error)) {
        MarkAsReminded();
        return;
    }
    LogUtils::LogError(
        LogUtils::Format(QStringLiteral("Failed to open TapTap rating: {0}"), {error}));
    // The reminder stays pending. Without the kit "later" would not help: the toast says why.
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ShowToast(Platform::PlatformKit::Current().IsAvailable()
                              ? QStringLiteral("打开评价页面失败，请稍后重试")
                              : QStringLiteral("无法打开评价页面：") + error);
    }
}

void RatingManager::MarkAsReminded()
{
    Platform::PreferenceStore::SetInt(QString::fromLatin1(PREF_HAS_RATING_REMINDED), 1);
    // Saved at once rather than left to a later write, because the key decides whether the next
    // run asks.
    Platform::PreferenceStore::Save();
    LogUtils::Log(QStringLiteral("Rating reminder marked as shown"));
}

void RatingManager::ResetRatingReminder()
{
    if (!LogUtils::IsDebugMode()) {
        return;
    }
    // The key has to be removed, not set to 0: RemindLater asks only whether it exists.
    Platform::PreferenceStore::DeleteKey(QString::fromLatin1(PREF_HAS_RATING_REMINDED));
    Platform::PreferenceStore::Save();
    LogUtils::Log(QStringLiteral("Rating reminder status reset"));
}

} // namespace Manager
