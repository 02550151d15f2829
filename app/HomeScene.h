#pragma once

#include "launcher/GameConfig.h"

#include <memory>

#include <QString>

namespace Platform {
class Engine;
class ScreenObject;
} // namespace Platform

// The play scene "HomeScene": the play-scene root with its three popup containers, the log
// area and its channel controls, the header and body split, and the places of the main-screen
// widgets, laid out as a 1080 x 1920 phone screen. Also the developer's direct entry that
// connects to a game server and opens the play scene without the account screens.
namespace HomeScene {

inline constexpr const char *kSceneName = "HomeScene";
inline constexpr const char *kDevConnectScene = "DevConnect";
// Templates placed by name when registered (the log view and its channel controls).
inline constexpr const char *kLogViewTemplate = "LogView";
inline constexpr const char *kChannelControlsTemplate = "LogChannelControls";

// The places later widgets go into, by object name under "MainPlay".
inline constexpr const char *kStatusBar = "StatusBar";
inline constexpr const char *kExits = "Exits";
inline constexpr const char *kLogArea = "LogArea";
inline constexpr const char *kPeople = "People";
inline constexpr const char *kChannelControls = "ChannelControls";
inline constexpr const char *kChatStrip = "ChatStrip";
inline constexpr const char *kInputBar = "InputBar";
inline constexpr const char *kTabBar = "TabBar";

// Registers "HomeScene", and "DevConnect" whose launcher gets `config`.
void Register(Platform::Engine &engine, std::shared_ptr<GameConfig> config);

// Builds the scene's objects in the active scene.
void Build();

// Parses "HOST:PORT" (an IPv6 host in brackets); false when it is not that form.
[[nodiscard]] bool ParseHostPort(const QString &text, QString *host, int *port);
// Remembers where "DevConnect" connects to; load that scene next.
void SetDevConnectTarget(const QString &host, int port);

} // namespace HomeScene
