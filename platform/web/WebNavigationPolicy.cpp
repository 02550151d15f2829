#include "platform/web/WebNavigationPolicy.h"

namespace Platform {
namespace {

int EffectivePort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
}

} // namespace

void WebNavigationPolicy::SetHome(const QUrl &home)
{
    _home = IsWebAddress(home) ? home : QUrl();
}

bool WebNavigationPolicy::IsWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool WebNavigationPolicy::IsHome(const QUrl &url) const
{
    // QUrl keeps hosts in lower case, so a plain comparison ignores case.
    return !_home.isEmpty() && IsWebAddress(url) && url.host() == _home.host()
           && EffectivePort(url) == EffectivePort(_home);
}

WebNavigationPolicy::Decision WebNavigationPolicy::Decide(const QUrl &url, Trigger trigger) const
{
    if (!IsWebAddress(url)) {
        return Decision::Refuse;
    }
    if (IsHome(url)) {
        return Decision::Inside;
    }
    // Only the player's own choice leaves the app; a page or the app itself never sends the
    // player elsewhere unasked.
    return trigger == Trigger::Player ? Decision::Outside : Decision::Refuse;
}

} // namespace Platform
