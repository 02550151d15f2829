/*
 * Maps HTTP routes to handlers that turn a request into a JSON reply with a code, a message and
 * sometimes data. The POST handlers parse the body first and stop there if it is not a JSON
 * object. Log-in and verification are tied by a shared table of time windows: a correct password
 * on an unverified account opens a window, and the verification must arrive before it ends.
 * Platform log-in hands back a user name and password that fit the ordinary log-in. The server
 * list is built from the address given to SetGameServer.
 */
#include "AccountService.h"

#include "IdentityNumber.h"
#include "WorldLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace MudWorld {

namespace {

// Null or undefined data leaves the key out altogether, so a refusal carries just the code and the
// message.
QJsonObject Reply(int code, const QString &message, const QJsonValue &data = QJsonValue())
{
    QJsonObject reply{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!data.isUndefined() && !data.isNull()) {
        reply.insert(QStringLiteral("data"), data);
    }
    return reply;
}

QJsonObject BadRequest()
{
    return Reply(400, QStringLiteral("请求格式错误"));
}

// Gives nothing for an empty body, broken JSON or a top-level array, so callers can look up fields
// without checking the document again.
std::optional<QJsonObject> ReadBody(const HttpListener::Request &request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// A field that must be a string; a number or anything else counts as missing.
QString Text(const QJsonObject &body, const char *name)
{
    return body.value(QLatin1String(name)).toString();
}

// Applied at log-in as well as at registration, so a name outside the rule is refused before the
// throttle or the store sees it.
bool IsCredential(const QString &text)
{
    // The same rule as the client's form: 6 to 12 ASCII letters and digits.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9]{6,12}$"));
    return rule.match(text).hasMatch();
}

bool IsRealName(const QString &name)
{
    // Counts code points, not UTF-16 units: a rare Chinese character stored as a surrogate pair
    // counts as one, so a name of two such characters has length 2 although its QString size is 4.
    const qsizetype length = name.toUcs4().size();
    // A name that trimming would change has outer whitespace and is refused; spaces inside the
    // name pass.
    if (length < 2 || length > 20 || name.trimmed() != name) {
        return false;
    }
    for (const QChar c : name) {
        // Control and format characters, such as a zero-width space, are invisible and would let
        // two different names look alike.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            return false;
        }
    }
    return true;
}

QString RandomAlphanumeric(int length)
{
    // Leaves out I, O, l, 0 and 1, which are easily misread, and keeps to ASCII letters and digits
    // so that a result of 6 to 12 characters passes IsCredential.
    static const QString kAlphabet
        = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString result;
    for (int i = 0; i < length; ++i) {
        // bounded() excludes its upper limit, so the index stays within 0 and size - 1.
        result.append(kAlphabet[QRandomGenerator::system()->bounded(kAlphabet.size())]);
    }
    return result;
}

} // namespace

AccountService::AccountService(AccountStore &store,
                               const WorldConfig &config,
                               HttpListener::Limits limits,
                               QObject *parent)
    : QObject(parent), _store(store), _config(config), _http(QStringLiteral("account"), limits)
{
    // The handlers return plain JSON objects, and this wraps them as HTTP replies in one place. It
    // captures nothing, so each route can hold its own copy.
    const auto json = [](QJsonObject object) { return HttpListener::Reply::Json(object); };
    _http.Route("GET", QStringLiteral("/api/users/latest-version"), [this, json](const Request &) {
        return json(LatestVersion());
    });
    _http.Route("POST", QStringLiteral("/api/users/login"), [this, json](const Request &request) {
        return json(Login(request));
    });
    _http.Route("POST",
                QStringLiteral("/api/users/register"),
                [this, json](const Request &request) { return json(Register(request)); });
    _http.Route("POST", QStringLiteral("/api/users/verify"), [this, json](const Request &request) {
        return json(Verify(request));
    });
    _http.Route("POST",
                QStringLiteral("/api/users/tap-login"),
                [this, json](const Request &request) { return json(TapLogin(request)); });
    _http.Route("GET", QStringLiteral("/api/servers/list"), [this, json](const Request &request) {
        return json(ServerList(request));
    });
}

quint16 AccountService::Listen(const QHostAddress &address, quint16 port)
{
    return _http.Listen(address, port);
}

void AccountService::Close()
{
    _http.Close();
}

// The list is built anew for each request, so a change made here shows in the next one, even after
// Listen.
void AccountService::SetGameServer(const QHostAddress &host, quint16 port)
{
    _gameHost = host;
    _gamePort = port;
}

// The version travels as a string, not a number: a bundle code of 12 is sent as "12".
QJsonObject AccountService::LatestVersion() const
{
    return Reply(
        200,
        QStringLiteral("成功"),
        QJsonObject{{QStringLiteral("versionCode"), QString::number(_config.bundleVersionCode)}});
}

