#pragma once

#include <QString>

// The form rules of the account screens. Each check gives the toast of the first rule that
// fails, or an empty text when the input passes.
class AccountInput final
{
public:
    AccountInput() = delete;

    // User name and password: both present, 6 to 12 characters, ASCII letters and digits only.
    [[nodiscard]] static QString CheckCredentials(const QString &username, const QString &password);
    // Real name present; identity-card number present and exactly 18 characters of any kind.
    [[nodiscard]] static QString CheckVerification(const QString &realName, const QString &idCard);
};
