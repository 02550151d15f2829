/*
 * Plays through the main screen with a real client process and a real world process. The test
 * registers and verifies an account over HTTP, lets LoggedInRelay log it in, and points the client
 * at the relay. From then on the client is driven by JSON commands: frames advance only when
 * StepUntil() asks for them, and every check reads the dump it stored last. Taps act on object
 * paths from that dump, and the relay shows which lines they sent.
 */
#include "LoggedInRelay.h"
#include "LoginToken.h"
#include "WorldHttp.h"
#include "WorldProcess.h"
#include "e2e/AutomatedClient.h"

#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QString kConfig = QStringLiteral(MUD_SOURCE_DIR "/config/game.json");
// Object paths as the dump names them. The prefixes end in a slash so that a child's name can be
// appended directly.
const QString kMain = QStringLiteral("Canvas/SafeArea/Body/MainPlay/");
const QString kCompass = kMain + QStringLiteral("Exits/MapNavigator/Body/Compass/");
const QString kPeople = kMain + QStringLiteral("People/NPCManager/Viewport/Content/");
const QString kStatus = kMain + QStringLiteral("StatusBar/MainStatusBar/");


int Code(const WorldHttp::Result &r)
{
    // A reply without a numeric "code" gives 0, which matches none of the expected codes.
    return r.Json().value(QStringLiteral("code")).toInt();
}

class MainScreen : public ::testing::Test
{
protected:
    // Steps frames until the dump satisfies `holds`; the last dump stays in `dump`.
    bool StepUntil(const std::function<bool()> &holds, int rounds = 200)
    {
        // Each round steps three frames, so the default of 200 rounds allows 600 frames. `holds`
        // runs after `dump` is replaced, which lets conditions use the helpers below on the newest
        // state.
        for (int i = 0; i < rounds; ++i) {
            client->Ask(R"({"op":"step","frames":3})");
            dump = client->Ask(R"({"op":"dump"})");
            if (holds()) {
                return true;
            }
        }
        return false;
    }
    QJsonObject Entry(const QString &path) const { return AutomatedClient::Entry(dump, path); }
    bool Active(const QString &path) const
    {
        // A path that is missing from the dump counts as inactive.
        return Entry(path).value(QStringLiteral("active")).toBool();
    }
    QString Text(const QString &path) const
    {
        // Empty when the object or its label is missing, so a condition on a text simply fails
        // until the object appears.
        return AutomatedClient::Component(Entry(path), QStringLiteral("RichTextLabel"))
            .value(QStringLiteral("plainText"))
            .toString();
    }
    // The compass cells shown, by name.
    QStringList ShownCompass() const
    {
        // The order of this list is the order of the result, so expected lists must be written row
        // by row from the north-west: North, West, East, South.
        QStringList out;
        for (const char *cell : {"NorthWest",
                                 "North",
                                 "NorthEast",
                                 "West",
                                 "East",
                                 "SouthWest",
                                 "South",
                                 "SouthEast"}) {
            if (Active(kCompass + QString::fromLatin1(cell))) {
                out << QString::fromLatin1(cell);
            }
        }
        return out;
    }
    // The commands of the people list's entries, in order.
    QStringList People() const
    {
        // Read from the list component's own entries, not from the rows on screen; RowOf() finds
        // the row.
        const QJsonObject list
            = AutomatedClient::Component(Entry(kMain + QStringLiteral("People/NPCManager")),
                                         QStringLiteral("NPCManager"));
        QStringList out;
        for (const QJsonValue &e : list.value(QStringLiteral("entries")).toArray()) {
            out << e.toObject().value(QStringLiteral("cmd")).toString();
        }
        return out;
    }
    // The path of the shown row whose entry has that command.
    QString RowOf(const QString &cmd) const
    {
        // Looks through every object in the dump and skips inactive ones, so a hidden row with the
        // same command is not returned. The result is empty when no shown row matches.
        for (const QJsonValue &v : dump.value(QStringLiteral("objects")).toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("active")).toBool()
                && AutomatedClient::Component(o, QStringLiteral("NPCListItem"))
                           .value(QStringLiteral("cmd"))
                           .toString()
                       == cmd) {
                return o.value(QStringLiteral("path")).toString();
            }
        }
        return QString();
    }
    void Tap(const QString &path)
    {
        // The reply only tells that the tap was accepted. Its effect needs further frames, so
        // callers follow it with StepUntil().
        const QJsonObject reply
            = client->Ask(QJsonDocument(QJsonObject{{"op", "tap"}, {"path", path}})
                              .toJson(QJsonDocument::Compact));
        EXPECT_EQ(reply.value(QStringLiteral("ok")), QJsonValue(true)) << path.toStdString();
    }

    // Saves the screen; MUD_KEEP_SCREENSHOT names a folder to keep a copy in.
    void Screenshot(const QString &name)
    {
        // Written to the client's data folder first; the copy to keep is made from the loaded
        // picture.
        const QString shot = QDir(client->dataDir.path()).filePath(name);
        EXPECT_EQ(client
                      ->Ask(QJsonDocument(QJsonObject{{"op", "screenshot"}, {"file", shot}})
                                .toJson(QJsonDocument::Compact))
                      .value(QStringLiteral("ok")),
                  QJsonValue(true));
        // A missing or unreadable file loads as a null image of size 0 x 0, so the size check also
        // proves that the file was written.
        const QImage picture(shot);
        EXPECT_EQ(picture.size(), QSize(1080, 1920));
        if (qEnvironmentVariableIsSet("MUD_KEEP_SCREENSHOT")) {
            picture.save(QDir(qEnvironmentVariable("MUD_KEEP_SCREENSHOT")).filePath(name));
        }
    }

    // Created inside the test, since the relay's port has to be known for its arguments. As a
    // fixture member it outlives the test's local relay and world.
    std::unique_ptr<AutomatedClient> client;
    // The state all the lookups above work on. It is as old as the last StepUntil() call, so a tap
    // or an injected line does not change it.
    QJsonObject dump;
};

