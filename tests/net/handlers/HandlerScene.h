/*
 * Prepares and clears away the world the handler tests run in. SetUp first removes state that
 * outlives an engine, then builds the engine, the popup scene and the dispatcher, registers two
 * scenes and loads the login one. Tests move on by loading HomeScene and advancing frames with
 * Step, and read the shown logs through Texts.
 */
#pragma once

#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/Handler0.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Screen.h"
#include "popups/Popup.h"
#include "popups/PopupTestScene.h"
#include "support/TestSupport.h"
#include "logview/LogManager.h"
#include "logview/LogTypeManager.h"

#include <gtest/gtest.h>
#include <memory>

#include <QDir>

// A fresh engine with the handlers' surroundings: the dispatcher, the popup registry (which
// survive scene loads, as in the client), a log-in scene and a play scene "HomeScene" that
// holds the real log view unless `homeHasLogView` is off.
class HandlerScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Screen::Reset();
        // Saved logs, preferences and the handler's static cache are not tied to an engine, so
        // leftovers from an earlier test could leak into this one.
        QDir(Platform::DataFolder::FilePath(QStringLiteral("TypeLogs"))).removeRecursively();
        Platform::PreferenceStore::DeleteKey(QStringLiteral("IsInFight"));
        Platform::PreferenceStore::DeleteKey(LogManager::FONT_SIZE_KEY);
        Manager::Factories::Handlers::Handler0::ResetCache();
        engine = std::make_unique<Platform::Engine>();
        LogManager::RegisterTemplates();
        // Catalogue is virtual and is called from SetUp, where a derived fixture's override takes
        // effect; from the base constructor it would not.
        scene = std::make_unique<PopupTestScene>(true, Catalogue());
        scene->canvas->DontDestroyOnLoad();
        {
            Platform::Engine::ConstructionScope construction;
            Platform::ScreenObject *host = Platform::ScreenObject::Create("MainThreadDispatcher");
            host->AddComponent<MainThreadDispatcher>();
        }
        Platform::EventSystem::Ensure();
        engine->RegisterScene(QStringLiteral("LoginScene"),
                              [] { Platform::ScreenObject::Create(QStringLiteral("LoginRoot")); });
        // The body runs at each load and reads homeHasLogView then, so a test can switch the log
        // view on or off between loads.
        engine->RegisterScene(QStringLiteral("HomeScene"), [this] {
            ++homeLoads;
            Platform::ScreenObject *root = Platform::ScreenObject::Create(QStringLiteral("Home"));
            root->AddComponent<Platform::Canvas>();
            if (homeHasLogView) {
                InstantiateLog(root);
            }
        });
        engine->LoadScene(QStringLiteral("LoginScene"));
        Step();
        ASSERT_EQ(engine->ActiveSceneName(), "LoginScene");
    }

    void TearDown() override
    {
        Manager::Factories::Handlers::Handler0::ResetCache();
        // The popup scene was built inside the engine, so it is released first.
        scene.reset();
        engine.reset();
        Platform::Screen::Reset();
        Platform::PreferenceStore::DeleteKey(QStringLiteral("IsInFight"));
    }

    // Popups the handlers open or feed; each test template is a plain frame.
    virtual std::vector<PopupManger::PopupPrefabItem> Catalogue() { return {}; }

    void Step(int frames = 1) { TestSupport::StepFrames(*engine, frames); }

    static void InstantiateLog(Platform::ScreenObject *parent)
    {
        Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, parent);
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, parent);
    }

    void EnterPlayScene()
    {
        engine->LoadScene(QStringLiteral("HomeScene"));
        Step();
        // A failed ASSERT here only leaves this helper; the calling test runs on.
        ASSERT_EQ(engine->ActiveSceneName(), "HomeScene");
    }

    // The texts of a channel's entries without their time prefix.
    static QStringList Texts(const std::deque<LogManager::LogData> &logs)
    {
        QStringList texts;
        for (const auto &entry : logs) {
            // Takes everything after the first separator and keeps later ones: "<color=x>t</color>
            // a</color> b" gives "a</color> b". An entry without the separator gives an empty
            // string.
            texts << entry.message.section(QStringLiteral("</color> "), 1);
        }
        return texts;
    }

    std::unique_ptr<Platform::Engine> engine;
    std::unique_ptr<PopupTestScene> scene;
    bool homeHasLogView = true;
    int homeLoads = 0;
};
