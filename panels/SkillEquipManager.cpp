/*
 * Runs the popup that picks the moves to be cast in turn, and keeps the choice in the preference
 * store. Start reads the cached skill list and the stored choice, shows the chosen moves first and
 * the remaining learned ones after them. Each completed move saves the list through OnMoved, and
 * closing saves once more before the popup goes away. Errors in parsing or saving are logged and
 * go no further.
 */
#include "panels/SkillEquipManager.h"

#include "launcher/LogUtils.h"
#include "panels/PanelRows.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/PopupManger.h"

#include <exception>

void SkillEquipManager::Start()
{
    ConnectClose();
    if (Platform::RichTextLabel *title = titleText.Get()) {
        title->SetText(QString::fromUtf8(TITLE));
    }
    UpdateCaption();
    const QString skillList
        = Platform::PreferenceStore::GetString(QString::fromUtf8(SKILL_LIST_KEY));
    if (skillList.isEmpty()) {
        LogUtils::LogWarning(QStringLiteral("No cached skill data found"));
        return;
    }
    const QString equipped
        = Platform::PreferenceStore::GetString(QString::fromLatin1(EQUIPPED_SKILLS_KEY));
    // The chosen moves go in before ParseSkillData below, or their buttons would appear in the
    // learned list too. A stored text that does not parse throws before ShowChosen runs, and the
    // learned list is still built.
    if (!equipped.isEmpty()) {
        try {
            ShowChosen(SkillChoice::ParseStored(equipped));
            LogUtils::Log(QStringLiteral("Equipped skills loaded successfully"));
        } catch (const std::exception &ex) {
            LogUtils::LogError(QStringLiteral("Error loading equipped skills: ")
                               + QString::fromUtf8(ex.what()));
        }
    }
    ParseSkillData(skillList);
}

void SkillEquipManager::ParseSkillData(const QString &jsonData)
{
    // Old buttons go before parsing, so a line that cannot be read leaves the learned container
    // without buttons. ShowLearned relies on this clearing, as it only adds.
    PanelRows::DestroyAll(learnedSkillsContainer.Get());
    std::vector<SkillPtr> skills;
    try {
        skills = SkillChoice::ParseSkillList(jsonData);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error parsing skill data: ")
                           + QString::fromUtf8(ex.what()) + QStringLiteral("\nJSON: ") + jsonData);
        return;
    }
    ShowLearned(std::move(skills));
    LogUtils::LogFormat(QStringLiteral("Successfully parsed {0} skills"),
                        int(learnedSkills.size()));
}

void SkillEquipManager::OnLimitReached()
{
    LogUtils::LogFormat(QStringLiteral("已达到最大可装配招式数量: {0}"), maxEquippedSkills);
}

void SkillEquipManager::SaveEquippedSkills()
{
    try {
        Platform::PreferenceStore::SetString(QString::fromLatin1(EQUIPPED_SKILLS_KEY),
                                             SkillChoice::ToStored(equippedSkills));
        // A false result is turned into an exception so that a failed write reaches the same error
        // log as any other failure and is never reported as saved.
        if (!Platform::PreferenceStore::Save()) {
            throw std::runtime_error("the preference file could not be written");
        }
        LogUtils::Log(QStringLiteral("Equipped skills saved successfully"));
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error saving equipped skills: ")
                           + QString::fromUtf8(ex.what()));
    }
}

void SkillEquipManager::OnCloseButtonClick()
{
    // Saving catches its own standard exceptions, so a failed write does not keep the popup open.
    SaveEquippedSkills();
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->SmoothClosePopupByKey(QString::fromUtf8(POPUP_KEY));
    }
    RequestSkillPages();
}
