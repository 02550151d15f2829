#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace Platform {

// Opens web addresses in the system's handler, outside the app. Open checks the address
// first: only the allowed schemes (http and https by default) with a host are handed on, so
// text from outside cannot launch local programs. The handler is replaceable, so a test can
// observe what would be opened.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // Hands a checked address to the system; false when the system refused it.
    virtual bool OpenUrl(const QUrl &url) = 0;

    // Checks `url` and opens it with the installed handler; false when it is invalid, its
    // scheme is not allowed, or the handler refused it.
    static bool Open(const QString &url);
    // The installed handler: the desktop one unless Install chose another.
    [[nodiscard]] static UrlOpener &Current();
    // Replaces the handler; null restores the desktop one.
    static void Install(std::unique_ptr<UrlOpener> opener);
    // Schemes Open accepts, compared without regard to case; the default is http and https.
    static void SetAllowedSchemes(const QStringList &schemes);
};

} // namespace Platform
