/*
 * Keeps one feed manager alive across scenes and, on the platform build, sends the kit's community
 * callbacks to the log and opens the community page. Awake settles which instance counts, Start
 * registers the callback for that one alone, and OnDestroy takes it back. The build check reads
 * the launcher's configuration, so without a launcher or a config the callback and the
 * announcement are skipped. InitKitAndOpenFeed stands apart: it makes no build check and also
 * works without an instance.
 */
#include "account/MomentManager.h"

#include "launcher/GameLauncher.h"
#include "launcher/LogUtils.h"
#include "platform/device/PlatformKit.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "popups/PopupManger.h"

namespace Manager {

bool MomentManager::IsPlatformBuild()
{
    const GameLauncher *launcher = GameLauncher::Instance();
    return launcher && launcher->gameConfig()
           && launcher->gameConfig()->IsPlatform(GamePlatform::TapTap);
}

void MomentManager::Awake()
{
    // A second copy destroys its whole object and leaves the static pointer on the first, which is
    // the one that survives scene loads.
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->DontDestroyOnLoad();
}

void MomentManager::Start()
{
    if (instance == this) {
        Initialize();
    }
}

void MomentManager::OnDestroy()
{
    // A discarded duplicate ends here too. It must not clear the pointer or the callback, which
    // belong to the surviving instance.
    if (instance != this) {
        return;
    }
    instance = nullptr;
    if (IsPlatformBuild()) {
        Platform::PlatformKit::Current().SetCommunityCallback({});
    }
}

void MomentManager::Initialize()
{
    if (!IsPlatformBuild()) {
        return;
    }
    Platform::PlatformKit::Current().SetCommunityCallback([](int code, const QString &message) {
        LogUtils::LogFormat(QStringLiteral("TapMoment callback: code={0}, msg={1}"), code, message);
    });
}

void MomentManager::OpenUpdateAnnouncement()
{
    if (!IsPlatformBuild()) {
        return;
    }
    LogUtils::Log(QStringLiteral("Opening update announcement on Android device..."));
    QString error;
    if (!Platform::PlatformKit::Current().OpenCommunity(communitySceneId, &error)) {
        LogUtils::LogError(QStringLiteral("Update announcement not opened: ") + error);
        if (PopupManger *popups = PopupManger::Instance()) {
            popups->ShowToast(QStringLiteral("无法打开更新公告：") + error);
        }
    }
}

} // namespace Manager

namespace Manager {

void MomentManager::InitKitAndOpenFeed(const GameConfig &config)
{
    Platform::PlatformKit::Options options;
    options.clientId = config.TapClientId();
    options.clientToken = config.TapClientToken();
    options.region = QStringLiteral("CN");
    options.language = QStringLiteral("zh_Hans");
    options.logging = true;
    Platform::PlatformKit &kit = Platform::PlatformKit::Current();
    kit.Initialize(options);
    const MomentManager *moments = Instance();
    QString error;
    if (!kit.OpenCommunity(moments ? moments->communitySceneId : QString(), &error)) {
        LogUtils::LogWarning(QStringLiteral("Community feed not opened: ") + error);
    }
}

} // namespace Manager
