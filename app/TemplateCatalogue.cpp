/*
 * Fills the engine's template registry with builder functions, so that scenes and the launcher can
 * create objects by name. RegisterAll covers the long-lived managers, the popups, the panels and
 * the widgets, and also ties the fight flag to the connection. AssignLauncherTemplates then gives
 * a launcher the names of the managers it should create, and fills the hooks through which it
 * reaches the network, the handlers and the device tuning. RegisterAll has to come first, because
 * the launcher passes over names that are not registered.
 */
#include "app/TemplateCatalogue.h"

#include "account/AccountTemplates.h"
#include "account/MomentManager.h"
#include "account/RatingManager.h"
#include "account/UpdateManager.h"
#include "device/AndroidOptimizer.h"
#include "device/ForegroundServiceController.h"
#include "launcher/GameLauncher.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/handlers/HandlerContext.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "net/SocketManager.h"
#include "panels/EquipmentTemplates.h"
#include "panels/InventoryTemplates.h"
#include "panels/PanelTemplates_Settings.h"
#include "panels/SkillChoiceTemplates.h"
#include "panels/SectTemplates.h"
#include "panels/ShopTemplates.h"
#include "panels/SkillTemplates.h"
#include "panels/StoryTemplates.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/PreferenceStore.h"
#include "popups/DialogTemplates.h"
#include "popups/ImageDownloadManager.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "logview/LogManager.h"
#include "logview/LogSearchPanel.h"
#include "widgets/CardTemplates.h"
#include "widgets/CharacterInfoTemplates.h"
#include "widgets/ChatTemplates.h"
#include "widgets/DisconnectNotice.h"
#include "widgets/WidgetTemplates.h"

