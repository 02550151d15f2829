#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <memory>
#include <vector>

#include <QString>

namespace Platform {
class Button;
class Image;
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// The exits of the current room: a three-by-three compass around the room's name, a column of
// extra buttons for exits that are not compass directions, and the room's map information.
// It parses nothing; the room handlers clear and fill it. A tap sends the exit's command.
class MapNavigator final : public Platform::Component
{
public:
    // One exit button.
    struct MapButton
    {
        Platform::WeakRef<Platform::ScreenObject> root;
        Platform::WeakRef<Platform::Button> button;
        Platform::WeakRef<Platform::RichTextLabel> nameText;
        Platform::WeakRef<Platform::RichTextLabel> playerCountText; // optional
        Platform::WeakRef<Platform::Image> background;
        Platform::WeakRef<Platform::ScreenObject> highlight; // optional
        QString cachedCommand; // read at tap time, so refilling changes what a tap sends

        // Shows or hides the tappable object; hiding also drops a pressed or hovered look.
        void SetActive(bool active);
        // The name, and "(count)" in the count label when the count is above 0.
        void UpdateText(const QString &name, int count);
        void SetHighlight(bool on);
    };

    static constexpr int SPECIAL_EXIT_POOL_SIZE = 15;
    // Extra exits placed between two clears; more are dropped with one warning.
    static constexpr int MAX_SPECIAL_EXITS = 100;
    // The compass names, lower case.
    static constexpr const char *DIRECTIONS[8]
        = {"north", "northeast", "east", "southeast", "south", "southwest", "west", "northwest"};

    // The live widget; searched for in the scene when none is recorded (a debug error when none).
    [[nodiscard]] static MapNavigator *Instance();
    // The recorded live widget or nullptr, without searching or logging (what handlers wait on).
    [[nodiscard]] static MapNavigator *Live() { return instance; }

    // Scene settings.
    Platform::WeakRef<Platform::RichTextLabel> mapinfoText;
    MapButton northWestButton;
    MapButton northButton;
    MapButton northEastButton;
    MapButton westButton;
    MapButton centerButton; // the room's name, never tappable
    MapButton eastButton;
    MapButton southWestButton;
    MapButton southButton;
    MapButton southEastButton;
    QString specialExitPrefab; // template of one extra-exit button
    Platform::WeakRef<Platform::ScreenObject> specialExitsContainer;
    float specialExitSpacing = 10; // vertical gap between extra exits, canvas units

    std::vector<std::shared_ptr<MapButton>> specialExitPool;    // every extra exit ever made
    std::vector<std::shared_ptr<MapButton>> activeSpecialExits; // in the order they were filled
    int currentSpecialExitIndex = 0; // extra exits placed since the last clear
    bool isInitialized = false;

    // Hides the eight compass buttons and every extra exit; the centre keeps its label.
    void ClearNavigationButtons();
    // Shows one exit: a compass button for a compass name (any case), else the next extra exit.
    void UpdateButtonText(const QString &direction, const QString &label);

    // The compass button for a lower-case compass name, or nullptr.
    [[nodiscard]] MapButton *CompassButton(const QString &lowerDirection);

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::shared_ptr<MapButton> CreateSpecialExit();
    MapButton &NextSpecialExit();
    // A column that hangs from its top (the content of a scroll view) grows to hold the exits
    // placed so far, so that the last of them can be scrolled to; `step` is one button and gap.
    void FitSpecialExitsContainer(double step);
    static void SendCommand(const MapButton &button);
    // True when this object is a duplicate and is going away.
    bool _duplicate = false;
    bool _reportedFull = false; // since the last clear

    static inline MapNavigator *instance = nullptr;
};