// One long journey: account, log-in, first room, story panel, two moves, a tap on a person and
// health bars. Each stage builds on the room and the state left by the one before, so the order
// matters.
TEST_F(MainScreen, WalkingTwoRoomsAndTappingAPersonAgainstTheRealWorld)
{
    // Declared before the relay and therefore destroyed after it: the relay's thread has ended
    // before the world object goes away.
    WorldProcess world;
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    const QJsonObject account{{QStringLiteral("username"), QStringLiteral("walker")},
                              {QStringLiteral("password"), QStringLiteral("pass1234")}};
    ASSERT_EQ(Code(WorldHttp::PostJson(world.AccountPort(),
                                       QStringLiteral("/api/users/register"),
                                       account)),
              200);
    // Verification is accepted only after a log-in that was refused for the missing one.
    ASSERT_EQ(
        Code(WorldHttp::PostJson(world.AccountPort(), QStringLiteral("/api/users/login"), account)),
        500);
    // The id number has to carry a correct check character, which ValidIdNumber() works out.
    ASSERT_EQ(Code(WorldHttp::PostJson(world.AccountPort(),
                                       QStringLiteral("/api/users/verify"),
                                       {{QStringLiteral("username"), QStringLiteral("walker")},
                                        {QStringLiteral("realName"), QStringLiteral("张三")},
                                        {QStringLiteral("idCard"), ValidIdNumber()}})),
              200);
    // Uses the account registered above, so it can only be created once the verification has
    // succeeded.
    LoggedInRelay relay(
        world.GamePort(), QStringLiteral("walker"), QStringLiteral("pass1234"), kConfig);
    // Waited for before the client starts. The relay drops what the world says on entering, so the
    // client begins with its own "look".
    ASSERT_TRUE(relay.LoggedIn()) << relay.Failure().toStdString();

    client = std::make_unique<AutomatedClient>(
        QStringList{QStringLiteral("--automation"),
                    QStringLiteral("--connect"),
                    QStringLiteral("127.0.0.1:%1").arg(relay.Port())});
    ASSERT_TRUE(client->started);

    // The central square: four compass exits, "up" as an extra exit, a storyteller and a coin.
    ASSERT_TRUE(StepUntil([&] {
        return Text(kCompass + QStringLiteral("Center/Label")) == QStringLiteral("中央广场")
               && People().size() == 2
               && Text(kStatus + QStringLiteral("PlayerName")) == QStringLiteral("石破天");
    })) << QJsonDocument(dump).toJson().left(4000).toStdString();
    EXPECT_EQ(ShownCompass(), (QStringList{"North", "West", "East", "South"}));
    EXPECT_EQ(Text(kCompass + QStringLiteral("North/Label")), QStringLiteral("北大街"));
    const QJsonObject nav
        = AutomatedClient::Component(Entry(kMain + QStringLiteral("Exits/MapNavigator")),
                                     QStringLiteral("MapNavigator"));
    // "up" has no cell on the compass, so it is checked in the navigator's own list and not
    // through ShownCompass().
    EXPECT_EQ(nav.value(QStringLiteral("specialExits")).toArray(), QJsonArray{"up"});
    EXPECT_EQ(People(), (QStringList{"look_npc shuoshuren", "look_npc tongqian"}));
    EXPECT_TRUE(Text(kMain + QStringLiteral("Exits/MapNavigator/MapInfo"))
                    .contains(QStringLiteral("扬州城")));
    EXPECT_TRUE(
        Text(kStatus + QStringLiteral("HpBar/Track/Text")).startsWith(QStringLiteral("气血.")));
    EXPECT_TRUE(Text(kStatus + QStringLiteral("Potential")).startsWith(QStringLiteral("潜能.")));

    // A new character is told the story's first passage over the square; closing it goes on.
    const QString story = kMain + QStringLiteral("TopPlan/主线");
    ASSERT_TRUE(StepUntil([&] { return Active(story); }));
    client->Ask(R"({"op":"step","frames":30})"); // the opening animation
    Tap(story + QStringLiteral("/Content/CloseButton"));
    // The panel has to leave the dump altogether; being inactive would not be enough.
    ASSERT_TRUE(StepUntil([&] { return Entry(story).isEmpty(); }));

    // Health lines for the two entries, so that the picture of the square shows their bars.
    relay.Inject(R"({"code":"022","msg":"look_npc shuoshuren$zj#620:800:1000"})");
    relay.Inject(R"({"code":"022","msg":"look_npc tongqian$zj#45000:52000:60000"})");
    // Waiting for the second line is enough, since both travel in order on one connection. Its
    // numbers show the large format: 45000 is written 4.500w, in units of ten thousand with three
    // decimals.
    ASSERT_TRUE(StepUntil(
        [&] {
            return Text(RowOf(QStringLiteral("look_npc tongqian"))
                        + QStringLiteral("/HpBar/HpText"))
                   == QStringLiteral("4.500w/5.200w/6.000w");
        },
        50));
    Screenshot(QStringLiteral("square.png"));

    // North, then north-west into the martial school.
    Tap(kCompass + QStringLiteral("North"));
    ASSERT_TRUE(StepUntil([&] {
        return Text(kCompass + QStringLiteral("Center/Label")) == QStringLiteral("北大街");
    }));
    // Awaited apart from the room's name, so the people may turn up in a later dump than the name
    // does.
    ASSERT_TRUE(StepUntil([&] { return People() == QStringList{"look_npc xunbu"}; }));
    EXPECT_EQ(ShownCompass(), (QStringList{"NorthWest", "North", "South"}));
    Tap(kCompass + QStringLiteral("NorthWest"));
    // The old list held one person and the new one holds two, so the count tells that the list has
    // been replaced.
    ASSERT_TRUE(StepUntil([&] {
        return Text(kCompass + QStringLiteral("Center/Label")) == QStringLiteral("扬威武馆")
               && People().size() == 2;
    }));
    EXPECT_EQ(ShownCompass(), QStringList{"SouthEast"});
    EXPECT_EQ(People(), (QStringList{"look_npc jiaotou", "look_npc muren"}));

    // A tap on the instructor's row asks about him.
    const QString row = RowOf(QStringLiteral("look_npc jiaotou"));
    ASSERT_FALSE(row.isEmpty());
    Tap(row);
    ASSERT_TRUE(
        StepUntil([&] { return relay.Sent().contains(QStringLiteral("look_npc jiaotou")); }, 50));
    // The whole list is compared, so it also proves that closing the story and receiving the
    // injected health lines sent nothing to the world.
    EXPECT_EQ(relay.Sent(), (QStringList{"look", "north", "northwest", "look_npc jiaotou"}));

    // A fight with the wooden dummy sends its health; the other rows get health lines too so the
    // picture shows several bars.
    const QString muren = RowOf(QStringLiteral("look_npc muren"));
    relay.Inject(R"({"code":"022","msg":"look_npc jiaotou$zj#2400:3000:3000"})");
    relay.Inject(R"({"code":"022","msg":"look_npc muren$zj#850:1000:1200"})");
    // Both bars must be active in one dump before their texts are compared.
    ASSERT_TRUE(StepUntil(
        [&] {
            return Entry(muren + QStringLiteral("/HpBar")).value(QStringLiteral("active")).toBool()
                   && Entry(row + QStringLiteral("/HpBar"))
                          .value(QStringLiteral("active"))
                          .toBool();
        },
        50));
    // Below a thousand the number stays as it is; from there it is shown in thousands with two
    // decimals, so 850:1000:1200 becomes 850/1.00k/1.20k.
    EXPECT_EQ(Text(muren + QStringLiteral("/HpBar/HpText")), QStringLiteral("850/1.00k/1.20k"));
    EXPECT_EQ(Text(row + QStringLiteral("/HpBar/HpText")), QStringLiteral("2.40k/3.00k/3.00k"));

    Screenshot(QStringLiteral("school.png"));
    // The client leaves before the world is stopped, so it does not see its connection drop, and
    // each process must end with exit code 0.
    EXPECT_EQ(client->Ask(R"({"op":"quit"})").value(QStringLiteral("ok")), QJsonValue(true));
    EXPECT_EQ(client->WaitForExit(), 0);
    EXPECT_EQ(world.Stop(SIGTERM), 0);
}

} // namespace
