#include "WorldHttp.h"
#include "WorldProcess.h"
#include "e2e/AutomatedClient.h"
#include "e2e/ClientConfig.h"

#include <functional>
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

const QString kPlay = QStringLiteral("Canvas/SafeArea/Body/MainPlay/");
const QString kStory = kPlay + QStringLiteral("TopPlan/主线");
const QString kShop = kPlay + QStringLiteral("TopPlan/商城");
const QString kSects = kPlay + QStringLiteral("TopPlan/全部门派");
const QString kResidence = kPlay + QStringLiteral("TopPlan/门派驻地");
const QString kCard = kPlay + QStringLiteral("CoverPlan/007");
const QString kDialog = kPlay + QStringLiteral("CoverPlan/快捷提示");
const QString kIdentityNumber = QStringLiteral("11010519491231002X");

// The real client against the real world, driven as a player would; each step waits for its
// effect in real time.
class Player final
{
public:
    static constexpr int SETTLE_FRAMES = 30; // a popup's opening animation
    static constexpr double REPLY_SECONDS = 10;

    Player(const QString &config, const QString &shots)
        : _client({QStringLiteral("--automation"), QStringLiteral("--config"), config}),
          _shots(shots)
    {
    }

    [[nodiscard]] bool Started() const { return _client.started; }

    bool Do(const QJsonObject &command) { return _client.Do(command); }
    bool Tap(const QString &path) { return Do({{"op", "tap"}, {"path", path}}) && Step(2); }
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
    bool Opened(const QString &path, const QString &text = {})
    {
        return WaitFor(path, text) && Step(SETTLE_FRAMES);
    }
    // Saves the screen as `name`.png; the picture, or a null one.
    QImage Shot(const QString &name)
    {
        const QString file = QDir(_shots).filePath(name + QStringLiteral(".png"));
        if (!Do({{"op", "screenshot"}, {"file", file}})) {
            return {};
        }
        QImage image(file);
        EXPECT_EQ(image.size(), QSize(1080, 1920)) << file.toStdString();
        return image;
    }
    [[nodiscard]] QJsonObject Dump() { return _client.Ask(R"({"op":"dump"})"); }
    int Quit()
    {
        _client.Ask(R"({"op":"quit"})");
        return _client.WaitForExit();
    }

    // Buttons, toggles and the people list's rows take taps.
    static bool TakesTaps(const QJsonObject &entry)
    {
        for (const char *kind : {"Button", "Toggle", "NPCListItem"}) {
            if (!AutomatedClient::Component(entry, QLatin1String(kind)).isEmpty()) {
                return true;
            }
        }
        return false;
    }

    // The first shown object under `under` that takes taps (a button, a toggle, a row) and shows
    // exactly `text`, or an empty path.
    QString ControlShowing(const QString &under, const QString &text)
    {
        const QJsonArray objects = Dump().value(QStringLiteral("objects")).toArray();
        for (const QJsonValue &value : objects) {
            const QJsonObject entry = value.toObject();
            const QString path = entry.value(QStringLiteral("path")).toString();
            if (!path.startsWith(under) || !entry.value(QStringLiteral("active")).toBool()
                || !TakesTaps(entry)) {
                continue;
            }
            for (const QJsonValue &inner : objects) {
                const QJsonObject child = inner.toObject();
                const QString childPath = child.value(QStringLiteral("path")).toString();
                if ((childPath == path || childPath.startsWith(path + QLatin1Char('/')))
                    && AutomatedClient::Component(child, QStringLiteral("RichTextLabel"))
                               .value(QStringLiteral("plainText"))
                               .toString()
                           == text) {
                    return path;
                }
            }
        }
        ADD_FAILURE() << "nothing to tap showing " << text.toStdString() << " under "
                      << under.toStdString();
        return {};
    }
    bool TapShowing(const QString &under, const QString &text)
    {
        const QString path = ControlShowing(under, text);
        return !path.isEmpty() && Tap(path);
    }
    // The described component `kind` on the object at `path`.
    QJsonObject Described(const QString &path, const QString &kind)
    {
        return AutomatedClient::Component(AutomatedClient::Entry(Dump(), path), kind);
    }
    // Steps until `holds` is true of the described component, or the time is up.
    bool StepUntil(const QString &path,
                   const QString &kind,
                   const std::function<bool(const QJsonObject &)> &holds)
    {
        for (int i = 0; i < 300; ++i) {
            if (holds(Described(path, kind))) {
                return true;
            }
            Step(2);
        }
        ADD_FAILURE()
            << "never held for " << kind.toStdString() << " at " << path.toStdString() << ": "
            << QJsonDocument(Described(path, kind)).toJson(QJsonDocument::Compact).constData();
        return false;
    }

private:
    AutomatedClient _client;
    QString _shots;
};

