#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"
#include "popups/PopupKeys.h"

#include <map>

#include <QString>

namespace Platform {
class Button;
class Image;
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// The story popup "主线": a passage of the main quest over its stage picture, with one option
// that sends the passage's command and closes the panel. The passage box stands on a fixed
// bottom above the close button and grows upward with its text.
class TextPanelController final : public Platform::Component
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kStory;

    // One story message, read from the whole envelope; missing fields read as empty.
    struct StoryData
    {
        QString msg;    // the passage, escape text
        QString option; // the option's caption, escape text
        QString stage;  // selects the picture
        QString code;
        QString cmd; // sent by the option; may be empty
    };

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> contentPanel;
    Platform::WeakRef<Platform::ScreenObject> textPanel;
    Platform::WeakRef<Platform::RichTextLabel> mainText;
    Platform::WeakRef<Platform::RichTextLabel> optionButtonText;
    Platform::WeakRef<Platform::Button> optionButton;
    Platform::WeakRef<Platform::Button> closeButton;
    Platform::WeakRef<Platform::Image> backgroundImage;
    float textPanelBottomOffset = 300;        // from the close button's top to the box's bottom
    float textPanelHeight = 200;              // the box's height before the first passage
    float buttonBottomOffset = 100;           // not read by the panel
    float spacingBetweenButtonAndPanel = 220; // not read by the panel
    // Stage key to picture name: "task-0" to "序章1" … "task-11" to "序章12".
    std::map<QString, QString> stageImageMapping = DefaultStageImages();

    QString currentCmd; // the command of the passage on show

    [[nodiscard]] static std::map<QString, QString> DefaultStageImages();
    // Throws std::runtime_error when the text is not a JSON object.
    [[nodiscard]] static StoryData ReadStory(const QString &json);

    void HandleStoryJson(const QString &json);

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;

private:
    void OnOption();
    void OnClose();
    void LoadStageImage(const QString &pictureName);
    // The box's bottom edge above the close button's top; the button top, for the log.
    double PlaceTextPanel(double height);
    Platform::FrameTask FitTextPanelNextFrame();

    QString _picture; // the picture on show, by name
};
