#include "LoggedInRelay.h"
#include "WorldHttp.h"
#include "WorldProcess.h"
#include "e2e/AutomatedClient.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

// The inventory, the equipment screen, the move choices and automatic casting, played through
// the real client over the automation channel against the real world: an item is equipped, one
// used by a long press and one by count, moves are chosen in "选招" and "招式装配", and a
// practice fight shows the automatic moves reaching the world in order, one a second, until the
// world ends the fight.
namespace {

const QString kConfig = QStringLiteral(MUD_SOURCE_DIR "/config/game.json");
const QString kMain = QStringLiteral("Canvas/SafeArea/Body/MainPlay/");
const QString kCompass = kMain + QStringLiteral("Exits/MapNavigator/Body/Compass/");
const QString kTabs = kMain + QStringLiteral("TabBar/MainNavigationBar/");
const QString kBar = kMain + QStringLiteral("InputBar/ChatInputComponent/");
const QString kInventory = kMain + QStringLiteral("TopPlan/背包");
const QString kEquipment = kMain + QStringLiteral("TopPlan/装备");
const QString kQuickChoice = kMain + QStringLiteral("MainPlan/装备招式");
const QString kAutoChoice = kMain + QStringLiteral("MainPlan/自动招式");
const QString kDialog = kMain + QStringLiteral("CoverPlan/快捷提示");
const QString kCard = kMain + QStringLiteral("CoverPlan/007");
const QString kCaster = QStringLiteral("AutoSkillManager");

int Code(const WorldHttp::Result &r)
{
    return r.Json().value(QStringLiteral("code")).toInt();
}

class InventoryAndSkills : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Start()) << world.Output().toStdString();
        const QJsonObject account{{"username", "porter"}, {"password", "pass1234"}};
        ASSERT_EQ(Code(WorldHttp::PostJson(world.AccountPort(), "/api/users/register", account)),
                  200);
        // Verification is accepted only after a log-in refused for the missing one.
        ASSERT_EQ(Code(WorldHttp::PostJson(world.AccountPort(), "/api/users/login", account)), 500);
        ASSERT_EQ(Code(WorldHttp::PostJson(
                      world.AccountPort(),
                      "/api/users/verify",
                      {{"username", "porter"}, {"realName", "张三"}, {"idCard", ValidIdNumber()}})),
                  200);
        relay = std::make_unique<LoggedInRelay>(world.GamePort(),
                                                QStringLiteral("porter"),
                                                QStringLiteral("pass1234"),
                                                kConfig,
                                                QStringLiteral("令狐冲"));
        ASSERT_TRUE(relay->LoggedIn()) << relay->Failure().toStdString();
        client = std::make_unique<AutomatedClient>(
            QStringList{"--automation",
                        "--connect",
                        QStringLiteral("127.0.0.1:%1").arg(relay->Port())});
        ASSERT_TRUE(client->started);
    }

    void TearDown() override
    {
        if (client) {
            EXPECT_EQ(client->Ask(R"({"op":"quit"})").value("ok"), QJsonValue(true));
            EXPECT_EQ(client->WaitForExit(), 0);
        }
        EXPECT_EQ(world.Stop(SIGTERM), 0);
    }

    QJsonObject Ask(const QJsonObject &command)
    {
        return client->Ask(QJsonDocument(command).toJson(QJsonDocument::Compact));
    }

    void Dump() { dump = client->Ask(R"({"op":"dump"})"); }

    // Steps frames until `holds` is true of a fresh dump; the last dump stays in `dump`.
    bool StepUntil(const std::function<bool()> &holds, int rounds = 300)
    {
        for (int i = 0; i < rounds; ++i) {
            client->Ask(R"({"op":"step","frames":3})");
            Dump();
            if (holds()) {
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] QJsonObject Entry(const QString &path) const
    {
        return AutomatedClient::Entry(dump, path);
    }
    [[nodiscard]] bool Active(const QString &path) const
    {
        return Entry(path).value("active").toBool();
    }
    [[nodiscard]] QJsonObject Component(const QString &path, const char *kind) const
    {
        return AutomatedClient::Component(Entry(path), QString::fromLatin1(kind));
    }
    [[nodiscard]] QString Text(const QString &path) const
    {
        return Component(path, "RichTextLabel").value("plainText").toString();
    }

    // The shown control under `under` (a button or a toggle) whose caption reads `text`.
    [[nodiscard]] QString Control(const QString &under, const QString &text) const
    {
        for (const QJsonValue &v : dump.value("objects").toArray()) {
            const QJsonObject o = v.toObject();
            const QString path = o.value("path").toString();
            if (!o.value("active").toBool() || !path.startsWith(under)
                || AutomatedClient::Component(o, "RichTextLabel").value("plainText").toString()
                       != text) {
                continue;
            }
            for (QString at = path; at.startsWith(under); at = at.section('/', 0, -2)) {
                const QJsonObject entry = Entry(at);
                if (!AutomatedClient::Component(entry, "Button").isEmpty()
                    || !AutomatedClient::Component(entry, "Toggle").isEmpty()) {
                    return at;
                }
            }
        }
        return QString();
    }

    // The path of the shown item button of that unique id.
    [[nodiscard]] QString ItemButton(const QString &uid) const
    {
        for (const QJsonValue &v : dump.value("objects").toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value("active").toBool()
                && AutomatedClient::Component(o, "UniqueIdHolder").value("uniqueId").toString()
                       == uid) {
                return o.value("path").toString();
            }
        }
        return QString();
    }

    // What the item button of that id reads, or an empty string when it is not shown.
    [[nodiscard]] QString ItemLabel(const QString &uid) const
    {
        const QString button = ItemButton(uid);
        return button.isEmpty() ? QString() : Text(button + QStringLiteral("/Label"));
    }

    void Tap(const QString &path)
    {
        ASSERT_FALSE(path.isEmpty());
        const QJsonObject reply = Ask({{"op", "tap"}, {"path", path}});
        EXPECT_EQ(reply.value("ok"), QJsonValue(true))
            << path.toStdString() << ": " << reply.value("error").toString().toStdString();
    }

    // Waits for a popup and for its opening animation to end.
    bool Opened(const QString &popup)
    {
        if (!StepUntil([&] { return Active(popup); })) {
            return false;
        }
        client->Ask(R"({"op":"step","frames":45})");
        Dump();
        return true;
    }

    // Lines the client sent from the `from`th on.
    [[nodiscard]] QStringList SentSince(qsizetype from) const { return relay->Sent().mid(from); }

    bool WaitForSent(const QString &line, qsizetype from)
    {
        return StepUntil([&] { return SentSince(from).contains(line); }, 100);
    }

    // Saves the screen at 1080 x 1920; MUD_KEEP_SCREENSHOT names a folder to keep a copy in.
    void Screenshot(const QString &name)
    {
        const QString shot = QDir(client->dataDir.path()).filePath(name);
        EXPECT_EQ(Ask({{"op", "screenshot"}, {"file", shot}}).value("ok"), QJsonValue(true));
        const QImage picture(shot);
        EXPECT_EQ(picture.size(), QSize(1080, 1920));
        if (qEnvironmentVariableIsSet("MUD_KEEP_SCREENSHOT")) {
            picture.save(QDir(qEnvironmentVariable("MUD_KEEP_SCREENSHOT")).filePath(name));
        }
    }

    // Every shown object under `popup` lies within the 1080 x 1920 canvas and the popup itself.
    void ExpectOnScreen(const QString &popup)
    {
        const auto rectOf = [](const QJsonObject &o) {
            const QJsonObject r = o.value("rect").toObject();
            return QRectF(r.value("x").toDouble(),
                          r.value("y").toDouble(),
                          r.value("width").toDouble(),
                          r.value("height").toDouble());
        };
        const QRectF screen(0, 0, 1080, 1920);
        const QRectF frame = rectOf(Entry(popup));
        EXPECT_TRUE(screen.adjusted(-1, -1, 1, 1).contains(frame)) << popup.toStdString();
        for (const QJsonValue &v : dump.value("objects").toArray()) {
            const QJsonObject o = v.toObject();
            const QString path = o.value("path").toString();
            // Rows inside scroll views may lie beyond their view; the views themselves may not.
            if (o.value("active").toBool() && path.startsWith(popup + '/')
                && !AutomatedClient::Component(o, "Button").isEmpty()
                && !path.contains(QStringLiteral("/Items/"))
                && !path.contains(QStringLiteral("/Skills/"))) {
                EXPECT_TRUE(frame.adjusted(-1, -1, 1, 1).contains(rectOf(o))) << path.toStdString();
            }
        }
    }

    WorldProcess world;
    std::unique_ptr<LoggedInRelay> relay;
    std::unique_ptr<AutomatedClient> client;
    QJsonObject dump;
};

