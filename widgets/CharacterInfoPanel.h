#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"
#include "popups/IInfoTextPanel.h"
#include "popups/PanelLog.h"
#include "popups/PopupKeys.h"

#include <map>
#include <vector>

#include <QString>

namespace Platform {
class Button;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
class Toggle;
} // namespace Platform

namespace Utils {
class ContentPanelController;
}

// The popup "人物": the character's information as titled sections with the command buttons of
// the section shown and a log of the game text while it is open, and the daily activities with
// their description and a confirm button.
class CharacterInfoPanel final : public Platform::Component,
                                 public IInfoTextPanel
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kCharacter;
    static constexpr const char *ALL_TYPES = "人物属性"; // selecting it shows every section
    // Caps on what one payload may hold; the rest is dropped with one warning per list.
    static constexpr int MAX_SECTIONS = 500;
    static constexpr int MAX_ENTRIES = 500; // per section
    static constexpr int MAX_BUTTONS = 100; // per section
    static constexpr int MAX_ACTIVITIES = 500;

    struct EntryData
    {
        QString title;
        QString msg;
    };
    struct ButtonData
    {
        QString name;
        QString cmd;
    };
    struct SectionData
    {
        QString type;
        std::vector<EntryData> msg;
        std::vector<ButtonData> buttons;
    };
    struct CharacterData
    {
        QString code;
        std::vector<SectionData> data;
    };
    struct ActivityData
    {
        QString name;
        QString msg;
        QString as_name;
        QString command;
    };
    struct ActivityResponse
    {
        QString code;
        std::vector<ActivityData> data;
    };

    // Scene settings.
    QString contentPanelPrefab;
    Platform::WeakRef<Platform::ScreenObject> contentContainer;
    Platform::WeakRef<Platform::ScreenObject> buttonContainer;
    QString buttonPrefab;
    Platform::WeakRef<Platform::ScreenObject> infoPanel;
    Platform::WeakRef<Platform::RichTextLabel> infoText;
    Platform::WeakRef<Platform::ScrollRect> infoScrollRect;
    PanelLog log{PanelLog::Form::Appending, infoText, infoScrollRect}; // the newest 100 lines
    Platform::WeakRef<Platform::Toggle> dayQuestToggle;
    Platform::WeakRef<Platform::ScreenObject> attributePanel;
    Platform::WeakRef<Platform::ScreenObject> activityPanel;
    Platform::WeakRef<Platform::ScreenObject> activityListContainer;
    Platform::WeakRef<Platform::RichTextLabel> activityDetailText;
    Platform::WeakRef<Platform::Button> confirmButton;
    Platform::WeakRef<Platform::RichTextLabel> confirmButtonText;

    // State.
    std::vector<Platform::WeakRef<Utils::ContentPanelController>> contentPanels;
    std::vector<Platform::WeakRef<Platform::ScreenObject>> currentButtons;
    CharacterData currentCharacterData;
    bool hasCharacterData = false;
    QString currentSelectedType = QString::fromUtf8(ALL_TYPES);
    std::vector<ActivityData> activityDataList;
    Platform::WeakRef<Platform::Button> currentSelectedActivityButton;
    QString currentCommand;
    bool isIgnoreToggleEvent = false;

    // Section order when all are shown; types not listed come last.
    static const std::map<QString, int> typePriority;

    // Readers of the two payloads; both throw std::runtime_error on text that is no JSON object.
    [[nodiscard]] static CharacterData ReadCharacterData(const QString &json);
    [[nodiscard]] static ActivityResponse ReadActivityResponse(const QString &json);
    // The sections drawn for `selectedType`, in drawing order.
    [[nodiscard]] static std::vector<const SectionData *>
    SectionsToShow(const CharacterData &data, const QString &selectedType);
    // The section whose buttons are drawn, or null.
    [[nodiscard]] static const SectionData *ButtonSource(const CharacterData &data,
                                                         const QString &selectedType);

    void UpdateCharacterInfo(const QString &json);
    void ParseActivityData(const QString &json);
    void AddInfoText(const QString &text) override;
    void OnNavigationButtonClicked(const QString &type);
    // Highlights activity `index` and shows its description and confirm label; ignored outside
    // the list.
    void SelectActivity(int index);

    void Describe(QJsonObject &out) const override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Redraw();
    void RebuildActivityList();
    void ShowFace(bool activity);
    void OnDayQuestToggleChanged(bool isOn);
    void OnConfirm();
    void SendCommand(const QString &command);
    Platform::FrameTask SelectFirstAtEndOfFrame(int build);
    [[nodiscard]] std::vector<Platform::ScreenObject *> LiveActivityButtons() const;

    int _toggleListener = 0;
    int _confirmListener = 0;
    int _activityBuilds = 0; // a newer list makes the pending reselect of an older one stop
};
