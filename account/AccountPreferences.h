#pragma once

#include <memory>

#include <QString>

namespace Platform {
class CredentialJob;
}

// What the account screens leave for the server list and the game-server log-in line: the user
// id, the name the service returned, the name the player typed, the verification flag in the
// preference store, and the password in the credential store (never in the preference file).
class AccountPreferences final
{
public:
    AccountPreferences() = delete;

    static constexpr const char *USER_ID = "UserId";
    static constexpr const char *USERNAME = "Username";
    static constexpr const char *LOGIN_NAME = "LoginName";
    static constexpr const char *PASSWORD = "Password";
    static constexpr const char *IS_VERIFIED = "IsVerified";

    // The player's notice, shown once per run, when the keyring cannot keep the password.
    static constexpr const char *NOT_REMEMBERED_TOAST = "系统钥匙串不可用，密码将不会被记住";

    // Writes all five values and flushes the store. The password goes to the keyring without
    // waiting for it (a locked keyring may first ask for its own password); the job tells when
    // it is kept. Until then the password is known to this run already.
    static std::shared_ptr<Platform::CredentialJob> Save(int userId,
                                                         const QString &username,
                                                         const QString &loginName,
                                                         const QString &password,
                                                         bool isVerified);
    // Toasts NOT_REMEMBERED_TOAST when a finished write did not reach the keyring, at most once
    // in a run; true when it did so now.
    static bool TellIfNotRemembered(const Platform::CredentialJob &write);
    // The stored password; empty when none. A password still lying in the preference file (an
    // older build kept it there) is moved to the credential store once and deleted there.
    [[nodiscard]] static QString StoredPassword();
    // Moves a password found in the preference file into the credential store.
    static void MigratePlainPassword();
};
