#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "popups/PopupKeys.h"
#include "widgets/SkillData.h"

#include <vector>

#include <QString>

namespace Platform {
class Button;
class InputField;
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// The main screen's input bar: the chat button (opens the chat panel), a chat input with its
// send button (hidden at start), the button that folds the quick-skill panel out and in, and
// the two buttons of the skill screens.
class ChatInputComponent final : public Platform::Component
{
public:
    static constexpr const char *SELECTED_SKILLS_KEY = "SelectedSkills";
    static constexpr const char *CHAT_PANEL = PopupKeys::kChatPanel;
    static constexpr const char *AUTO_SKILL_PANEL = PopupKeys::kAutoSkills;
    static constexpr const char *SKILL_CAPTION = "招式";

    // The live bar or nullptr.
    [[nodiscard]] static ChatInputComponent *Instance() { return instance; }

    // Scene settings.
    Platform::WeakRef<Platform::Button> chatButton;
    Platform::WeakRef<Platform::RichTextLabel> chatButtonText;
    Platform::WeakRef<Platform::ScreenObject> inputGroup; // the input and its send button
    Platform::WeakRef<Platform::InputField> chatInput;
    Platform::WeakRef<Platform::Button> sendButton;
    Platform::WeakRef<Platform::Button> skillButton;
    Platform::WeakRef<Platform::RichTextLabel> skillButtonText;
    Platform::WeakRef<Platform::ScreenObject> skillPanel;
    Platform::WeakRef<Platform::ScreenObject> skillContainer; // parent of the quick-skill buttons
    QString skillButtonPrefab; // one quick-skill button: a button with a rich-text label
    Platform::WeakRef<Platform::Button> assembleSkillButton;     // sends "zhaoshi"
    Platform::WeakRef<Platform::Button> assembleAutoSkillButton; // opens "自动招式"

    QString expandText = QStringLiteral("聊天");   // caption while the input group is hidden
    QString collapseText = QStringLiteral("收起"); // caption while it is shown

    // Sends "chat " and the trimmed input; nothing but a debug line when that is empty.
    void SendChatMessage();
    // Shows or hides the input group, updates the chat button's caption, focuses the input
    // when shown.
    void SetInputGroupVisible(bool visible);
    [[nodiscard]] bool IsInputGroupVisible() const;
    // Folds the quick-skill panel out (reloading the stored skills) or in.
    void ToggleSkillPanel();
    // The quick-skill buttons made by the last fold-out that read a stored list.
    [[nodiscard]] std::vector<Platform::ScreenObject *> SkillButtons() const;

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void LoadSelectedSkills();
    void CreateSkillButton(const Assets::Scripts::Main::SkillData &skill);

    bool _duplicate = false;
    std::vector<Platform::WeakRef<Platform::ScreenObject>> _skillButtons;

    static inline ChatInputComponent *instance = nullptr;
};
