#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "popups/PopupKeys.h"
#include "widgets/CommandHistory.h"
#include "widgets/SkillData.h"

#include <vector>

#include <QString>

namespace Platform {
class Button;
class InputField;
class RichTextLabel;
class ScreenObject;
struct KeyEventData;
} // namespace Platform

// The main screen's input bar: the chat button (opens the chat panel), the command line (a
// switch between game commands and chat, the input, its history and the send button), the
// button that folds the quick-skill panel out and in, and the two buttons of the skill
// screens. A command is sent as typed and echoed in the log; chat goes out as "chat " + text.
class ChatInputComponent final : public Platform::Component
{
public:
    enum class InputMode
    {
        Command, // the text is a game command
        Chat     // the text is said on the chat channel
    };
    static constexpr const char *SELECTED_SKILLS_KEY = "SelectedSkills";
    static constexpr const char *CHAT_PANEL = PopupKeys::kChatPanel;
    static constexpr const char *AUTO_SKILL_PANEL = PopupKeys::kAutoSkills;
    static constexpr const char *SKILL_CAPTION = "招式";
    static constexpr const char *COMMAND_MODE_CAPTION = "指令";
    static constexpr const char *CHAT_MODE_CAPTION = "聊天";
    static constexpr const char *COMMAND_PLACEHOLDER = "输入指令";
    static constexpr const char *CHAT_PLACEHOLDER = "说点什么……";
    // Echoed commands: muted, so the player's own lines stand apart from the game's text.
    static constexpr const char *ECHO_COLOR = "#8C877A";
    // Rows of the history list, newest first.
    static constexpr int HISTORY_ROWS = 8;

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
    Platform::WeakRef<Platform::Button> modeButton; // flips between commands and chat
    Platform::WeakRef<Platform::RichTextLabel> modeButtonText;
    Platform::WeakRef<Platform::RichTextLabel> inputPlaceholder;
    Platform::WeakRef<Platform::Button> historyButton; // folds the history list out and in
    Platform::WeakRef<Platform::ScreenObject> historyPanel;
    std::vector<Platform::WeakRef<Platform::Button>> historyRows; // HISTORY_ROWS rows

    QString expandText = QStringLiteral("聊天");   // caption while the input group is hidden
    QString collapseText = QStringLiteral("收起"); // caption while it is shown

    // Sends "chat " and the trimmed input; nothing but a debug line when that is empty.
    void SendChatMessage();
    // Sends the trimmed input as a game command, keeps it in the history and echoes it in the
    // log; nothing when it is blank.
    void SendTypedCommand();
    // What Enter and the send button do: the command or the chat line, by the mode.
    void Submit();
    void SetMode(InputMode mode);
    [[nodiscard]] InputMode Mode() const { return _mode; }
    [[nodiscard]] CommandHistory &History() { return _history; }
    // Folds the history list out (filled with the newest commands) or in.
    void ToggleHistoryPanel();
    // The log line that echoes a sent command; tags in it are shown as typed.
    [[nodiscard]] static QString EchoLine(const QString &command);
    // Chat (true) or game commands (false) in the input, the chat button's caption following;
    // focuses the input when chat is chosen.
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
    void OnKey(Platform::KeyEventData &key);
    void FillHistoryRows();
    void ShowInInput(const QString &text);

    InputMode _mode = InputMode::Command;
    CommandHistory _history;
    int _keyHandle = 0;

    bool _duplicate = false;
    std::vector<Platform::WeakRef<Platform::ScreenObject>> _skillButtons;

    static inline ChatInputComponent *instance = nullptr;
};
