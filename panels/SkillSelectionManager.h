#pragma once

#include "panels/SkillChoicePanel.h"
#include "popups/PopupKeys.h"

#include <vector>

#include <QString>

// The popup "装备招式": the player picks, from the learned moves, the quick skills that the
// input bar offers as one-tap buttons. The choice is kept on the device under "SelectedSkills"
// and saved when the panel is closed.
class SkillSelectionManager final : public SkillChoicePanel
{
public:
    using SkillData = SkillChoice;

    static constexpr const char *POPUP_KEY = PopupKeys::kSkillSelection;
    static constexpr const char *SELECTED_SKILLS_KEY = "SelectedSkills";
    static constexpr const char *AUTO_SKILL_POPUP = PopupKeys::kAutoSkills;

    // The live panel or nullptr; a closing one until another opens.
    [[nodiscard]] static SkillSelectionManager *Instance() { return instance; }

    // Rebuilds the learned list from a whole skill-list line.
    void ParseSkillData(const QString &jsonData);
    [[nodiscard]] const std::vector<SkillPtr> &GetSelectedSkills() const { return selectedSkills; }
    // Saves, closes, and asks for the skill pages unless the world tab is shown.
    void OnCloseButtonClick() override;
    // Switches to the automatic-casting choice; what was picked here and not saved is dropped.
    void OnAutoSkillButtonClick();

    std::vector<SkillPtr> selectedSkills; // in choice order
    int maxSelectedSkills = 100;

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> selectedSkillsContainer;
    Platform::WeakRef<Platform::Button> autoSkillButton;

protected:
    void Awake() override;
    void OnDestroy() override;

    std::vector<SkillPtr> &Chosen() override { return selectedSkills; }
    const std::vector<SkillPtr> &Chosen() const override { return selectedSkills; }
    Platform::ScreenObject *ChosenContainer() const override
    {
        return selectedSkillsContainer.Get();
    }
    int Limit() const override { return maxSelectedSkills; }
    void OnLimitReached() override;

private:
    // Open in the popup registry, not closing.
    [[nodiscard]] bool IsShown() const;
    void LoadSelectedSkills();
    void SaveSelectedSkills();

    bool _duplicate = false;
    static inline SkillSelectionManager *instance = nullptr;
};
