/*
 * Starts a world process for each test and checks the account rules over HTTP: registering,
 * logging in, verifying an identity, locking, storage, the server list, the version and tap
 * log-in. Helpers post JSON and reduce the reply to an envelope, so the HTTP status and the code
 * in the body are judged separately. A log-in answered with code 500 means the password was right
 * but the account is not verified, and many checks use it as proof of a good password.
 * Verification is accepted after such a log-in, so the order is register, log in, verify, log in
 * again.
 */
#include "WorldHttp.h"
#include "WorldProcess.h"

#include <csignal>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

QJsonObject Credentials(const QString &username, const QString &password)
{
    return {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
}

// The reply envelope of the account service: refusals come with HTTP 200 and their own code.
struct Envelope
{
    int httpStatus = 0;
    int code = 0;
    QString message;
    QJsonValue data;
};

Envelope Call(const WorldHttp::Result &result)
{
    const QJsonObject json = result.Json();
    // A missing or non-integer code becomes -1, so a malformed reply can't pass for success. It
    // would still satisfy a check that the code differs from 200, which is why the refusal tests
    // look at the HTTP status or the message as well.
    return {result.status,
            json.value(QStringLiteral("code")).toInt(-1),
            json.value(QStringLiteral("message")).toString(),
            json.value(QStringLiteral("data"))};
}

class AccountService : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test sends requests
    // to a process that did not start. The process output is added to the failure text.
    void SetUp() override { ASSERT_TRUE(world.Start()) << world.Output().toStdString(); }

    Envelope Post(const char *path, const QJsonObject &body)
    {
        return Call(WorldHttp::PostJson(world.AccountPort(), QString::fromLatin1(path), body));
    }
    Envelope Register(const QString &user, const QString &password)
    {
        return Post("/api/users/register", Credentials(user, password));
    }
    Envelope Login(const QString &user, const QString &password)
    {
        return Post("/api/users/login", Credentials(user, password));
    }
    // Names the account without a password. What ties the request to its owner is the log-in that
    // has to come before it.
    Envelope Verify(const QString &user, const QString &realName, const QString &idCard)
    {
        return Post("/api/users/verify",
                    {{QStringLiteral("username"), user},
                     {QStringLiteral("realName"), realName},
                     {QStringLiteral("idCard"), idCard}});
    }

    WorldProcess world;
};

TEST_F(AccountService, RegistersOnceAndRefusesTheSameNameAgain)
{
    const Envelope first = Register(QStringLiteral("wanderer1"), QStringLiteral("sword123"));
    EXPECT_EQ(first.httpStatus, 200);
    ASSERT_EQ(first.code, 200) << first.message.toStdString();
    // Indexing a reply without an id gives an undefined value, which toInt turns into 0, so this
    // also fails when the field is absent.
    EXPECT_GT(first.data[QStringLiteral("id")].toInt(), 0);
    EXPECT_EQ(first.data[QStringLiteral("username")].toString(), QStringLiteral("wanderer1"));

    const Envelope again = Register(QStringLiteral("wanderer1"), QStringLiteral("other456"));
    EXPECT_EQ(again.httpStatus, 200);
    EXPECT_NE(again.code, 200);
    EXPECT_EQ(again.message, QStringLiteral("用户名已存在"));
    // The first password still holds: the refused registration changed nothing.
    EXPECT_EQ(Login(QStringLiteral("wanderer1"), QStringLiteral("sword123")).code, 500);
}

// Sends every malformed body to both endpoints, seven bodies and fourteen requests, and expects an
// ordinary HTTP 200 carrying a refusal code and a message to show.
TEST_F(AccountService, RefusesCredentialsTheClientFormWouldRefuse)
{
    struct Case
    {
        const char *name;
        QJsonObject body;
    };
    // Most rows break one rule and keep the rest valid, so a refusal points at that rule. Five and
    // thirteen characters sit just outside the 6 to 12 range. The Chinese name has six characters,
    // so its length is fine and its alphabet is not. 1234567 would pass as text, so there the JSON
    // type is what is wrong.
    const Case cases[] = {
        {"five characters", Credentials(QStringLiteral("abcde"), QStringLiteral("pass1234"))},
        {"thirteen characters",
         Credentials(QStringLiteral("abcdefghijklm"), QStringLiteral("pass1234"))},
        {"underscore", Credentials(QStringLiteral("abc_def"), QStringLiteral("pass1234"))},
        {"empty password", Credentials(QStringLiteral("abcdefg"), QString())},
        {"chinese name", Credentials(QStringLiteral("侠客侠客侠客"), QStringLiteral("pass1234"))},
        {"number instead of text",
         {{QStringLiteral("username"), 1234567},
          {QStringLiteral("password"), QStringLiteral("pass1234")}}},
        {"missing fields", {}},
    };
    for (const Case &c : cases) {
        for (const char *path : {"/api/users/register", "/api/users/login"}) {
            const Envelope reply = Post(path, c.body);
            EXPECT_EQ(reply.httpStatus, 200) << c.name << " " << path;
            EXPECT_NE(reply.code, 200) << c.name << " " << path;
            EXPECT_FALSE(reply.message.isEmpty()) << c.name << " " << path;
        }
    }
    // Twelve letters and digits are fine.
    EXPECT_EQ(Register(QStringLiteral("abcdefghij12"), QStringLiteral("a1b2c3")).code, 200);
}

