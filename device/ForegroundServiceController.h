#pragma once

#include "platform/engine/Component.h"

#include <memory>

#include <QString>

namespace Service {

class ServiceConnectionProxy;

// Starts the Android foreground service of the maker's bridge library before its first frame,
// so that the OS keeps the app and its game connection alive in the background, and posts
// notifications through the bound service. Off Android it does nothing.
class ForegroundServiceController final : public Platform::Component
{
public:
    static constexpr const char *BRIDGE_CLASS = "cn.tolva.bridgelib.ServiceManager";

    // Never set by the program: nothing binds the service (a test or a later binding may).
    std::shared_ptr<ServiceConnectionProxy> serviceConnection;

    void StartForegroundService();
    void StopForegroundService();
    // Asks the bound service to post a notification; logs an error when none is bound.
    void SendNotification(const QString &title, const QString &content);

protected:
    void Start() override;
};

} // namespace Service
