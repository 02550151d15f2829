#include "WorldProcess.h"
#include "e2e/AutomatedClient.h"
#include "e2e/ClientConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// One run of the real client on a data folder, driven as a player would: every step that needs
// a reply from the world waits for its effect in real time.
class EntryRun final
{
public:
    // Frames for a popup's opening animation (0.25 s) to end, so that taps land where drawn.
    static constexpr int SETTLE_FRAMES = 30;
    // Real seconds any one reply of the world may take, hashing included.
    static constexpr double REPLY_SECONDS = 10;

    EntryRun(const QString &config, const QString &dataDir, const QString &shots)
        : _client({QStringLiteral("--automation"),
                   QStringLiteral("--config"),
                   config,
                   QStringLiteral("--data-dir"),
                   dataDir}),
          _shots(shots)
    {
    }

    [[nodiscard]] bool Started() const { return _client.started; }

    // Sends a command; false (with the reply in the failure) when it was refused.
    bool Do(const QJsonObject &command) { return _client.Do(command); }
    bool Tap(const QString &path) { return Do({{"op", "tap"}, {"path", path}}); }
    // Fills the field without Return: the forms submit on Enter, and the tests tap their
    // buttons themselves.
    bool Type(const QString &path, const QString &text)
    {
        return Do({{"op", "type"}, {"path", path}, {"text", text}, {"enter", false}});
    }
    bool Step(int frames) { return Do({{"op", "step"}, {"frames", frames}}); }
    bool WaitFor(const QString &path, const QString &text = {})
    {
        QJsonObject command{{"op", "wait_for"}, {"path", path}, {"timeout", REPLY_SECONDS}};
        if (!text.isEmpty()) {
            command.insert(QStringLiteral("text"), text);
        }
        return Do(command);
    }
    bool WaitGone(const QString &path)
    {
        return Do({{"op", "wait_for"}, {"path", path}, {"gone", true}, {"timeout", REPLY_SECONDS}});
    }
    // Waits for a popup and lets it finish opening.
    bool Opened(const QString &path) { return WaitFor(path) && Step(SETTLE_FRAMES); }
    // Saves the screen as `name`.png and checks that a whole canvas was written.
    bool Shot(const QString &name)
    {
        const QString file = QDir(_shots).filePath(name + QStringLiteral(".png"));
        if (!Do({{"op", "screenshot"}, {"file", file}})) {
            return false;
        }
        const QImage image(file);
        EXPECT_EQ(image.size(), QSize(1080, 1920)) << file.toStdString();
        return !image.isNull();
    }
    [[nodiscard]] QJsonObject Dump() { return _client.Ask(R"({"op":"dump"})"); }
    int Quit()
    {
        _client.Ask(R"({"op":"quit"})");
        return _client.WaitForExit();
    }

    // The described component of `kind` on the object at `path`, or an empty object.
    static QJsonObject
    ComponentAt(const QJsonObject &dump, const QString &path, const QString &kind)
    {
        return AutomatedClient::Component(AutomatedClient::Entry(dump, path), kind);
    }

    // The plain texts of the labels under the first object carrying a component of `kind`.
    static QStringList TextsUnder(const QJsonObject &dump, const QString &kind)
    {
        QString root;
        QStringList texts;
        for (const QJsonValue &v : dump.value(QStringLiteral("objects")).toArray()) {
            const QJsonObject entry = v.toObject();
            const QString path = entry.value(QStringLiteral("path")).toString();
            if (root.isEmpty() && !AutomatedClient::Component(entry, kind).isEmpty()) {
                root = path;
            }
            if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/'))) {
                texts << AutomatedClient::Component(entry, QStringLiteral("RichTextLabel"))
                             .value(QStringLiteral("plainText"))
                             .toString();
            }
        }
        return texts;
    }

private:
    AutomatedClient _client;
    QString _shots;
};

