#pragma once

#include "platform/access/Announcer.h"
#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "popups/PopupKeys.h"

#include <QString>

namespace Platform {
class Button;
class Slider;
class Toggle;
} // namespace Platform

// The settings popup "设置": header height, whether other players are listed, the log's font
// size, whether the screen reader leaves out the fight's text, and shortcuts to the chat history,
// the announcements, the community page, the players' chat group and quitting. Each preference is
// stored as it changes and applied live.
class SettingsPanel final : public Platform::Component
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kSettings;
    static constexpr const char *HEADER_HEIGHT_KEY = "UI_Header_Height";
    static constexpr const char *SHOW_PLAYER_KEY = "Show_Player_Toggle";
    static constexpr const char *LOG_FONT_SIZE_KEY = "Log_Font_Size";
    // Integer 1: the fight's text is not read out (the announcer reads the same key).
    static constexpr const char *MUTE_FIGHT_KEY = Platform::Announcer::MUTE_FIGHT_KEY;
    static constexpr int MIN_FONT_SIZE = 28;
    static constexpr int MAX_FONT_SIZE = 40;
    static constexpr int DEFAULT_FONT_SIZE = 32;
    // Seconds between sending "quit" and ending the application, whatever the server answers.
    static constexpr double QUIT_DELAY = 1.0;

    // Scene settings.
    Platform::WeakRef<Platform::Slider> headerHeightSlider;
    Platform::WeakRef<Platform::Toggle> showPlayerToggle;
    Platform::WeakRef<Platform::Slider> logFontSizeSlider;
    Platform::WeakRef<Platform::Toggle> muteFightToggle; // optional
    Platform::WeakRef<Platform::Button> closeButton;
    Platform::WeakRef<Platform::Button> historyChatButton;
    Platform::WeakRef<Platform::Button> updateAnnouncementButton;
    Platform::WeakRef<Platform::Button> quitGameButton;
    Platform::WeakRef<Platform::Button> tapForumButton;
    Platform::WeakRef<Platform::Button> joinQQGroupButton;
    // The chat group's invitation page and the game's page on the distribution platform's
    // community; the template supplies them. Where one is empty, or cannot be opened here, its
    // button says so in a toast.
    QString qqGroupUrl;
    QString tapCommunityId;

    void OnHeaderHeightChanged(float value);
    void OnShowPlayerChanged(bool isOn);
    void OnLogFontSizeChanged(float fontSize);
    void OnMuteFightChanged(bool isOn);
    void OnJoinQQGroupClick();
    void OnQuitGameClicked();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Bind(const Platform::WeakRef<Platform::Button> &button, void (SettingsPanel::*action)());
    void OnCloseClicked();
    void OnHistoryChatClicked();
    void OnAnnouncementClicked();
    void OnTapForumClicked();

    int _headerHandle = 0;
    int _showPlayerHandle = 0;
    int _fontSizeHandle = 0;
    int _muteFightHandle = 0;
    bool _quitting = false;
};
