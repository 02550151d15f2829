/*
 * Runs the main screen's input bar: it takes typed text, sends it to the game as a command or a
 * chat line, and offers earlier commands and stored quick skills. Awake settles which instance is
 * the live one, Start loads the history and connects the buttons and keys, and OnDestroy undoes
 * the shared registrations. The current mode decides where Submit sends the text and whether the
 * arrow keys walk the history. Scene parts are reached through weak handles that are looked up at
 * each use, so a bar with a part missing mostly skips that feature.
 */
#include "widgets/ChatInputComponent.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ExceptionText.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"
#include "text/AnsiToRichTextConverter.h"
#include "logview/LogManager.h"
#include "logview/LogTypeManager.h"
#include "logview/MainPlay.h"
#include "platform/ui/EventSystem.h"

#include <exception>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Does nothing when the label was never set or is already gone, so callers can set captions
// without checking.
void SetCaption(const Platform::WeakRef<Platform::RichTextLabel> &label, const QString &text)
{
    if (Platform::RichTextLabel *live = label.Get()) {
        live->SetText(text);
    }
}

} // namespace

// The first instance wins. A later one marks itself, asks for its own object to be destroyed and
// leaves `instance` alone.
void ChatInputComponent::Awake()
{
    if (instance && instance != this) {
        // Destruction is not immediate, so Start and OnDestroy can still run on this object. The
        // flag tells them that it never became the live bar.
        _duplicate = true;
        LogUtils::LogWarning(QStringLiteral("发现重复的ChatInputComponent实例，销毁当前实例"));
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
}

// Connects each button that is set. The history is loaded before any listener exists, so the first
// click or arrow key already finds the stored commands.
void ChatInputComponent::Start()
{
    if (_duplicate) {
        return;
    }
    _history.Load();
    if (Platform::ScreenObject *group = inputGroup.Get()) {
        group->SetActive(true); // the command line is always there
    }
    // The mode is Command already; the call is made for its side effect of writing the captions
    // and the placeholder.
    SetMode(InputMode::Command);
    if (Platform::Button *button = modeButton.Get()) {
        button->onClick.AddListener([this] {
            SetMode(_mode == InputMode::Command ? InputMode::Chat : InputMode::Command);
            if (Platform::InputField *input = chatInput.Get()) {
                input->ActivateInputField();
            }
        });
    }
    if (Platform::Button *button = historyButton.Get()) {
        button->onClick.AddListener([this] { ToggleHistoryPanel(); });
    }
    for (std::size_t k = 0; k < historyRows.size(); ++k) {
        if (Platform::Button *row = historyRows[k].Get()) {
            // Captures the row number, not a command, so the click uses the history as it is then.
            // Commands are stored oldest first: with 5 of them, row 0 takes index 4, row 4 takes
            // index 0 and row 5 fails the check. FillHistoryRows uses the same formula and must
            // change together with this one.
            row->onClick.AddListener([this, k] {
                const auto &commands = _history.Commands();
                if (k < commands.size()) {
                    // A picked entry is a game command, so the bar leaves chat mode first;
                    // otherwise Submit would send it as a chat line. It is only put in the input,
                    // not sent.
                    SetMode(InputMode::Command);
                    ShowInInput(commands[commands.size() - 1 - k]);
                }
                if (Platform::ScreenObject *panel = historyPanel.Get()) {
                    panel->SetActive(false);
                }
            });
        }
    }
    // The event system is shared and this listener captures `this`, so the handle is kept for
    // OnDestroy to remove it.
    _keyHandle = Platform::EventSystem::Ensure().onUnusedKey.AddListener(
        [this](Platform::KeyEventData &key) { OnKey(key); });
    if (Platform::Button *button = chatButton.Get()) {
        button->onClick.AddListener([] {
            if (MainPlay *play = MainPlay::Instance()) {
                play->OpenPopupInMainPlan(QString::fromUtf8(CHAT_PANEL));
            }
        });
    }
    if (Platform::Button *button = sendButton.Get()) {
        button->onClick.AddListener([this] { Submit(); });
    }
    if (Platform::InputField *input = chatInput.Get()) {
        input->onSubmit.AddListener([this](const QString &submitted) {
            // Filters Enter on an empty field, which in chat mode would otherwise write the
            // empty-message line to the log. Text of spaces alone passes here and is stopped by
            // the trim in the send methods. Submit reads the field again instead of using
            // `submitted`.
            if (!submitted.isEmpty()) {
                Submit();
            }
        });
    }
    if (Platform::Button *button = skillButton.Get()) {
        button->onClick.AddListener([this] { ToggleSkillPanel(); });
    }
    if (Platform::Button *button = assembleSkillButton.Get()) {
        button->onClick.AddListener(
            [] { Manager::SocketManager::SendCommand(QStringLiteral("zhaoshi")); });
    }
    if (Platform::Button *button = assembleAutoSkillButton.Get()) {
        button->onClick.AddListener([] {
            if (MainPlay *play = MainPlay::Instance()) {
                play->OpenPopupInMainPlan(QString::fromUtf8(AUTO_SKILL_PANEL));
            }
        });
    }
}

// Uses whatever event system is current and accepts that there may be none left at shutdown.
void ChatInputComponent::OnDestroy()
{
    if (Platform::EventSystem *events = Platform::EventSystem::current()) {
        events->onUnusedKey.RemoveListener(_keyHandle);
    }
    // Clears the pointer only if it is this object's own; a duplicate going away must not
    // unregister the live bar.
    if (!_duplicate && instance == this) {
        instance = nullptr;
    }
}

// Chat lines are neither kept in the history nor echoed here, unlike commands. Input "  hi " goes
// out as "chat hi".
void ChatInputComponent::SendChatMessage()
{
    Platform::InputField *input = chatInput.Get();
    if (!input) {
        return;
    }
    const QString text = input->text().trimmed();
    if (text.isEmpty()) {
        LogUtils::Log(QStringLiteral("聊天内容不能为空"));
        return;
    }
    LogUtils::Log(QStringLiteral("发送聊天消息: ") + text);
    Manager::SocketManager::SendCommand(QStringLiteral("chat ") + text);
    // Cleared and focused again so the player can type the next line without clicking the field.
    input->SetText(QString());
    input->ActivateInputField();
}

// Despite the name, this never hides the group: it is made active in both cases, and `visible`
// chooses between chat and command mode.
void ChatInputComponent::SetInputGroupVisible(bool visible)
{
    if (Platform::ScreenObject *group = inputGroup.Get()) {
        group->SetActive(true);
    }
    SetMode(visible ? InputMode::Chat : InputMode::Command);
    if (visible) {
        if (Platform::InputField *input = chatInput.Get()) {
            input->ActivateInputField();
        }
    }
}

// True only in chat mode with the group switched on, so it is false while the command line is
// showing. It tests the group's own active flag, not that of its parents.
bool ChatInputComponent::IsInputGroupVisible() const
{
    Platform::ScreenObject *group = inputGroup.Get();
    return group && group->ActiveSelf() && _mode == InputMode::Chat;
}

// The one place where the mode changes, which keeps the captions and the placeholder in step with
// it. Text already in the input stays, so a half-typed line can be sent either way.
void ChatInputComponent::SetMode(InputMode mode)
{
    _mode = mode;
    const bool chat = mode == InputMode::Chat;
    SetCaption(chatButtonText, chat ? collapseText : expandText);
    SetCaption(modeButtonText,
               QString::fromUtf8(chat ? CHAT_MODE_CAPTION : COMMAND_MODE_CAPTION));
    SetCaption(inputPlaceholder, QString::fromUtf8(chat ? CHAT_PLACEHOLDER : COMMAND_PLACEHOLDER));
    // Runs even if the mode stays the same, so an earlier walk through the history does not carry
    // on after a switch or a picked row.
    _history.ResetWalk();
}

void ChatInputComponent::Submit()
{
    if (_mode == InputMode::Chat) {
        SendChatMessage();
    } else {
        SendTypedCommand();
    }
}

// Builds rich text for the local log only; the command itself is sent unchanged. "look" becomes
// "<color=#8C877A>> look</color>": the first '>' closes the tag and the second is the prompt shown
// to the player.
QString ChatInputComponent::EchoLine(const QString &command)
{
    // A zero-width space after each '<' keeps typed tags from being read as tags.
    QString shown = command;
    shown.replace(QLatin1Char('<'), QStringLiteral("<\u200B"));
    // Both values go in through one arg() call, which replaces the markers in a single pass, so a
    // typed "%1" or "%2" is shown as typed.
    return QStringLiteral("<color=%1>> %2</color>").arg(QLatin1String(ECHO_COLOR), shown);
}

// Reads the field itself, so it works the same from Enter, the send button or a direct call. A
// blank line is dropped silently and leaves the field as it is.
void ChatInputComponent::SendTypedCommand()
{
    Platform::InputField *input = chatInput.Get();
    if (!input) {
        return;
    }
    const QString command = input->text().trimmed();
    if (command.isEmpty()) {
        return;
    }
    // The trimmed text is stored, so a recalled command is exactly what was sent.
    _history.Add(command);
    Manager::SocketManager::SendCommand(command);
    // The player's own action: the log returns to the newest text to show what follows.
    if (LogManager *view = LogManager::Instance()) {
        view->JumpToBottom();
    }
    // The echo is written right after sending without waiting for an answer, so it shows what was
    // typed, not that the game accepted it.
    if (LogTypeManager *channels = LogTypeManager::Instance()) {
        channels->AddNormalLog(EchoLine(command));
    }
    input->SetText(QString());
    input->ActivateInputField();
}

void ChatInputComponent::ShowInInput(const QString &text)
{
    if (Platform::InputField *input = chatInput.Get()) {
        input->SetText(text);
        input->ActivateInputField();
        // Set last, after the text exists and the field is active, so that neither step decides
        // where the caret ends up. The length puts it behind the last character, ready for
        // editing.
        input->SetCaretPosition(int(text.size()));
    }
}

// Walks the history with Up and Down. The key must be unclaimed, the mode Command, and the input
// both focused and the selected object, so arrows meant for another control or for chat are left
// alone.
void ChatInputComponent::OnKey(Platform::KeyEventData &key)
{
    Platform::InputField *input = chatInput.Get();
    Platform::EventSystem *events = Platform::EventSystem::current();
    if (key.used || !input || !events || _mode != InputMode::Command || !input->isFocused()
        || events->currentSelectedGameObject() != input->gameObject()) {
        return;
    }
    std::optional<QString> shown;
    if (key.key == Qt::Key_Up) {
        shown = _history.Older(input->text());
    } else if (key.key == Qt::Key_Down) {
        shown = _history.Newer();
    } else {
        return;
    }
    // Claimed even when the history has nothing to show, so the arrow does not trigger something
    // else at the end of the walk. In that case the input keeps its text.
    key.used = true;
    if (shown) {
        ShowInInput(*shown);
    }
}

void ChatInputComponent::ToggleHistoryPanel()
{
    Platform::ScreenObject *panel = historyPanel.Get();
    if (!panel) {
        return;
    }
    if (panel->ActiveSelf()) {
        panel->SetActive(false);
        return;
    }
    // Filled on each opening and before the panel is shown, so commands sent since the last time
    // appear and old rows are not seen.
    FillHistoryRows();
    panel->SetActive(true);
}

// Puts the newest command in the first row. With 3 commands and 8 rows, rows 0 to 2 show indexes
// 2, 1 and 0 and rows 3 to 7 are hidden. Commands older than the rows can hold are still reachable
// with Up.
void ChatInputComponent::FillHistoryRows()
{
    const auto &commands = _history.Commands();
    for (std::size_t k = 0; k < historyRows.size(); ++k) {
        Platform::Button *row = historyRows[k].Get();
        if (!row) {
            continue;
        }
        const bool used = k < commands.size();
        row->gameObject()->SetActive(used);
        if (used) {
            // The panel is still inactive at this point, so the search has to include inactive
            // objects to find the label.
            if (auto *label = row->gameObject()->GetComponentInChildren<Platform::RichTextLabel>(
                    Platform::IncludeInactive::Yes)) {
                label->SetText(commands[commands.size() - 1 - k]);
            }
        }
    }
}

// Each opening reads the stored skills again, so a changed selection shows up without restarting.
// Closing keeps the buttons and restores the caption.
void ChatInputComponent::ToggleSkillPanel()
{
    Platform::ScreenObject *panel = skillPanel.Get();
    if (!panel) {
        return;
    }
    if (panel->ActiveSelf()) {
        panel->SetActive(false);
        SetCaption(skillButtonText, QString::fromUtf8(SKILL_CAPTION));
        return;
    }
    panel->SetActive(true);
    SetCaption(skillButtonText, collapseText);
    LoadSelectedSkills();
}

// Replaces the quick-skill buttons only once a stored list has been read. With nothing stored or
// unreadable data it returns early, and the buttons from the last good load stay.
void ChatInputComponent::LoadSelectedSkills()
{
    const QString stored
        = Platform::PreferenceStore::GetString(QString::fromLatin1(SELECTED_SKILLS_KEY));
    // Nothing stored differs from a stored empty list: the first leaves the buttons alone, the
    // second parses to no skills and removes them.
    if (stored.isEmpty()) {
        return;
    }
    std::vector<Assets::Scripts::Main::SkillData> skills;
    try {
        // Parsed into a local list before any button is touched, so a failure here cannot leave
        // the panel half rebuilt.
        skills = Assets::Scripts::Main::SkillData::ParseList(stored);
    } catch (...) {
        LogUtils::LogError(QStringLiteral("加载本地缓存招式数据时发生错误: ")
                           + Platform::ExceptionText(std::current_exception()));
        return;
    }
    // A stored empty list is the player's choice of no quick skills: the old buttons go too.
    Platform::Engine &engine = Platform::Engine::Current();
    for (const Platform::WeakRef<Platform::ScreenObject> &old : _skillButtons) {
        if (Platform::ScreenObject *live = old.Get()) {
            // Hidden at once: destruction waits for the end of the frame.
            live->SetActive(false);
            engine.Destroy(live);
        }
    }
    // Emptied before the new buttons are made, so their numbering starts at 0 again and
    // SkillButtons does not count objects waiting for destruction.
    _skillButtons.clear();
    for (const Assets::Scripts::Main::SkillData &skill : skills) {
        CreateSkillButton(skill);
    }
    LogUtils::Log(QStringLiteral("从本地缓存加载招式完成"));
}

// Handles its own errors, so one skill that cannot be built is logged and the loop in
// LoadSelectedSkills goes on with the next.
void ChatInputComponent::CreateSkillButton(const Assets::Scripts::Main::SkillData &skill)
{
    try {
        Platform::ScreenObject *container = skillContainer.Get();
        if (!container) {
            throw std::runtime_error("skillContainer is not set");
        }
        Platform::ScreenObject *object
            = Platform::Templates::Instantiate(skillButtonPrefab, container);
        if (!object) {
            throw std::runtime_error("no quick-skill button template named "
                                     + skillButtonPrefab.toStdString());
        }
        // Recorded before the checks below, so an object whose template turns out to have no
        // button is still removed by the next reload.
        _skillButtons.push_back(object->Ref());
        // The new object is already in the list, hence the minus one: the first is SkillButton0.
        object->SetName(QStringLiteral("SkillButton%1").arg(_skillButtons.size() - 1));
        // A missing label is tolerated, while a missing button throws: without a caption the skill
        // can still be used, without a button it cannot.
        if (auto *label = object->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes)) {
            label->SetText(AnsiToRichTextConverter::Convert(skill.name));
        }
        auto *button
            = object->GetComponentInChildren<Platform::Button>(Platform::IncludeInactive::Yes);
        if (!button) {
            throw std::runtime_error("the quick-skill button template has no button");
        }
        // Copied because `skill` belongs to a list that is local to LoadSelectedSkills and gone by
        // the time of a click. The listener needs nothing else from this object.
        const QString command = skill.command;
        button->onClick.AddListener([command] {
            LogUtils::Log(QStringLiteral("发送招式命令: ") + command);
            Manager::SocketManager::SendCommand(command);
        });
    } catch (...) {
        LogUtils::LogError(QStringLiteral("创建招式按钮时发生错误: ")
                           + Platform::ExceptionText(std::current_exception()));
        // Adds the skill's command and the template name, which the exception text alone need not
        // contain.
        LogUtils::LogError(QStringLiteral("错误堆栈: ChatInputComponent::CreateSkillButton (")
                           + skill.command + QStringLiteral(", ") + skillButtonPrefab
                           + QStringLiteral(")"));
    }
}

// Leaves out buttons destroyed since the last load, so the result can be shorter than the list.
// The pointers are meant for immediate use.
std::vector<Platform::ScreenObject *> ChatInputComponent::SkillButtons() const
{
    std::vector<Platform::ScreenObject *> live;
    for (const Platform::WeakRef<Platform::ScreenObject> &ref : _skillButtons) {
        if (Platform::ScreenObject *object = ref.Get()) {
            live.push_back(object);
        }
    }
    return live;
}

// Reports the state as the other methods see it: inputGroupVisible means chat mode, and
// skillButtons counts live buttons even while their panel is closed.
void ChatInputComponent::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("inputGroupVisible"), IsInputGroupVisible());
    out.insert(QStringLiteral("mode"),
               _mode == InputMode::Chat ? QStringLiteral("chat") : QStringLiteral("command"));
    // The cast is needed because a JSON value has no constructor for an unsigned size, and the
    // call would be ambiguous.
    out.insert(QStringLiteral("historySize"), int(_history.Commands().size()));
    Platform::ScreenObject *panel = skillPanel.Get();
    out.insert(QStringLiteral("skillPanelShown"), panel && panel->ActiveSelf());
    out.insert(QStringLiteral("skillButtons"), int(SkillButtons().size()));
}
