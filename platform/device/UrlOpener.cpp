#include "platform/device/UrlOpener.h"

#include "platform/engine/Log.h"

#include <QDesktopServices>

namespace Platform {
namespace {

struct OpenerState
{
    UrlOpener::Mode mode = UrlOpener::Mode::Launch;
    QStringList schemes{QStringLiteral("http"), QStringLiteral("https")};
    QUrl last;
    int count = 0;
};

OpenerState &State()
{
    static OpenerState state;
    return state;
}

} // namespace

bool UrlOpener::Open(const QString &url)
{
    OpenerState &s = State();
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()
        || !s.schemes.contains(parsed.scheme().toLower())) {
        Log::Warning(QStringLiteral("[UrlOpener] Not opened, not an allowed web address: ")
                     + parsed.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        return false;
    }
    s.last = parsed;
    ++s.count;
    if (s.mode == Mode::RecordOnly) {
        return true;
    }
    return QDesktopServices::openUrl(parsed);
}

QUrl UrlOpener::LastOpened()
{
    return State().last;
}

int UrlOpener::OpenedCount()
{
    return State().count;
}

void UrlOpener::SetMode(Mode mode)
{
    OpenerState &s = State();
    s.mode = mode;
    s.last.clear();
    s.count = 0;
}

void UrlOpener::SetAllowedSchemes(const QStringList &schemes)
{
    QStringList lower;
    for (const QString &scheme : schemes) {
        lower.append(scheme.toLower());
    }
    State().schemes = lower;
}

} // namespace Platform
