/*
 * Stores the list of fighting moves and, when it is wanted on screen, shows it in the quick-skill
 * choice. The waiting base calls Apply with the input bar, which serves only as a sign that the
 * screen is ready. Apply saves the envelope first, then decides from the open popups and the
 * current tab whether to go on. If so, FindOrOpenSelection supplies the panel and the same
 * envelope fills it.
 */
#include "net/handlers/Handler招式.h"

#include "logview/MainPlay.h"
#include "panels/SkillSelectionManager.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"
#include "popups/PopupManger.h"
#include "widgets/MainNavigationBar.h"

namespace Manager::Factories::Handlers {
namespace {

// The open quick-skill choice, or the one opened for it in the main container.
SkillSelectionManager *FindOrOpenSelection(PopupManger &popups)
{
    const QString key = QString::fromUtf8(SkillSelectionManager::POPUP_KEY);
    Platform::ScreenObject *popup = nullptr;
    // An open popup is reused; opening is tried only when the manager reports it closed. Null at
    // any stage ends in the one error below, and the caller has to check the result.
    if (popups.IsPopupOpen(key)) {
        popup = popups.GetPopupByKey(key);
    } else if (MainPlay *play = MainPlay::Instance()) {
        popup = play->OpenPopupInMainPlan(key);
    }
    auto *panel = popup ? popup->GetComponentInChildren<SkillSelectionManager>(
                      Platform::IncludeInactive::Yes)
                        : nullptr;
    if (!panel) {
        LogUtils::LogError(QStringLiteral("Panel ") + key
                           + QStringLiteral(" has no SkillSelectionManager; skill list not shown."));
    }
    return panel;
}

} // namespace

Handler招式::Handler招式()
    : WaitForTargetHandler({QString::fromUtf8("招式"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::PlaySceneOnly,
                            EmptyPayload::Keep,
                            QStringLiteral("ChatInputComponent")})
{
}

void Handler招式::Apply(ChatInputComponent &bar, const Payload &payload)
{
    Q_UNUSED(bar);
    // Stored first: an automatic-casting choice opened later reads it, whatever happens below.
    Platform::PreferenceStore::SetString(QString::fromUtf8(SKILL_LIST_KEY), payload.envelope);
    PopupManger *popups = PopupManger::Instance();
    if (!popups) {
        return;
    }
    const bool fromSkillPages = popups->IsPopupOpen(QString::fromUtf8(SKILL_PAGES_KEY));
    MainNavigationBar *tabs = MainNavigationBar::Live();
    // Without a live navigation bar this is false, so the world tab cannot be the reason to open
    // the choice.
    const bool onWorldTab = tabs && tabs->CurrentTabIndex() == MainNavigationBar::WORLD_TAB_INDEX;
    // An open choice shows the newest list wherever it was asked for.
    const bool choiceOpen
        = popups->IsPopupOpen(QString::fromUtf8(SkillSelectionManager::POPUP_KEY));
    // One of the three is enough to continue. With the skill pages closed, another tab selected
    // and no choice open, the list is stored but nothing pops up over what the player is doing.
    if (!fromSkillPages && !onWorldTab && !choiceOpen) {
        return;
    }
    if (SkillSelectionManager *panel = FindOrOpenSelection(*popups)) {
        panel->ParseSkillData(payload.envelope);
    }
}

} // namespace Manager::Factories::Handlers
