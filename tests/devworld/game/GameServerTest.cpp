/*
 * Plays the client against the game server: log-in lines, character sheets and commands go in over
 * TCP, and the coded lines that come back are checked. Most tests share a fixture that sets up a
 * new store and server for each of them; one test runs the real binary and registers its account
 * over HTTP. A wait on a GameClient uses up the lines it passes, so the waits follow the order in
 * which the answers come. The helpers that look up envelopes search the full list of lines
 * instead.
 */
#include "GameServer.h"

#include "AccountStore.h"
#include "GameClient.h"
#include "IdentityNumber.h"
#include "LoginToken.h"
#include "WorldConfig.h"
#include "WorldHttp.h"
#include "WorldOptions.h"
#include "WorldProcess.h"
#include "support/ProtocolCodes.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>

using MudWorld::AccountStore;
using MudWorld::GameServer;
using MudWorld::WorldConfig;
using MudWorld::WorldOptions;

namespace {

const QString kSep = QStringLiteral("\u2551");
const QString kConfig = QStringLiteral(MUD_SOURCE_DIR "/config/game.json");

// The check character is worked out from the seventeen digits before it, which gives the complete
// number that the verification steps below expect to be accepted.
QString ValidIdNumber()
{
    const QString first17 = QStringLiteral("11010519491231002");
    return first17 + MudWorld::IdentityNumber::CheckCharacter(first17);
}

// A novice character with the defaults of the creation screen.
QString CharacterLine(const QString &name,
                      const QString &attributes = QStringLiteral("13,13,13,13"))
{
    // The name is the second field and the four attribute values are the fifth. Tests make a bad
    // sheet by passing another name or other attributes, or by replacing a word in the finished
    // line.
    return QStringList{QStringLiteral("男"),
                       name,
                       QStringLiteral("扬州人氏"),
                       QStringLiteral("好运"),
                       attributes,
                       QStringLiteral("光明磊落"),
                       QStringLiteral("沧海九剑流")}
        .join(kSep);
}

// Gives each test its own database in a temporary folder and its own server on a free port, with a
// verified account "hero" and an unverified one "newbie". Tests that need other limits copy
// `options` and start a second server on the same store.
class GameServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        store = std::make_unique<AccountStore>(dir.filePath(QStringLiteral("world.sqlite")), 1000);
        ASSERT_TRUE(store->Open(&error)) << error.toStdString();
        // Load returns an optional, so it is checked before being dereferenced; a broken config
        // then ends the set-up with the error text.
        auto loaded = WorldConfig::Load(kConfig, &error);
        ASSERT_TRUE(loaded.has_value()) << error.toStdString();
        config = *loaded;
        options.fast = true;
        // A low cap lets the test of the connection limit fill the server with a handful of
        // sockets; the other tests stay well below it.
        options.maxConnections = 16;
        server = std::make_unique<GameServer>(*store, config, options);
        port = server->Listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
        constants = LoginToken::FromConfig(kConfig);
        AddAccount(QStringLiteral("hero"), QStringLiteral("secret"), true);
        AddAccount(QStringLiteral("newbie"), QStringLiteral("secret"), false);
    }

    // Works on the store the running server uses, so a test can add an account in the middle of a
    // session. Create fills in the id that MarkVerified needs.
    void AddAccount(const QString &user, const QString &password, bool verified)
    {
        int id = 0;
        ASSERT_EQ(store->Create(user, password, &id), AccountStore::CreateResult::Created);
        if (verified) {
            ASSERT_TRUE(store->MarkVerified(id, ValidIdNumber()));
        }
    }

    // A line is good once per account and second (its digest covers nothing finer), so each
    // line made here names a second of its own, counting back from now.
    QString ValidLine(const QString &user, const QString &password, int position = 5)
    {
        // The first line made names the current second, the next one the second before it, and so
        // on. The count must stay well inside the time the server tolerates: the log-in table
        // shows 240 seconds accepted and 360 refused.
        return LoginToken::Line(constants,
                                user,
                                password,
                                QDateTime::currentSecsSinceEpoch() - linesMade++,
                                position,
                                LoginToken::CheckString(constants));
    }

    // Logs in (ending the line with LF only, as the server list does) and returns the "200" text.
    QString LogIn(GameClient &client, const QString &user = QStringLiteral("hero"))
    {
        EXPECT_TRUE(client.Connect(port));
        client.Write(ValidLine(user, QStringLiteral("secret")).toUtf8() + "\n");
        QString answer;
        // Lines with other codes are passed over, a refusal included. If no "200" comes within the
        // default five seconds the result is empty, and the caller's comparison fails. The text
        // tells what follows: "建立角色" asks for a character sheet, "登录成功" means the account already
        // has a character.
        client.ReadUntil([&answer](const GameClient::Line &line) {
            if (line.code == QStringLiteral("200")) {
                answer = line.msg;
                return true;
            }
            return false;
        });
        return answer;
    }

    void EnterAsNewCharacter(GameClient &client, const QString &name)
    {
        // Works once per test, since "hero" must still be without a character here. The second
        // wait checks the message as well as the code, because the request for a sheet is itself a
        // "200".
        ASSERT_EQ(LogIn(client), QStringLiteral("建立角色"));
        client.Command(CharacterLine(name));
        ASSERT_TRUE(client.ReadUntil([](const GameClient::Line &line) {
            return line.code == QStringLiteral("200") && line.msg == QStringLiteral("登录成功");
        }));
    }

    // Members are destroyed in reverse order, so the server goes before the store it works on, and
    // the store before the folder holding its database.
    QTemporaryDir dir;
    std::unique_ptr<AccountStore> store;
    WorldConfig config;
    WorldOptions options;
    std::unique_ptr<GameServer> server;
    quint16 port = 0;
    LoginToken::Constants constants;
    int linesMade = 0;
};

// One row of the log-in table. `line` is a function because the constants are loaded in SetUp,
// long after this table has been built.
struct LoginCase
{
    const char *name;
    std::function<QString(const LoginToken::Constants &)> line;
    bool accepted;
};

QString Build(const LoginToken::Constants &c,
              const QString &user,
              const QString &password,
              qint64 time,
              int totalOffset = 0)
{
    // The check string's position is fixed at 3 for the whole table, which the "bad digest" row
    // relies on. A totalOffset other than 0 asks CheckString for a total that is off by that much.
    return LoginToken::Line(c, user, password, time, 3, LoginToken::CheckString(c, totalOffset));
}

// Taken once when the program starts, so a row that uses it unchanged is as old as the tests that
// ran before it. Rows can share this second without clashing, because each runs against a new
// store and server.
const qint64 kNow = QDateTime::currentSecsSinceEpoch();