namespace TemplateCatalogue {
namespace {

// These names are used twice, once to register a template and once to tell the launcher about it.
// Sharing the constant keeps the two sides equal.
constexpr const char *kDispatcher = "MainThreadDispatcher";
constexpr const char *kSocketManager = "SocketManager";
constexpr const char *kAndroidOptimizer = "AndroidOptimizer";
constexpr const char *kRatingManager = "RatingManager";
constexpr const char *kUpdateManager = "UpdateManager";
constexpr const char *kMomentManager = "MomentManager";

// The story pictures come from the content service's host of the configured environment.
void BuildImageDownloadManager(Platform::ScreenObject &root)
{
    auto *cache = root.AddComponent<ImageDownloadManager>();
    const GameLauncher *launcher = GameLauncher::Instance();
    // The launcher is looked up when the object is built, so a launcher with its configuration has
    // to exist by then. Without either one, imageMappings keeps the value the component was
    // created with.
    if (launcher && launcher->gameConfig()) {
        const GameConfig &config = *launcher->gameConfig();
        const QString host = QStringLiteral("http://%1:%2")
                                 .arg(config.GetJeecgBootIP())
                                 .arg(config.GetJeecgBootPort());
        cache->imageMappings = ImageDownloadManager::StoryPictures(host);
    }
}

// A fight is state of one connection: it ends when the connection does, so that text after a
// reconnect does not go to the fight channel. Once per process; the event is the process's.
void EndFightsWithTheirConnection()
{
    // A function-local static is initialised on the first call only, so calling RegisterAll again
    // adds no second listener. The handle is kept but never used to remove the listener, which
    // therefore stays for the whole process.
    static const int handle = Manager::SocketManager::Closed().AddListener([](const QString &) {
        Platform::PreferenceStore::SetInt(
            QString::fromLatin1(Manager::Factories::Handlers::HandlerContext::IN_FIGHT_KEY),
            0);
    });
    (void)handle;
}

} // namespace

void RegisterAll()
{
    // The listener is attached before a scene can be loaded, so the first connection to close is
    // already covered.
    EndFightsWithTheirConnection();
    Platform::Templates::Register(kDispatcher, [](Platform::ScreenObject &root) {
        root.AddComponent<MainThreadDispatcher>();
    });
    Platform::Templates::Register(kSocketManager, [](Platform::ScreenObject &root) {
        // The connection hands its lines to the handler registry, which it cannot see itself.
        root.AddComponent<Manager::SocketManager>()->dispatch
            = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
    });
    Platform::Templates::Register(ImageDownloadManager::TEMPLATE_NAME, BuildImageDownloadManager);
    // The device services: the tuning, and the foreground service that keeps the connection
    // alive in the background (it does nothing off Android).
    Platform::Templates::Register(kAndroidOptimizer, [](Platform::ScreenObject &root) {
        root.AddComponent<Manager::AndroidOptimizer>();
        root.AddComponent<Service::ForegroundServiceController>();
    });
    Platform::Templates::Register(kRatingManager, [](Platform::ScreenObject &root) {
        root.AddComponent<Manager::RatingManager>();
    });
    Platform::Templates::Register(kUpdateManager, [](Platform::ScreenObject &root) {
        root.AddComponent<Manager::UpdateManager>();
    });
    Platform::Templates::Register(kMomentManager, [](Platform::ScreenObject &root) {
        root.AddComponent<Manager::MomentManager>();
    });
    LogManager::RegisterTemplates();
    LogSearchPanel::RegisterTemplates();
    PopupTemplates::RegisterAll();
    DialogTemplates::RegisterAll();
    // One catalogue for the whole run: the manager survives scene loads, so it names the popups
    // of every screen, each under its own template.
    Platform::Templates::Register(PopupTemplates::kPopupManager, [](Platform::ScreenObject &root) {
        // BuildPopupManager has to run first, because the next statement fetches the PopupManger
        // from root and uses it directly.
        PopupTemplates::BuildPopupManager(root);
        // A new group of popups needs two entries: its PopupNames in this sum and its RegisterAll
        // call in the list below. The names alone give the manager nothing to build, and the
        // templates alone stay out of its catalogue.
        root.GetComponent<PopupManger>()->AddToCatalogue(
            AccountTemplates::PopupNames() + DialogTemplates::PopupNames()
            + CardTemplates::PopupNames() + ChatTemplates::PopupNames()
            + PanelTemplates_Settings::PopupNames() + InventoryTemplates::PopupNames()
            + CharacterInfoTemplates::PopupNames() + SkillTemplates::PopupNames()
            + EquipmentTemplates::PopupNames() + SkillChoiceTemplates::PopupNames()
            + ShopTemplates::PopupNames() + SectTemplates::PopupNames()
            + StoryTemplates::PopupNames()
            + QStringList{QString::fromUtf8(LogSearchPanel::POPUP_NAME)});
    });
    // StartScene::Build checks for the log-in template and registers the account templates itself
    // only when it is missing. This call makes it skip that step.
    AccountTemplates::RegisterAll();
    WidgetTemplates::RegisterAll();
    ChatTemplates::RegisterAll();
    CardTemplates::RegisterAll();
    CharacterInfoTemplates::RegisterAll();
    PanelTemplates_Settings::RegisterAll();
    SkillTemplates::RegisterAll();
    InventoryTemplates::RegisterAll();
    EquipmentTemplates::RegisterAll();
    SkillChoiceTemplates::RegisterAll();
    ShopTemplates::RegisterAll();
    SectTemplates::RegisterAll();
    StoryTemplates::RegisterAll();
    DisconnectNotice::RegisterTemplate();
}

void AssignLauncherTemplates(GameLauncher &launcher)
{
    // The hooks are reached through the class and not through the launcher passed in, so a later
    // call sets the same hooks again. The name fields further down belong to this one launcher.
    GameLauncher::Hooks &hooks = GameLauncher::hooks();
    hooks.hasNetworkInstance = [] { return Manager::SocketManager::Instance() != nullptr; };
    // Called only for the effect of reaching the registry; the returned reference is dropped on
    // purpose.
    hooks.touchHandlerRegistry
        = [] { (void)Manager::Factories::MessageHandlerFactory::Instance(); };
    hooks.initTapSdk = &Manager::MomentManager::InitKitAndOpenFeed;
    // The object passed in is ignored, as the optimizer is found through its own singleton. If
    // none exists, the hook does nothing.
    hooks.applyDeviceTuning = [](Platform::ScreenObject *) {
        if (Manager::AndroidOptimizer *optimizer = Manager::AndroidOptimizer::Instance()) {
            optimizer->OptimizeForAndroid();
        }
    };
    // These fields hold template names, not objects.
    launcher.mainThreadDispatcherPrefab = kDispatcher;
    // Managers whose templates are not registered are skipped by the launcher.
    launcher.networkManagerPrefab = QString::fromLatin1(kSocketManager);
    // This name is written out, while the registration above uses
    // ImageDownloadManager::TEMPLATE_NAME. The two strings must stay equal, or the launcher finds
    // no template and skips the image cache.
    launcher.imageDownloadManagerPrefab = QStringLiteral("ImageDownloadManager");
    launcher.ratingManagerPrefab = QString::fromLatin1(kRatingManager);
    launcher.androidOptimizerPrefab = QString::fromLatin1(kAndroidOptimizer);
    launcher.updateManagerPrefab = QString::fromLatin1(kUpdateManager);
    launcher.momentManagerPrefab = QString::fromLatin1(kMomentManager);
}

} // namespace TemplateCatalogue