QJsonObject AccountService::Login(const Request &request)
{
    const auto body = ReadBody(request);
    if (!body) {
        return BadRequest();
    }
    const QString username = Text(*body, "username");
    const QString password = Text(*body, "password");
    if (!IsCredential(username) || !IsCredential(password)) {
        return Reply(400, QStringLiteral("用户名和密码只能是6-12位字母或数字"));
    }
    LoginThrottle &throttle = _store.Throttle();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The lock is tested before the password, so a locked name is refused even with the right
    // password and costs no hash computation.
    if (throttle.IsLocked(username, now)) {
        WorldLog::Warning(
            QStringLiteral("account: %1 is locked after wrong passwords").arg(username));
        return Reply(429, QStringLiteral("登录失败次数过多，请稍后再试"));
    }
    const auto account = _store.Authenticate(username, password);
    if (!account) {
        // An unknown name and a wrong password both land here and get the same message, so the
        // refusal does not tell which of the two it was.
        throttle.RecordFailure(username, now);
        WorldLog::Info(QStringLiteral("account: log-in refused for %1").arg(username));
        return Reply(401, QStringLiteral("用户名或密码错误"));
    }
    // Reported before the verification check, because the password was right even if the account
    // still has to verify.
    throttle.RecordSuccess(username);
    if (!account->verified) {
        // Keyed by the stored user name, which Verify uses as well. A repeated log-in replaces the
        // entry, so the 15 minutes start again. Entries live only in memory; after a restart the
        // user has to log in once more before verifying.
        _verifiable.insert(account->username, QDeadlineTimer(VERIFY_WINDOW_MS));
        WorldLog::Info(QStringLiteral("account: %1 must verify first").arg(username));
        return Reply(500, QStringLiteral("用户未实名认证"));
    }
    WorldLog::Info(QStringLiteral("account: %1 logged in").arg(username));
    return Reply(200,
                 QStringLiteral("登录成功"),
                 QJsonObject{{QStringLiteral("id"), account->id},
                             {QStringLiteral("username"), account->username},
                             {QStringLiteral("isVerified"), true}});
}

QJsonObject AccountService::Register(const Request &request)
{
    const auto body = ReadBody(request);
    if (!body) {
        return BadRequest();
    }
    const QString username = Text(*body, "username");
    const QString password = Text(*body, "password");
    if (!IsCredential(username) || !IsCredential(password)) {
        return Reply(400, QStringLiteral("用户名和密码只能是6-12位字母或数字"));
    }
    // Create writes the id only on success, so it is read after the switch, which only the Created
    // case leaves without returning.
    int id = 0;
    switch (_store.Create(username, password, &id)) {
    case AccountStore::CreateResult::NameTaken:
        return Reply(409, QStringLiteral("用户名已存在"));
    case AccountStore::CreateResult::Failed:
        return Reply(503, QStringLiteral("注册暂时不可用，请稍后再试"));
    case AccountStore::CreateResult::Created:
        break;
    }
    WorldLog::Info(QStringLiteral("account: registered %1 (id %2)").arg(username).arg(id));
    return Reply(200,
                 QStringLiteral("注册成功"),
                 QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("username"), username}});
}

// Refusals run from the account's state to the fields: existence, earlier verification, open
// window, then name and number. A mistyped name or number leaves the window open, so the user can
// correct it and send again without a new log-in.
QJsonObject AccountService::Verify(const Request &request)
{
    const auto body = ReadBody(request);
    if (!body) {
        return BadRequest();
    }
    const QString username = Text(*body, "username");
    const QString realName = Text(*body, "realName");
    const QString idCard = Text(*body, "idCard");
    const auto account = _store.Find(username);
    if (!account) {
        return Reply(404, QStringLiteral("用户不存在"));
    }
    if (account->verified) {
        // A verification is never replaced: the request carries no password.
        return Reply(409, QStringLiteral("该账号已完成实名认证"));
    }
    const auto window = _verifiable.constFind(account->username);
    if (window == _verifiable.cend() || window->hasExpired()) {
        // Without this, anyone who knows a user name could verify that account.
        return Reply(403, QStringLiteral("请先登录后再进行实名认证"));
    }
    if (!IsRealName(realName)) {
        return Reply(400, QStringLiteral("真实姓名须为2-20个字符"));
    }
    if (!IdentityNumber::IsValid(idCard)) {
        return Reply(400, QStringLiteral("身份证号无效，请检查后重新输入"));
    }
    // The store changes the row only while it is unverified, so a repeated verification would fail
    // here too. The real name is only checked above; just the number is passed on.
    if (!_store.MarkVerified(account->id, idCard)) {
        return Reply(503, QStringLiteral("认证暂时不可用，请稍后再试"));
    }
    // Removed only after the store has confirmed the change; a failed write keeps the window for
    // another try.
    _verifiable.remove(account->username);
    WorldLog::Info(QStringLiteral("account: %1 verified").arg(username));
    return Reply(200,
                 QStringLiteral("实名认证成功"),
                 QJsonObject{{QStringLiteral("isVerified"), true}});
}

