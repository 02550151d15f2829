#pragma once

#include "account/AccountTemplates.h"
#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "popups/Toast.h"
#include "support/TestSupport.h"

#include <functional>
#include <memory>
#include <vector>

#include <QStringList>

// The start scene's parts as the entry screens need them: a launcher whose account service is
// on `apiPort`, the root canvas, the popup manager with the entry screens in its catalogue,
// empty preferences and no stored password, and the engine log captured.
class EntryScene
{
public:
    static constexpr const char *kFixedField = "20241108001";

    explicit EntryScene(int apiPort, bool debug = true)
    {
        Platform::Log::SetStderrEnabled(false);
        _handle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { lines << e.message; });
        Platform::PreferenceStore::DeleteAll();
        Platform::PreferenceStore::Save();
        // The test session's one keyring serves every test running beside this one: slow at times.
        Platform::CredentialStore::SetWaitLimitMs(5000);
        Platform::CredentialStore::Delete(QStringLiteral("Password"));
        PopupTemplates::RegisterAll();
        AccountTemplates::RegisterAll();

        Platform::Engine::ConstructionScope scope;
        config = std::make_shared<GameConfig>();
        config->_isDebugMode = debug;
        config->_bundleVersionCode = 13;
        config->developmentServer.apiServerIP = QStringLiteral("127.0.0.1");
        config->developmentServer.apiServerPort = apiPort;
        config->loginFixedField = QString::fromLatin1(kFixedField);
        config->loginCheckPositions = {1, 3, 4, 7, 9};
        config->loginCheckTotal = 27;
        launcher = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        launcher->_gameConfig = config;
        canvas = Platform::ScreenObject::Create("Canvas");
        canvas->AddComponent<Platform::Canvas>();
        Platform::ScreenObject *managerObject
            = Platform::Templates::Instantiate(PopupTemplates::kPopupManager);
        manager = managerObject->GetComponent<PopupManger>();
        for (const char *name : {AccountTemplates::kLogin,
                                 AccountTemplates::kRegister,
                                 AccountTemplates::kVerify,
                                 AccountTemplates::kServerSelect,
                                 AccountTemplates::kCreateCharacter}) {
            manager->popupPrefabsList.push_back({QString::fromUtf8(name), QString::fromUtf8(name)});
        }
    }
    ~EntryScene()
    {
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }
    EntryScene(const EntryScene &) = delete;
    EntryScene &operator=(const EntryScene &) = delete;

    // Lets the manager find the canvas, then opens `name` full screen without a key.
    Platform::ScreenObject *Open(Platform::Engine &engine, const char *name)
    {
        TestSupport::StepFrames(engine, 1);
        Platform::ScreenObject *popup = manager->OpenPopup(QString::fromUtf8(name));
        TestSupport::StepFrames(engine, 1); // Start of the screen
        return popup;
    }

    // The messages of the toasts alive now, oldest first.
    [[nodiscard]] QStringList Toasts() const
    {
        QStringList out;
        std::vector<Toast *> toasts;
        canvas->GetComponentsInChildren<Toast>(toasts, Platform::IncludeInactive::Yes);
        for (Toast *toast : toasts) {
            if (!toast->gameObject()->IsPendingDestroy() && toast->messageText) {
                out << toast->messageText->text();
            }
        }
        return out;
    }

    // Whether a popup of that object name is open in the manager.
    [[nodiscard]] bool IsOpen(const char *name) const
    {
        for (const auto &ref : manager->activePopups) {
            if (ref && !ref->IsPendingDestroy() && ref->Name() == QString::fromUtf8(name)) {
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] bool Logged(const QString &line) const { return lines.contains(line); }
    [[nodiscard]] bool LoggedContaining(const QString &part) const
    {
        for (const QString &line : lines) {
            if (line.contains(part)) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<GameConfig> config;
    GameLauncher *launcher = nullptr;
    Platform::ScreenObject *canvas = nullptr;
    PopupManger *manager = nullptr;
    QStringList lines;

private:
    int _handle = 0;
};

// Steps frames, letting Qt deliver replies, until the task has ended.
inline bool WaitForTask(Platform::Engine &engine, const Platform::TaskHandle &task)
{
    return TestSupport::StepUntil(
        engine,
        [&] { return task.IsDone(); },
        1200,
        2);
}