// Takes one account through a wrong password, the right password before verification, and the
// right password after it.
TEST_F(AccountService, LogInNeedsTheRightPasswordAndAVerifiedAccount)
{
    const Envelope registered = Register(QStringLiteral("swordsman"), QStringLiteral("qinggong9"));
    ASSERT_EQ(registered.code, 200);

    const Envelope wrong = Login(QStringLiteral("swordsman"), QStringLiteral("qinggong8"));
    EXPECT_EQ(wrong.httpStatus, 200);
    EXPECT_NE(wrong.code, 200);
    // Code 500 is reserved for a right password on an unverified account. Returning it here would
    // tell the caller that the guess was correct.
    EXPECT_NE(wrong.code, 500);
    const Envelope unknown = Login(QStringLiteral("nobody123"), QStringLiteral("qinggong9"));
    EXPECT_NE(unknown.code, 200);
    EXPECT_EQ(unknown.message, wrong.message) << "unknown names must not be told apart";

    const Envelope unverified = Login(QStringLiteral("swordsman"), QStringLiteral("qinggong9"));
    EXPECT_EQ(unverified.httpStatus, 200);
    EXPECT_EQ(unverified.code, 500);
    EXPECT_EQ(unverified.message, QStringLiteral("用户未实名认证"));

    // The unverified log-in just above is what makes this request acceptable; moving it before
    // that log-in would get it refused.
    const Envelope verified = Verify(QStringLiteral("swordsman"),
                                     QStringLiteral("张三丰"),
                                     QStringLiteral("11010519491231002X"));
    ASSERT_EQ(verified.code, 200) << verified.message.toStdString();
    EXPECT_TRUE(verified.data[QStringLiteral("isVerified")].toBool());

    const Envelope ok = Login(QStringLiteral("swordsman"), QStringLiteral("qinggong9"));
    ASSERT_EQ(ok.code, 200) << ok.message.toStdString();
    // The id has to be the one handed out at registration, which shows that verifying did not
    // create or switch to another account.
    EXPECT_EQ(ok.data[QStringLiteral("id")].toInt(), registered.data[QStringLiteral("id")].toInt());
    EXPECT_EQ(ok.data[QStringLiteral("username")].toString(), QStringLiteral("swordsman"));
    EXPECT_TRUE(ok.data[QStringLiteral("isVerified")].toBool());
}

// All five wrong attempts still get the ordinary message. The lock shows on the sixth request,
// even though that one carries the right password.
TEST_F(AccountService, FiveWrongPasswordsLockTheAccountForAWhile)
{
    ASSERT_EQ(Register(QStringLiteral("guarded1"), QStringLiteral("right123")).code, 200);
    ASSERT_EQ(Register(QStringLiteral("bystander"), QStringLiteral("right123")).code, 200);
    for (int i = 0; i < 5; ++i) {
        // Yields wrong0 to wrong4: five different guesses, all six letters and digits long, so
        // they are refused as wrong passwords and not for their form.
        EXPECT_EQ(Login(QStringLiteral("guarded1"), QStringLiteral("wrong%1").arg(i)).message,
                  QStringLiteral("用户名或密码错误"));
    }
    const Envelope locked = Login(QStringLiteral("guarded1"), QStringLiteral("right123"));
    EXPECT_EQ(locked.httpStatus, 200);
    EXPECT_EQ(locked.code, 429);
    EXPECT_EQ(locked.message, QStringLiteral("登录失败次数过多，请稍后再试"));
    // Registered before the failures and given the same password, so an answer other than 500
    // would mean that the failures are not counted per account.
    EXPECT_EQ(Login(QStringLiteral("bystander"), QStringLiteral("right123")).code, 500)
        << "another account is not locked";
}

