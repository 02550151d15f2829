/*
 * Refuses both bridge calls through NotAndroid, without looking at their other arguments.
 */
#include "platform/device/DesktopAndroidBridge.h"

namespace Platform {
namespace {

// The constant false lets callers return the result directly; `error` may be null when the reason
// is not wanted.
bool NotAndroid(QString *error)
{
    if (error) {
        *error = QStringLiteral("Not running on Android");
    }
    return false;
}

} // namespace

bool DesktopAndroidBridge::CallStaticWithActivity(const QString &, const QString &, QString *error)
{
    return NotAndroid(error);
}

bool DesktopAndroidBridge::CallOnBoundService(const QString &,
                                              const QString &,
                                              const QStringList &,
                                              QString *error)
{
    return NotAndroid(error);
}

} // namespace Platform
