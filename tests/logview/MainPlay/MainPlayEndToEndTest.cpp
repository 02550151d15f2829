#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const QString kEsc = QStringLiteral("\x1b");

struct Shown
{
    QString path;
    QRectF rect; // canvas units, y up
    QJsonObject component;
};

// mudclient under the automation channel: one JSON command in, one JSON reply out.
class AutomatedClient
{
public:
    explicit AutomatedClient(quint16 port)
    {
        // A returning player: the first-run guide, read before, leaves the screen to the test.
        QSettings(QDir(TestSupport::DataDir()).filePath("preferences.ini"), QSettings::IniFormat)
            .setValue("int/HasOpenedBefore", "1");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        _process.setProcessEnvironment(env);
        _process.start(TestSupport::BinaryPath("mudclient"),
                       {"--data-dir",
                        TestSupport::DataDir(),
                        "--automation",
                        "--connect",
                        QStringLiteral("127.0.0.1:%1").arg(port)});
    }
    ~AutomatedClient()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    [[nodiscard]] bool Started() { return _process.waitForStarted(10000); }

    QJsonObject Command(const QJsonObject &command)
    {
        _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n");
        if (!TestSupport::PumpUntil([&] { return _process.canReadLine(); }, 20000)) {
            return {{"ok", false}, {"error", "no reply"}};
        }
        return QJsonDocument::fromJson(_process.readLine()).object();
    }
    QJsonObject Step(int frames) { return Command({{"op", "step"}, {"frames", frames}}); }

    // Every component of the shown objects, with the object's path and rectangle.
    std::vector<Shown> Components()
    {
        std::vector<Shown> out;
        const QJsonObject dump = Command({{"op", "dump"}});
        for (const QJsonValue &object : dump.value("objects").toArray()) {
            const QJsonObject o = object.toObject();
            if (!o.value("active").toBool()) {
                continue;
            }
            for (const QJsonValue &component : o.value("components").toArray()) {
                const QJsonObject r = o.value("rect").toObject();
                out.push_back({o.value("path").toString(),
                               QRectF(r.value("x").toDouble(),
                                      r.value("y").toDouble(),
                                      r.value("width").toDouble(),
                                      r.value("height").toDouble()),
                               component.toObject()});
            }
        }
        return out;
    }

    QProcess &process() { return _process; }

private:
    QProcess _process;
};

// The shown labels whose text contains `marker`.
std::vector<Shown> LabelsWith(const std::vector<Shown> &components, const QString &marker)
{
    std::vector<Shown> out;
    for (const Shown &s : components) {
        if (s.component.value("kind").toString() == "RichTextLabel"
            && s.component.value("plainText").toString().contains(marker)) {
            out.push_back(s);
        }
    }
    return out;
}

int Toasts(const std::vector<Shown> &components)
{
    int n = 0;
    for (const Shown &s : components) {
        n += s.component.value("kind").toString() == "Toast" ? 1 : 0;
    }
    return n;
}

} // namespace

// A server written for the test sends coloured lines with a link and a notice; the play scene
// shows them in order and in colour, a tap on the link sends its command, and the notice shows
// as a toast that goes again.
TEST(PlayEndToEnd, ColouredLinesLinkAndNoticeFromALoopbackServer)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    AutomatedClient client(server.serverPort());
    ASSERT_TRUE(client.Started());

    // Frames advance only by command: step until the client has connected and looked.
    QTcpSocket *peer = nullptr;
    QByteArray received;
    for (int i = 0; i < 600 && !received.contains("look\r\n"); ++i) {
        ASSERT_TRUE(client.Step(1).value("ok").toBool());
        if (!peer && server.hasPendingConnections()) {
            peer = server.nextPendingConnection();
        }
        if (peer) {
            received += peer->readAll();
        }
    }
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(received, QByteArray("look\r\n")); // and no log-in line before it

    const QStringList lines{
        kEsc + "[1;33m【甲】扬州城广场" + kEsc + "[2;37;0m",
        "【乙】北边是" + kEsc + "[u:cmds:north]北大街" + kEsc + "[2;37;0m，南边是城门。",
        kEsc + "[31m【丙】黑衣人" + kEsc + "[2;37;0m匆匆走过。",
    };
    for (const QString &line : lines) {
        peer->write((line + "\r\n").toUtf8());
    }
    peer->write(
        QStringLiteral("{\"code\":\"405\",\"msg\":\"你获得了一本《基本剑法》！\"}\r\n").toUtf8());
    ASSERT_TRUE(peer->waitForBytesWritten(2000));
    // A frame reads what has arrived; step until the last line is shown.
    std::vector<Shown> components;
    for (int i = 0; i < 300 && LabelsWith(components, "【丙】").empty(); ++i) {
        ASSERT_TRUE(client.Step(1).value("ok").toBool());
        components = client.Components();
    }
    const std::vector<Shown> first = LabelsWith(components, "【甲】");
    const std::vector<Shown> second = LabelsWith(components, "【乙】");
    const std::vector<Shown> third = LabelsWith(components, "【丙】");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    const QString a = first[0].component.value("text").toString();
    const QString b = second[0].component.value("text").toString();
    const QString c = third[0].component.value("text").toString();
    EXPECT_TRUE(a.contains("<color=#FFFF44>【甲】扬州城广场</color>")) << a.toStdString();
    EXPECT_TRUE(b.contains("<link=\"north\"><u>北大街</u></link>")) << b.toStdString();
    EXPECT_TRUE(c.contains("<color=#FF0000>【丙】黑衣人</color>")) << c.toStdString();
    // In arrival order down the log (y up: earlier lines higher).
    EXPECT_GT(first[0].rect.top(), second[0].rect.top());
    EXPECT_GT(second[0].rect.top(), third[0].rect.top());

    ASSERT_EQ(Toasts(components), 1);
    for (const Shown &s : components) {
        if (s.component.value("kind").toString() == "Toast") {
            EXPECT_EQ(s.component.value("message").toString(), "你获得了一本《基本剑法》！");
        }
    }

    const QJsonObject tap
        = client.Command({{"op", "tap_link"}, {"path", second[0].path}, {"link", "north"}});
    ASSERT_TRUE(tap.value("ok").toBool()) << tap.value("error").toString().toStdString();
    ASSERT_TRUE(client.Step(2).value("ok").toBool());
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
        received += peer->readAll();
        return received.size() > 6;
    }));
    EXPECT_EQ(received, QByteArray("look\r\nnorth\r\n"));

    // About 3 s after it appeared the toast is gone.
    ASSERT_TRUE(client.Step(200).value("ok").toBool());
    EXPECT_EQ(Toasts(client.Components()), 0);
    EXPECT_TRUE(client.Command({{"op", "quit"}}).value("ok").toBool());
    EXPECT_TRUE(client.process().waitForFinished(10000));
}