const LoginCase kLoginCases[] = {
    {"valid",
     [](const auto &c) { return Build(c, QStringLiteral("hero"), QStringLiteral("secret"), kNow); },
     true},
    {"clock four minutes behind",
     [](const auto &c) {
         // 240 seconds is inside the tolerated difference. Together with the rows six minutes back
         // and six minutes ahead it places the limit between four and six minutes for lines from
         // the past, and below six for lines from the future.
         return Build(c, QStringLiteral("hero"), QStringLiteral("secret"), kNow - 240);
     },
     true},
    {"bad check total",
     [](const auto &c) {
         // The offset is never 0, so the total is wrong for whatever value the config holds: 44 is
         // shifted up to 45, and 45 is shifted down to 44.
         return Build(c,
                      QStringLiteral("hero"),
                      QStringLiteral("secret"),
                      kNow,
                      c.checkTotal >= 45 ? -1 : 1);
     },
     false},
    {"bad digest",
     [](const auto &c) {
         // Writing 'B' over an 'A' and 'A' over anything else makes sure the character really
         // changes, whatever the digest starts with. The number of fields and their lengths stay
         // as they were.
         QString line = Build(c, QStringLiteral("hero"), QStringLiteral("secret"), kNow);
         QStringList parts = line.split(QStringLiteral("\u2551"));
         // Flip the first digest character, which sits before the check string at position 3.
         parts[4][0] = parts[4][0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
         return parts.join(QStringLiteral("\u2551"));
     },
     false},
    {"stale time",
     [](const auto &c) {
         return Build(c, QStringLiteral("hero"), QStringLiteral("secret"), kNow - 6 * 60);
     },
     false},
    {"time from the future",
     [](const auto &c) {
         return Build(c, QStringLiteral("hero"), QStringLiteral("secret"), kNow + 6 * 60);
     },
     false},
    {"wrong password",
     [](const auto &c) { return Build(c, QStringLiteral("hero"), QStringLiteral("guess"), kNow); },
     false},
    {"unknown user",
     [](const auto &c) {
         return Build(c, QStringLiteral("nobody"), QStringLiteral("secret"), kNow);
     },
     false},
    {"unverified account",
     [](const auto &c) {
         // The account exists and the password is right, so the missing verification is the one
         // thing left to refuse.
         return Build(c, QStringLiteral("newbie"), QStringLiteral("secret"), kNow);
     },
     false},
    {"five fields",
     [](const auto &c) {
         // Keeps fields 0 to 4 and cuts the last one off; the next row adds one instead. Between
         // them they pin the count at exactly six.
         return Build(c, QStringLiteral("hero"), QStringLiteral("secret"), kNow)
             .section(QStringLiteral("\u2551"), 0, 4);
     },
     false},
    {"seven fields",
     [](const auto &c) {
         return Build(c, QStringLiteral("hero"), QStringLiteral("secret"), kNow)
                + QStringLiteral("\u2551") + QStringLiteral("x");
     },
     false},
    {"other fixed field",
     [](const auto &c) {
         // The changed constant goes through Line like a real one, so the field is in place before
         // the line is put together and is not patched in afterwards.
         LoginToken::Constants other = c;
         other.fixedField = QStringLiteral("00000000000");
         return Build(other, QStringLiteral("hero"), QStringLiteral("secret"), kNow);
     },
     false},
};

// Joins the fixture with the table's parameter, so SetUp runs again for each row and no row sees
// log-in lines used by another.
class LoginLines : public GameServerTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(LoginLines, AcceptsOnlyACorrectLine)
{
    GameClient client;
    ASSERT_TRUE(client.Connect(port));
    client.Write(GetParam().line(constants).toUtf8() + "\n");
    // Waiting for either code lets a wrong outcome show at once as a failed comparison, where
    // waiting for the expected code alone would run into the timeout.
    ASSERT_TRUE(client.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("200") || line.code == QStringLiteral("405");
    }));
    // The first line received is taken, so this also demands that the server sends nothing before
    // its answer.
    const GameClient::Line &answer = client.Lines().first();
    if (GetParam().accepted) {
        EXPECT_EQ(answer.code, QStringLiteral("200"));
        EXPECT_EQ(answer.msg, QStringLiteral("建立角色"));
    } else {
        EXPECT_EQ(answer.code, QStringLiteral("405")) << answer.msg.toStdString();
        EXPECT_FALSE(answer.msg.isEmpty());
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "clock four minutes
// behind" becomes "clock_four_minutes_behind". Row names must still differ after the replacement,
// because duplicate test names are rejected.
INSTANTIATE_TEST_SUITE_P(Kinds, LoginLines, ::testing::ValuesIn(kLoginCases), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

TEST_F(GameServerTest, ALogInLineWorksOnlyOnce)
{
    // Built once and sent twice. A second call of ValidLine would name another second and so make
    // a line that is still good.
    const QByteArray line
        = ValidLine(QStringLiteral("hero"), QStringLiteral("secret")).toUtf8() + "\n";
    GameClient first;
    ASSERT_TRUE(first.Connect(port));
    first.Write(line);
    ASSERT_TRUE(first.WaitForCode(QStringLiteral("200")));
    GameClient replay;
    ASSERT_TRUE(replay.Connect(port));
    replay.Write(line);
    ASSERT_TRUE(replay.WaitForCode(QStringLiteral("405")));
}

// A captured line edited where its digest does not reach (check string, position, address)
// is still the same line: its user name and time were used.
TEST_F(GameServerTest, AnEditedCopyOfAUsedLineIsRefused)
{
    // The second is kept in a variable and the lines are built by hand, because ValidLine would
    // give each a time of its own, and the edits must repeat the used one.
    const qint64 time = QDateTime::currentSecsSinceEpoch();
    const QString used = LoginToken::Line(constants,
                                          QStringLiteral("hero"),
                                          QStringLiteral("secret"),
                                          time,
                                          4,
                                          LoginToken::CheckString(constants));
    GameClient first;
    ASSERT_TRUE(first.Connect(port));
    first.Write(used.toUtf8() + "\n");
    ASSERT_TRUE(first.WaitForCode(QStringLiteral("200")));

    // Only the fourth field is replaced; user name, time, digest and check string stay exactly as
    // they were accepted.
    QStringList otherAddress = used.split(kSep);
    otherAddress[3] = QStringLiteral("10.1.2.3");
    const QString edits[] = {
        // A fresh check string and another position, as a client would make them.
        LoginToken::Line(constants,
                         QStringLiteral("hero"),
                         QStringLiteral("secret"),
                         time,
                         7,
                         LoginToken::CheckString(constants)),
        otherAddress.join(kSep),
    };
    for (const QString &edit : edits) {
        // An edit that came out equal to the used line would merely repeat the plain replay test
        // and prove nothing about edited copies.
        ASSERT_NE(edit, used);
        GameClient replay;
        ASSERT_TRUE(replay.Connect(port));
        replay.Write(edit.toUtf8() + "\n");
        // Each copy gets a connection of its own, so its answer is the first line there and
        // refusals do not add up on one connection.
        ASSERT_TRUE(replay.ReadUntil([](const GameClient::Line &line) {
            return line.code == QStringLiteral("200") || line.code == QStringLiteral("405");
        }));
        EXPECT_EQ(replay.Lines().first().code, QStringLiteral("405")) << edit.toStdString();
    }

    // A line of another second is a new line.
    GameClient later;
    // The same user, password and position are accepted with the time moved by one second. This
    // shows that the refusals above came from the reused second and not from a block on the
    // account.
    ASSERT_TRUE(later.Connect(port));
    later.Write(LoginToken::Line(constants,
                                 QStringLiteral("hero"),
                                 QStringLiteral("secret"),
                                 time - 1,
                                 4,
                                 LoginToken::CheckString(constants))
                    .toUtf8()
                + "\n");
    EXPECT_TRUE(later.WaitForCode(QStringLiteral("200")));
}

// Wrong passwords count per account, whichever connection they come on.
TEST_F(GameServerTest, FiveWrongPasswordsLockTheAccountAcrossConnections)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int wrong = 0;
    // `wrong` is captured by reference and serves as the time offset too, so the guesses name now,
    // now - 1 and so on to now - 4, and none can be refused as a reused line. After the loops it
    // stays at 5, and both tries with the right password name now - 5.
    const auto tryLine = [&](GameClient &client, const QString &password) {
        client.Write(LoginToken::Line(constants,
                                      QStringLiteral("hero"),
                                      password,
                                      now - wrong,
                                      2,
                                      LoginToken::CheckString(constants))
                         .toUtf8()
                     + "\n");
        // Overwritten by each line read, so it ends up as the answer; if none comes, it keeps the
        // last line seen or stays empty, and the caller's comparison fails.
        GameClient::Line answer;
        EXPECT_TRUE(client.ReadUntil([&answer](const GameClient::Line &line) {
            answer = line;
            return line.code == QStringLiteral("200") || line.code == QStringLiteral("405");
        }));
        return answer;
    };
    // Three on one connection (which is then closed), two on the next.
    GameClient first;
    ASSERT_TRUE(first.Connect(port));
    // The counter runs on across the connections: guesses 0 to 2 are sent here and 3 to 4 on the
    // second one. Were the count kept per connection, neither would reach five.
    for (; wrong < 3; ++wrong) {
        EXPECT_EQ(tryLine(first, QStringLiteral("guess%1").arg(wrong)).msg,
                  QStringLiteral("账号或密码错误"));
    }
    EXPECT_TRUE(first.WaitForDisconnect()) << "three refusals end a connection";
    GameClient second;
    ASSERT_TRUE(second.Connect(port));
    for (; wrong < 5; ++wrong) {
        EXPECT_EQ(tryLine(second, QStringLiteral("guess%1").arg(wrong)).msg,
                  QStringLiteral("账号或密码错误"));
    }
    // Now even the right password is refused, on this connection and on a new one.
    EXPECT_EQ(tryLine(second, QStringLiteral("secret")).msg,
              QStringLiteral("登录失败次数过多，请稍后再试"));
    // The second connection has had three refusals by now, two wrong passwords and the lockout,
    // which is as many as a connection gets. The next try therefore needs a new one.
    GameClient third;
    ASSERT_TRUE(third.Connect(port));
    EXPECT_EQ(tryLine(third, QStringLiteral("secret")).msg,
              QStringLiteral("登录失败次数过多，请稍后再试"));
    // Asks the store directly, to show that the lock is recorded with a time that still lies ahead
    // and is not just a message. The time is in milliseconds since the epoch.
    EXPECT_GT(store->Throttle().LockedUntil(QStringLiteral("hero")),
              QDateTime::currentMSecsSinceEpoch());
    // Another account is not touched.
    GameClient other;
    // This account comes from the same address as the guesses, so its success shows that the lock
    // follows the user name and not the peer.
    AddAccount(QStringLiteral("other"), QStringLiteral("secret"), true);
    EXPECT_EQ(LogIn(other, QStringLiteral("other")), QStringLiteral("建立角色"));
}

TEST_F(GameServerTest, CreatesACharacterAfterRefusingBadSheetsAndKeepsIt)
{
    struct SheetCase
    {
        QString line;
        QString refusal; // empty: accepted
    };
    // The one accepted sheet must come last, since it ends character creation on the shared
    // connection. The attribute rows mark the limits: 9 and 31 are refused while 10 and 30 pass,
    // and 30+30+10+11 = 81 is refused while 10+30+10+30 = 80 passes.
    const SheetCase cases[] = {
        {CharacterLine(QStringLiteral("李")), QStringLiteral("角色名必须为2-4个中文字符")},
        {CharacterLine(QStringLiteral("Li Si")), QStringLiteral("角色名必须为2-4个中文字符")},
        {CharacterLine(QStringLiteral("令狐冲"), QStringLiteral("9,13,13,13")),
         QStringLiteral("属性值无效")},
        {CharacterLine(QStringLiteral("令狐冲"), QStringLiteral("13,13,13,31")),
         QStringLiteral("属性值无效")},
        {CharacterLine(QStringLiteral("令狐冲"))
             .replace(QStringLiteral("好运"), QStringLiteral("速行")),
         QStringLiteral("萌新流派未选择")},
        {QStringLiteral("男") + kSep + QStringLiteral("令狐冲"),
         QStringLiteral("角色信息格式错误")},
        {CharacterLine(QStringLiteral("令狐冲"), QStringLiteral("30,30,30,30")),
         QStringLiteral("四项属性合计不能超过80点")},
        {CharacterLine(QStringLiteral("令狐冲"), QStringLiteral("30,30,10,11")),
         QStringLiteral("四项属性合计不能超过80点")},
        {CharacterLine(QStringLiteral("令狐冲"), QStringLiteral("10,30,10,30")), QString()},
    };
    GameClient client;
    ASSERT_EQ(LogIn(client), QStringLiteral("建立角色"));
    // Eight refusals arrive on this one connection and it stays open, unlike with log-in lines,
    // where three end it.
    for (const SheetCase &c : cases) {
        // The creation path ends its line with LF CR LF; the empty line must not count.
        client.Write(c.line.toUtf8() + "\n\r\n");
        GameClient::Line answer;
        // Exactly one answer is read for each sheet. If the server answered the empty line as
        // well, that extra refusal would be taken for the next case's answer and its text would
        // not match.
        ASSERT_TRUE(client.ReadUntil([&answer](const GameClient::Line &line) {
            answer = line;
            return line.code == QStringLiteral("200") || line.code == QStringLiteral("405");
        })) << c.line.toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(answer.code, QStringLiteral("200"));
            EXPECT_EQ(answer.msg, QStringLiteral("登录成功"));
        } else {
            EXPECT_EQ(answer.code, QStringLiteral("405"));
            EXPECT_EQ(answer.msg, c.refusal) << c.line.toStdString();
        }
    }
    client.Command(QStringLiteral("quit"));
    ASSERT_TRUE(client.WaitForDisconnect());

    GameClient again;
    // "登录成功" in place of "建立角色" shows that the character was stored with the account and is found
    // again from a new connection.
    EXPECT_EQ(LogIn(again), QStringLiteral("登录成功"));
}

