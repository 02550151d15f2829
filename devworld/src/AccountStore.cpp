/*
 * Keeps accounts and their characters in an SQLite file. Open must succeed before the other
 * methods are used: it registers the named Qt connection that they fetch again to run their
 * prepared statements. Passwords and identity numbers are stored only as hashes, and the table
 * constraints have the last word on unique names and platform keys. Failed statements are logged
 * by one helper and then reported as false or an empty optional, so an empty result can mean
 * either no matching row or a database error.
 */
#include "AccountStore.h"

#include "WorldLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace MudWorld {

namespace {

// One identifier gives the same 64 hex digits each time, which lets FindByTapAccount look it up by
// equality.
QString TapKey(const QString &tapAccount)
{
    // The platform identifier is not a secret, but there is no need to keep it verbatim either.
    return QString::fromLatin1(
        QCryptographicHash::hash(tapAccount.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// UTC in one fixed form, so stored times can be compared as text and do not depend on the
// machine's time zone.
QString Now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Runs a query that is already prepared and bound. True means that it ran, not that it matched:
// callers test next() or numRowsAffected() themselves.
bool Exec(QSqlQuery &query, const char *what)
{
    if (query.exec()) {
        return true;
    }
    WorldLog::Error(QStringLiteral("database: %1 failed: %2")
                        .arg(QString::fromLatin1(what), query.lastError().text()));
    return false;
}

} // namespace

// The random connection name keeps several stores in one process apart, since Qt's connection
// registry is global.
AccountStore::AccountStore(QString databasePath, int pbkdf2Iterations)
    : _path(std::move(databasePath)),
      _connectionName(QStringLiteral("mudworld-")
                      + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      _hasher(pbkdf2Iterations)
{
    // A hash of a random string, made by the same hasher as the real ones, for Authenticate to
    // check against when the name is unknown.
    _dummyHash = _hasher.Hash(QUuid::createUuid().toString());
}

AccountStore::~AccountStore()
{
    {
        // The inner scope destroys this handle before removeDatabase, which warns if the
        // connection is still in use. Passing false avoids opening the file just to close it.
        QSqlDatabase db = QSqlDatabase::database(_connectionName, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(_connectionName);
}

// `error` must not be null; it is written only on failure.
bool AccountStore::Open(QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    db.setDatabaseName(_path);
    if (!db.open()) {
        *error = QStringLiteral("cannot open %1: %2").arg(_path, db.lastError().text());
        return false;
    }
    // foreign_keys holds per connection and SQLite normally leaves it off, so it is set at each
    // opening. IF NOT EXISTS keeps the tables of an existing file. account_id as primary key
    // allows one character per account, and the UNIQUE tap_key still admits many accounts without
    // a key, because SQLite treats NULLs as distinct.
    const char *schema[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA foreign_keys=ON",
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " username TEXT NOT NULL UNIQUE,"
        " password_hash TEXT NOT NULL,"
        " verified INTEGER NOT NULL DEFAULT 0,"
        " id_number_hash TEXT,"
        " verified_at TEXT,"
        " tap_key TEXT UNIQUE,"
        " created_at TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS characters ("
        " account_id INTEGER PRIMARY KEY REFERENCES accounts(id),"
        " name TEXT NOT NULL UNIQUE,"
        " state TEXT NOT NULL,"
        " created_at TEXT NOT NULL,"
        " saved_at TEXT NOT NULL)",
    };
    // One statement per exec, as Qt's SQLite driver does not run several from one string.
    for (const char *statement : schema) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement))) {
            *error = QStringLiteral("cannot prepare %1: %2").arg(_path, query.lastError().text());
            return false;
        }
    }
    return true;
}

// Matching is case-sensitive under SQLite's default collation, so Anna12 and anna12 are two
// accounts.
std::optional<AccountStore::Account> AccountStore::Find(const QString &username) const
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral("SELECT id, username, verified FROM accounts WHERE username = ?"));
    query.addBindValue(username);
    if (!Exec(query, "find account") || !query.next()) {
        return std::nullopt;
    }
    return Account{query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt() != 0};
}

bool AccountStore::CheckPassword(const QString &username, const QString &password) const
{
    return Authenticate(username, password).has_value();
}

bool AccountStore::IsVerified(const QString &username) const
{
    const auto account = Find(username);
    return account && account->verified;
}

bool AccountStore::Exists(const QString &username) const
{
    return Find(username).has_value();
}

std::optional<AccountStore::Account> AccountStore::Authenticate(const QString &username,
                                                                const QString &password) const
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral(
        "SELECT id, username, verified, password_hash FROM accounts WHERE username = ?"));
    query.addBindValue(username);
    if (!Exec(query, "check password") || !query.next()) {
        // Does the hashing work of a known name and drops the outcome, so that a quick answer does
        // not give away that the account is unknown.
        [[maybe_unused]] const bool ignored = PasswordHasher::Verify(password, _dummyHash);
        return std::nullopt;
    }
    if (!PasswordHasher::Verify(password, query.value(3).toString())) {
        return std::nullopt;
    }
    return Account{query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt() != 0};
}

