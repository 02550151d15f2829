#pragma once

#include "panels/SkillPageData.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"
#include "popups/IInfoTextPanel.h"
#include "popups/PanelLog.h"
#include "popups/PopupKeys.h"

#include <deque>

#include <QString>

namespace Platform {
class Button;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
class ToggleGroup;
} // namespace Platform

// The skill popup "技能": one page of the character's skills as the server sends it, with a
// toggle per page, the page's entries, the chosen entry's description and actions, and a log
// of the game text that arrives while it is open. Every control sends a command; the server
// answers with the next page, which replaces this one in place.
class SkillPageManager final : public Platform::Component,
                               public IInfoTextPanel
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kSkills;
    static constexpr const char *SKILL_TAB_NAME = "技能";
    static constexpr const char *EQUIP_MOVES_LABEL = "招式装配";
    static constexpr const char *EQUIP_MOVES_COMMAND = "zhaoshi";
    // Where the skill tab sits in the main tab bar when the equip-moves shortcut applies.
    static constexpr int EQUIP_MOVES_TAB_INDEX = 1;

    void InitializeSkillPage(const SkillPageData &data);
    void AddInfoText(const QString &text) override;
    // Zero-based position of the "技能" tab in the main tab bar, or -1.
    [[nodiscard]] int GetSkillTabIndex() const;
    static void ExecuteCommand(const QString &cmd);

    QString cmd;
    QString currentSelectedCmd;
    bool isInitializing = false;

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> navigationPanel;
    Platform::WeakRef<Platform::ScreenObject> skillContentPanel;
    Platform::WeakRef<Platform::ScreenObject> buttonArea;
    Platform::WeakRef<Platform::RichTextLabel> titleText;
    Platform::WeakRef<Platform::RichTextLabel> descText;
    QString navigationTogglePrefab;
    QString skillTogglePrefab;
    QString skillButtonPrefab;
    Platform::WeakRef<Platform::ToggleGroup> navigationToggleGroup;
    Platform::WeakRef<Platform::ToggleGroup> skillToggleGroup;
    Platform::WeakRef<Platform::RichTextLabel> infoText;
    Platform::WeakRef<Platform::ScrollRect> infoScrollRect;
    PanelLog log{PanelLog::Form::Bounded, infoText, infoScrollRect}; // the newest 100 lines
    Platform::WeakRef<Platform::Button> closeButtonPrefab;

protected:
    void Update() override;

private:
    void ShowSkill(const SkillData &skill);
    // An empty label keeps the button's own; `closes` closes the popup after sending.
    void BindPageButton(const QString &label, bool closes);
    [[nodiscard]] Platform::FrameTask SelectFirstSkill();
};