TEST_F(GameServerTest, AShortWalkSendsRoomExitsMapPeopleAndStatus)
{
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("张无忌"));
    for (const char *command : {"look", "north", "northwest"}) {
        // Marks where this command's answers begin, so that the codes sent for the previous room
        // cannot hide one missing here.
        const qsizetype before = client.Lines().size();
        client.Command(QString::fromLatin1(command));
        // "012" serves as the end of a room's answer: once it has been read, the other codes are
        // looked for among the lines received since `before`.
        ASSERT_TRUE(client.WaitForCode(QStringLiteral("012"))) << command;
        QStringList codes;
        for (qsizetype i = before; i < client.Lines().size(); ++i) {
            codes.append(client.Lines()[i].code);
        }
        for (const char *code : {"002", "003", "004", "012", "world_object_button"}) {
            EXPECT_TRUE(codes.contains(QString::fromLatin1(code))) << command << " lacks " << code;
        }
    }
    // In the martial-arts hall: the exits point back and the coach is listed with his command.
    QString exits;
    QJsonArray people;
    // Goes through all lines and keeps overwriting, so what remains is the exit list and the list
    // of people sent last, those of the room the walk ended in.
    for (const GameClient::Line &line : client.Lines()) {
        if (line.code == QStringLiteral("003")) {
            exits = line.msg;
        }
        if (line.code == QStringLiteral("world_object_button")) {
            people = line.envelope.value(QStringLiteral("data")).toArray();
        }
    }
    // The last step went northwest, so the first exit listed has to lead southeast again.
    EXPECT_TRUE(exits.startsWith(QStringLiteral("southeast:"))) << exits.toStdString();
    // Must hold before people[0] is read below.
    ASSERT_FALSE(people.isEmpty());
    EXPECT_EQ(people[0].toObject().value(QStringLiteral("cmd")).toString(),
              QStringLiteral("look_npc jiaotou"));
    // A command the world does not know is answered in plain text that repeats it. Plain text has
    // no code of its own, and GameClient files it under "0".
    client.Command(QStringLiteral("fly"));
    ASSERT_TRUE(client.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("0") && line.msg.contains(QStringLiteral("fly"));
    }));
}

