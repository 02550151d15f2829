/*
 * Builds the world that the popup tests run in: a launcher with a chosen debug setting, a canvas,
 * and a popup manager instantiated from its registered template. While an instance lives, a log
 * listener stores messages and levels in two lists, which the counting methods search. The
 * constructor sets the listener up first, so lines logged by the rest of the set-up are captured
 * too. The toast tests create the Engine before the scene, so the scene is torn down first.
 */
#pragma once

#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "support/TestSupport.h"

#include <memory>
#include <vector>

#include <QStringList>

// A scene with a root canvas named "Canvas", the popup manager built from its real template,
// a launcher whose debug switch is chosen, and the engine log captured.
class PopupTestScene
{
public:
    explicit PopupTestScene(bool debug = true,
                            std::vector<PopupManger::PopupPrefabItem> catalogue = {})
    {
        Platform::Log::SetStderrEnabled(false);
        // The listener holds a pointer to this object, so the destructor has to remove it, and
        // copying is deleted. Each entry adds to both lists, so one index finds a message and its
        // level.
        _handle = Platform::Log::AddListener([this](const Platform::LogEntry &e) {
            lines << e.message;
            levels << e.level;
        });
        PopupTemplates::RegisterAll();
        Platform::Engine::ConstructionScope scope;
        auto *launcher
            = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        auto config = std::make_shared<GameConfig>();
        config->_isDebugMode = debug;
        launcher->_gameConfig = config;
        canvas = MakeCanvas();
        Platform::ScreenObject *managerObject
            = Platform::Templates::Instantiate(PopupTemplates::kPopupManager);
        manager = managerObject->GetComponent<PopupManger>();
        // Appended, so entries that came with the template stay in front.
        for (const auto &item : catalogue) {
            manager->popupPrefabsList.push_back(item);
        }
    }
    ~PopupTestScene()
    {
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }
    PopupTestScene(const PopupTestScene &) = delete;
    PopupTestScene &operator=(const PopupTestScene &) = delete;

    static Platform::ScreenObject *MakeCanvas()
    {
        Platform::ScreenObject *object = Platform::ScreenObject::Create("Canvas");
        object->AddComponent<Platform::Canvas>();
        return object;
    }

    // A popup template: the plain frame, its root named after the template.
    static void RegisterFrame(const QString &templateName)
    {
        Platform::Templates::Register(templateName, [](Platform::ScreenObject &root) {
            (void)PopupTemplates::BuildPopupFrame(root, root.Name());
        });
    }

    [[nodiscard]] int Count(const QString &line) const { return int(lines.count(line)); }
    [[nodiscard]] int Count(const QString &line, Platform::LogLevel level) const
    {
        int n = 0;
        for (int i = 0; i < lines.size(); ++i) {
            // The conditional takes in both comparisons, so an entry adds 1 only when text and
            // level both match.
            n += lines[i] == line && levels[i] == level ? 1 : 0;
        }
        return n;
    }
    // Children of `parent` with that name that are not on their way out.
    [[nodiscard]] static int LiveChildren(Platform::ScreenObject *parent, const QString &name)
    {
        int n = 0;
        for (const auto &child : parent->Children()) {
            // A child marked for destruction can still be listed under its parent, so the flag is
            // checked as well as the name.
            n += child->Name() == name && !child->IsPendingDestroy() ? 1 : 0;
        }
        return n;
    }

    Platform::ScreenObject *canvas = nullptr;
    PopupManger *manager = nullptr;
    QStringList lines;
    QList<Platform::LogLevel> levels;

private:
    int _handle = 0;
};
