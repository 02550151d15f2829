#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/UIEvent.h"

#include <QImage>
#include <QString>

namespace Platform {
class Button;
class Image;
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// The character's strip at the top of the play screen: name, avatar button (opens the settings
// popup), four two-layer bars with their numbers, and the potential points. The status handler
// parses the server's text and calls the Update operations.
class MainStatusBar final : public Platform::Component
{
public:
    // One two-layer bar: the back layer shows the "virtual" value, the front the current one.
    struct StatusBar
    {
        static constexpr float FIXED_WIDTH = 330; // a full bar, canvas units
        static constexpr float BAR_HEIGHT = 45;

        Platform::WeakRef<Platform::ScreenObject> border; // frame; never changed
        Platform::WeakRef<Platform::ScreenObject> actualBar;
        Platform::WeakRef<Platform::ScreenObject> virtualBar;
        Platform::WeakRef<Platform::RichTextLabel> statusText;
        QString label; // "气血." and so on, by which bar this is

        // Anchors both layers at their left middle, 0 wide and 45 high.
        void Setup();
        // Fractions of max, clamped to [0, 1] (both 0 when max <= 0), and the numbers.
        void UpdateStatus(int virtualValue, int current, int max);
    };

    // The live bar; searched for in the scene when none is recorded (a debug error when none).
    [[nodiscard]] static MainStatusBar *Instance();
    // The recorded live bar or nullptr, without searching or logging.
    [[nodiscard]] static MainStatusBar *Live() { return instance; }
    // Raised when a bar becomes the live one, so status lines held back for it can apply.
    [[nodiscard]] static Platform::UIEvent<> &Initialized();

    // Scene settings.
    StatusBar hpBar;
    StatusBar forceBar;
    StatusBar spiritBar;
    StatusBar energyBar;
    Platform::WeakRef<Platform::RichTextLabel> potentialText;
    Platform::WeakRef<Platform::RichTextLabel> playerNameText;
    Platform::WeakRef<Platform::Button> avatarButton;
    Platform::WeakRef<Platform::Image> avatarImage;
    QString avatarPopupName = QStringLiteral("设置");
    QString playerName;

    void UpdateHP(int virtualValue, int current, int max);
    void UpdateForce(int virtualValue, int current, int max);
    void UpdateSpirit(int virtualValue, int current, int max);
    void UpdateEnergy(int virtualValue, int current, int max);
    // "潜能." and the available points; the maximum is not shown.
    void UpdatePotential(int available, int max);
    void SetPlayerName(const QString &name);
    [[nodiscard]] QString GetPlayerName() const { return playerName; }
    void UpdateAvatar(const QImage &picture);
    // The picture shown, or a null image.
    [[nodiscard]] QImage GetCurrentAvatar() const;

    // Above 9999 value/10000 with two decimals and "w", from 1000 value/1000 with two decimals
    // and "k", else the plain integer (negative values too).
    [[nodiscard]] static QString FormatNumber(int value);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnAvatarClicked();

    bool _duplicate = false;
    int _avatarListener = 0;

    static inline MainStatusBar *instance = nullptr;
};
