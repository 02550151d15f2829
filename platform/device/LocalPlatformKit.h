#pragma once

#include "platform/device/PlatformKit.h"

#include <vector>

#include <QObject>

namespace Platform {

// A stand-in for the platform's kit on machines without it, in one of two kinds.
//
// Absent (what a build without the kit installs): it says so, honestly. Initialising works,
// but a log-in ends (on the next turn of the event loop) as an error, and the feed, the update
// check and the review page report that they could not open, so the callers' failure paths run.
//
// Simulated (for tests and local play): log-in succeeds with a local fake account, the feed,
// update and review calls only log and count, and the outcome of the next log-in and whether
// the review page opens can be chosen, so every path can be played.
class LocalPlatformKit final : public PlatformKit
{
public:
    enum class Availability
    {
        Absent,
        Simulated
    };
    // The reason every action of the absent kit gives.
    static constexpr const char *ABSENT_REASON = "此版本未接入 TapTap 平台组件";

    // `accountId` becomes the union identifier of the fake account.
    explicit LocalPlatformKit(QString accountId = QStringLiteral("local-player"),
                              Availability availability = Availability::Simulated);
    // A log-in still pending ends as an error, so nobody waits for it forever.
    ~LocalPlatformKit() override;

    void Initialize(const Options &options) override;
    [[nodiscard]] bool IsInitialized() const override { return _initialized; }
    [[nodiscard]] bool IsAvailable() const override
    {
        return _availability == Availability::Simulated;
    }
    [[nodiscard]] QString Version() const override;
    [[nodiscard]] std::shared_ptr<Login> LogIn(const QStringList &scopes) override;
    [[nodiscard]] std::optional<Account> CurrentAccount() const override { return _account; }
    void LogOut() override;
    bool OpenCommunity(const QString &sceneId, QString *error) override;
    void SetCommunityCallback(FeedCallback callback) override;
    bool CheckForUpdate(std::function<void()> onCancel, QString *error) override;
    bool OpenReviewPage(QString *error) override;

    // How the next log-in ends (default Success); it applies once, then Success again.
    void SetNextLoginOutcome(LoginOutcome outcome);
    // Whether the review page opens from now on (default yes); a simulated store outage.
    void SetReviewPageOpens(bool opens) { _reviewOpens = opens; }
    // The options of the last Initialize (the token included, for checks; never logged).
    [[nodiscard]] const Options &LastOptions() const { return _options; }
    // How often the feed was opened, and at which page the last time.
    [[nodiscard]] int CommunityOpenings() const { return _communityOpenings; }
    [[nodiscard]] QString LastCommunityScene() const { return _lastCommunityScene; }
    [[nodiscard]] int ReviewOpenings() const { return _reviewOpenings; }
    [[nodiscard]] int LogIns() const { return _logIns; }

private:
    [[nodiscard]] bool Refuse(const char *what, QString *error) const;

    QString _accountId;
    Availability _availability;
    Options _options;
    bool _initialized = false;
    std::optional<Account> _account;
    LoginOutcome _nextOutcome = LoginOutcome::Success;
    bool _reviewOpens = true;
    FeedCallback _feedCallback;
    int _communityOpenings = 0;
    QString _lastCommunityScene;
    int _reviewOpenings = 0;
    int _logIns = 0;
    std::vector<std::weak_ptr<Login>> _pending;
    QObject _context; // cancels the pending completions with the kit
};

} // namespace Platform