// Pairs names with identity numbers and checks both the reply and what a later log-in says about
// the account.
TEST_F(AccountService, VerificationChecksNameAndIdentityNumber)
{
    struct Case
    {
        const char *name;
        QString realName;
        QString idCard;
        bool accepted;
    };
    // The first three rows spoil a number and keep a good name: 11010519491231002X with its last
    // character turned into 1, with that character cut off, and with a letter in fourteenth place.
    // The next three spoil the name and keep the number. Together the rows fix the name length at
    // 2 to 20 characters, since 王五 and the 20-character name pass while one and 21 characters
    // fail. They also show that the final X may be lower case.
    const Case cases[] = {
        {"bad check digit", QStringLiteral("李四"), QStringLiteral("110105194912310021"), false},
        {"seventeen characters",
         QStringLiteral("李四"),
         QStringLiteral("11010519491231002"),
         false},
        {"letters inside", QStringLiteral("李四"), QStringLiteral("1101051949123A002X"), false},
        {"one-character name", QStringLiteral("李"), QStringLiteral("11010519491231002X"), false},
        {"21-character name",
         QString(21, QChar(0x674e)),
         QStringLiteral("11010519491231002X"),
         false},
        {"empty name", QString(), QStringLiteral("11010519491231002X"), false},
        {"20-character name",
         QString(20, QChar(0x674e)),
         QStringLiteral("320106198506152015"),
         true},
        {"lower-case x", QStringLiteral("王五"), QStringLiteral("44030419900307123x"), true},
        {"digit check", QStringLiteral("赵六"), QStringLiteral("510108200011114568"), true},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Pads the counter to two digits, giving verify01 to verify09, which fit the rule for user
        // names. A separate account per row keeps an accepted verification from affecting the rows
        // after it.
        const QString user = QStringLiteral("verify%1").arg(++n, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(Register(user, QStringLiteral("secret99")).code, 200);
        // Needed before Verify, not just a check: without this log-in even the good rows would be
        // refused.
        ASSERT_EQ(Login(user, QStringLiteral("secret99")).code, 500);
        const Envelope reply = Verify(user, c.realName, c.idCard);
        EXPECT_EQ(reply.httpStatus, 200) << c.name;
        // Compares two booleans, so a refused row may carry whatever code the service picks, as
        // long as it is not 200.
        EXPECT_EQ(reply.code == 200, c.accepted) << c.name << ": " << reply.message.toStdString();
        // Checks the stored state and not just the reply: a refused row must leave the account
        // unverified (500), an accepted one must open it (200).
        EXPECT_EQ(Login(user, QStringLiteral("secret99")).code, c.accepted ? 200 : 500) << c.name;
    }
}

// Sends the same valid name and number before and after a log-in, so the log-in is the one thing
// that changes the answer. Registering does not count as one.
TEST_F(AccountService, VerificationNeedsAFreshLogInAndHappensOnce)
{
    ASSERT_EQ(Register(QStringLiteral("latecomer"), QStringLiteral("secret99")).code, 200);
    // Knowing a user name is not enough to verify that account.
    EXPECT_NE(Verify(QStringLiteral("latecomer"),
                     QStringLiteral("李四"),
                     QStringLiteral("11010519491231002X"))
                  .code,
              200);
    // A name that was never registered must be refused too, even with details that are valid in
    // themselves.
    EXPECT_NE(Verify(QStringLiteral("ghost12345"),
                     QStringLiteral("李四"),
                     QStringLiteral("11010519491231002X"))
                  .code,
              200);

    // Answered with 500, yet this is the step that permits the verification below, because the
    // password was right.
    ASSERT_EQ(Login(QStringLiteral("latecomer"), QStringLiteral("secret99")).code, 500);
    EXPECT_EQ(Verify(QStringLiteral("latecomer"),
                     QStringLiteral("李四"),
                     QStringLiteral("11010519491231002X"))
                  .code,
              200);
    // This name and this number are both accepted in the table of the previous test, so the
    // refusal comes from the account being verified already and not from the details.
    EXPECT_NE(Verify(QStringLiteral("latecomer"),
                     QStringLiteral("王五"),
                     QStringLiteral("320106198506152015"))
                  .code,
              200)
        << "a verification must not be replaced";
}

// Fills an account with a password, a real name and an identity number, then searches the bytes of
// the data files for them.
TEST_F(AccountService, KeepsNoPasswordOrIdentityNumberInClear)
{
    ASSERT_EQ(Register(QStringLiteral("secretive"), QStringLiteral("Hidden2024")).code, 200);
    ASSERT_EQ(Login(QStringLiteral("secretive"), QStringLiteral("Hidden2024")).code, 500);
    ASSERT_EQ(Verify(QStringLiteral("secretive"),
                     QStringLiteral("欧阳锋"),
                     QStringLiteral("320106198506152015"))
                  .code,
              200);
    // The process has to end cleanly before the files are read, so that what it writes on the way
    // out is part of the search.
    ASSERT_EQ(world.Stop(SIGTERM), 0);

    QByteArray everything;
    const QDir dir(world.DataDir());
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        everything += file.readAll();
    }
    // Guards the checks below: with an empty directory, or data kept elsewhere, no secret would be
    // found and the test would pass without having looked at anything.
    EXPECT_TRUE(everything.contains("secretive")) << "the account must have been written";
    // The search compares bytes, so the Chinese name is turned into UTF-8 first. A secret stored
    // in some other encoding would not match.
    for (const QByteArray &secret : {QByteArray("Hidden2024"),
                                     QByteArray("320106198506152015"),
                                     QStringLiteral("欧阳锋").toUtf8()}) {
        EXPECT_FALSE(everything.contains(secret)) << secret.constData();
    }
}