TEST_F(GameServerTest, OneScriptedSessionReachesEveryCode)
{
    // The list is the shared table of protocol codes, so a code added there makes this test fail
    // until some step of the session brings it out.
    QStringList all;
    for (const char *code : TestSupport::kProtocolCodes) {
        all << QString::fromUtf8(code);
    }
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("郭靖"));
    // Each step: a command and the code its answer must carry.
    const QList<QPair<QString, QString>> script{
        {"look", "new_player_quest"},
        {"quest next", "new_player_quest"},
        {"look_npc shuoshuren", "man_base_info"},
        {"ask shuoshuren", "009"},
        {"get tongqian", "remove_world_object_button"},
        {"rename", "001"},
        {"common_order", "020"},
        {"chat 大家好", "100"},
        {"perform sword.jiujian", "405"},
        {"new_myscore", "myscore"},
        {"day_quest", "day_quest"},
        {"new_skills", "skills_popup"},
        {"zhaoshi", "招式"},
        {"new_inventory_beibao", "beibao_system"},
        {"use 1 u1", "update_obj_data"},
        {"equip_ui", "equip_ui"},
        {"game_shop", "game_shop"},
        {"new_family", "all_family"},
        {"join_family 武当派", "family_layout"},
        {"big_map", "导航弹窗"},
        {"goto kedian", "002"},
        {"ask xiaoer", "弹窗1"},
        {"goto wuguan", "world_object_button"},
        {"fight jiaotou", "fight_start"},
        {"perform sword.jiujian", "022"},
    };
    // The steps depend on their order. A person can be asked only after the goto that leads to
    // him, and "perform sword.jiujian" appears twice on purpose: before the fight it must be
    // refused with "405", and during the fight it must give "022". Each wait uses up its line, so
    // a step cannot be satisfied by the answer to an earlier one.
    for (const auto &[command, code] : script) {
        client.Command(command);
        ASSERT_TRUE(client.WaitForCode(code))
            << command.toStdString() << " gave no " << code.toStdString();
    }
    // The fight goes on by itself until someone falls.
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("fight_end"), 15000));
    // Codes covers every line since the connection was made, so the log-in's own codes count, and
    // so do those that come along with a step without being waited for.
    const QStringList seen = client.Codes();
    QStringList missing;
    for (const QString &code : all) {
        if (!seen.contains(code)) {
            missing.append(code);
        }
    }
    // Printed before the check, so the list of codes shows up in the test's output when it passes
    // too.
    std::printf("codes seen (%d): %s\n",
                int(seen.size()),
                qPrintable(seen.join(QStringLiteral(", "))));
    EXPECT_TRUE(missing.isEmpty())
        << "missing: " << missing.join(QStringLiteral(", ")).toStdString();
}

// The last line of `code` received so far, as an envelope.
QJsonObject Last(const GameClient &client, const QString &code)
{
    // Searches from the newest line back. Lines that are not JSON objects have an empty envelope,
    // so for those the result looks the same as when no line was found.
    const QList<GameClient::Line> &lines = client.Lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->code == code) {
            return it->envelope;
        }
    }
    return {};
}

// The goods of a shop page: their texts and commands.
QStringList Goods(const QJsonObject &page, const char *field = "text")
{
    // The entries lie three levels down, under data, data and context. An entry without the field
    // still adds an empty string, so lists taken from one page with different fields match index
    // by index.
    QStringList goods;
    for (const QJsonValue &entry : page.value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("context"))
                                       .toArray()) {
        goods << entry.toObject().value(QLatin1String(field)).toString();
    }
    return goods;
}

// Waits for the next line of `code` after the lines seen so far.
QJsonObject Next(GameClient &client, const QString &code)
{
    // Taken before the wait, so that the search below starts with the lines this wait brings in.
    const qsizetype before = client.Lines().size();
    EXPECT_TRUE(client.ReadUntil([&](const GameClient::Line &line) { return line.code == code; }))
        << "no " << code.toStdString();
    for (qsizetype i = before; i < client.Lines().size(); ++i) {
        if (client.Lines()[i].code == code) {
            return client.Lines()[i].envelope;
        }
    }
    // Reached when the wait was met by a line that was in the list already but not yet looked at;
    // the newest line with the code is returned then. It is also the way out when the wait timed
    // out, after the failure has been recorded.
    return Last(client, code);
}

// The shop sells from a stock all players share, refuses what is sold out or too dear, buys
// back what it values (the stack on the shelf again), and answers each trade with the page.
TEST_F(GameServerTest, TheShopSellsFromItsStockAndBuysBack)
{
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("韦小宝"));
    client.Command(QStringLiteral("game_shop"));
    QJsonObject page = Next(client, QStringLiteral("game_shop"));
    const QJsonObject data = page.value(QStringLiteral("data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("is_cmd")).toString(), QStringLiteral("game_shop buy"));
    EXPECT_EQ(data.value(QStringLiteral("toggle")).toArray().size(), 2);
    // The number after "存" is what is left on the shelf, so the buns start at 30.
    EXPECT_TRUE(Goods(page).join("|").contains(QStringLiteral("存30"))) << "the buns";

    client.Command(QStringLiteral("game_shop buy 兵器"));
    page = Next(client, QStringLiteral("game_shop"));
    EXPECT_EQ(Goods(page, "cmd"), (QStringList{"buy mujian", "buy changjian"}));
    // 50 taels: five wooden swords empty the shelf, the sixth is sold out.
    for (int i = 0; i < 5; ++i) {
        client.Command(QStringLiteral("buy mujian"));
        // Reading the page after each purchase keeps the answers in step and leaves `page` showing
        // the shelf after the fifth one.
        page = Next(client, QStringLiteral("game_shop"));
    }
    // "buy mujian" was the first command on this page, so the first text belongs to the wooden
    // sword.
    EXPECT_TRUE(Goods(page).first().contains(QStringLiteral("售罄")))
        << Goods(page).first().toStdString();
    client.Command(QStringLiteral("buy mujian"));
    EXPECT_TRUE(Next(client, QStringLiteral("405"))
                    .value(QStringLiteral("msg"))
                    .toString()
                    .contains(QStringLiteral("卖完了")));
    // The purse holds 25 taels by now: five swords at 5 taels each came out of 50. The armour is
    // not on the weapons page opened last, so this also shows that buying does not depend on the
    // page in view.
    client.Command(QStringLiteral("buy tiejia"));
    EXPECT_EQ(Next(client, QStringLiteral("405")).value(QStringLiteral("msg")).toString(),
              QStringLiteral("你的银子不够。"));

    // Selling: the carried swords are listed with what the shop pays; one sold goes back.
    client.Command(QStringLiteral("game_shop sell"));
    page = Next(client, QStringLiteral("game_shop"));
    EXPECT_EQ(
        page.value(QStringLiteral("data")).toObject().value(QStringLiteral("is_cmd")).toString(),
        QStringLiteral("game_shop sell"));
    // Commands and texts come from the same page, so an index into one list is good for the other.
    const QStringList sell = Goods(page, "cmd");
    const auto sword = std::find_if(sell.begin(), sell.end(), [&](const QString &cmd) {
        // Finds the text that belongs to a command through the command's index. This works because
        // the entries to be sold have different commands; equal ones would all lead to the first
        // text.
        return Goods(page)[sell.indexOf(cmd)].contains(QStringLiteral("木剑"));
    });
    ASSERT_NE(sword, sell.end());
    client.Command(*sword);
    // The trade sends the item's change first and the new page after it, and the waits here follow
    // that order.
    const QJsonObject change = Next(client, QStringLiteral("update_obj_data"));
    // Equipment does not stack: the sword sold was a stack of its own, now gone.
    EXPECT_EQ(
        change.value(QStringLiteral("data")).toObject().value(QStringLiteral("amount")).toInt(),
        0);
    // `page` still holds the list from before the sale, hence all five swords; it is replaced on
    // the next line.
    EXPECT_EQ(Goods(page).filter(QStringLiteral("木剑")).size(), 5) << "five were carried";
    page = Next(client, QStringLiteral("game_shop"));
    EXPECT_TRUE(page.value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("title"))
                    .toString()
                    .contains(QStringLiteral("27")))
        << "25 left and 2 for the sword";
    client.Command(QStringLiteral("game_shop buy 兵器"));
    // The shelf was empty after five purchases, so a stock of 1 can only be the sword just sold.
    EXPECT_TRUE(
        Goods(Next(client, QStringLiteral("game_shop"))).first().contains(QStringLiteral("存1")));
    client.Command(QStringLiteral("sell tongqian"));
    EXPECT_EQ(Next(client, QStringLiteral("405")).value(QStringLiteral("msg")).toString(),
              QStringLiteral("你身上没有这样东西。"));
}