namespace {

QByteArray Envelope(const QString &code, const QString &msg)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}}).toJson(QJsonDocument::Compact)
           + "\r\n";
}

// Saves the client's screen into the data folder, and a copy into MUD_SCREENSHOT_DIR when set.
QImage Screenshot(AutomatedClient &client, const QString &name)
{
    const QString file = QDir(TestSupport::DataDir()).filePath(name);
    const QJsonObject reply = client.Command({{"op", "screenshot"}, {"file", file}});
    EXPECT_TRUE(reply.value("ok").toBool()) << reply.value("error").toString().toStdString();
    const QImage image(file);
    const QString keep = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    if (!keep.isEmpty()) {
        image.save(QDir(keep).filePath(name));
    }
    return image;
}

const Shown *Find(const std::vector<Shown> &components, const QString &suffix)
{
    for (const Shown &s : components) {
        if (s.path.endsWith(suffix)) {
            return &s;
        }
    }
    return nullptr;
}

} // namespace

// A busy room as a player sees it: compass and extra exits, several people with health bars,
// full status bars and more coloured log text than fits. Every part stays inside its place and
// the log draws nothing outside its own frame.
TEST(PlayEndToEnd, BusyRoomStaysInsideItsPlaces)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    AutomatedClient client(server.serverPort());
    ASSERT_TRUE(client.Started());
    QTcpSocket *peer = nullptr;
    QByteArray received;
    for (int i = 0; i < 600 && !received.contains("look\r\n"); ++i) {
        ASSERT_TRUE(client.Step(1).value("ok").toBool());
        if (!peer && server.hasPendingConnections()) {
            peer = server.nextPendingConnection();
        }
        if (peer) {
            received += peer->readAll();
        }
    }
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(client.Step(2).value("ok").toBool());
    const QImage empty = Screenshot(client, "main-empty.png");
    ASSERT_EQ(empty.size(), QSize(1080, 1920));

    const QString sep = QStringLiteral("\u2551");
    peer->write(Envelope("002", "扬州城中央广场"));
    peer->write(Envelope("003",
                         "north:北大街$zj#south:南大街$zj#east:东大街$zj#west:西大街$zj#"
                         "northwest:钱庄$zj#up:钟楼$zj#enter:醉仙楼$zj#down:地窖"));
    peer->write(
        Envelope("004", kEsc + "[1;36m【扬州城】" + kEsc + "[2;37;0m北：北大街 南：南大街"));
    peer->write(Envelope("012",
                         QStringList{"#石破天:江湖新人",
                                     "气血.:850/1000/1200",
                                     "内力.:640/900/900",
                                     "精神.:300/420/420",
                                     "精力.:15000/18000/20000",
                                     "潜能.:2450/0/10000"}
                             .join(sep)));
    QJsonArray people;
    const char *rows[][4] = {{"说书人", "look_npc shuoshuren", "男性", "npc"},
                             {"卖花姑娘", "look_npc maihua", "女性", "npc"},
                             {"令狐冲", "look_npc linghu", "男性", "player"},
                             {"巡捕", "look_npc xunbu", "男性", "npc"},
                             {"一串铜钱", "look_npc tongqian", "", "item"}};
    for (const auto &row : rows) {
        people.append(QJsonObject{{"name", row[0]},
                                  {"cmd", row[1]},
                                  {"other_info", row[2]},
                                  {"type", row[3]}});
    }
    peer->write(QJsonDocument(QJsonObject{{"code", "world_object_button"}, {"data", people}})
                    .toJson(QJsonDocument::Compact)
                + "\r\n");
    peer->write(Envelope("022", "look_npc shuoshuren$zj#620:800:1000"));
    peer->write(Envelope("022", "look_npc maihua$zj#300:300:300"));
    peer->write(Envelope("022", "look_npc linghu$zj#45000:52000:60000"));
    const char *colours[] = {"1;33", "32", "1;36", "31", "37", "1;35"};
    for (int i = 0; i < 40; ++i) {
        const QString colour = QString::fromLatin1(colours[i % 6]);
        peer->write((kEsc + "[" + colour + "m" + QStringLiteral("【第%1行】").arg(i) + kEsc
                     + "[2;37;0m店小二笑道：这位客官，里边请，小店的" + kEsc
                     + "[u:cmds:ask xiaoer about 酒]好酒" + kEsc + "[2;37;0m远近闻名。\r\n")
                        .toUtf8());
    }
    ASSERT_TRUE(peer->waitForBytesWritten(2000));

    std::vector<Shown> components;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(client.Step(1).value("ok").toBool());
        components = client.Components();
        const Shown *name = Find(components, "MainStatusBar/PlayerName");
        if (!LabelsWith(components, "【第39行】").empty() && name
            && name->component.value("plainText").toString() == "石破天"
            && !LabelsWith(components, "4.500w/5.200w/6.000w").empty()) {
            break;
        }
    }
    ASSERT_FALSE(LabelsWith(components, "【第39行】").empty());
    // The log follows the newest line.
    ASSERT_TRUE(client.Step(10).value("ok").toBool());
    components = client.Components();
    const QImage busy = Screenshot(client, "main-busy.png");
    ASSERT_EQ(busy.size(), QSize(1080, 1920));

    const QString main = "Canvas/SafeArea/Body/MainPlay/";
    std::map<QString, QRectF> place;
    for (const char *name : {"StatusBar", "Exits", "LogArea", "People", "TabBar"}) {
        const Shown *s = Find(components, main + name);
        ASSERT_NE(s, nullptr) << name;
        place[name] = s->rect;
    }
    // Each widget's parts lie inside the place it fills.
    struct Inside
    {
        const char *place;
        const char *marker;
    };
    for (const Inside &c : {Inside{"Exits", "北大街"},
                            Inside{"Exits", "醉仙楼"},
                            Inside{"Exits", "扬州城中央广场"},
                            Inside{"People", "卖花姑娘"},
                            Inside{"People", "4.500w/5.200w/6.000w"},
                            Inside{"StatusBar", "精力.1.50w/1.80w/2.00w"},
                            Inside{"StatusBar", "潜能.2.45k"}}) {
        const std::vector<Shown> labels = LabelsWith(components, c.marker);
        ASSERT_FALSE(labels.empty()) << c.marker;
        EXPECT_TRUE(place[c.place].adjusted(-1, -1, 1, 1).contains(labels[0].rect))
            << c.marker << " outside " << c.place;
    }

    // Nothing of the log shows over its frame or outside it: the rows just outside the log's
    // place, its frame and the few rows inside the frame are as they were before any text came.
    // Canvas units are y up and one pixel each; the screenshot's rows run down.
    const QRectF log = place["LogArea"];
    int changed = 0;
    for (const double edge : {log.top(), log.top() + log.height()}) {
        const double outward = edge == log.top() ? -1 : 1;
        for (const double d : {-7.5, -4.5, -1.5, 0.5, 3.5, 6.5}) {
            const int row = 1920 - int(edge + outward * d);
            for (int x = int(log.left()); x < int(log.right()); x += 2) {
                changed += busy.pixel(x, row) != empty.pixel(x, row) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(changed, 0);
    // No label shows markup it does not know as text.
    for (const Shown &s : components) {
        if (s.component.value("kind") == "RichTextLabel") {
            const QString shown = s.component.value("plainText").toString();
            EXPECT_FALSE(shown.contains('<') || shown.contains('>'))
                << s.path.toStdString() << ": " << shown.toStdString();
        }
    }
    // Whatever the scroll position, the log clips its lines inside its frame's hairlines.
    int masks = 0;
    for (const Shown &s : components) {
        if (s.path.startsWith(main + "LogArea/") && s.component.value("kind") == "RectMask2D") {
            ++masks;
            EXPECT_TRUE(log.adjusted(4, 4, -4, -4).contains(s.rect)) << s.path.toStdString();
        }
    }
    EXPECT_GE(masks, 1);
    EXPECT_TRUE(client.Command({{"op", "quit"}}).value("ok").toBool());
    EXPECT_TRUE(client.process().waitForFinished(10000));
}
