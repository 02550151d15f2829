#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "popups/PopupKeys.h"

#include <functional>

#include <QString>

namespace Platform {
class Button;
class GridLayoutGroup;
class Image;
class InputField;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
} // namespace Platform

// The general-purpose card, popup "007": a text, a row of action buttons, a grid of option
// buttons, a secondary button panel, a prompt with an input, or another character's base
// information. It parses nothing: the card codes fill it through the operations below.
class Dialog007Controller final : public Platform::Component
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kCard;
    // Where the typed text goes in a prompt's command.
    static constexpr const char *TEXT_MARK = "$txt#";
    // Buttons one message may put in a row, grid or secondary panel (the handlers cut the rest).
    static constexpr int MAX_BUTTONS = 100;

    using Action = std::function<void()>;

    // Another character's base information, read from a "data" object by field name.
    struct CharacterBaseInfo
    {
        QString title;
        QString gender;
        int per = 0;
        QString type;
        QString state; // the avatar area is shown only for "other"
        QString nickname;
        int vip = 0; // VIP level
        QString base_id;
    };

    // Scene settings.
    Platform::WeakRef<Platform::RichTextLabel> titleText;
    Platform::WeakRef<Platform::ScreenObject> inputContainer;
    Platform::WeakRef<Platform::InputField> inputField;
    Platform::WeakRef<Platform::Button> sendButton;
    Platform::WeakRef<Platform::ScreenObject> buttonContainer;
    QString buttonPrefab;
    Platform::WeakRef<Platform::Button> closeButton;
    Platform::WeakRef<Platform::ScreenObject> buttonContainer009;
    QString buttonPrefab009;
    Platform::WeakRef<Platform::GridLayoutGroup> gridLayout009;
    Platform::WeakRef<Platform::ScreenObject> buttonContainer020;
    QString buttonPrefab020;
    Platform::WeakRef<Platform::ScreenObject> panel020;
    float minButtonWidth = 100; // narrowest grid cell
    float buttonPadding = 20;   // added to a label's width for its cell
    Platform::WeakRef<Platform::Button> closeButtonPrefab;
    Platform::WeakRef<Platform::Image> avatarImage;
    Platform::WeakRef<Platform::ScreenObject> avatarContainer;
    Platform::WeakRef<Platform::RichTextLabel> titleTMP;
    // The scroll view of the card's body (text, option grid, secondary panel); optional.
    Platform::WeakRef<Platform::ScrollRect> bodyScroll;

    // A prompt's command template; "$txt#" marks where the typed text goes.
    QString sendCmd;

    void SetTitle(const QString &text);
    void SetInputFieldActive(bool active);
    void AddButton(const QString &label, Action action);
    // A grid button; every cell takes the width of the widest label so far.
    void AddButton009(const QString &label, Action action);
    void AddButton020(const QString &label, Action action);
    // Removes the action and option buttons and resets the grid.
    void ClearButtons();
    void ClearButton020();
    // Shows the secondary panel and scrolls the body to it at the end of the frame, once it is
    // laid out: it is the body's last part, out of sight below a long text.
    void ShowPanel020();
    [[nodiscard]] QString GetInputText() const;
    void UpdateCharacterInfo(const CharacterBaseInfo &info);
    [[nodiscard]] static QString GetStyledTitleByVipLevel(const QString &text, int vip);

    // Sends the prompt with the typed text; nothing when the input is empty.
    void OnSendClicked();
    // Closes the card one frame later.
    static void Close();
    // Gaps of the option grid for its container's current width.
    void UpdateGridSpacing();

    // The live card when popup "007" is open, else nullptr.
    [[nodiscard]] static Dialog007Controller *Open();

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // A button from `prefab` under `container` with its label set and the action attached.
    Platform::Button *MakeButton(const QString &prefab,
                                 Platform::ScreenObject *container,
                                 const QString &label,
                                 Action action);
    Platform::FrameTask RefreshGridNextFrame();
    Platform::FrameTask ScrollBodyToEndNextFrame();

    int _closeListener = 0;
    int _secondCloseListener = 0;
    int _sendListener = 0;
    bool _gridRefreshPending = false; // one refresh for all the grid buttons of a frame
};