TEST_F(InventoryAndSkills, EquipUseChooseMovesAndFightWithAutomaticCasting)
{
    ASSERT_TRUE(StepUntil([&] {
        return Text(kCompass + QStringLiteral("Center/Label")) == QStringLiteral("中央广场");
    })) << QJsonDocument(dump).toJson().left(3000).toStdString();

    // The bag tab asks for the inventory, which opens in the top container.
    qsizetype mark = relay->Sent().size();
    Tap(kTabs + QStringLiteral("Tab3"));
    ASSERT_TRUE(Opened(kInventory));
    ASSERT_TRUE(StepUntil([&] { return !ItemButton("u1").isEmpty(); }));
    EXPECT_EQ(SentSince(mark), QStringList{"new_inventory_beibao"});
    EXPECT_EQ(ItemLabel("u1"), QStringLiteral("肉包子 x5"));
    EXPECT_EQ(ItemLabel("u2"), QStringLiteral("金创药 x2"));
    EXPECT_EQ(ItemLabel("u5"), QStringLiteral("狼皮")); // in storage
    ExpectOnScreen(kInventory);
    Screenshot(QStringLiteral("inventory.png"));

    // A long press eats one bun by the item's own command; the bun is not selected by it.
    mark = relay->Sent().size();
    const QJsonObject held
        = Ask({{"op", "drag"}, {"path", ItemButton("u1")}, {"dx", 0}, {"dy", 0}, {"frames", 75}});
    ASSERT_EQ(held.value("ok"), QJsonValue(true)) << held.value("error").toString().toStdString();
    ASSERT_TRUE(StepUntil([&] { return ItemLabel("u1") == QStringLiteral("肉包子 x4"); }));
    EXPECT_EQ(SentSince(mark), QStringList{"use 1 u1"});
    EXPECT_TRUE(
        Component(kInventory, "BackpackController").value("selectedBackpack").toArray().isEmpty());

    // The medicine has a use of its own: a stack of two asks how many, and both are used.
    Tap(ItemButton("u2"));
    Dump();
    EXPECT_EQ(Component(kInventory, "BackpackController").value("selectedBackpack").toArray(),
              QJsonArray{"u2"});
    const QString use = Control(kInventory, QStringLiteral("使用"));
    ASSERT_FALSE(use.isEmpty());
    Tap(use);
    ASSERT_TRUE(Opened(kDialog));
    ExpectOnScreen(kDialog);
    Screenshot(QStringLiteral("use_dialog.png"));
    QString input;
    for (const QJsonValue &v : dump.value("objects").toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value("path").toString().startsWith(kDialog)
            && !AutomatedClient::Component(o, "InputField").isEmpty()) {
            input = o.value("path").toString();
        }
    }
    ASSERT_FALSE(input.isEmpty());
    mark = relay->Sent().size();
    EXPECT_EQ(Ask({{"op", "type"}, {"path", input}, {"text", "2"}}).value("ok"), QJsonValue(true));
    Tap(Control(kDialog, QStringLiteral("批量使用")));
    ASSERT_TRUE(StepUntil([&] { return ItemButton("u2").isEmpty() && !Active(kDialog); }))
        << SentSince(mark).join(", ").toStdString() << " / "
        << QJsonDocument(Entry(input)).toJson().toStdString();
    EXPECT_EQ(SentSince(mark), QStringList{"use 2 u2"});

    // The equipment screen, from the inventory's button: the bamboo sword is wielded instead.
    mark = relay->Sent().size();
    Tap(Control(kInventory, QStringLiteral("装备")));
    ASSERT_TRUE(Opened(kEquipment));
    EXPECT_EQ(Text(kEquipment + QStringLiteral("/TitleBar/Title")), QStringLiteral("装备"));
    ASSERT_FALSE(Control(kEquipment, QStringLiteral("竹剑")).isEmpty());
    ExpectOnScreen(kEquipment);
    Screenshot(QStringLiteral("equipment.png"));
    Tap(Control(kEquipment, QStringLiteral("竹剑")));
    ASSERT_TRUE(
        StepUntil([&] { return !Control(kEquipment, QStringLiteral("竹剑(已装备)")).isEmpty(); }));
    EXPECT_FALSE(Control(kEquipment, QStringLiteral("木剑")).isEmpty());
    // Closed on the bag tab, it asks for the inventory again.
    Tap(kEquipment + QStringLiteral("/TitleBar/CloseButton"));
    ASSERT_TRUE(Opened(kInventory));
    EXPECT_EQ(SentSince(mark), (QStringList{"equip_ui", "wield u6", "new_inventory_beibao"}));

    // "选招" on the world tab: two quick skills are chosen and saved.
    Tap(kTabs + QStringLiteral("Tab2"));
    ASSERT_TRUE(StepUntil([&] { return !Active(kInventory); }));
    mark = relay->Sent().size();
    Tap(Control(kBar, QStringLiteral("选招")));
    ASSERT_TRUE(Opened(kQuickChoice));
    EXPECT_EQ(SentSince(mark), QStringList{"zhaoshi"});
    EXPECT_EQ(Component(kQuickChoice, "SkillSelectionManager").value("learned").toArray().size(),
              4);
    Tap(Control(kQuickChoice, QStringLiteral("九剑归一")));
    Tap(Control(kQuickChoice, QStringLiteral("直刺")));
    Dump();
    EXPECT_EQ(Component(kQuickChoice, "SkillSelectionManager").value("chosen").toArray(),
              (QJsonArray{"perform sword.jiujian", "perform sword.zhici"}));
    ExpectOnScreen(kQuickChoice);
    Screenshot(QStringLiteral("quick_choice.png"));
    Tap(kQuickChoice + QStringLiteral("/TitleBar/CloseButton"));
    ASSERT_TRUE(StepUntil([&] { return !Active(kQuickChoice); }));

    // The input bar now offers them; one tap sends its move.
    Tap(kBar + QStringLiteral("SkillButton"));
    ASSERT_TRUE(StepUntil([&] {
        return Component(kBar.chopped(1), "ChatInputComponent").value("skillButtons").toInt() == 2;
    }));
    EXPECT_FALSE(Control(kBar, QStringLiteral("九剑归一")).isEmpty());
    Screenshot(QStringLiteral("quick_skills.png"));
    Tap(Control(kBar, QStringLiteral("直刺")));
    ASSERT_TRUE(WaitForSent(QStringLiteral("perform sword.zhici"), mark));
    Tap(kBar + QStringLiteral("SkillButton"));

    // "自动": three moves for automatic casting, in this order.
    Tap(Control(kBar, QStringLiteral("自动")));
    ASSERT_TRUE(Opened(kAutoChoice));
    EXPECT_EQ(Text(kAutoChoice + QStringLiteral("/TitleBar/Title")), QStringLiteral("招式装配"));
    for (const char *move : {"冲拳", "直刺", "沧海横流"}) {
        Tap(Control(kAutoChoice + QStringLiteral("/Content/Learned"), QString::fromUtf8(move)));
    }
    Dump();
    EXPECT_EQ(
        Component(kAutoChoice, "SkillEquipManager").value("chosen").toArray(),
        (QJsonArray{"perform unarmed.chongquan", "perform sword.zhici", "perform sword.canghai"}));
    ExpectOnScreen(kAutoChoice);
    Screenshot(QStringLiteral("auto_choice.png"));
    Tap(kAutoChoice + QStringLiteral("/TitleBar/CloseButton"));
    ASSERT_TRUE(StepUntil([&] { return !Active(kAutoChoice); }));
    EXPECT_EQ(SentSince(mark), (QStringList{"zhaoshi", "perform sword.zhici"}))
        << "closing on the world tab asks for nothing";

    // To the martial school, and practice on the wooden dummy.
    Tap(kCompass + QStringLiteral("North"));
    ASSERT_TRUE(StepUntil([&] {
        return Text(kCompass + QStringLiteral("Center/Label")) == QStringLiteral("北大街");
    }));
    Tap(kCompass + QStringLiteral("NorthWest"));
    ASSERT_TRUE(StepUntil([&] {
        return Text(kCompass + QStringLiteral("Center/Label")) == QStringLiteral("扬威武馆");
    }));
    QString dummy;
    ASSERT_TRUE(StepUntil([&] {
        for (const QJsonValue &v : dump.value("objects").toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value("active").toBool()
                && AutomatedClient::Component(o, "NPCListItem").value("cmd").toString()
                       == QStringLiteral("look_npc muren")) {
                dummy = o.value("path").toString();
                return true;
            }
        }
        return false;
    }));
    Tap(dummy);
    ASSERT_TRUE(Opened(kCard));
    ASSERT_TRUE(StepUntil([&] { return !Control(kCard, QStringLiteral("练招")).isEmpty(); }));
    mark = relay->Sent().size();
    Tap(Control(kCard, QStringLiteral("练招")));

    // One frame per step, with a moment of real time between, so that the world's answers
    // arrive as they would: the moves must go out one a second of the client's time.
    std::vector<qint64> castFrames;
    qint64 fightFrame = -1;
    qint64 endFrame = -1;
    for (int i = 0; i < 1500 && endFrame < 0; ++i) {
        const qint64 frame = client->Ask(R"({"op":"step","frames":1})").value("frame").toInteger();
        const QJsonObject caster = AutomatedClient::Component(
            AutomatedClient::Entry(Ask({{"op", "dump"}, {"path", kCaster}}), kCaster),
            QStringLiteral("AutoSkillManager"));
        if (fightFrame < 0 && caster.value("inFight").toInt() == 1) {
            fightFrame = frame;
        }
        while (qsizetype(castFrames.size()) < caster.value("casts").toInt()) {
            castFrames.push_back(frame);
        }
        if (castFrames.size() == 2 && castFrames[1] == frame) {
            Screenshot(QStringLiteral("fight.png"));
        }
        if (fightFrame >= 0 && caster.value("inFight").toInt() == 0) {
            endFrame = frame;
            EXPECT_FALSE(caster.value("isAutoFighting").toBool());
        }
        QThread::msleep(2);
    }
    ASSERT_GE(fightFrame, 0)
        << "the fight never started: " << SentSince(mark).join(", ").toStdString()
        << QJsonDocument(Ask({{"op", "dump"}, {"path", kCaster}})).toJson().toStdString();
    ASSERT_GE(endFrame, 0) << "the fight never ended";
    ASSERT_EQ(castFrames.size(), 6u) << "the dummy takes six moves";
    EXPECT_LE(castFrames[0] - fightFrame, 31) << "the first move within half a second";
    for (std::size_t i = 1; i < castFrames.size(); ++i) {
        EXPECT_GE(castFrames[i] - castFrames[i - 1], 60) << i;
        EXPECT_LE(castFrames[i] - castFrames[i - 1], 61) << i;
    }
    const QStringList order{"perform unarmed.chongquan",
                            "perform sword.zhici",
                            "perform sword.canghai"};
    EXPECT_EQ(SentSince(mark), QStringList{"fight muren"} + order + order);

    // The world ended the fight on the sixth move; nothing is cast after it.
    client->Ask(R"({"op":"step","frames":240})");
    EXPECT_EQ(SentSince(mark).size(), 7);
    const QJsonObject caster = AutomatedClient::Component(
        AutomatedClient::Entry(Ask({{"op", "dump"}, {"path", kCaster}}), kCaster),
        QStringLiteral("AutoSkillManager"));
    EXPECT_EQ(caster.value("casts").toInt(), 6);
}

} // namespace
