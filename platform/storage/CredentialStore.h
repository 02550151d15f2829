#pragma once

#include <memory>
#include <optional>

#include <QString>

namespace Platform {

// Secrets (the account password) in the system keyring, under a service name derived from the
// data folder so that two data folders never share secrets. Calls look synchronous: the keyring
// is spoken to on a worker thread, and the caller waits at most WaitLimitMs() for the answer, so
// the frame loop is never re-entered and never stalls for long. When no keyring answers in
// time, secrets are kept in memory for the running process only and one warning is logged.
// A secret is never logged or written to a file. Main thread use.
class CredentialJob;

class CredentialStore final
{
public:
    enum class Backend
    {
        Keyring, // the system keyring answers
        Memory   // no keyring answered: secrets live until the process ends
    };

    CredentialStore() = delete;

    // Stores `secret` under `key`; false when the keyring refused it.
    static bool Write(const QString &key, const QString &secret);
    // The secret under `key`; nothing when absent or when the keyring refused access.
    [[nodiscard]] static std::optional<QString> Read(const QString &key);
    // Removes `key`; true when it is gone afterwards (also when it never existed).
    static bool Delete(const QString &key);

    // The same calls without waiting: a keyring that first asks the user for its password (a
    // locked desktop keyring) may take as long as the user does, and the frame loop must run
    // meanwhile. The job is polled from the main thread (a frame task can co_await it); until
    // it is done, a Read of the same key answers at once with the secret being written.
    [[nodiscard]] static std::shared_ptr<CredentialJob> WriteAsync(const QString &key,
                                                                   const QString &secret);
    [[nodiscard]] static std::shared_ptr<CredentialJob> ReadAsync(const QString &key);
    // Longest wait for one asynchronous answer, in milliseconds (default 120000: long enough
    // to type a keyring password).
    [[nodiscard]] static int AsyncWaitLimitMs();
    static void SetAsyncWaitLimitMs(int ms);
    // Holds the keyring's answers back while on, as a keyring waiting for its password does.
    static void HoldAnswersForTests(bool hold);

    // Where secrets go now; Memory once the keyring failed to answer in this process.
    [[nodiscard]] static Backend CurrentBackend();
    // The keyring service name: "mudclient-" and a hash of the data folder path.
    [[nodiscard]] static QString ServiceName();
    // Longest wait for one keyring answer, in milliseconds (default 3000).
    [[nodiscard]] static int WaitLimitMs();
    static void SetWaitLimitMs(int ms);
    // Forgets the in-memory secrets and tries the keyring again on the next call.
    static void ResetForTests();
};

// One asynchronous keyring call; main thread use.
class CredentialJob final
{
public:
    struct State;
    explicit CredentialJob(std::shared_ptr<State> state);
    ~CredentialJob();

    // True once the keyring answered or the wait limit passed.
    [[nodiscard]] bool IsDone() const;
    // A finished write whose secret is in the keyring (false: kept for this run only, or
    // refused).
    [[nodiscard]] bool Persisted() const;
    // A finished read: the secret, or nothing when absent or unreachable.
    [[nodiscard]] std::optional<QString> Secret() const;

private:
    std::shared_ptr<State> _state;
};

} // namespace Platform
