#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Platform {

// The distribution platform's client kit: platform accounts, its community feed, its update
// check and its review page. Log-in completes later on the main thread; await the returned
// request from a frame task (co_await) or poll IsDone().
class PlatformKit
{
public:
    // Given once per initialisation. `clientToken` is a secret: never logged or shown.
    struct Options
    {
        QString clientId;
        QString clientToken;
        QString region;   // e.g. "CN" for mainland China
        QString language; // e.g. "zh_Hans" for simplified Chinese
        bool logging = false;
    };

    struct Account
    {
        QString unionId; // the same person across the platform's games
        QString openId;  // this game's own identifier of the person
        QString name;
        [[nodiscard]] QJsonObject ToJson() const;
    };

    enum class LoginOutcome
    {
        Success,
        Cancelled, // the player closed the kit's log-in
        Error
    };

    // One log-in in progress; the fields are valid once IsDone().
    struct Login
    {
        bool done = false;
        LoginOutcome outcome = LoginOutcome::Error;
        Account account;   // Success only
        QString errorText; // Error only
        [[nodiscard]] bool IsDone() const { return done; }
    };

    // Called by the community feed with a code and a message.
    using FeedCallback = std::function<void(int code, const QString &message)>;

    virtual ~PlatformKit() = default;

    virtual void Initialize(const Options &options) = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;
    // Whether this build carries the platform's kit at all; without it every action fails.
    [[nodiscard]] virtual bool IsAvailable() const = 0;
    [[nodiscard]] virtual QString Version() const = 0;
    // Starts a log-in asking for `scopes` (e.g. "public_profile").
    [[nodiscard]] virtual std::shared_ptr<Login> LogIn(const QStringList &scopes) = 0;
    // The account logged in now, if any.
    [[nodiscard]] virtual std::optional<Account> CurrentAccount() const = 0;
    virtual void LogOut() = 0;
    // Opens the community feed, at the page `sceneId` names when it is not empty; false with
    // `*error` set when it could not be opened.
    virtual bool OpenCommunity(const QString &sceneId, QString *error) = 0;
    // Sets (or, with an empty function, clears) the community feed callback.
    virtual void SetCommunityCallback(FeedCallback callback) = 0;
    // Checks for a newer version; the kit shows its own dialog, `onCancel` runs if the player
    // dismisses it. False with `*error` set when no check could be made.
    virtual bool CheckForUpdate(std::function<void()> onCancel, QString *error) = 0;
    // Opens the review page; false with `*error` set when it could not be opened.
    virtual bool OpenReviewPage(QString *error) = 0;

    // The installed kit: unless Install chose another, the local stand-in of a build without
    // the platform's kit, which reports every action as failed.
    [[nodiscard]] static PlatformKit &Current();
    // Replaces the kit; null restores that stand-in.
    static void Install(std::unique_ptr<PlatformKit> kit);
};

} // namespace Platform
