/*
 * Each connect report overwrites the stored binder and a disconnect empties it, so readers get the
 * latest binder or nothing; component names are ignored.
 */
#include "device/ServiceConnectionProxy.h"

#include "platform/engine/Log.h"

namespace Service {

void ServiceConnectionProxy::onServiceConnected(const QString &componentName, const QString &binder)
{
    Q_UNUSED(componentName);
    serviceBinder = binder;
    Platform::Log::Info(QStringLiteral("Service connected"));
}

void ServiceConnectionProxy::onServiceDisconnected(const QString &componentName)
{
    Q_UNUSED(componentName);
    serviceBinder.reset();
    Platform::Log::Info(QStringLiteral("Service disconnected"));
}

} // namespace Service
