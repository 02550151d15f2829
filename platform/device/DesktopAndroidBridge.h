#pragma once

#include "platform/device/AndroidBridge.h"

namespace Platform {

// The bridge on a desktop: not on Android, so every call fails with "Not running on Android".
class DesktopAndroidBridge final : public AndroidBridge
{
public:
    [[nodiscard]] bool IsAndroid() const override { return false; }
    bool CallStaticWithActivity(const QString &className,
                                const QString &method,
                                QString *error) override;
    bool CallOnBoundService(const QString &serviceName,
                            const QString &method,
                            const QStringList &arguments,
                            QString *error) override;
};

} // namespace Platform
