#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"

#include <vector>

#include <QString>

namespace Platform {
class Button;
class InputField;
class RichTextLabel;
class ScreenObject;
class Slider;
class Toggle;
class ToggleGroup;
} // namespace Platform

// Character creation (popup "创建角色"), opened when the game server answers the log-in line
// with "建立角色": name, gender, personality and experience mode, then a starting style
// (novice) or a talent and four attributes (veteran). Confirming sends one character data line,
// reconnecting and logging in first when the connection was lost.
class CreateCharacterUI final : public Platform::Component
{
public:
    struct Talent
    {
        const char *label; // shown and sent
        const char *id;    // debug lines only
    };
    static const std::vector<Talent> &Talents();
    static const std::vector<QString> &NoviceStyles();

    static constexpr double MIN_ATTRIBUTE = 10;
    static constexpr double MAX_ATTRIBUTE = 30;
    static constexpr double START_ATTRIBUTE = 13;
    static constexpr int NAME_LIMIT = 14;
    static constexpr double LOGIN_TO_DATA_SECONDS = 0.5; // of frame time

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> talentContainer;
    Platform::WeakRef<Platform::ScreenObject> attributeContainer;
    Platform::WeakRef<Platform::ScreenObject> noviceContainer;
    QString talentTogglePrefab; // template name
    Platform::WeakRef<Platform::ScreenObject> talentContent;
    Platform::WeakRef<Platform::ScreenObject> noviceContent;
    QString noviceTogglePrefab; // template name
    Platform::WeakRef<Platform::ToggleGroup> experienceModeGroup;
    Platform::WeakRef<Platform::Toggle> noviceToggle;
    Platform::WeakRef<Platform::Toggle> veteranToggle;
    Platform::WeakRef<Platform::ToggleGroup> noviceStyleGroup;
    Platform::WeakRef<Platform::ToggleGroup> talentToggleGroup;
    Platform::WeakRef<Platform::InputField> characterNameInput;
    Platform::WeakRef<Platform::ToggleGroup> genderGroup;
    Platform::WeakRef<Platform::Toggle> maleToggle;
    Platform::WeakRef<Platform::Toggle> femaleToggle;
    Platform::WeakRef<Platform::ToggleGroup> personalityGroup;
    QString currentPersonality;
    QString currentGender;
    QString currentTalent;
    Platform::WeakRef<Platform::Slider> strengthSlider;
    Platform::WeakRef<Platform::Slider> intelligenceSlider;
    Platform::WeakRef<Platform::Slider> constitutionSlider;
    Platform::WeakRef<Platform::Slider> agilitySlider;
    Platform::WeakRef<Platform::RichTextLabel> strengthText;
    Platform::WeakRef<Platform::RichTextLabel> intelligenceText;
    Platform::WeakRef<Platform::RichTextLabel> constitutionText;
    Platform::WeakRef<Platform::RichTextLabel> agilityText;
    Platform::WeakRef<Platform::Button> createCharacterButton;
    Platform::WeakRef<Platform::Button> backButton; // back to the log-in page

    void OnCreateCharacter();
    // True when every choice is valid; otherwise one toast at the bottom, the first failure.
    [[nodiscard]] bool ValidateCharacterData();
    [[nodiscard]] static bool ValidateChineseName(const QString &name);
    [[nodiscard]] static bool IsChineseChar(QChar c);
    [[nodiscard]] bool ValidateAttributes() const;
    [[nodiscard]] QString GenerateCharacterData() const;
    [[nodiscard]] QString GetCurrentTalent() const;
    [[nodiscard]] QString GetCurrentStyle() const;
    [[nodiscard]] QString GetCurrentGender() const { return currentGender; }
    [[nodiscard]] QString GetCurrentPersonality() const { return currentPersonality; }
    [[nodiscard]] double GetStrength() const;
    [[nodiscard]] double GetIntelligence() const;
    [[nodiscard]] double GetConstitution() const;
    [[nodiscard]] double GetAgility() const;
    [[nodiscard]] bool IsVeteranMode() const;
    static void SendLoginMessage();
    [[nodiscard]] static QString GetClientIP();

    // The last send, for tests that wait on it.
    [[nodiscard]] const Platform::TaskHandle &sendTask() const { return _sendTask; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Platform::FrameTask SendCreateCharacterRequest();
    void ApplyExperienceMode(bool veteran);
    void SetUpExperienceMode();
    void SetUpGender();
    void SetUpName();
    void SetUpPersonality();
    void SetUpTalents();
    void SetUpStyles();
    void SetUpAttributes();
    // The label of a toggle: the first text widget among its object's children.
    [[nodiscard]] static QString LabelOf(const Platform::Toggle *toggle);
    [[nodiscard]] static Platform::Toggle *FirstOn(const Platform::ToggleGroup *group);

    Platform::TaskHandle _sendTask;
};