const QString kLogin = QStringLiteral("Canvas/登录/Panel/");
const QString kRegister = QStringLiteral("Canvas/注册/Content/");
const QString kVerify = QStringLiteral("Canvas/实名认证/Content/");
const QString kServers = QStringLiteral("Canvas/选择大区");
const QString kCreate = QStringLiteral("Canvas/创建角色");
// Words of the first room's description, as the world tells it.
const QString kFirstRoom = QStringLiteral("这里是扬州城的中心");
// A made-up number with a correct check character: the world checks it as the real service would.
const QString kIdentityNumber = QStringLiteral("11010519491231002X");

// The open server (listed first) is switched on and marked, and entering is possible.
bool ServerChosen(const QJsonObject &dump)
{
    const QString button = kServers + QStringLiteral("/Content/ServerList/ServerButton");
    const bool on = EntryRun::ComponentAt(dump, button, QStringLiteral("Toggle"))
                        .value(QStringLiteral("isOn"))
                        .toBool();
    const bool marked = AutomatedClient::Entry(dump, button + QStringLiteral("/Active"))
                            .value(QStringLiteral("active"))
                            .toBool();
    const bool enabled
        = EntryRun::ComponentAt(dump,
                                kServers + QStringLiteral("/Content/EnterGameButton"),
                                QStringLiteral("Button"))
              .value(QStringLiteral("interactable"))
              .toBool();
    EXPECT_TRUE(on && marked && enabled)
        << "on " << on << ", marked " << marked << ", enabled " << enabled;
    return on && marked && enabled;
}

// A new player's way in: register, log in, verify, enter the world's open server and create a
// character, with a picture of each screen; ends as the character is confirmed.
void EnterAsNewPlayer(EntryRun &run, const QString &user, const QString &password)
{
    ASSERT_TRUE(run.Opened(kLogin + QStringLiteral("LoginButton")));

    // Register, and the registration closes itself.
    ASSERT_TRUE(run.Tap(kLogin + QStringLiteral("RegisterButton")));
    ASSERT_TRUE(run.Opened(kRegister + QStringLiteral("RegisterButton")));
    ASSERT_TRUE(run.Type(kRegister + QStringLiteral("UsernameInput"), user));
    ASSERT_TRUE(run.Type(kRegister + QStringLiteral("PasswordInput"), password));
    ASSERT_TRUE(run.Type(kRegister + QStringLiteral("ConfirmPasswordInput"), password));
    ASSERT_TRUE(run.Shot(QStringLiteral("注册")));
    ASSERT_TRUE(run.Tap(kRegister + QStringLiteral("RegisterButton")));
    ASSERT_TRUE(run.WaitGone(QStringLiteral("Canvas/注册")));
    ASSERT_TRUE(run.WaitFor(QStringLiteral("Canvas"), QStringLiteral("注册成功！")));

    // Log in: the new name waits in the form already; not yet verified, so the verification
    // form opens.
    EXPECT_EQ(EntryRun::ComponentAt(run.Dump(),
                                    kLogin + QStringLiteral("UsernameInput"),
                                    QStringLiteral("InputField"))
                  .value(QStringLiteral("text"))
                  .toString(),
              user);
    ASSERT_TRUE(run.Type(kLogin + QStringLiteral("PasswordInput"), password));
    ASSERT_TRUE(run.Tap(kLogin + QStringLiteral("LoginButton")));
    ASSERT_TRUE(run.Opened(kVerify + QStringLiteral("VerifyButton")));
    ASSERT_TRUE(run.WaitFor(QStringLiteral("Canvas"), QStringLiteral("请完成实名认证")));

    // Verify: the server list opens and the log-in page goes.
    ASSERT_TRUE(run.Type(kVerify + QStringLiteral("RealNameInput"), QStringLiteral("张无忌")));
    ASSERT_TRUE(run.Type(kVerify + QStringLiteral("IdCardInput"), kIdentityNumber));
    ASSERT_TRUE(run.Shot(QStringLiteral("实名认证")));
    ASSERT_TRUE(run.Tap(kVerify + QStringLiteral("VerifyButton")));
    ASSERT_TRUE(run.Opened(kServers));
    ASSERT_TRUE(run.WaitGone(QStringLiteral("Canvas/登录")));
    ASSERT_TRUE(run.WaitGone(QStringLiteral("Canvas/实名认证")));

    // The world's one open server is chosen by itself; enter it.
    ASSERT_TRUE(run.WaitFor(kServers + QStringLiteral("/Content/ServerList"),
                            QStringLiteral("扬州城")));
    ASSERT_TRUE(run.Step(EntryRun::SETTLE_FRAMES)); // the closed server's caption fades
    EXPECT_TRUE(ServerChosen(run.Dump()));
    ASSERT_TRUE(run.Shot(QStringLiteral("选择大区")));
    ASSERT_TRUE(run.Tap(kServers + QStringLiteral("/Content/EnterGameButton")));

    // The account has no character yet: create one.
    ASSERT_TRUE(run.Opened(kCreate + QStringLiteral("/CreateCharacterButton")));
    ASSERT_TRUE(
        run.Type(kCreate + QStringLiteral("/CharacterNameInput"), QStringLiteral("令狐冲")));
    ASSERT_TRUE(run.Shot(QStringLiteral("创建角色")));
    ASSERT_TRUE(run.Tap(kCreate + QStringLiteral("/CreateCharacterButton")));
}