// People and beasts: the wolf has no sex and no words, the shopkeeper and the envoy offer
// their trades on their cards.
TEST_F(GameServerTest, TheWolfIsABeastAndTheTradesmenOfferTheirTrades)
{
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("胡斐"));
    client.Command(QStringLiteral("goto shulin"));
    const QJsonArray present = Next(client, QStringLiteral("world_object_button"))
                                   .value(QStringLiteral("data"))
                                   .toArray();
    // Guards the index below, and also shows that the list leaves out the player who asks: the
    // wolf is its one entry.
    ASSERT_EQ(present.size(), 1);
    EXPECT_EQ(present[0].toObject().value(QStringLiteral("type")).toString(),
              QStringLiteral("animal"));
    EXPECT_EQ(present[0].toObject().value(QStringLiteral("other_info")).toString(), QString());
    client.Command(QStringLiteral("look_npc yelang"));
    // The buttons come in one text as pairs of label and command, such as "交谈:ask ...", so
    // searching for a label or for ":fight yelang" is enough.
    const QString buttons
        = Next(client, QStringLiteral("008")).value(QStringLiteral("msg")).toString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("交谈"))) << buttons.toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral(":fight yelang")));
    // A line that must not come cannot be waited for, so everything received since the connection
    // was made is searched. The card's buttons have arrived by then, which means the look has been
    // answered.
    EXPECT_TRUE(Last(client, QStringLiteral("man_base_info")).isEmpty()) << "no details of a beast";
    client.Command(QStringLiteral("ask yelang"));
    EXPECT_TRUE(Next(client, QStringLiteral("405"))
                    .value(QStringLiteral("msg"))
                    .toString()
                    .contains(QStringLiteral("龇牙咧嘴")));

    // Each row names a room, the person standing in it and the button, label and command together,
    // that only this card is asked for.
    const struct
    {
        const char *room;
        const char *npc;
        const char *button;
    } tradesmen[]
        = {{"zahuopu", "zhanggui", "买卖:game_shop"}, {"yizhan", "shizhe", "拜师:new_family"}};
    for (const auto &t : tradesmen) {
        // The arrival is awaited before the look, because the person can be looked at only from
        // the same room.
        client.Command(QStringLiteral("goto ") + QLatin1String(t.room));
        (void)Next(client, QStringLiteral("world_object_button"));
        client.Command(QStringLiteral("look_npc ") + QLatin1String(t.npc));
        const QString card
            = Next(client, QStringLiteral("008")).value(QStringLiteral("msg")).toString();
        EXPECT_TRUE(card.contains(QStringLiteral("交谈:ask ")));
        // Label and command are checked as one text, so a button with the right label but another
        // command would fail.
        EXPECT_TRUE(card.contains(QString::fromUtf8(t.button))) << card.toStdString();
    }
}

// Practice raises a level, and the skill page is sent again to show it.
TEST_F(GameServerTest, PracticeSendsTheSkillPageWithTheNewLevel)
{
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("令狐冲"));
    // Returns the level text of the first entry whose name contains the skill, or an empty string
    // if there is none. Part of the text is enough, as it may hold more than the name.
    const auto level = [](const QJsonObject &page, const QString &skill) {
        for (const QJsonValue &entry : page.value(QStringLiteral("data"))
                                           .toObject()
                                           .value(QStringLiteral("data"))
                                           .toObject()
                                           .value(QStringLiteral("context"))
                                           .toArray()) {
            if (entry.toObject().value(QStringLiteral("text")).toString().contains(skill)) {
                return entry.toObject().value(QStringLiteral("level_point")).toString();
            }
        }
        return QString();
    };
    client.Command(QStringLiteral("new_skills special"));
    const QString before
        = level(Next(client, QStringLiteral("skills_popup")), QStringLiteral("沧海九剑"));
    // Without this, an entry that is missing would read as level 0 in the sum at the end and blur
    // the cause of the failure.
    ASSERT_FALSE(before.isEmpty());
    client.Command(QStringLiteral("practice jiujian"));
    // No page is asked for after practising, so the next one to arrive has to be the answer to the
    // practice itself.
    const QJsonObject after = Next(client, QStringLiteral("skills_popup"));
    EXPECT_EQ(
        after.value(QStringLiteral("data")).toObject().value(QStringLiteral("is_cmd")).toString(),
        QStringLiteral("new_skills special"));
    // chopped(1) drops the closing "级" so the rest can be read as a number: "10级" gives 10, and
    // "11级" is then expected.
    EXPECT_EQ(level(after, QStringLiteral("沧海九剑")),
              QStringLiteral("%1级").arg(before.chopped(1).toInt() + 1));
}

// The character panel's five pages each have their section.
TEST_F(GameServerTest, TheScoreHasASectionForEveryPageOfTheCharacterPanel)
{
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("段誉"));
    client.Command(QStringLiteral("new_myscore"));
    QStringList types;
    // toArray returns the array by value, and the loop keeps it alive even though the envelope it
    // was taken from is already gone.
    for (const QJsonValue &section :
         Next(client, QStringLiteral("myscore")).value(QStringLiteral("data")).toArray()) {
        types << section.toObject().value(QStringLiteral("type")).toString();
        EXPECT_FALSE(section.toObject().value(QStringLiteral("msg")).toArray().isEmpty())
            << types.last().toStdString();
    }
    // Compared as a list, so the order of the sections counts as well as their names.
    EXPECT_EQ(types, (QStringList{"人物属性", "江湖阅历", "健康状态", "奇经八脉", "随身功能"}));
}

TEST_F(GameServerTest, OtherPlayersAppearLeaveAndChat)
{
    GameClient first;
    EnterAsNewCharacter(first, QStringLiteral("黄蓉"));
    first.Command(QStringLiteral("look"));
    // Waits for the end of the look, so the first player's own room list is behind it and the next
    // list to match is about the newcomer.
    ASSERT_TRUE(first.WaitForCode(QStringLiteral("012")));
    AddAccount(QStringLiteral("second"), QStringLiteral("secret"), true);
    GameClient second;
    ASSERT_EQ(LogIn(second, QStringLiteral("second")), QStringLiteral("建立角色"));
    second.Command(CharacterLine(QStringLiteral("杨过")));
    // Watches the first player's connection, not the newcomer's: the list must arrive there
    // without a command, with the new player as its first entry. If the list is empty, at(0) gives
    // an undefined value whose command reads as empty, so the line is just passed over.
    ASSERT_TRUE(first.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("world_object_button")
               && line.envelope.value(QStringLiteral("data"))
                          .toArray()
                          .at(0)
                          .toObject()
                          .value(QStringLiteral("cmd"))
                          .toString()
                      == QStringLiteral("look_player 杨过");
    }));
    second.Command(QStringLiteral("chat 姑姑"));
    ASSERT_TRUE(first.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("100") && line.msg.contains(QStringLiteral("姑姑"));
    }));
    second.Command(QStringLiteral("north"));
    // The command of the button to be removed is the same text that put it there, which is how the
    // two messages belong together.
    ASSERT_TRUE(first.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("remove_world_object_button")
               && line.envelope.value(QStringLiteral("cmd")).toString()
                      == QStringLiteral("look_player 杨过");
    }));
    // The town's chatter reaches everyone now and then.
    ASSERT_TRUE(first.ReadUntil(
        [](const GameClient::Line &line) {
            // No command brings this line out, so the wait is longer than the default.
            return line.code == QStringLiteral("100") && line.msg.contains(QStringLiteral("燕三"));
        },
        10000));
}

