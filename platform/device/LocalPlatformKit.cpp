/*
 * Simulates a platform kit inside the process, with log-in results that can be chosen beforehand.
 * Initialize must come before LogIn, which returns a shared Login at once and normally completes
 * it on a later turn of the event loop. When IsAvailable() is false, Refuse stops the community,
 * update and review calls with a reason and turns a log-in into an error. _pending keeps weak
 * links to log-ins under way, so that the destructor can complete those whose timer will no longer
 * fire.
 */
#include "platform/device/LocalPlatformKit.h"

#include "platform/engine/Log.h"

#include <QTimer>

namespace Platform {

LocalPlatformKit::LocalPlatformKit(QString accountId, Availability availability)
    : _accountId(std::move(accountId)), _availability(availability)
{
}

LocalPlatformKit::~LocalPlatformKit()
{
    // The queued completions are bound to _context and are dropped with it, so a caller still
    // holding a Login would otherwise wait forever for done.
    for (const std::weak_ptr<Login> &weak : _pending) {
        if (const std::shared_ptr<Login> login = weak.lock(); login && !login->done) {
            login->outcome = LoginOutcome::Error;
            login->errorText = QStringLiteral("The platform kit was shut down");
            login->done = true;
        }
    }
}

QString LocalPlatformKit::Version() const
{
    return IsAvailable() ? QStringLiteral("local-1.0") : QStringLiteral("none");
}

// True means refused, so callers must stop; on false, `error` is left untouched.
bool LocalPlatformKit::Refuse(const char *what, QString *error) const
{
    if (IsAvailable()) {
        return false;
    }
    Log::Warning(QStringLiteral("[LocalPlatformKit] %1: not available in this build")
                     .arg(QLatin1String(what)));
    if (error) {
        *error = QString::fromUtf8(ABSENT_REASON);
    }
    return true;
}

void LocalPlatformKit::Initialize(const Options &options)
{
    _options = options;
    _initialized = true;
    if (options.logging) {
        // The token stays out of the line.
        Log::Info(QStringLiteral("[LocalPlatformKit] Initialised for client %1, region %2, "
                                 "language %3%4")
                      .arg(options.clientId,
                           options.region,
                           options.language,
                           IsAvailable() ? QString()
                                         : QStringLiteral("; this build has no platform kit")));
    }
}

std::shared_ptr<PlatformKit::Login> LocalPlatformKit::LogIn(const QStringList &scopes)
{
    auto login = std::make_shared<Login>();
    // Counts attempts, including those that fail below.
    ++_logIns;
    if (!_initialized) {
        // This failure is complete on return, without waiting for the event loop, and it leaves
        // the planned outcome unused for the next log-in.
        login->done = true;
        login->errorText = QStringLiteral("The platform kit is not initialised");
        return login;
    }
    // The planned outcome serves one log-in: after SetNextLoginOutcome(Cancelled), the first call
    // is cancelled and the second succeeds. It is used up even if Refuse then forces an error.
    LoginOutcome outcome = std::exchange(_nextOutcome, LoginOutcome::Success);
    QString absent;
    if (Refuse("log-in", &absent)) {
        outcome = LoginOutcome::Error;
    }
    // An entry expires once its timer has run and the caller has let go of the Login; sweeping
    // here keeps the list from growing with each log-in.
    std::erase_if(_pending, [](const std::weak_ptr<Login> &weak) { return weak.expired(); });
    _pending.push_back(login);
    // Completes later, as a real kit's dialog would, and never after the kit is gone.
    QTimer::singleShot(0, &_context, [this, login, outcome, scopes, absent] {
        login->outcome = outcome;
        switch (outcome) {
        case LoginOutcome::Success:
            // The second field is derived from the id: "p1" gives "p1-open".
            login->account = Account{_accountId,
                                     _accountId + QStringLiteral("-open"),
                                     QStringLiteral("本地玩家")};
            _account = login->account;
            break;
        case LoginOutcome::Cancelled:
            break;
        case LoginOutcome::Error:
            // `absent` is filled only when Refuse turned the log-in down, and its reason then
            // takes the place of the simulated failure text.
            login->errorText = !absent.isEmpty() ? absent
                                                 : QStringLiteral("Local log-in failed (scopes %1)")
                                                       .arg(scopes.join(QLatin1Char(',')));
            break;
        }
        // Set last, so that outcome, account and error text are already in place when a caller
        // sees done.
        login->done = true;
    });
    return login;
}

void LocalPlatformKit::LogOut()
{
    _account.reset();
}

bool LocalPlatformKit::OpenCommunity(const QString &sceneId, QString *error)
{
    if (Refuse("community feed", error)) {
        return false;
    }
    ++_communityOpenings;
    _lastCommunityScene = sceneId;
    Log::Info(QStringLiteral("[LocalPlatformKit] Community feed opened")
              + (sceneId.isEmpty() ? QString() : QStringLiteral(" at ") + sceneId));
    // The callback runs before OpenCommunity returns, when the counter and last scene are already
    // up to date.
    if (_feedCallback) {
        _feedCallback(0, QStringLiteral("opened"));
    }
    return true;
}

void LocalPlatformKit::SetCommunityCallback(FeedCallback callback)
{
    // Replaces the earlier callback; an empty one turns the notification off.
    _feedCallback = std::move(callback);
}

bool LocalPlatformKit::CheckForUpdate(std::function<void()>, QString *error)
{
    if (Refuse("update check", error)) {
        return false;
    }
    // The simulation never knows a newer version, so there is no dialog to cancel.
    Log::Info(QStringLiteral("[LocalPlatformKit] Update check: no newer version"));
    return true;
}

bool LocalPlatformKit::OpenReviewPage(QString *error)
{
    if (Refuse("review page", error)) {
        return false;
    }
    // A simulated store failure, separate from an absent kit: it has its own error text and does
    // not count as an opening.
    if (!_reviewOpens) {
        if (error) {
            *error = QStringLiteral("store unreachable");
        }
        return false;
    }
    ++_reviewOpenings;
    Log::Info(QStringLiteral("[LocalPlatformKit] Review page opened"));
    return true;
}

void LocalPlatformKit::SetNextLoginOutcome(LoginOutcome outcome)
{
    _nextOutcome = outcome;
}

} // namespace Platform
