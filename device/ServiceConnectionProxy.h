#pragma once

#include <optional>

#include <QString>

namespace Service {

// Stands for the Android `android.content.ServiceConnection` of the foreground service: the OS
// reports the bound service's binder here. The binder is named by the service the Android
// bridge can call.
class ServiceConnectionProxy final
{
public:
    // Keeps the binder of the connected service.
    void onServiceConnected(const QString &componentName, const QString &binder);
    // Drops the binder.
    void onServiceDisconnected(const QString &componentName);
    // The binder, or nothing while no service is bound.
    [[nodiscard]] std::optional<QString> GetServiceBinder() const { return serviceBinder; }

    std::optional<QString> serviceBinder;
};

} // namespace Service