// A registered and verified account, made over the account service as its own screens would.
void PrepareAccount(const WorldProcess &world, const QString &user, const QString &password)
{
    const QJsonObject credentials{{"username", user}, {"password", password}};
    ASSERT_EQ(WorldHttp::PostJson(world.AccountPort(), "/api/users/register", credentials)
                  .Json()
                  .value("code")
                  .toInt(),
              200);
    // A refused log-in of the unverified account opens its verification window.
    ASSERT_EQ(WorldHttp::PostJson(world.AccountPort(), "/api/users/login", credentials)
                  .Json()
                  .value("code")
                  .toInt(),
              500);
    ASSERT_EQ(WorldHttp::PostJson(
                  world.AccountPort(),
                  "/api/users/verify",
                  {{"username", user}, {"realName", "张无忌"}, {"idCard", kIdentityNumber}})
                  .Json()
                  .value("code")
                  .toInt(),
              200);
}

// A new character: the story of the first room with its picture; the walk to the shop, where
// the shopkeeper's trade opens the shop, a purchase and a sale; the 门派 tab, a sect chosen in
// its dialog, and the residence that follows.
TEST(WorldPanels, StoryShopAndSectOfANewCharacter)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "the password is kept in the keyring: run under scripts/with-test-session";
    }
    WorldProcess world({QStringLiteral("--fast")});
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    QTemporaryDir scratch;
    const QString config = ClientConfig::Write(scratch, world);
    ASSERT_FALSE(config.isEmpty());
    const QString shots = ClientConfig::ScreenshotDir(scratch);
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString user
        = QStringLiteral("shop%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    const QString password = QStringLiteral("jian2026");
    PrepareAccount(world, user, password);

    Player run(config, shots);
    ASSERT_TRUE(run.Started());
    const QString login = QStringLiteral("Canvas/登录/Panel/");
    ASSERT_TRUE(run.Opened(login + QStringLiteral("LoginButton")));
    ASSERT_TRUE(run.Type(login + QStringLiteral("UsernameInput"), user));
    ASSERT_TRUE(run.Type(login + QStringLiteral("PasswordInput"), password));
    ASSERT_TRUE(run.Tap(login + QStringLiteral("LoginButton")));
    const QString servers = QStringLiteral("Canvas/选择大区");
    ASSERT_TRUE(
        run.Opened(servers + QStringLiteral("/Content/ServerList"), QStringLiteral("扬州城")));
    ASSERT_TRUE(run.Step(Player::SETTLE_FRAMES));
    ASSERT_TRUE(run.Tap(servers + QStringLiteral("/Content/EnterGameButton")));
    const QString create = QStringLiteral("Canvas/创建角色");
    ASSERT_TRUE(run.Opened(create + QStringLiteral("/CreateCharacterButton")));
    ASSERT_TRUE(run.Type(create + QStringLiteral("/CharacterNameInput"), QStringLiteral("韦小宝")));
    ASSERT_TRUE(run.Tap(create + QStringLiteral("/CreateCharacterButton")));

    // The first room tells the first passage of the story over its picture from the cache.
    ASSERT_TRUE(run.Opened(kStory, QStringLiteral("第一章")));
    ASSERT_TRUE(
        run.StepUntil(kStory, QStringLiteral("TextPanelController"), [](const QJsonObject &c) {
            return c.value(QStringLiteral("picture")).toString() == QStringLiteral("序章1");
        }));
    const QJsonObject background
        = run.Described(kStory + QStringLiteral("/Background"), QStringLiteral("Image"));
    EXPECT_TRUE(background.value(QStringLiteral("hasPicture")).toBool());
    EXPECT_EQ(background.value(QStringLiteral("pictureWidth")).toInt(), 540);
    const QImage story = run.Shot(QStringLiteral("world-story"));
    ASSERT_FALSE(story.isNull());
    // The option goes on to the next passage, with its own picture; closing ends the story.
    ASSERT_TRUE(run.Tap(kStory + QStringLiteral("/Content/OptionButton")));
    ASSERT_TRUE(
        run.StepUntil(kStory, QStringLiteral("TextPanelController"), [](const QJsonObject &c) {
            return c.value(QStringLiteral("picture")).toString() == QStringLiteral("序章2");
        }));
    ASSERT_TRUE(run.Step(Player::SETTLE_FRAMES));
    ASSERT_TRUE(run.Tap(kStory + QStringLiteral("/Content/CloseButton")));
    ASSERT_TRUE(run.WaitGone(kStory));

    // East twice to the shop; the shopkeeper's card offers the trade.
    const QString exits = kPlay + QStringLiteral("Exits");
    ASSERT_TRUE(run.TapShowing(exits, QStringLiteral("东大街")));
    ASSERT_TRUE(run.WaitFor(exits, QStringLiteral("杂货铺")));
    ASSERT_TRUE(run.TapShowing(exits, QStringLiteral("杂货铺")));
    const QString people = kPlay + QStringLiteral("People");
    ASSERT_TRUE(run.WaitFor(people, QStringLiteral("杂货铺掌柜")));
    ASSERT_TRUE(run.TapShowing(people, QStringLiteral("杂货铺掌柜")));
    ASSERT_TRUE(run.Opened(kCard, QStringLiteral("买卖")));
    ASSERT_TRUE(run.TapShowing(kCard, QStringLiteral("买卖")));

    // Buying: the medicines with their price and stock; a purchase costs ten taels.
    ASSERT_TRUE(run.Opened(kShop, QStringLiteral("金创药")));
    ASSERT_TRUE(run.WaitFor(kShop, QStringLiteral("你有50两银子")));
    ASSERT_TRUE(run.Shot(QStringLiteral("world-shop-buy")).isNull() == false);
    ASSERT_TRUE(run.TapShowing(kShop, QStringLiteral("金创药\n10两 存10")));
    ASSERT_TRUE(run.WaitFor(kShop, QStringLiteral("你有40两银子")));
    ASSERT_TRUE(run.WaitFor(kShop, QStringLiteral("金创药\n10两 存9")));
    ASSERT_TRUE(run.WaitFor(kShop, QStringLiteral("你花了10两银子买下了金创药。")))
        << "the purchase is told in the shop's log";

    // Selling: the 卖出 toggle lists what is carried (a new character has two medicines and
    // the one bought); one goes back for five taels.
    ASSERT_TRUE(run.TapShowing(kShop, QStringLiteral("卖出")));
    ASSERT_TRUE(run.WaitFor(kShop, QStringLiteral("金创药 x3\n卖5两")));
    ASSERT_TRUE(run.Step(2)); // the page's toggle is switched on a frame after the build
    ASSERT_TRUE(run.Shot(QStringLiteral("world-shop-sell")).isNull() == false);
    ASSERT_TRUE(run.TapShowing(kShop, QStringLiteral("金创药 x3\n卖5两")));
    ASSERT_TRUE(run.WaitFor(kShop, QStringLiteral("你有45两银子")));
    ASSERT_TRUE(run.WaitFor(kShop, QStringLiteral("金创药 x2\n卖5两")));
    const QJsonObject shop = run.Described(kShop, QStringLiteral("ShopPanel"));
    EXPECT_EQ(shop.value(QStringLiteral("currentCmd")).toString(),
              QStringLiteral("game_shop sell"));
    EXPECT_EQ(shop.value(QStringLiteral("goods")).toInt(), 2) << "the buns and the medicines";

    // The 门派 tab lists the sects; 峨眉派's dialog joins it, and its residence opens.
    ASSERT_TRUE(run.TapShowing(kPlay + QStringLiteral("TabBar"), QStringLiteral("门派")));
    ASSERT_TRUE(run.Opened(kSects, QStringLiteral("峨眉派")));
    ASSERT_TRUE(run.WaitGone(kShop)) << "one panel at a time in the top container";
    ASSERT_TRUE(run.Shot(QStringLiteral("world-sects")).isNull() == false);
    ASSERT_TRUE(run.TapShowing(kSects, QStringLiteral("峨眉派")));
    ASSERT_TRUE(run.Opened(kDialog, QStringLiteral("郭襄女侠所创")));
    ASSERT_TRUE(run.Shot(QStringLiteral("world-sect-dialog")).isNull() == false);
    ASSERT_TRUE(run.TapShowing(kDialog, QStringLiteral("加入")));
    ASSERT_TRUE(run.WaitGone(kDialog));
    ASSERT_TRUE(run.Opened(kResidence, QStringLiteral("灭绝师太")));
    // The welcome came before the residence opened: it is in the play screen's log.
    ASSERT_TRUE(run.WaitFor(QStringLiteral("Canvas"), QStringLiteral("恭喜你拜入峨眉派")));
    const QStringList residence{QStringLiteral("峨眉派"),
                                QStringLiteral("金顶"),
                                QStringLiteral("华藏庵")};
    for (const QString &text : residence) {
        EXPECT_TRUE(run.WaitFor(kResidence, text)) << text.toStdString();
    }
    ASSERT_TRUE(run.Shot(QStringLiteral("world-residence")).isNull() == false);
    ASSERT_TRUE(run.TapShowing(kResidence, QStringLiteral("灭绝师太")));
    ASSERT_TRUE(run.WaitFor(kResidence, QStringLiteral("同门弟子正在用功")));

    // Back to 江湖, which closes the panels, then 门派 again: a disciple goes straight to the
    // residence.
    ASSERT_TRUE(run.TapShowing(kPlay + QStringLiteral("TabBar"), QStringLiteral("江湖")));
    ASSERT_TRUE(run.WaitGone(kResidence));
    ASSERT_TRUE(run.TapShowing(kPlay + QStringLiteral("TabBar"), QStringLiteral("门派")));
    ASSERT_TRUE(run.Opened(kResidence, QStringLiteral("金顶")));
    EXPECT_TRUE(AutomatedClient::Entry(run.Dump(), kSects).isEmpty());
    EXPECT_EQ(run.Quit(), 0);
}

} // namespace
