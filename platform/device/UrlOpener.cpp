/*
 * Filters addresses by validity, host and scheme before handing them to a replaceable handler. The
 * handler and the scheme list share one static state, and the desktop handler is created when
 * first needed.
 */
#include "platform/device/UrlOpener.h"

#include "platform/device/DesktopUrlOpener.h"
#include "platform/engine/Log.h"

namespace Platform {
namespace {

struct OpenerState
{
    std::unique_ptr<UrlOpener> opener;
    QStringList schemes{QStringLiteral("http"), QStringLiteral("https")};
};

OpenerState &State()
{
    static OpenerState state;
    return state;
}

} // namespace

bool UrlOpener::Open(const QString &url)
{
    // Strict parsing rejects malformed text, where Qt's tolerant mode would repair it and open
    // something other than what was passed.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()
        || !State().schemes.contains(parsed.scheme().toLower())) {
        // Without user information or query: they may carry a token.
        Log::Warning(QStringLiteral("[UrlOpener] Not opened, not an allowed web address: ")
                     + parsed.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        return false;
    }
    return Current().OpenUrl(parsed);
}

UrlOpener &UrlOpener::Current()
{
    OpenerState &s = State();
    if (!s.opener) {
        s.opener = std::make_unique<DesktopUrlOpener>();
    }
    return *s.opener;
}

void UrlOpener::Install(std::unique_ptr<UrlOpener> opener)
{
    State().opener = std::move(opener);
}

void UrlOpener::SetAllowedSchemes(const QStringList &schemes)
{
    // Open lowers the scheme before looking it up, so an entry kept as "HTTPS" would never match.
    QStringList lower;
    for (const QString &scheme : schemes) {
        lower.append(scheme.toLower());
    }
    State().schemes = lower;
}

} // namespace Platform