// With exactly two entries and exactly one active, the other must be inactive, so no separate
// check for it is needed.
TEST_F(AccountService, ListsTheGameServerAndAnInactiveOne)
{
    const WorldHttp::Result result
        = WorldHttp::Get(world.AccountPort(), QStringLiteral("/api/servers/list"));
    const Envelope reply = Call(result);
    ASSERT_EQ(reply.code, 200);
    const QJsonArray servers = reply.data.toArray();
    ASSERT_EQ(servers.size(), 2);
    int active = 0;
    for (const QJsonValue &value : servers) {
        const QJsonObject server = value.toObject();
        for (const char *field : {"id", "name", "ip", "port", "openTime", "isActive"}) {
            EXPECT_TRUE(server.contains(QLatin1String(field))) << field;
        }
        // A missing or unreadable time parses to an invalid QDateTime, so this covers the value as
        // well as its format.
        EXPECT_TRUE(
            QDateTime::fromString(server[QStringLiteral("openTime")].toString(), Qt::ISODate)
                .isValid());
        if (server[QStringLiteral("isActive")].toBool()) {
            ++active;
            EXPECT_EQ(server[QStringLiteral("ip")].toString(), QStringLiteral("127.0.0.1"));
            // The port is compared when the world process reports one; 0 leaves the check out.
            if (world.GamePort() != 0) {
                EXPECT_EQ(server[QStringLiteral("port")].toInt(), world.GamePort());
            }
        }
    }
    EXPECT_EQ(active, 1);
}

TEST_F(AccountService, ReportsTheConfiguredVersion)
{
    // Read from the source tree at run time, so a raised version number needs no change here.
    // MUD_SOURCE_DIR has to be a string literal macro, since it is joined to the path at compile
    // time.
    QFile file(QStringLiteral(MUD_SOURCE_DIR "/config/game.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int versionCode = QJsonDocument::fromJson(file.readAll())
                                .object()[QStringLiteral("_bundleVersionCode")]
                                .toInt();
    const Envelope reply
        = Call(WorldHttp::Get(world.AccountPort(), QStringLiteral("/api/users/latest-version")));
    ASSERT_EQ(reply.code, 200);
    // Goes through QVariant to text, so the version may arrive as a JSON number or as a string.
    EXPECT_EQ(reply.data[QStringLiteral("versionCode")].toVariant().toString(),
              QString::number(versionCode));
}

// Taps in twice with one outside account and once with another. The same account must map to the
// same user name, a different one to a different name.
TEST_F(AccountService, TapLogInGivesAGameAccountThatLogsIn)
{
    const auto tap = [this](const QString &account) {
        return Post("/api/users/tap-login", {{QStringLiteral("tapAccount"), account}});
    };
    const Envelope first = tap(QStringLiteral("tapUnion-0001"));
    ASSERT_EQ(first.code, 200) << first.message.toStdString();
    const QString user = first.data[QStringLiteral("username")].toString();
    const QString password = first.data[QStringLiteral("password")].toString();
    // The client puts them into its log-in form, which accepts 6 to 12 letters and digits.
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{6,12}$"));
    EXPECT_TRUE(form.match(user).hasMatch()) << user.toStdString();
    EXPECT_TRUE(form.match(password).hasMatch());
    // The code 500 also proves that the returned password belongs to the returned name, since a
    // wrong pair gets another code.
    EXPECT_EQ(Login(user, password).code, 500) << "a new account still has to be verified";

    const Envelope second = tap(QStringLiteral("tapUnion-0001"));
    ASSERT_EQ(second.code, 200);
    EXPECT_EQ(second.data[QStringLiteral("username")].toString(), user);
    const QString newPassword = second.data[QStringLiteral("password")].toString();
    EXPECT_EQ(Login(user, newPassword).code, 500);
    // The service may keep the password or issue a new one. If it kept it, this check would
    // contradict the log-in just above, so it runs when the two differ.
    if (newPassword != password) {
        EXPECT_NE(Login(user, password).code, 500) << "the earlier password must be retired";
    }

    const Envelope other = tap(QStringLiteral("tapUnion-0002"));
    ASSERT_EQ(other.code, 200);
    EXPECT_NE(other.data[QStringLiteral("username")].toString(), user);
    EXPECT_NE(tap(QString()).code, 200);
}

} // namespace
