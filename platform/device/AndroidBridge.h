#pragma once

#include <memory>

#include <QString>
#include <QStringList>

namespace Platform {

// Calls into the Android system that hosts the app: static methods of Android classes that
// take the hosting activity (for instance a library's service starter). Off Android every call
// fails with a reason and nothing happens.
class AndroidBridge
{
public:
    virtual ~AndroidBridge() = default;

    // Whether the app runs on Android, so that the calls below can succeed.
    [[nodiscard]] virtual bool IsAndroid() const = 0;
    // Calls the static method `method` of the Java class `className` (dotted name) with the
    // hosting activity as its only argument; false with `*error` set when that failed.
    virtual bool
    CallStaticWithActivity(const QString &className, const QString &method, QString *error)
        = 0;
    // Calls `method(arguments...)` with string arguments on the service object that the named
    // bound service hands out; false with `*error` set when there is no such service.
    virtual bool CallOnBoundService(const QString &serviceName,
                                    const QString &method,
                                    const QStringList &arguments,
                                    QString *error)
        = 0;

    // The installed bridge: the desktop one unless Install chose another.
    [[nodiscard]] static AndroidBridge &Current();
    // Replaces the bridge; null restores the desktop one.
    static void Install(std::unique_ptr<AndroidBridge> bridge);
};

} // namespace Platform
