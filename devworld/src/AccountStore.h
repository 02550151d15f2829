#pragma once

#include "LoginThrottle.h"
#include "PasswordHasher.h"

#include <optional>

#include <QJsonObject>
#include <QString>

namespace MudWorld {

// Accounts and characters in one SQLite file. Passwords and identity-card numbers are kept only
// as salted slow hashes; every statement binds its values. Used from one thread (the world's
// event loop), synchronously.
class AccountStore final
{
public:
    struct Account
    {
        int id = 0;
        QString username;
        bool verified = false;
    };

    enum class CreateResult
    {
        Created,
        NameTaken,
        Failed
    };

    AccountStore(QString databasePath, int pbkdf2Iterations);
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    [[nodiscard]] bool Open(QString *error);

    [[nodiscard]] std::optional<Account> Find(const QString &username) const;
    // The account when the password matches; nothing otherwise (unknown names cost the same).
    [[nodiscard]] std::optional<Account> Authenticate(const QString &username,
                                                      const QString &password) const;
    // Wrong passwords per account, shared by every service that checks one.
    [[nodiscard]] LoginThrottle &Throttle() { return _throttle; }
    // What the game server asks of a log-in line's account.
    [[nodiscard]] bool CheckPassword(const QString &username, const QString &password) const;
    [[nodiscard]] bool IsVerified(const QString &username) const;
    [[nodiscard]] bool Exists(const QString &username) const;
    [[nodiscard]] CreateResult Create(const QString &username, const QString &password, int *newId);
    [[nodiscard]] bool SetPassword(int accountId, const QString &password);
    // Records a verification; refuses to overwrite an earlier one. Only a salted hash of the
    // identity number is kept, and nothing of the name: the world never needs them again.
    [[nodiscard]] bool MarkVerified(int accountId, const QString &idNumber);

    [[nodiscard]] std::optional<Account> FindByTapAccount(const QString &tapAccount) const;
    [[nodiscard]] bool LinkTapAccount(int accountId, const QString &tapAccount);

    [[nodiscard]] std::optional<QJsonObject> LoadCharacter(int accountId) const;
    [[nodiscard]] bool IsCharacterNameTaken(const QString &name) const;
    [[nodiscard]] bool
    CreateCharacter(int accountId, const QString &name, const QJsonObject &state);
    [[nodiscard]] bool SaveCharacter(int accountId, const QJsonObject &state);

private:
    QString _path;
    QString _connectionName;
    PasswordHasher _hasher;
    QString _dummyHash; // compared against for unknown names, so timing tells nothing
    LoginThrottle _throttle;
};

} // namespace MudWorld