TEST_F(GameServerTest, MalformedInputLeavesTheServerServingOthers)
{
    GameClient huge;
    ASSERT_TRUE(huge.Connect(port));
    // Two megabytes without a line end: the server has to cope with a line that keeps growing and
    // does not finish.
    huge.Write(QByteArray(2 * 1024 * 1024, 'x'));
    GameClient invalid;
    ASSERT_TRUE(invalid.Connect(port));
    // Holds bytes that never occur in UTF-8, a lead byte followed by the wrong byte, and the first
    // two of the three bytes that make up the field separator.
    invalid.Write(QByteArray("\xff\xfe\xc3\x28 \xe2\x95\r\n"));
    GameClient garbage;
    ASSERT_TRUE(garbage.Connect(port));
    // Three lines: JSON that does not parse, an empty array, and a well-formed copy of the
    // server's own success message, which must not get the sender in.
    garbage.Write(QByteArray(
        "{\"code\": [1, 2, {\"x\": }}}\r\n[]\r\n{\"code\":\"200\",\"msg\":\"登录成功\"}\r\n"));
    GameClient cut;
    ASSERT_TRUE(cut.Connect(port));
    // Ends inside the separator character and is followed by an abort, so the server loses the
    // peer with half a line in hand.
    cut.Write(QByteArray("hero\xe2\x95"));
    cut.Close();

    // Each bad line is answered with a refusal, and nobody got in.
    ASSERT_TRUE(invalid.WaitForCode(QStringLiteral("405")));
    ASSERT_TRUE(garbage.WaitForCode(QStringLiteral("405")));
    // Only now does the huge line end. The wait that follows accepts the refusal whether it came
    // before this or because of it.
    huge.Write("\r\n");
    ASSERT_TRUE(huge.WaitForCode(QStringLiteral("405")));
    EXPECT_FALSE(garbage.Codes().contains(QStringLiteral("200")));

    GameClient player;
    EnterAsNewCharacter(player, QStringLiteral("段誉"));
    player.Command(QStringLiteral("look"));
    EXPECT_TRUE(player.WaitForCode(QStringLiteral("002")));
    // An overlong command while playing is refused and the session goes on.
    player.Write(QByteArray(100000, 'y') + "\r\nlook\r\n");
    EXPECT_TRUE(player.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("405") && line.msg.contains(QStringLiteral("过长"));
    }));
    EXPECT_TRUE(player.WaitForCode(QStringLiteral("002")));
}

TEST_F(GameServerTest, RefusesConnectionsBeyondTheCap)
{
    // Held by pointer because a GameClient contains a QTcpSocket, which can be neither copied nor
    // moved, and a growing vector would need that.
    std::vector<std::unique_ptr<GameClient>> clients;
    for (int i = 0; i < options.maxConnections; ++i) {
        clients.push_back(std::make_unique<GameClient>());
        ASSERT_TRUE(clients.back()->Connect(port));
    }
    // A successful connect says only that the system has completed the connection. The server's
    // own count is awaited, so that the cap is really reached before one more is tried.
    ASSERT_TRUE(TestSupport::PumpUntil(
        [this] { return server->ConnectionCount() == options.maxConnections; }));
    GameClient extra;
    // Connecting still succeeds beyond the cap, because the system completes the connection before
    // the server sees it. The refusal shows as a disconnect afterwards.
    ASSERT_TRUE(extra.Connect(port));
    EXPECT_TRUE(extra.WaitForDisconnect());
    clients.front()->Close();
    // The server learns of the closed socket a little later; logging in before the count has
    // dropped could run into the cap again.
    ASSERT_TRUE(TestSupport::PumpUntil(
        [this] { return server->ConnectionCount() < options.maxConnections; }));
    GameClient later;
    EXPECT_EQ(LogIn(later), QStringLiteral("建立角色"));
}

// The test control for reconnecting clients: the world cuts a session after some lines, and a
// fresh log-in continues the character where it was, the room sent without being asked.
TEST_F(GameServerTest, ACutSessionLogsInAgainAndContinuesWhereItWas)
{
    // The limit is set on a copy and used for a second server on the same store, so the accounts
    // made in SetUp are valid there too.
    WorldOptions dropping = options;
    dropping.dropAfterLines = 3; // the log-in line, the character line, one command
    GameServer world(*store, config, dropping);
    const quint16 worldPort = world.Listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(worldPort, 0);
    // Gives the text of the last room sent from index `from` on, or an empty string if none was.
    const auto roomOf = [](const GameClient &client, qsizetype from) {
        QString room;
        for (qsizetype i = from; i < client.Lines().size(); ++i) {
            if (client.Lines()[i].code == QStringLiteral("002")) {
                room = client.Lines()[i].msg;
            }
        }
        return room;
    };

    GameClient first;
    ASSERT_TRUE(first.Connect(worldPort));
    first.Write(ValidLine(QStringLiteral("hero"), QStringLiteral("secret")).toUtf8() + "\n");
    ASSERT_TRUE(first.WaitForCode(QStringLiteral("200")));
    first.Command(CharacterLine(QStringLiteral("石破天")));
    ASSERT_TRUE(first.ReadUntil(
        [](const GameClient::Line &line) { return line.msg == QStringLiteral("登录成功"); }));
    // This is the third line on the connection, after the log-in line and the sheet, so it is
    // answered and the session is then cut. The "look" is the fourth.
    first.Command(QStringLiteral("north"));
    first.Command(QStringLiteral("look")); // sent, never answered
    ASSERT_TRUE(first.WaitForDisconnect());
    const QString north = roomOf(first, 0);
    ASSERT_FALSE(north.isEmpty()) << "the third line was answered before the cut";
    // Exactly one room also shows that creating a character sends none by itself: the one received
    // is the answer to "north".
    EXPECT_EQ(std::count_if(
                  first.Lines().cbegin(),
                  first.Lines().cend(),
                  [](const GameClient::Line &line) { return line.code == QStringLiteral("002"); }),
              1)
        << "nothing after it";

    // A fresh line (new time, new check string): the same character, in the room it reached.
    GameClient again;
    ASSERT_TRUE(again.Connect(worldPort));
    again.Write(ValidLine(QStringLiteral("hero"), QStringLiteral("secret"), 8).toUtf8() + "\n");
    QString answer;
    ASSERT_TRUE(again.ReadUntil([&answer](const GameClient::Line &line) {
        answer = line.msg;
        return line.code == QStringLiteral("200") || line.code == QStringLiteral("405");
    }));
    EXPECT_EQ(answer, QStringLiteral("登录成功"));
    // "012" closes a room's answer, so the room's text has arrived by the time it is compared. No
    // command has been sent on this connection yet.
    ASSERT_TRUE(again.WaitForCode(QStringLiteral("012")));
    EXPECT_EQ(roomOf(again, 0), north) << "the room comes without a look";
    // The second line on this connection, still below the limit of three, so the answer comes
    // without a cut. The name in it shows that it is the character made before.
    again.Command(QStringLiteral("score"));
    EXPECT_TRUE(again.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("0") && line.msg.contains(QStringLiteral("石破天"));
    }));
}

