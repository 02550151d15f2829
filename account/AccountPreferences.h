#pragma once

#include <QString>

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

    // Writes all five values and flushes the store.
    static void Save(int userId,
                     const QString &username,
                     const QString &loginName,
                     const QString &password,
                     bool isVerified);
    // The stored password; empty when none. A password still lying in the preference file (an
    // older build kept it there) is moved to the credential store once and deleted there.
    [[nodiscard]] static QString StoredPassword();
    // Moves a password found in the preference file into the credential store.
    static void MigratePlainPassword();
};
