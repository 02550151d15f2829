/*
 * Keeps the player's chosen skills in step with the preference store and the popup registry. Awake
 * claims the static instance, wires the buttons and shows the stored choice; ParseSkillData then
 * fills the learned list whenever a skill list arrives. Closing through OnCloseButtonClick writes
 * the choice back before the popup goes. Errors while reading or saving end in the log, so callers
 * don't see them.
 */
#include "panels/SkillSelectionManager.h"

#include "launcher/LogUtils.h"
#include "logview/MainPlay.h"
#include "panels/PanelRows.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "popups/PopupManger.h"

#include <exception>

// Being open under the key is not enough: the registry must hold this very object, since another
// panel may have taken the key.
bool SkillSelectionManager::IsShown() const
{
    PopupManger *popups = PopupManger::Instance();
    const QString key = QString::fromUtf8(POPUP_KEY);
    return !IsDestroyed() && popups && popups->IsPopupOpen(key)
           && popups->GetPopupByKey(key) == gameObject();
}

void SkillSelectionManager::Awake()
{
    // One that is closing gives way: it is gone a moment later, and this one is the one shown.
    if (instance && instance != this && instance->IsShown()) {
        // Marks this object as one that never held `instance`, which OnDestroy then leaves alone.
        _duplicate = true;
        LogUtils::LogWarning(QStringLiteral("发现重复的SkillSelectionManager实例，销毁当前实例"));
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    ConnectClose();
    if (Platform::Button *button = autoSkillButton.Get()) {
        // The listener keeps a weak reference, so a click that comes after the panel is gone does
        // nothing.
        Platform::WeakRef<SkillSelectionManager> self = RefAs<SkillSelectionManager>();
        button->onClick.AddListener([self] {
            if (SkillSelectionManager *panel = self.Get()) {
                panel->OnAutoSkillButtonClick();
            }
        });
    }
    LoadSelectedSkills();
}

void SkillSelectionManager::OnDestroy()
{
    // A newer panel may have taken `instance` while this one was closing, and must keep it.
    if (!_duplicate && instance == this) {
        instance = nullptr;
    }
}

void SkillSelectionManager::LoadSelectedSkills()
{
    const QString stored
        = Platform::PreferenceStore::GetString(QString::fromLatin1(SELECTED_SKILLS_KEY));
    if (stored.isEmpty()) {
        return;
    }
    try {
        ShowChosen(SkillChoice::ParseStored(stored));
        LogUtils::Log(QStringLiteral("已加载保存的技能"));
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("加载技能数据时发生错误: ")
                           + QString::fromUtf8(ex.what()));
    }
}

void SkillSelectionManager::ParseSkillData(const QString &jsonData)
{
    // The old rows go before the parse, so a malformed list leaves the learned side empty instead
    // of outdated.
    PanelRows::DestroyAll(learnedSkillsContainer.Get());
    std::vector<SkillPtr> skills;
    try {
        skills = SkillChoice::ParseSkillList(jsonData);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("解析招式数据时发生错误: ")
                           + QString::fromUtf8(ex.what()));
        return;
    }
    ShowLearned(std::move(skills));
}

void SkillSelectionManager::OnLimitReached()
{
    LogUtils::Log(QStringLiteral("已达到最大可选择技能数量"));
}

void SkillSelectionManager::SaveSelectedSkills()
{
    try {
        Platform::PreferenceStore::SetString(QString::fromLatin1(SELECTED_SKILLS_KEY),
                                             SkillChoice::ToStored(selectedSkills));
        // Throwing here brings a failed write to the same error log as a failed conversion.
        if (!Platform::PreferenceStore::Save()) {
            throw std::runtime_error("the preference file could not be written");
        }
        LogUtils::Log(QStringLiteral("已保存选择的技能"));
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("保存技能数据时发生错误: ")
                           + QString::fromUtf8(ex.what()));
    }
}

void SkillSelectionManager::OnCloseButtonClick()
{
    // A failed save is only logged, so the panel closes all the same.
    SaveSelectedSkills();
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->SmoothClosePopupByKey(QString::fromUtf8(POPUP_KEY));
    }
    RequestSkillPages();
}

void SkillSelectionManager::OnAutoSkillButtonClick()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->SmoothClosePopupByKey(QString::fromUtf8(POPUP_KEY));
    }
    if (MainPlay *play = MainPlay::Instance()) {
        play->OpenPopupInMainPlan(QString::fromUtf8(AUTO_SKILL_POPUP));
    }
}