QJsonObject AccountService::TapLogin(const Request &request)
{
    const auto body = ReadBody(request);
    if (!body) {
        return BadRequest();
    }
    const QString tapAccount = Text(*body, "tapAccount");
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_\\-+=/.:]{1,128}$"));
    if (!rule.match(tapAccount).hasMatch()) {
        return Reply(400, QStringLiteral("TapTap账号无效"));
    }
    auto account = _store.FindByTapAccount(tapAccount);
    // Drawn before the branch because both paths need it: a new account is created with it, and an
    // existing one has its password replaced, which ends the use of the one handed out before.
    const QString password = RandomAlphanumeric(12);
    if (!account) {
        // A game account named after the platform identifier, made on first use.
        QString username;
        int id = 0;
        // A taken name leaves id at 0, and the next attempt number changes the digest and so the
        // name. A successful Create sets id and ends the loop; after eight taken names the request
        // is refused below.
        for (int attempt = 0; attempt < 8 && id == 0; ++attempt) {
            const QByteArray digest
                = QCryptographicHash::hash((tapAccount + QString::number(attempt)).toUtf8(),
                                           QCryptographicHash::Sha256);
            // 3 letters plus 9 hex digits make 12 characters, the longest name IsCredential
            // accepts, so the client can use the returned pair with Login.
            username = QStringLiteral("tap") + QString::fromLatin1(digest.toHex().left(9));
            if (_store.Create(username, password, &id) == AccountStore::CreateResult::Failed) {
                return Reply(503, QStringLiteral("登录暂时不可用，请稍后再试"));
            }
        }
        // Without the link, the next platform log-in would not find this account, so a failed link
        // refuses the request.
        if (id == 0 || !_store.LinkTapAccount(id, tapAccount)) {
            return Reply(503, QStringLiteral("登录暂时不可用，请稍后再试"));
        }
        account = AccountStore::Account{id, username, false};
        WorldLog::Info(QStringLiteral("account: platform account linked to %1").arg(username));
    } else if (!_store.SetPassword(account->id, password)) {
        return Reply(503, QStringLiteral("登录暂时不可用，请稍后再试"));
    }
    // The password is made afresh for every platform log-in, so none is ever kept in clear.
    return Reply(200,
                 QStringLiteral("登录成功"),
                 QJsonObject{{QStringLiteral("username"), account->username},
                             {QStringLiteral("password"), password}});
}

QJsonObject AccountService::ServerList(const Request &request) const
{
    // With no concrete host configured, the client is pointed at the address through which it has
    // just reached this service.
    const QHostAddress host = _gameHost.isNull() || _gameHost == QHostAddress::Any
                                      || _gameHost == QHostAddress::AnyIPv4
                                      || _gameHost == QHostAddress::AnyIPv6
                                  ? request.localAddress
                                  : _gameHost;
    bool isV4 = false;
    // A dual-stack socket reports IPv4 connections with IPv4-mapped IPv6 addresses. The conversion
    // turns those into the plain dotted form; a genuine IPv6 address fails it and is sent as it
    // is.
    const quint32 v4 = host.toIPv4Address(&isV4);
    const QString ip = isV4 ? QHostAddress(v4).toString() : host.toString();
    const QJsonArray servers{
        QJsonObject{{QStringLiteral("id"), 1},
                    {QStringLiteral("name"), QStringLiteral("扬州城")},
                    {QStringLiteral("ip"), ip},
                    {QStringLiteral("port"), _gamePort},
                    {QStringLiteral("openTime"), QStringLiteral("2024-03-01T10:00:00")},
                    {QStringLiteral("isActive"), true}},
        // Shown greyed out; nothing listens there.
        QJsonObject{{QStringLiteral("id"), 2},
                    {QStringLiteral("name"), QStringLiteral("洛阳城（维护中）")},
                    {QStringLiteral("ip"), ip},
                    {QStringLiteral("port"), 9},
                    {QStringLiteral("openTime"), QStringLiteral("2025-01-01T10:00:00")},
                    {QStringLiteral("isActive"), false}},
    };
    return Reply(200, QStringLiteral("成功"), servers);
}

} // namespace MudWorld