TEST(Entry, ANewPlayerReachesPlayAndTheNextRunGoesStraightInWithTheSameDataFolder)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "the password is kept in the keyring: run under scripts/with-test-session";
    }
    WorldProcess world({QStringLiteral("--fast")});
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    QTemporaryDir scratch;
    const QString config = ClientConfig::Write(scratch, world);
    ASSERT_FALSE(config.isEmpty());
    const QString dataDir = scratch.filePath(QStringLiteral("client"));
    ASSERT_TRUE(QDir().mkpath(dataDir));
    const QString shots = ClientConfig::ScreenshotDir(scratch);
    ASSERT_TRUE(QDir().mkpath(shots));
    // A fresh name per run, so that a world folder kept by hand never refuses it as taken.
    const QString user
        = QStringLiteral("xia%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    const QString password = QStringLiteral("jian2026");

    {
        EntryRun run(config, dataDir, shots);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.Opened(kLogin + QStringLiteral("LoginButton")));

        ASSERT_NO_FATAL_FAILURE(EnterAsNewPlayer(run, user, password));

        // Play: the scene changes and the first room is told in the log.
        ASSERT_TRUE(run.WaitFor(QStringLiteral("Canvas"), kFirstRoom));
        const QJsonObject play = run.Dump();
        EXPECT_EQ(play.value(QStringLiteral("scene")).toString(), QStringLiteral("HomeScene"));
        EXPECT_TRUE(EntryRun::TextsUnder(play, QStringLiteral("LogManager"))
                        .join(QLatin1Char('\n'))
                        .contains(kFirstRoom))
            << "the room's text is in the log view";
        EXPECT_EQ(run.Quit(), 0);
    }

    // What the first run left: the account and the server remembered, the password not in the
    // preference file.
    QFile preferences(QDir(dataDir).filePath(QStringLiteral("preferences.ini")));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(preferences.readAll());
    EXPECT_TRUE(stored.contains(user));
    EXPECT_TRUE(stored.contains(QStringLiteral("LastSelectedServerId")));
    EXPECT_FALSE(stored.contains(password)) << "the password lives in the keyring only";

    {
        EntryRun run(config, dataDir, shots);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.Opened(kLogin + QStringLiteral("LoginButton")));
        // The keyring answers off the frame loop: a few frames may pass before the password.
        const auto passwordShown = [&] {
            return !EntryRun::ComponentAt(run.Dump(),
                                          kLogin + QStringLiteral("PasswordInput"),
                                          QStringLiteral("InputField"))
                        .value(QStringLiteral("text"))
                        .toString()
                        .isEmpty();
        };
        for (int frame = 0; frame < 300 && !passwordShown(); ++frame) {
            ASSERT_TRUE(run.Step(1));
        }
        const QJsonObject dump = run.Dump();
        EXPECT_EQ(EntryRun::ComponentAt(dump,
                                        kLogin + QStringLiteral("UsernameInput"),
                                        QStringLiteral("InputField"))
                      .value(QStringLiteral("text"))
                      .toString(),
                  user);
        EXPECT_EQ(EntryRun::ComponentAt(dump,
                                        kLogin + QStringLiteral("PasswordInput"),
                                        QStringLiteral("InputField"))
                      .value(QStringLiteral("text"))
                      .toString(),
                  QString(password.size(), QLatin1Char('*')))
            << "the password comes back from the keyring, shown masked";
        ASSERT_TRUE(run.Shot(QStringLiteral("登录")));

        // Verified now: the log-in goes straight to the server list, the server remembered.
        ASSERT_TRUE(run.Tap(kLogin + QStringLiteral("LoginButton")));
        ASSERT_TRUE(run.Opened(kServers));
        ASSERT_TRUE(run.WaitFor(kServers + QStringLiteral("/Content/ServerList"),
                                QStringLiteral("扬州城")));
        EXPECT_TRUE(ServerChosen(run.Dump())) << "the remembered server is chosen again";
        ASSERT_TRUE(run.Tap(kServers + QStringLiteral("/Content/EnterGameButton")));

        // The character exists: play without creating one (creation would wait for a name).
        ASSERT_TRUE(run.WaitFor(QStringLiteral("Canvas"), kFirstRoom));
        const QJsonObject play = run.Dump();
        EXPECT_EQ(play.value(QStringLiteral("scene")).toString(), QStringLiteral("HomeScene"));
        EXPECT_TRUE(AutomatedClient::Entry(play, kCreate).isEmpty());
        EXPECT_EQ(run.Quit(), 0);
    }
}

