#include "app/TemplateCatalogue.h"

#include "account/AccountTemplates.h"

#include "launcher/GameLauncher.h"
#include "launcher/MainThreadDispatcher.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "popups/PopupTemplates.h"
#include "text/LogManager.h"

namespace TemplateCatalogue {
namespace {

constexpr const char *kDispatcher = "MainThreadDispatcher";

} // namespace

void RegisterAll()
{
    Platform::Templates::Register(kDispatcher, [](Platform::ScreenObject &root) {
        root.AddComponent<MainThreadDispatcher>();
    });
    LogManager::RegisterTemplates();
    PopupTemplates::RegisterAll();
    AccountTemplates::RegisterAll();
}

void AssignLauncherTemplates(GameLauncher &launcher)
{
    launcher.mainThreadDispatcherPrefab = kDispatcher;
    // Managers whose templates are not registered are skipped by the launcher.
    launcher.networkManagerPrefab = QStringLiteral("SocketManager");
    launcher.imageDownloadManagerPrefab = QStringLiteral("ImageDownloadManager");
    launcher.ratingManagerPrefab = QStringLiteral("RatingManager");
    launcher.androidOptimizerPrefab = QStringLiteral("AndroidOptimizer");
    launcher.updateManagerPrefab = QStringLiteral("UpdateManager");
    launcher.momentManagerPrefab = QStringLiteral("MomentManager");
}

} // namespace TemplateCatalogue