TEST_F(GameServerTest, AnOrdinaryLogInIsNotSentTheRoom)
{
    GameClient first;
    EnterAsNewCharacter(first, QStringLiteral("阿朱"));
    // Leaving by "quit" is the difference to a cut session, whose next log-in is sent the room
    // unasked.
    first.Command(QStringLiteral("quit"));
    ASSERT_TRUE(first.WaitForDisconnect());
    GameClient again;
    ASSERT_EQ(LogIn(again), QStringLiteral("登录成功"));
    // The client asks for the room itself; until then the world sends none.
    again.Command(QStringLiteral("new_myscore"));
    // The answer to this command marks a point in the stream. A room sent because of the log-in
    // would have come before it, so its absence can be checked here without waiting for time to
    // pass.
    ASSERT_TRUE(again.WaitForCode(QStringLiteral("myscore")));
    EXPECT_FALSE(again.Codes().contains(QStringLiteral("002")));
}

TEST_F(GameServerTest, OnePeerCannotTakeEveryConnection)
{
    // Two per peer is far below the overall cap of 16 copied from the fixture, so it is the peer
    // limit that turns the third connection away.
    WorldOptions limited = options;
    limited.maxPeerConnections = 2;
    GameServer capped(*store, config, limited);
    const quint16 cappedPort = capped.Listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(cappedPort, 0);
    GameClient first;
    GameClient second;
    ASSERT_TRUE(first.Connect(cappedPort));
    ASSERT_TRUE(second.Connect(cappedPort));
    // Both connections must be counted before the third arrives, or it might be let in as one of
    // the first two.
    ASSERT_TRUE(TestSupport::PumpUntil([&capped] { return capped.ConnectionCount() == 2; }));
    GameClient third;
    ASSERT_TRUE(third.Connect(cappedPort));
    EXPECT_TRUE(third.WaitForDisconnect());
    EXPECT_EQ(capped.ConnectionCount(), 2);

    // Another address still gets in and logs in.
    QTcpSocket other;
    // A plain socket is used because GameClient cannot choose the address it connects from. A
    // second loopback address makes the server see another peer; Linux takes such an address
    // without any set-up.
    ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    other.connectToHost(QHostAddress::LocalHost, cappedPort);
    ASSERT_TRUE(other.waitForConnected(5000));
    other.write(ValidLine(QStringLiteral("hero"), QStringLiteral("secret")).toUtf8() + "\n");
    QByteArray answer;
    EXPECT_TRUE(TestSupport::PumpUntil([&] {
        // The reply may arrive in pieces, so the bytes are gathered and the whole is searched each
        // time.
        answer += other.readAll();
        return answer.contains("建立角色");
    })) << answer.constData();
}

// The real binary: an account made over HTTP logs in on the game port and walks.
TEST(MudworldGame, RegisteredAccountLogsInAndWalks)
{
    WorldProcess world;
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    ASSERT_NE(world.GamePort(), 0);
    const QJsonObject credentials{{QStringLiteral("username"), QStringLiteral("walker")},
                                  {QStringLiteral("password"), QStringLiteral("pass1234")}};
    ASSERT_EQ(
        WorldHttp::PostJson(world.AccountPort(), QStringLiteral("/api/users/register"), credentials)
            .Json()
            .value(QStringLiteral("code"))
            .toInt(),
        200);
    // The account service expects a log-in (answered "用户未实名认证") before the verification.
    ASSERT_EQ(
        WorldHttp::PostJson(world.AccountPort(), QStringLiteral("/api/users/login"), credentials)
            .Json()
            .value(QStringLiteral("code"))
            .toInt(),
        500);
    // With the number verified, the account is complete; without this step the game port would
    // refuse it, as the "unverified account" row shows.
    ASSERT_EQ(WorldHttp::PostJson(world.AccountPort(),
                                  QStringLiteral("/api/users/verify"),
                                  {{QStringLiteral("username"), QStringLiteral("walker")},
                                   {QStringLiteral("realName"), QStringLiteral("张三")},
                                   {QStringLiteral("idCard"), ValidIdNumber()}})
                  .Json()
                  .value(QStringLiteral("code"))
                  .toInt(),
              200);
    // Read from the same config that WorldProcess hands to the binary, so both sides make and
    // check lines with the same constants.
    const LoginToken::Constants constants = LoginToken::FromConfig(kConfig);
    GameClient client;
    ASSERT_TRUE(client.Connect(world.GamePort()));
    client.Write(LoginToken::Line(constants,
                                  QStringLiteral("walker"),
                                  QStringLiteral("wrong"),
                                  QDateTime::currentSecsSinceEpoch(),
                                  7,
                                  LoginToken::CheckString(constants))
                     .toUtf8()
                 + "\n");
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("405")));
    // Sent on the same connection as the wrong password, since one refusal does not end it. The
    // extra empty line must be skipped, or it would be read as the character sheet.
    client.Write(LoginToken::Line(constants,
                                  QStringLiteral("walker"),
                                  QStringLiteral("pass1234"),
                                  QDateTime::currentSecsSinceEpoch(),
                                  1,
                                  LoginToken::CheckString(constants))
                     .toUtf8()
                 + "\n\r\n");
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("200")));
    client.Command(CharacterLine(QStringLiteral("萧峰")));
    ASSERT_TRUE(client.ReadUntil(
        [](const GameClient::Line &line) { return line.msg == QStringLiteral("登录成功"); }));
    // Both commands go out without a wait between them. The room shown by "look" is passed over,
    // because the wait asks for the name of the street to the east.
    client.Command(QStringLiteral("look"));
    client.Command(QStringLiteral("east"));
    ASSERT_TRUE(client.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("002") && line.msg.contains(QStringLiteral("东大街"));
    }));
    // Stop returns -1 for a crash or a hang, so 0 means that the binary ended by itself in good
    // order after the signal.
    EXPECT_EQ(world.Stop(SIGTERM), 0);
}

} // namespace

namespace {

// The item a line of the inventory or an item change carries, by uid.
QJsonObject ItemOf(const QJsonArray &context, const QString &uid)
{
    // If no entry has the uid, the result is an empty object whose fields read as empty text or 0,
    // so a missing item shows up as a failed comparison.
    for (const QJsonValue &v : context) {
        if (v.toObject().value(QStringLiteral("unique_id")).toString() == uid) {
            return v.toObject();
        }
    }
    return {};
}

} // namespace

// A training dummy takes exactly its number of moves: no rounds in between, nothing else ends
// the fight, and the end comes right after the last move.
TEST_F(GameServerTest, TheTrainingDummyLastsItsMovesAndEndsRightAfterTheLast)
{
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("木人桩"));
    client.Command(QStringLiteral("goto wuguan"));
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("world_object_button")));
    client.Command(QStringLiteral("look_npc muren"));
    // The card must offer the fight by the same command that is sent next.
    ASSERT_TRUE(client.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("008")
               && line.msg.contains(QStringLiteral("fight muren"));
    }));
    client.Command(QStringLiteral("fight muren"));
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("fight_start")));
    // The fast world's rounds would have come many times over by now.
    EXPECT_FALSE(client.WaitForCode(QStringLiteral("fight_end"), 600));
    const QStringList moves{"perform sword.zhici",
                            "perform unarmed.chongquan",
                            "perform sword.canghai"};
    // These five moves and the one after the loop make six, taken in turn from the list: 0, 1, 2,
    // 0, 1 and then 2. Each is answered with "022" before the next is sent.
    for (int i = 0; i < 5; ++i) {
        client.Command(moves[i % 3]);
        ASSERT_TRUE(client.ReadUntil(
            [](const GameClient::Line &line) { return line.code == QStringLiteral("022"); }));
    }
    // After five moves nothing may end the fight, so a short silence is the expected result here;
    // the sixth move must then bring the end.
    EXPECT_FALSE(client.WaitForCode(QStringLiteral("fight_end"), 300));
    client.Command(moves[2]);
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("fight_end")));
    // A further move is refused as being outside a fight, which shows that the fight is over in
    // the world and not just announced as ended.
    client.Command(moves[0]);
    ASSERT_TRUE(client.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("405")
               && line.msg.contains(QStringLiteral("不在战斗中"));
    }));
    // A second round of practice, ended early.
    client.Command(QStringLiteral("fight muren"));
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("fight_start")));
    // No move has been made in this second fight, so its end can come only from the command.
    client.Command(QStringLiteral("halt"));
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("fight_end")));
}

