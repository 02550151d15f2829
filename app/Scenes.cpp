/*
 * Binds each scene name to a builder lambda for the engine. The two builders written out here
 * create a GameLauncher and hand it the shared configuration before adding their own content,
 * while the gallery and the play scene register themselves.
 */
#include "app/Scenes.h"

#include "account/SingleLogin.h"
#include "app/Gallery.h"
#include "app/HomeScene.h"
#include "app/StartScene.h"
#include "app/TemplateCatalogue.h"
#include "launcher/GameLauncher.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"

namespace Scenes {

void RegisterAll(Platform::Engine &engine, std::shared_ptr<GameConfig> config)
{
    // The lambda holds its own shared_ptr copy, which keeps the configuration alive after the
    // caller lets go. It may be null when the record failed to load.
    engine.RegisterScene(kStartScene, [config] {
        // The launcher comes first: every other part reads the configuration through it.
        Platform::ScreenObject *object = Platform::ScreenObject::Create("GameLauncher");
        auto *launcher = object->AddComponent<GameLauncher>();
        launcher->_gameConfig = config;
        TemplateCatalogue::AssignLauncherTemplates(*launcher);
        StartScene::Build();
    });
    // The platform kit's test screen: mudclient --scene SingleLogin.
    engine.RegisterScene(SingleLogin::SCENE_NAME, [config] {
        Platform::ScreenObject *object = Platform::ScreenObject::Create("GameLauncher");
        object->AddComponent<GameLauncher>()->_gameConfig = config;
        Platform::ScreenObject::Create(SingleLogin::SCENE_NAME)->AddComponent<SingleLogin>();
    });
    Gallery::Register(engine);
    HomeScene::Register(engine, config);
}

} // namespace Scenes