// `newId` is written only on Created, so a caller can preset it to 0 and use it as a mark of
// success.
AccountStore::CreateResult
AccountStore::Create(const QString &username, const QString &password, int *newId)
{
    // Saves the costly hash below when the name is already taken.
    if (Find(username)) {
        return CreateResult::NameTaken;
    }
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral(
        "INSERT INTO accounts (username, password_hash, created_at) VALUES (?, ?, ?)"));
    query.addBindValue(username);
    query.addBindValue(_hasher.Hash(password));
    query.addBindValue(Now());
    if (!Exec(query, "create account")) {
        // A racing insert of the same name ends here through the UNIQUE constraint.
        return Find(username) ? CreateResult::NameTaken : CreateResult::Failed;
    }
    *newId = query.lastInsertId().toInt();
    return CreateResult::Created;
}

bool AccountStore::SetPassword(int accountId, const QString &password)
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE id = ?"));
    query.addBindValue(_hasher.Hash(password));
    query.addBindValue(accountId);
    // An unknown id runs without error but changes no row, so the row count turns it into false.
    return Exec(query, "set password") && query.numRowsAffected() == 1;
}

bool AccountStore::MarkVerified(int accountId, const QString &idNumber)
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    // The condition on verified makes this a one-time change: a second call matches no row and
    // returns false, leaving the first number's hash in place.
    query.prepare(
        QStringLiteral("UPDATE accounts SET verified = 1, id_number_hash = ?, verified_at = ?"
                       " WHERE id = ? AND verified = 0"));
    // Upper case first, so that a number ending in x and the same one ending in X are hashed as
    // the same text.
    query.addBindValue(_hasher.Hash(idNumber.toUpper()));
    query.addBindValue(Now());
    query.addBindValue(accountId);
    return Exec(query, "mark verified") && query.numRowsAffected() == 1;
}

std::optional<AccountStore::Account> AccountStore::FindByTapAccount(const QString &tapAccount) const
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral("SELECT id, username, verified FROM accounts WHERE tap_key = ?"));
    query.addBindValue(TapKey(tapAccount));
    if (!Exec(query, "find platform account") || !query.next()) {
        return std::nullopt;
    }
    return Account{query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt() != 0};
}

// Replaces any key the account had. A key already held by another account breaks the UNIQUE
// constraint and gives false.
bool AccountStore::LinkTapAccount(int accountId, const QString &tapAccount)
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral("UPDATE accounts SET tap_key = ? WHERE id = ?"));
    query.addBindValue(TapKey(tapAccount));
    query.addBindValue(accountId);
    return Exec(query, "link platform account") && query.numRowsAffected() == 1;
}

// Nothing can mean no character yet, a failed query or stored text that is not a JSON object; only
// the first goes unlogged.
std::optional<QJsonObject> AccountStore::LoadCharacter(int accountId) const
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral("SELECT state FROM characters WHERE account_id = ?"));
    query.addBindValue(accountId);
    if (!Exec(query, "load character") || !query.next()) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(query.value(0).toString().toUtf8());
    if (!document.isObject()) {
        WorldLog::Error(
            QStringLiteral("database: character of account %1 is unreadable").arg(accountId));
        return std::nullopt;
    }
    return document.object();
}

// A false reserves nothing: the UNIQUE name column settles a race when CreateCharacter inserts.
bool AccountStore::IsCharacterNameTaken(const QString &name) const
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral("SELECT 1 FROM characters WHERE name = ?"));
    query.addBindValue(name);
    return Exec(query, "character name") && query.next();
}

// The constraints refuse a second character for the account, a taken name and an account id that
// does not exist; each comes back as false.
bool AccountStore::CreateCharacter(int accountId, const QString &name, const QJsonObject &state)
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(QStringLiteral("INSERT INTO characters (account_id, name, state, created_at, "
                                 "saved_at) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(accountId);
    query.addBindValue(name);
    query.addBindValue(QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
    query.addBindValue(Now());
    query.addBindValue(Now());
    return Exec(query, "create character");
}

// Updates only, never inserts, so an account with no character gives false. The name column and
// creation time stay as CreateCharacter wrote them, whatever the new state holds.
bool AccountStore::SaveCharacter(int accountId, const QJsonObject &state)
{
    QSqlQuery query(QSqlDatabase::database(_connectionName));
    query.prepare(
        QStringLiteral("UPDATE characters SET state = ?, saved_at = ? WHERE account_id = ?"));
    query.addBindValue(QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
    query.addBindValue(Now());
    query.addBindValue(accountId);
    return Exec(query, "save character") && query.numRowsAffected() == 1;
}

} // namespace MudWorld
