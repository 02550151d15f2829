#include "platform/device/LocalPlatformKit.h"

#include "platform/engine/Log.h"

#include <QTimer>

namespace Platform {

LocalPlatformKit::LocalPlatformKit(QString accountId) : _accountId(std::move(accountId)) {}

LocalPlatformKit::~LocalPlatformKit()
{
    for (const std::weak_ptr<Login> &weak : _pending) {
        if (const std::shared_ptr<Login> login = weak.lock(); login && !login->done) {
            login->outcome = LoginOutcome::Error;
            login->errorText = QStringLiteral("The platform kit was shut down");
            login->done = true;
        }
    }
}

void LocalPlatformKit::Initialize(const Options &options)
{
    _options = options;
    _initialized = true;
    if (options.logging) {
        // The token stays out of the line.
        Log::Info(QStringLiteral("[LocalPlatformKit] Initialised for client %1, region %2, "
                                 "language %3")
                      .arg(options.clientId, options.region, options.language));
    }
}

std::shared_ptr<PlatformKit::Login> LocalPlatformKit::LogIn(const QStringList &scopes)
{
    auto login = std::make_shared<Login>();
    if (!_initialized) {
        login->done = true;
        login->errorText = QStringLiteral("The platform kit is not initialised");
        return login;
    }
    const LoginOutcome outcome = std::exchange(_nextOutcome, LoginOutcome::Success);
    std::erase_if(_pending, [](const std::weak_ptr<Login> &weak) { return weak.expired(); });
    _pending.push_back(login);
    // Completes later, as a real kit's dialog would, and never after the kit is gone.
    QTimer::singleShot(0, &_context, [this, login, outcome, scopes] {
        login->outcome = outcome;
        switch (outcome) {
        case LoginOutcome::Success:
            login->account = Account{_accountId,
                                     _accountId + QStringLiteral("-open"),
                                     QStringLiteral("本地玩家")};
            _account = login->account;
            break;
        case LoginOutcome::Cancelled:
            break;
        case LoginOutcome::Error:
            login->errorText = QStringLiteral("Local log-in failed (scopes %1)")
                                   .arg(scopes.join(QLatin1Char(',')));
            break;
        }
        login->done = true;
    });
    return login;
}

void LocalPlatformKit::LogOut()
{
    _account.reset();
}

void LocalPlatformKit::OpenCommunity(const QString &sceneId)
{
    ++_communityOpenings;
    _lastCommunityScene = sceneId;
    Log::Info(QStringLiteral("[LocalPlatformKit] Community feed opened")
              + (sceneId.isEmpty() ? QString() : QStringLiteral(" at ") + sceneId));
    if (_feedCallback) {
        _feedCallback(0, QStringLiteral("opened"));
    }
}

void LocalPlatformKit::SetCommunityCallback(FeedCallback callback)
{
    _feedCallback = std::move(callback);
}

void LocalPlatformKit::CheckForUpdate(std::function<void()>)
{
    // The stand-in never knows a newer version, so there is no dialog to cancel.
    Log::Info(QStringLiteral("[LocalPlatformKit] Update check: no newer version"));
}

bool LocalPlatformKit::OpenReviewPage(QString *)
{
    ++_reviewOpenings;
    Log::Info(QStringLiteral("[LocalPlatformKit] Review page opened"));
    return true;
}

void LocalPlatformKit::SetNextLoginOutcome(LoginOutcome outcome)
{
    _nextOutcome = outcome;
}

} // namespace Platform
