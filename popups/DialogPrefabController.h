#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <functional>
#include <vector>

#include <QString>

namespace Platform {
class InputField;
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// A dialog filled by its caller: a message, an optional single-line input, and one or two
// columns of buttons. Each button runs its callback with the input's text, then sends its
// command; closing the dialog is the callback's business.
class DialogPrefabController final : public Platform::Component
{
public:
    struct ButtonData
    {
        QString Text;    // the label
        QString Command; // sent to the game server after the callback; may be empty
        std::function<void(const QString &input)> Callback; // may be absent
    };

    static constexpr double BUTTON_HEIGHT = 80;
    static constexpr double INPUT_FIELD_HEIGHT = 80;

    // Scene settings; the first three are created under the main panel when missing.
    Platform::WeakRef<Platform::RichTextLabel> contentText;
    Platform::WeakRef<Platform::InputField> inputField;
    Platform::WeakRef<Platform::ScreenObject> buttonContainer;
    Platform::WeakRef<Platform::ScreenObject> mainPanel; // defaults to the own object
    QString buttonPrefab;                                // template of one button, required
    // Optional scroll views around the message and around the button container: with them a
    // dialog that would outgrow its parent takes the parent's height less `screenMargin`, and
    // the message (and, past half the room, the buttons) scroll inside it.
    Platform::WeakRef<Platform::ScreenObject> messageView;
    Platform::WeakRef<Platform::ScreenObject> buttonView;
    float screenMargin = 40; // kept free above and below the panel in its parent
    float margin = 20;                                   // inner margin on all four sides
    float spacing = 20;                                  // between rows, and between buttons
    float minButtonWidth = 100;                          // lower bound of the measured button width

    // Fills the dialog anew; the panel takes its height one frame later.
    void SetContent(const QString &text,
                    const std::vector<ButtonData> &buttons,
                    bool showInput,
                    const QString &inputPlaceholder);

    // Columns for `buttons` buttons: one below two, else two.
    [[nodiscard]] static int ColumnsFor(int buttons) { return buttons < 2 ? 1 : 2; }
    // The panel height for a message of `textHeight` (the same formula SetContent applies).
    [[nodiscard]] double PanelHeight(double textHeight, int buttons, bool showInput) const;
    // Heights of the message's and the buttons' views when the panel has only `room`: each
    // keeps its full height while both fit; else the buttons keep theirs up to half of what is
    // free and the message takes the rest.
    struct Views
    {
        double message = 0;
        double buttons = 0;
    };
    [[nodiscard]] Views FitViews(double textHeight, int buttons, bool showInput, double room) const;
    // The height of `buttons` buttons in their grid.
    [[nodiscard]] double ButtonsHeight(int buttons) const;

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;

private:
    void CreateMissingParts();
    void SetUpLayout();
    void OnButton(const ButtonData &data);
    Platform::FrameTask FitPanel(int fill, int buttons, bool showInput);

    bool _inputShown = false;
    int _fills = 0; // SetContent calls so far; only the latest sizes the panel
    int _buttonsMade = 0;
};