// How often the log view shows `words`.
int TimesInLog(EntryRun &run, const QString &words)
{
    return int(EntryRun::TextsUnder(run.Dump(), QStringLiteral("LogManager"))
                   .join(QLatin1Char('\n'))
                   .count(words));
}

// Steps until the log shows `words` at least `times` times, or 10 s of real time pass.
bool WaitInLog(EntryRun &run, const QString &words, int times)
{
    for (int i = 0; i < 600; ++i) {
        if (TimesInLog(run, words) >= times) {
            return true;
        }
        if (!run.Step(1)) {
            return false;
        }
    }
    ADD_FAILURE() << "the log never showed " << words.toStdString() << " " << times << " times";
    return false;
}

const QString kPlay = QStringLiteral("Canvas/SafeArea/Body/MainPlay/");
const QString kNotice = kPlay + QStringLiteral("DisconnectNotice/Panel");

// The world cuts every game session after its third line (the log-in line, the character line,
// the play scene's "look"), as a lost network would. The play scene tells the player at once,
// logs in again on its own with a fresh line (the world refuses a used one) and the world sends
// the room again; a tapped exit reaches the world on the new connection. At the next cut
// "返回登录" leads to the log-in page, from where the player enters and plays again.
TEST(Entry, ACutSessionReconnectsByItselfAndBackToLoginEntersAgain)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "the password is kept in the keyring: run under scripts/with-test-session";
    }
    WorldProcess world(
        {QStringLiteral("--fast"), QStringLiteral("--drop-after-lines"), QStringLiteral("3")});
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    QTemporaryDir scratch;
    const QString config = ClientConfig::Write(scratch, world);
    ASSERT_FALSE(config.isEmpty());
    const QString dataDir = scratch.filePath(QStringLiteral("client"));
    ASSERT_TRUE(QDir().mkpath(dataDir));
    const QString shots = ClientConfig::ScreenshotDir(scratch);
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString user
        = QStringLiteral("xia%1").arg(QRandomGenerator::global()->bounded(100000, 999999));

    EntryRun run(config, dataDir, shots);
    ASSERT_TRUE(run.Started());
    ASSERT_NO_FATAL_FAILURE(EnterAsNewPlayer(run, user, QStringLiteral("jian2026")));
    ASSERT_TRUE(run.WaitFor(QStringLiteral("Canvas"), kFirstRoom));

    // "look" was the third line: the world answered it and cut the session.
    ASSERT_TRUE(run.WaitFor(kNotice + QStringLiteral("/Title"), QStringLiteral("连接已断开")));
    ASSERT_TRUE(run.Shot(QStringLiteral("连接已断开")));
    ASSERT_TRUE(run.WaitGone(kNotice)) << "the automatic attempt logs in again";
    ASSERT_TRUE(WaitInLog(run, kFirstRoom, 2)) << "the world sends the room again";
    EXPECT_EQ(run.Dump().value(QStringLiteral("scene")).toString(), QStringLiteral("HomeScene"));
    // The new character's story, still unread, is told again over the room; closing it sends
    // nothing.
    const QString story = kPlay + QStringLiteral("TopPlan/主线");
    ASSERT_TRUE(run.Opened(story));
    ASSERT_TRUE(run.Tap(story + QStringLiteral("/Content/CloseButton")));
    ASSERT_TRUE(run.WaitGone(story));

    // A command on the new connection: north, into 北大街 (its second line).
    ASSERT_TRUE(run.WaitFor(kPlay + QStringLiteral("Exits/MapNavigator/Body/Compass/North")));
    ASSERT_TRUE(run.Tap(kPlay + QStringLiteral("Exits/MapNavigator/Body/Compass/North")));
    ASSERT_TRUE(WaitInLog(run, QStringLiteral("北大街是扬州最繁华的街道"), 1));

    // The third line, and the cut after it: this time the player goes back to the log-in page.
    ASSERT_TRUE(run.WaitFor(kPlay + QStringLiteral("Exits/MapNavigator/Body/Compass/South")));
    ASSERT_TRUE(run.Tap(kPlay + QStringLiteral("Exits/MapNavigator/Body/Compass/South")));
    ASSERT_TRUE(run.WaitFor(kNotice + QStringLiteral("/Title"), QStringLiteral("连接已断开")));
    ASSERT_TRUE(run.Tap(kNotice + QStringLiteral("/BackToLoginButton")));
    ASSERT_TRUE(run.Opened(kLogin + QStringLiteral("LoginButton")));
    EXPECT_NE(run.Dump().value(QStringLiteral("scene")).toString(), QStringLiteral("HomeScene"));
    ASSERT_TRUE(run.Shot(QStringLiteral("返回登录")));

    // In again with the stored account: the server list, the remembered server, play.
    ASSERT_TRUE(run.Tap(kLogin + QStringLiteral("LoginButton")));
    ASSERT_TRUE(run.Opened(kServers));
    ASSERT_TRUE(
        run.WaitFor(kServers + QStringLiteral("/Content/ServerList"), QStringLiteral("扬州城")));
    ASSERT_TRUE(run.Step(EntryRun::SETTLE_FRAMES));
    ASSERT_TRUE(run.Tap(kServers + QStringLiteral("/Content/EnterGameButton")));
    ASSERT_TRUE(run.WaitFor(QStringLiteral("Canvas"), kFirstRoom));
    EXPECT_EQ(run.Dump().value(QStringLiteral("scene")).toString(), QStringLiteral("HomeScene"));
    EXPECT_EQ(run.Quit(), 0);
}

} // namespace
