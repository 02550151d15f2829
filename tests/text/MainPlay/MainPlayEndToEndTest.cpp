#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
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
