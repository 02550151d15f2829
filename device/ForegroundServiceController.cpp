/*
 * Starts and stops a foreground service through static calls on the bridge class, and sends
 * notifications over a bound connection. Start launches the service on Android only, and both
 * service methods make that check themselves because they can also be called directly. A failure
 * ends as a line in the error log; nothing is returned to the caller or kept for a retry.
 */
#include "device/ForegroundServiceController.h"

#include "device/ServiceConnectionProxy.h"
#include "platform/device/AndroidBridge.h"
#include "platform/engine/Log.h"

namespace Service {

void ForegroundServiceController::Start()
{
    if (Platform::AndroidBridge::Current().IsAndroid()) {
        StartForegroundService();
    }
}

void ForegroundServiceController::StartForegroundService()
{
    Platform::AndroidBridge &bridge = Platform::AndroidBridge::Current();
    if (!bridge.IsAndroid()) {
        return;
    }
    QString error;
    // The return value decides the branch, and error is read only when the call failed.
    if (bridge.CallStaticWithActivity(QString::fromLatin1(BRIDGE_CLASS),
                                      QStringLiteral("startForegroundService"),
                                      &error)) {
        Platform::Log::Info(QStringLiteral("前台服务已启动。"));
    } else {
        Platform::Log::Error(QStringLiteral("启动前台服务时出错: ") + error);
    }
}

void ForegroundServiceController::StopForegroundService()
{
    Platform::AndroidBridge &bridge = Platform::AndroidBridge::Current();
    if (!bridge.IsAndroid()) {
        return;
    }
    QString error;
    if (bridge.CallStaticWithActivity(QString::fromLatin1(BRIDGE_CLASS),
                                      QStringLiteral("stopForegroundService"),
                                      &error)) {
        Platform::Log::Info(QStringLiteral("前台服务已停止。"));
    } else {
        Platform::Log::Error(QStringLiteral("停止前台服务时出错: ") + error);
    }
}

void ForegroundServiceController::SendNotification(const QString &title, const QString &content)
{
    // There is no platform check here: without a connection the method ends with this error line
    // on any system and does not reach the bridge.
    if (!serviceConnection) {
        Platform::Log::Error(QStringLiteral("ServiceConnection is null"));
        return;
    }
    const std::optional<QString> binder = serviceConnection->GetServiceBinder();
    // A connection may have no binder to offer, and the call below dereferences the optional to
    // name its target.
    if (!binder) {
        Platform::Log::Error(QStringLiteral("Service binder is null"));
        return;
    }
    QString error;
    if (!Platform::AndroidBridge::Current().CallOnBoundService(*binder,
                                                               QStringLiteral("sendNotification"),
                                                               {title, content},
                                                               &error)) {
        Platform::Log::Error(QStringLiteral("Failed to send notification: ") + error);
    }
}

} // namespace Service
