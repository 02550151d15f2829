/*
 * Runs one page of the guide, whose buttons lead on to the next page or end the guide. The seen
 * mark is a key in the preference store, written on a skip and at the end of the last page, so a
 * guide left midway stays unseen.
 */
#include "widgets/Guide1Popup.h"

#include "launcher/LogUtils.h"
#include "logview/MainPlay.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "popups/PopupManger.h"

#include <QJsonObject>

namespace {

QString Key()
{
    return QString::fromLatin1(Guide1Popup::PREF_HAS_OPENED_BEFORE);
}

} // namespace

void Guide1Popup::MarkSeen()
{
    Platform::PreferenceStore::SetInt(Key(), 1);
    (void)Platform::PreferenceStore::Save();
}

bool Guide1Popup::Seen()
{
    // The key's presence decides, not its value: a stored 0 would count as seen too.
    return Platform::PreferenceStore::HasKey(Key());
}

void Guide1Popup::Start()
{
    // The listeners hold a weak reference, so a click that comes after the page is gone does
    // nothing.
    Platform::WeakRef<Guide1Popup> self = RefAs<Guide1Popup>();
    if (Platform::Button *next = nextButton.Get()) {
        next->onClick.AddListener([self] {
            if (Guide1Popup *page = self.Get()) {
                page->OnNextButtonClicked();
            }
        });
    }
    if (Platform::Button *skip = skipButton.Get()) {
        skip->onClick.AddListener([self] {
            if (Guide1Popup *page = self.Get()) {
                page->OnSkipButtonClicked();
            }
        });
    }
}

void Guide1Popup::CloseSelf()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopup(gameObject());
    }
}

void Guide1Popup::OnNextButtonClicked()
{
    LogUtils::Log(QStringLiteral("点击了“下一步”按钮，打开引导2"));
    CloseSelf();
    // nextPage and afterFinish are read after CloseSelf, so this relies on the page not being
    // deleted within that call.
    if (nextPage.isEmpty()) {
        // The last page: the guide was read to its end, so it is not shown again either.
        MarkSeen();
        if (afterFinish) {
            afterFinish();
        }
        return;
    }
    // Only an existing play scene: the page belongs under its root.
    if (MainPlay *play = Platform::Engine::Current().FindComponent<MainPlay>()) {
        (void)play->OpenPopup(nextPage);
    }
}

void Guide1Popup::OnSkipButtonClicked()
{
    LogUtils::Log(QStringLiteral("点击了“跳过引导”按钮，标记已打开客户端"));
    MarkSeen();
    CloseSelf();
}

void Guide1Popup::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("nextPage"), nextPage);
}
