#pragma once

#include "platform/device/PlatformKit.h"

#include <vector>

#include <QObject>

namespace Platform {

// A stand-in for the platform's kit on machines without it: log-in succeeds (on the next turn
// of the event loop) with a local fake account, the feed, update and review calls only log
// and count. The outcome of the next log-in can be chosen, so every path can be played.
class LocalPlatformKit final : public PlatformKit
{
public:
    // `accountId` becomes the union identifier of the fake account.
    explicit LocalPlatformKit(QString accountId = QStringLiteral("local-player"));
    // A log-in still pending ends as an error, so nobody waits for it forever.
    ~LocalPlatformKit() override;

    void Initialize(const Options &options) override;
    [[nodiscard]] bool IsInitialized() const override { return _initialized; }
    [[nodiscard]] QString Version() const override { return QStringLiteral("local-1.0"); }
    [[nodiscard]] std::shared_ptr<Login> LogIn(const QStringList &scopes) override;
    [[nodiscard]] std::optional<Account> CurrentAccount() const override { return _account; }
    void LogOut() override;
    void OpenCommunity(const QString &sceneId = QString()) override;
    void SetCommunityCallback(FeedCallback callback) override;
    void CheckForUpdate(std::function<void()> onCancel) override;
    bool OpenReviewPage(QString *error) override;

    // How the next log-in ends (default Success); it applies once, then Success again.
    void SetNextLoginOutcome(LoginOutcome outcome);
    // The options of the last Initialize (the token included, for checks; never logged).
    [[nodiscard]] const Options &LastOptions() const { return _options; }
    // How often the feed was opened, and at which page the last time.
    [[nodiscard]] int CommunityOpenings() const { return _communityOpenings; }
    [[nodiscard]] QString LastCommunityScene() const { return _lastCommunityScene; }
    [[nodiscard]] int ReviewOpenings() const { return _reviewOpenings; }

private:
    QString _accountId;
    Options _options;
    bool _initialized = false;
    std::optional<Account> _account;
    LoginOutcome _nextOutcome = LoginOutcome::Success;
    FeedCallback _feedCallback;
    int _communityOpenings = 0;
    QString _lastCommunityScene;
    int _reviewOpenings = 0;
    std::vector<std::weak_ptr<Login>> _pending;
    QObject _context; // cancels the pending completions with the kit
};

} // namespace Platform
