#pragma once

#include "launcher/GameConfig.h"

#include <memory>

namespace Platform {
class Engine;
}

// The scene builders of the client, by scene name.
namespace Scenes {

inline constexpr const char *kStartScene = "StartScene";

// Registers every scene with the engine; the start scene's launcher gets `config`.
void RegisterAll(Platform::Engine &engine, std::shared_ptr<GameConfig> config);

} // namespace Scenes