// The move list holds the moves of every skill that has some, grouped by skill.
TEST_F(GameServerTest, TheMoveListGroupsTheMovesOfEverySkill)
{
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("段誉"));
    client.Command(QStringLiteral("zhaoshi"));
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("招式")));
    const QJsonArray groups = Last(client, QStringLiteral("招式")).value("data").toArray();
    QStringList commands;
    for (const QJsonValue &group : groups) {
        // An empty group would mean that a skill without moves had been listed.
        EXPECT_FALSE(group.toArray().isEmpty());
        for (const QJsonValue &move : group.toArray()) {
            commands << move.toObject().value("command").toString();
            EXPECT_FALSE(move.toObject().value("name").toString().isEmpty());
        }
    }
    // Four moves in three groups, none of them empty, means that one skill brings two moves. Three
    // commands begin with "sword.", so they are spread over more than one group: that prefix does
    // not decide the grouping.
    EXPECT_EQ(groups.size(), 3);
    EXPECT_EQ(commands,
              (QStringList{"perform sword.jiujian",
                           "perform sword.canghai",
                           "perform sword.zhici",
                           "perform unarmed.chongquan"}));
}

// Every action the inventory offers is answered: a use of food and of medicine by count, a drop
// by count, part of a stack stored and fetched back, and a weapon chosen on the equipment screen.
TEST_F(GameServerTest, EveryItemActionIsAnswered)
{
    GameClient client;
    EnterAsNewCharacter(client, QStringLiteral("虚竹"));
    client.Command(QStringLiteral("new_inventory_beibao"));
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("beibao_system")));
    const QJsonArray items = Last(client, QStringLiteral("beibao_system"))
                                 .value("data")
                                 .toObject()
                                 .value("data")
                                 .toObject()
                                 .value("context")
                                 .toArray();
    // The uids are written out because a new character starts with the same things in the same
    // order, which gives them the same uids each time.
    const QJsonObject baozi = ItemOf(items, QStringLiteral("u1"));
    const QJsonObject medicine = ItemOf(items, QStringLiteral("u2"));
    EXPECT_EQ(baozi.value("cmd").toString(), QStringLiteral("use 1 u1"));
    // The first button of the buns has an empty command, while that of the medicine carries the
    // use itself.
    EXPECT_EQ(baozi.value("cmds").toArray().at(0).toObject().value("cmd").toString(), QString());
    EXPECT_EQ(medicine.value("cmds").toArray().at(0).toObject().value("cmd").toString(),
              QStringLiteral("use 1 u2"));
    EXPECT_EQ(ItemOf(items, QStringLiteral("u6")).value("classify").toString(),
              QStringLiteral("兵器"));

    // Sends a command and returns the new amount of one item. Changes of other items are passed
    // over and used up, so a test that also needs those must find them through Last or wait for
    // one that comes later. If no change arrives the result is -1, which no expected amount
    // equals.
    const auto amountAfter = [&client](const QString &command, const QString &uid) {
        client.Command(command);
        int amount = -1;
        EXPECT_TRUE(client.ReadUntil([&](const GameClient::Line &line) {
            const QJsonObject data = line.envelope.value("data").toObject();
            if (line.code == QStringLiteral("update_obj_data")
                && data.value("unique_id").toString() == uid) {
                amount = data.value("amount").toInt();
                return true;
            }
            return false;
        })) << command.toStdString();
        return amount;
    };
    // Two eaten and three left means that the stack began with five.
    EXPECT_EQ(amountAfter(QStringLiteral("use 2 u1"), QStringLiteral("u1")), 3);
    // Asking to drop more than the three that are left takes them all, and the amount stops at 0.
    EXPECT_EQ(amountAfter(QStringLiteral("drop 9 u1"), QStringLiteral("u1")), 0);
    EXPECT_EQ(amountAfter(QStringLiteral("use 1 u2"), QStringLiteral("u2")), 1);
    // Part of a stack goes to storage as a stack of its own, and comes back into the same one.
    EXPECT_EQ(amountAfter(QStringLiteral("buy jinchuang"), QStringLiteral("u2")), 2);
    EXPECT_EQ(amountAfter(QStringLiteral("buy jinchuang"), QStringLiteral("u2")), 3);
    // Two purchases have brought the medicine from 1 to 3, both into the same stack; storing 2 of
    // them leaves 1 with the player.
    EXPECT_EQ(amountAfter(QStringLiteral("store u2 2"), QStringLiteral("u2")), 1);
    // Storing sends two changes: the carried stack, which was used up by the call above, and then
    // the stored one, marked "cangku".
    ASSERT_TRUE(client.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("update_obj_data")
               && line.envelope.value("data").toObject().value("inv_type")
                      == QStringLiteral("cangku");
    }));
    const QJsonObject stored
        = Last(client, QStringLiteral("update_obj_data")).value("data").toObject();
    EXPECT_EQ(stored.value("inv_type").toString(), QStringLiteral("cangku"));
    EXPECT_EQ(stored.value("amount").toInt(), 2);
    const QString storedUid = stored.value("unique_id").toString();
    // The stored stack has a uid of its own, which the command names, while the amount watched is
    // that of the carried stack: 1 and 1 fetched make 2.
    EXPECT_EQ(amountAfter(QStringLiteral("fetch ") + storedUid + QStringLiteral(" 1"),
                          QStringLiteral("u2")),
              2);
    // Without a count the whole rest of the stored stack is fetched, here the last one, and the
    // carried stack is back at 3.
    EXPECT_EQ(amountAfter(QStringLiteral("fetch ") + storedUid, QStringLiteral("u2")), 3);

    // The equipment screen lists both swords; choosing the other one wields it instead.
    client.Command(QStringLiteral("equip_ui"));
    ASSERT_TRUE(client.WaitForCode(QStringLiteral("equip_ui")));
    QJsonArray buttons = Last(client, QStringLiteral("equip_ui"))
                             .value("data")
                             .toObject()
                             .value("choose_equip_buttons")
                             .toArray();
    // Guards the two indexes used below.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[1].toObject().value("cmd").toString(), QStringLiteral("wield u6"));
    client.Command(QStringLiteral("wield u6"));
    // Waits for the screen on which the second button has turned from "wield" to "unwield". The
    // buttons keep their places, so the same index can be compared before and after.
    ASSERT_TRUE(client.ReadUntil([](const GameClient::Line &line) {
        return line.code == QStringLiteral("equip_ui")
               && line.envelope.value("data")
                          .toObject()
                          .value("choose_equip_buttons")
                          .toArray()
                          .at(1)
                          .toObject()
                          .value("cmd")
                          .toString()
                      == QStringLiteral("unwield u6");
    }));
    buttons = Last(client, QStringLiteral("equip_ui"))
                  .value("data")
                  .toObject()
                  .value("choose_equip_buttons")
                  .toArray();
    // The first sword now offers "wield", so choosing the other one has taken it out of the hand
    // without a separate command.
    EXPECT_EQ(buttons[0].toObject().value("cmd").toString(), QStringLiteral("wield u3"));
}
