#pragma once

#include "panels/SkillChoicePanel.h"
#include "popups/PopupKeys.h"

#include <vector>

#include <QString>

// The popup "自动招式" (titled "招式装配"): the player picks, from the learned moves of the last
// skill list, up to eight moves that are cast in turn during fights. The choice is kept on the
// device under "EquippedSkills" and saved after every move.
class SkillEquipManager final : public SkillChoicePanel
{
public:
    using SkillEquipData = SkillChoice;

    static constexpr const char *POPUP_KEY = PopupKeys::kAutoSkills;
    static constexpr const char *TITLE = "招式装配";
    static constexpr const char *EQUIPPED_SKILLS_KEY = "EquippedSkills";
    // The last skill list the server sent, stored by its handler.
    static constexpr const char *SKILL_LIST_KEY = "招式数据";

    // Rebuilds the learned list from a whole skill-list line.
    void ParseSkillData(const QString &jsonData);
    [[nodiscard]] const std::vector<SkillPtr> &GetEquippedSkills() const { return equippedSkills; }
    // Saves, closes, and asks for the skill pages unless the world tab is shown.
    void OnCloseButtonClick() override;

    std::vector<SkillPtr> equippedSkills; // in casting order
    int maxEquippedSkills = 8;

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> equippedSkillsContainer;
    Platform::WeakRef<Platform::RichTextLabel> titleText;

protected:
    void Start() override;

    std::vector<SkillPtr> &Chosen() override { return equippedSkills; }
    const std::vector<SkillPtr> &Chosen() const override { return equippedSkills; }
    Platform::ScreenObject *ChosenContainer() const override
    {
        return equippedSkillsContainer.Get();
    }
    int Limit() const override { return maxEquippedSkills; }
    void OnLimitReached() override;
    void OnMoved() override { SaveEquippedSkills(); }

private:
    void SaveEquippedSkills();
};
