/*
 * Tests the play scene of a real client process against a small TCP server inside the test.
 * SetUp() connects the two and consumes the client's opening "look", so each test starts with an
 * empty `received`. A test then writes server lines with Send(), advances the client's frames with
 * Step(), and reads the result from a JSON dump or from the bytes gathered by Receive(). No frame
 * passes without a Step(), so every wait is a loop with a fixed limit on its rounds.
 */
#include "e2e/AutomatedClient.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Starts the colour and link sequences in the lines sent to the client.
const QString kEsc = QStringLiteral("\x1b");

// A shown item of the log view as the dump gives it.
struct LogLine
{
    // Valid for the dump it came from: the view reuses its items, so a path may show another line
    // later.
    QString path;
    double top = 0; // canvas units, y up: larger is higher on the screen
    QString text;   // the rich text it renders
    QString plain;
};

// The active log items, top of the screen first.
std::vector<LogLine> ShownLog(const QJsonObject &dump)
{
    std::vector<LogLine> lines;
    for (const QJsonValue &value : dump.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject object = value.toObject();
        const QString path = object.value(QStringLiteral("path")).toString();
        // Log items are known by the last part of their path. Inactive ones are skipped, as they
        // are not on screen.
        if (!object.value(QStringLiteral("active")).toBool()
            || !path.section(u'/', -1).startsWith(QLatin1String("LogItem"))) {
            continue;
        }
        const QJsonObject label
            = AutomatedClient::Component(object, QStringLiteral("RichTextLabel"));
        const QJsonObject rect = object.value(QStringLiteral("rect")).toObject();
        // The upper edge is the rectangle's y plus its height: y 100 with height 40 gives 140.
        lines.push_back({path,
                         rect.value(QStringLiteral("y")).toDouble()
                             + rect.value(QStringLiteral("height")).toDouble(),
                         label.value(QStringLiteral("text")).toString(),
                         label.value(QStringLiteral("plainText")).toString()});
    }
    // The order of objects in the dump need not be the order on screen, so the lines are sorted by
    // their upper edge, highest first.
    std::sort(lines.begin(), lines.end(), [](const LogLine &a, const LogLine &b) {
        return a.top > b.top;
    });
    return lines;
}

// The messages of the toasts in the dump.
QStringList Toasts(const QJsonObject &dump)
{
    QStringList messages;
    for (const QJsonValue &value : dump.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject toast
            = AutomatedClient::Component(value.toObject(), QStringLiteral("Toast"));
        // Whether the object is active is not looked at, so an empty result means that no toast
        // object is left in the dump.
        if (!toast.isEmpty()) {
            messages << toast.value(QStringLiteral("message")).toString();
        }
    }
    return messages;
}

// mudclient under automation, connected straight to a game server written for the test.
class PlaySceneEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the client starts: the system picks a free port here, and the client
        // gets it as an argument.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        client = std::make_unique<AutomatedClient>(QStringList{
            QStringLiteral("--automation"),
            QStringLiteral("--connect"),
            QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
        });
        ASSERT_TRUE(client->started);
        // Frames advance only by command: step until the client is in and has looked.
        for (int i = 0; i < 600 && !received.contains("\r\n"); ++i) {
            ASSERT_TRUE(Step(1));
            // A zero wait, because the client moves on only with the next Step(). Waiting longer
            // here would just hold it up.
            if (!peer && server.waitForNewConnection(0)) {
                peer = server.nextPendingConnection();
            }
            Receive(0);
        }
        ASSERT_NE(peer, nullptr) << "the client never connected";
        // Compared as a whole, so a second command or a repeated "look" at the start would fail
        // every test here.
        ASSERT_EQ(received, QByteArray("look\r\n")) << "the play scene's first command only";
        // From here on `received` holds only what the test itself has caused.
        received.clear();
    }

    bool Step(int frames)
    {
        // False when the client refuses the command or its reply has no "ok".
        return client->Ask(QStringLiteral(R"({"op":"step","frames":%1})").arg(frames).toUtf8())
            .value(QStringLiteral("ok"))
            .toBool();
    }

    QJsonObject Dump() { return client->Ask(R"({"op":"dump"})"); }

    void Receive(int waitMs)
    {
        // Bytes already buffered are looked for first, since waitForReadyRead() waits for new data
        // and would not report them. Without a connection this does nothing.
        if (peer && (peer->bytesAvailable() > 0 || peer->waitForReadyRead(waitMs))) {
            received += peer->readAll();
        }
    }

    void Send(const QString &line)
    {
        // waitForBytesWritten() pushes the line out without needing an event loop. The ASSERT
        // below ends only this function, so the calling test goes on after a failure.
        peer->write((line + QStringLiteral("\r\n")).toUtf8());
        ASSERT_TRUE(peer->waitForBytesWritten(5000));
    }

    // Steps until the log shows a line containing `marker`; the last dump.
    QJsonObject StepUntilShown(const QString &marker)
    {
        QJsonObject dump;
        for (int i = 0; i < 300; ++i) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return one.
            EXPECT_TRUE(Step(1));
            dump = Dump();
            const std::vector<LogLine> lines = ShownLog(dump);
            if (std::any_of(lines.begin(), lines.end(), [&](const LogLine &l) {
                    return l.plain.contains(marker);
                })) {
                return dump;
            }
        }
        // The failure is recorded but the last dump is still returned, so callers check their own
        // find before using it.
        ADD_FAILURE() << "never shown: " << marker.toStdString();
        return dump;
    }

    // Declared before `client`, so the client is destroyed first and the server is still there
    // while it goes.
    QTcpServer server;
    std::unique_ptr<AutomatedClient> client;
    // Owned by `server`, as sockets from nextPendingConnection() are, so it is not deleted here. A
    // test that lets the client reconnect has to point it at the new socket.
    QTcpSocket *peer = nullptr;
    // Grows with each Receive() and is emptied only by an explicit clear(), so comparing it whole
    // also catches surplus commands.
    QByteArray received;
};

// Follows three log lines and a notice from the server to the screen, then a link tap back to the
// server. The markers make each line easy to find among other log text.
TEST_F(PlaySceneEndToEnd, ColouredLinesShowInOrderALinkSendsItsCommandAndANoticeToastComesAndGoes)
{
    // The expected fragments show how the escapes are turned into rich text: 1;33 becomes colour
    // #FFFF44, 31 becomes #FF0000, and a u:cmds: sequence becomes an underlined link that carries
    // its command.
    const struct
    {
        QString line;
        QString marker;
        QString colour; // what the shown item's rich text must carry
    } lines[] = {
        {kEsc + "[1;33m【甲】扬州广场" + kEsc + "[2;37;0m人来人往。", "【甲】", "<color=#FFFF44>"},
        {"【乙】往北是" + kEsc + "[u:cmds:north]北大街" + kEsc + "[2;37;0m。",
         "【乙】",
         "<link=\"north\"><u>北大街</u></link>"},
        {kEsc + "[31m【丙】一个黑衣人" + kEsc + "[2;37;0m匆匆走过。", "【丙】", "<color=#FF0000>"},
    };
    for (const auto &l : lines) {
        Send(l.line);
    }
    // A JSON message, not plain text: it is expected as a toast and not as a log line.
    Send(QStringLiteral(R"({"code":"405","msg":"你获得了一本《基本剑法》！"})"));

    // The third line is the last of the log lines sent, so once it is shown the two before it have
    // been handled as well.
    const QJsonObject dump = StepUntilShown(QStringLiteral("【丙】"));
    const std::vector<LogLine> shown = ShownLog(dump);
    // In arrival order from the top down, each with its colour and its time prefix.
    std::vector<std::size_t> at;
    for (const auto &l : lines) {
        const auto it = std::find_if(shown.begin(), shown.end(), [&](const LogLine &s) {
            return s.plain.contains(l.marker);
        });
        // Checked before `it` is used, because the end iterator must not be dereferenced.
        ASSERT_NE(it, shown.end()) << l.marker.toStdString();
        EXPECT_TRUE(it->text.contains(l.colour)) << it->text.toStdString();
        // The time prefix has a colour of its own and opens the text, so the line's own colour can
        // only be looked for further in.
        EXPECT_TRUE(it->text.startsWith(QLatin1String("<color=#9A917F>[")))
            << it->text.toStdString();
        EXPECT_FALSE(it->plain.contains(kEsc)) << "no escape is shown as text";
        // Positions in screen order. If the lines stand in the order they were sent, these numbers
        // rise.
        at.push_back(std::size_t(it - shown.begin()));
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(at.back(), shown.size() - 1) << "the newest line is at the bottom";

    // The notice is a toast at once; it fades and goes by itself (about 3 s of frames).
    EXPECT_EQ(Toasts(dump), QStringList{QStringLiteral("你获得了一本《基本剑法》！")});

    // A tap on the link's word sends its command, and nothing else.
    const auto linked = std::find_if(shown.begin(), shown.end(), [](const LogLine &s) {
        return s.plain.contains(QStringLiteral("【乙】"));
    });
    // `linked` needs no check of its own: the loop above has already asserted that a line with
    // this marker is shown.
    const QJsonObject tap
        = client->Ask(QStringLiteral(R"({"op":"tap_link","path":"%1","link":"north"})")
                          .arg(linked->path)
                          .toUtf8());
    ASSERT_TRUE(tap.value(QStringLiteral("ok")).toBool())
        << tap.value("error").toString().toStdString();
    // "north\r\n" is 7 bytes long. The loop stops as soon as that many have come, and gives up
    // after 50 frames.
    for (int i = 0; i < 50 && received.size() < 7; ++i) {
        ASSERT_TRUE(Step(1));
        Receive(20);
    }
    EXPECT_EQ(received, QByteArray("north\r\n"));

    // 240 frames are 4 s at 60 frames a second, enough for the toast's 3 s. They also give a
    // repeated command time to arrive before the last check.
    ASSERT_TRUE(Step(4 * 60));
    Receive(0);
    EXPECT_TRUE(Toasts(Dump()).isEmpty()) << "the toast is gone after its time";
    EXPECT_EQ(received, QByteArray("north\r\n")) << "a tap sends once";

    EXPECT_TRUE(client->Ask(R"({"op":"quit"})").value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(client->WaitForExit(), 0);
}

// The counterpart of the link test: an ordinary tap on a line without a link must leave the
// connection silent.
TEST_F(PlaySceneEndToEnd, TapOnPlainTextSendsNothing)
{
    Send(QStringLiteral("【丁】风吹过树梢。"));
    const QJsonObject dump = StepUntilShown(QStringLiteral("【丁】"));
    const std::vector<LogLine> shown = ShownLog(dump);
    const auto line = std::find_if(shown.begin(), shown.end(), [](const LogLine &s) {
        return s.plain.contains(QStringLiteral("【丁】"));
    });
    ASSERT_NE(line, shown.end());
    ASSERT_TRUE(client->Ask(QStringLiteral(R"({"op":"tap","path":"%1"})").arg(line->path).toUtf8())
                    .value(QStringLiteral("ok"))
                    .toBool());
    // Nothing can be waited for here, so the client gets ten frames and the socket up to 50 ms in
    // which a wrong command would show up.
    ASSERT_TRUE(Step(10));
    Receive(50);
    EXPECT_TRUE(received.isEmpty()) << received.constData();
}

// The first object with a component of `kind`, with that component; empty when none.
std::pair<QJsonObject, QJsonObject> FindComponent(const QJsonObject &dump, const QString &kind)
{
    for (const QJsonValue &value : dump.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonObject component = AutomatedClient::Component(object, kind);
        if (!component.isEmpty()) {
            return {object, component};
        }
    }
    // An empty pair lets callers chain .second.value(...) without a check; they then get an empty
    // string or 0.
    return {};
}

// Killed mid-fight: the notice is on screen at once with its reason; a tap while disconnected
// brings a toast; the automatic attempt reconnects, the room is asked for again, the fight is
// over, and a tapped command reaches the server on the new connection.
TEST_F(PlaySceneEndToEnd, DroppedConnectionShowsTheNoticeAndPlayGoesOnAfterTheReconnect)
{
    // Enough lines that the linked one is below the notice's card, which covers the oldest.
    for (int i = 0; i < 14; ++i) {
        Send(QStringLiteral("【闲】第%1句闲话。").arg(i));
    }
    // Sets the fight state that the dump gives as the "battle" value of LogTypeManager.
    Send(QStringLiteral(R"({"code":"fight_start"})"));
    Send("【战】山贼拔刀相向，往北是" + kEsc + "[u:cmds:north]北大街" + kEsc + "[2;37;0m。");
    QJsonObject dump = StepUntilShown(QStringLiteral("【战】"));
    const int battle = FindComponent(dump, QStringLiteral("LogTypeManager"))
                           .second.value(QStringLiteral("battle"))
                           .toInt();
    // Makes sure that the connection really drops during a fight; without this the later check on
    // "battle" would say little.
    ASSERT_EQ(battle, 1);
    const std::vector<LogLine> shown = ShownLog(dump);
    const auto linked = std::find_if(shown.begin(), shown.end(), [](const LogLine &l) {
        return l.plain.contains(QStringLiteral("【战】"));
    });
    ASSERT_NE(linked, shown.end());
    // Copied, since `dump` is replaced in the loop below while the path is needed for the tap
    // after it.
    const QString linkPath = linked->path;

    // Closes the connection from the server's side; the client has to notice this by itself within
    // the next 30 frames.
    peer->disconnectFromHost();
    QJsonObject notice;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(Step(1));
        dump = Dump();
        notice = FindComponent(dump, QStringLiteral("DisconnectNotice")).second;
        // A missing notice gives an empty state, which also ends the loop; the assertion after it
        // then fails instead of passing by mistake.
        if (notice.value(QStringLiteral("state")).toString() != QLatin1String("hidden")) {
            break;
        }
    }
    ASSERT_EQ(notice.value(QStringLiteral("state")).toString(), QStringLiteral("waiting"));
    // Stays false if the panel is not in the dump at all, so the check below covers a missing card
    // as well as a hidden one.
    bool cardShown = false;
    QString reason;
    for (const QJsonValue &value : dump.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject object = value.toObject();
        const QString path = object.value(QStringLiteral("path")).toString();
        if (path.endsWith(QLatin1String("/DisconnectNotice/Panel"))) {
            cardShown = object.value(QStringLiteral("active")).toBool();
        }
        if (path.endsWith(QLatin1String("/DisconnectNotice/Panel/Reason"))) {
            reason = AutomatedClient::Component(object, QStringLiteral("RichTextLabel"))
                         .value(QStringLiteral("plainText"))
                         .toString();
        }
    }
    EXPECT_TRUE(cardShown);
    EXPECT_EQ(reason, QStringLiteral("原因：服务器断开了连接，或网络已中断"));
    const QString shot = client->dataDir.filePath(QStringLiteral("disconnected.png"));
    ASSERT_TRUE(client->Ask(QStringLiteral(R"({"op":"screenshot","file":"%1"})").arg(shot).toUtf8())
                    .value(QStringLiteral("ok"))
                    .toBool());
    if (const QString keep = qEnvironmentVariable("MUD_SCREENSHOT_DIR"); !keep.isEmpty()) {
        // QFile::copy() does not overwrite an existing file, so the picture of an earlier run has
        // to be removed first.
        QFile::remove(keep + QStringLiteral("/disconnected.png"));
        QFile::copy(shot, keep + QStringLiteral("/disconnected.png"));
    }

    // The tap itself must still succeed without a connection: only its command is refused, which
    // the toast tells the player.
    ASSERT_TRUE(client->Ask(QStringLiteral(R"({"op":"tap_link","path":"%1","link":"north"})")
                                .arg(linkPath)
                                .toUtf8())
                    .value(QStringLiteral("ok"))
                    .toBool());
    ASSERT_TRUE(Step(1));
    EXPECT_TRUE(Toasts(Dump()).contains(QStringLiteral("连接已断开，指令没有发出")));

    // The automatic attempt comes within its first wait, at most one second of frames.
    QTcpSocket *second = nullptr;
    // 90 frames are one and a half seconds at 60 frames a second, which leaves room beyond the one
    // second of the first wait.
    for (int i = 0; i < 90 && !second; ++i) {
        ASSERT_TRUE(Step(1));
        if (server.waitForNewConnection(0)) {
            second = server.nextPendingConnection();
        }
    }
    ASSERT_NE(second, nullptr) << "no reconnect";
    // Send() and Receive() work on `peer`, so from here both use the new connection. The old
    // socket stays with the server object.
    peer = second;
    received.clear();
    // Ten frames give a kept command the chance to come out; it would appear here as "north".
    ASSERT_TRUE(Step(10));
    Receive(20);
    EXPECT_TRUE(received.isEmpty()) << "the tap while disconnected was not kept";
    // The notice goes away by itself once the connection is back, without a tap.
    EXPECT_EQ(FindComponent(Dump(), QStringLiteral("DisconnectNotice"))
                  .second.value(QStringLiteral("state"))
                  .toString(),
              QStringLiteral("hidden"));

    // A new line proves that the log still takes text after the reconnect, and the dump that shows
    // it serves the checks below.
    Send(QStringLiteral("【和】山贼逃走了。"));
    dump = StepUntilShown(QStringLiteral("【和】"));
    EXPECT_EQ(FindComponent(dump, QStringLiteral("LogTypeManager"))
                  .second.value(QStringLiteral("battle"))
                  .toInt(),
              battle)
        << "the fight ended with its connection";
    // The view reuses its items as lines come: find the linked line's item again.
    const std::vector<LogLine> now = ShownLog(dump);
    const auto relinked = std::find_if(now.begin(), now.end(), [](const LogLine &l) {
        return l.plain.contains(QStringLiteral("【战】"));
    });
    ASSERT_NE(relinked, now.end());
    ASSERT_TRUE(client->Ask(QStringLiteral(R"({"op":"tap_link","path":"%1","link":"north"})")
                                .arg(relinked->path)
                                .toUtf8())
                    .value(QStringLiteral("ok"))
                    .toBool());
    // Again 7 bytes for "north\r\n". This is the same link that sent nothing while disconnected,
    // now on the new connection.
    for (int i = 0; i < 50 && received.size() < 7; ++i) {
        ASSERT_TRUE(Step(1));
        Receive(20);
    }
    EXPECT_EQ(received, QByteArray("north\r\n"));
    EXPECT_TRUE(client->Ask(R"({"op":"quit"})").value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(client->WaitForExit(), 0);
}


// Paths for the input and log tests below, built from the input bar down to its text field.
const QString kBar = QStringLiteral("Canvas/SafeArea/Body/MainPlay/InputBar/ChatInputComponent");
const QString kCommandInput = kBar + QStringLiteral("/InputGroup/ChatInput");
const QString kLogView = QStringLiteral("Canvas/SafeArea/Body/MainPlay/LogArea/LogView");

// What the input shows, as the dump gives it.
QString InputText(const QJsonObject &dump)
{
    // Gives an empty string for an empty input, but also when the field is missing from the dump.
    return AutomatedClient::Component(AutomatedClient::Entry(dump, kCommandInput),
                                      QStringLiteral("InputField"))
        .value(QStringLiteral("text"))
        .toString();
}

// The log view's own state: "following" tells whether it keeps to the newest line, "unseen" how
// many lines came while it did not.
QJsonObject LogState(const QJsonObject &dump)
{
    return AutomatedClient::Component(AutomatedClient::Entry(dump, kLogView),
                                      QStringLiteral("LogManager"));
}

// Typed commands go out as typed, each echoed in the log in the muted colour; Up and Down walk
// back through them and forth to the empty draft; Enter keeps the line open for the next one.
TEST_F(PlaySceneEndToEnd, TypedCommandsAreSentEchoedAndWalkedBackThroughHistory)
{
    // The last command holds markup and a non-ASCII character, to show that it is sent unchanged
    // and echoed as text, not drawn as bold.
    const QStringList commands{QStringLiteral("look"),
                               QStringLiteral("north"),
                               QStringLiteral("say <b>好</b>")};
    QByteArray expected;
    for (const QString &command : commands) {
        // "type" also submits the text, so no Return key is sent for these commands. The
        // two-argument arg() fills both places in one pass, so a percent sign in the first value
        // is not taken for a placeholder.
        const QJsonObject typed = client->Ask(
            QStringLiteral(R"({"op":"type","path":"%1","text":"%2"})")
                .arg(kCommandInput, command)
                .toUtf8());
        ASSERT_TRUE(typed.value(QStringLiteral("ok")).toBool())
            << typed.value("error").toString().toStdString();
        // Gathers the exact bytes the server should get: each command in UTF-8 with its line end,
        // in typing order.
        expected += command.toUtf8() + "\r\n";
    }
    for (int i = 0; i < 50 && received.size() < expected.size(); ++i) {
        ASSERT_TRUE(Step(1));
        Receive(20);
    }
    EXPECT_EQ(received, expected) << "every command once, in order, as typed";

    // The third echo is the newest, so the dump that shows it should hold all three.
    const QJsonObject dump = StepUntilShown(QStringLiteral("> say"));
    const std::vector<LogLine> shown = ShownLog(dump);
    for (const QString &command : commands) {
        const auto echo = std::find_if(shown.begin(), shown.end(), [&](const LogLine &l) {
            // The echo is compared from its end, because the time prefix stands before it.
            // Zero-width spaces are taken out first so that they do not break the match; remove()
            // changes its string, hence the copy.
            return QString(l.plain).remove(QChar(0x200B)).endsWith(QStringLiteral("> ") + command);
        });
        ASSERT_NE(echo, shown.end()) << command.toStdString();
        EXPECT_TRUE(echo->text.contains(QLatin1String("<color=#8C877A>")))
            << echo->text.toStdString();
    }
    EXPECT_TRUE(shown.back().plain.contains(QStringLiteral("> say")));

    // Up walks back from the newest; past the oldest it stays; Down returns to the draft.
    const QStringList walk{QStringLiteral("Up"),
                           QStringLiteral("Up"),
                           QStringLiteral("Up"),
                           QStringLiteral("Up"),
                           QStringLiteral("Down"),
                           QStringLiteral("Down"),
                           QStringLiteral("Down")};
    // Expected input after each key. Three times Up gives the third, second and first command, a
    // fourth Up stays on the first, and three times Down passes the second and third to the empty
    // draft.
    const QStringList seen{commands[2], commands[1], commands[0], commands[0],
                           commands[1], commands[2], QString()};
    for (int i = 0; i < walk.size(); ++i) {
        ASSERT_TRUE(client->Ask(QStringLiteral(R"({"op":"key","key":"%1"})").arg(walk[i]).toUtf8())
                        .value(QStringLiteral("ok"))
                        .toBool());
        // A key is handled in the next frame, so each one is stepped and checked before the next
        // is sent.
        ASSERT_TRUE(Step(1));
        EXPECT_EQ(InputText(Dump()), seen[i]) << "after key " << i;
    }
    // A recalled command is sent again by Enter.
    client->Ask(R"({"op":"key","key":"Up"})");
    client->Ask(R"({"op":"key","key":"Return"})");
    // Still holds the three typed commands. Clearing it after the keys loses nothing, since new
    // bytes are read only by Receive() in the loop below.
    received.clear();
    for (int i = 0; i < 50 && !received.endsWith("\r\n"); ++i) {
        ASSERT_TRUE(Step(1));
        Receive(20);
    }
    // The recalled command has to go out exactly as it did the first time, markup included.
    EXPECT_EQ(received, commands[2].toUtf8() + "\r\n");
}

// Scrolled up by the wheel, the log holds still while 200 lines arrive, the control counts
// them, and a tap on it returns to the newest line.
TEST_F(PlaySceneEndToEnd, ScrolledUpTheLogHoldsStillAndCountsWhatArrives)
{
    // Fills the log so that there is something above the newest lines to scroll up to.
    for (int i = 0; i < 60; ++i) {
        Send(QStringLiteral("【旧%1】江湖夜雨十年灯。").arg(i));
    }
    // Called for its waiting only: the wheel must not turn before the last old line is shown, or
    // that line would count as a new arrival.
    StepUntilShown(QStringLiteral("【旧59】"));
    // The wheel turns over the scrolling part of the log, a child of the view that LogState()
    // reads.
    const QJsonObject wheel = client->Ask(
        QStringLiteral(R"({"op":"wheel","path":"%1/Scroll","notches":4})").arg(kLogView).toUtf8());
    ASSERT_TRUE(wheel.value(QStringLiteral("ok")).toBool())
        << wheel.value("error").toString().toStdString();
    ASSERT_TRUE(Step(2));
    const QJsonObject before = Dump();
    // The rest of the test depends on this: while the log still followed the newest line it would
    // move with each arrival.
    ASSERT_FALSE(LogState(before).value(QStringLiteral("following")).toBool());
    // The picture to compare with later, both the texts and their places.
    const std::vector<LogLine> held = ShownLog(before);
    ASSERT_FALSE(held.empty());

    // Sent without stepping in between, so the lines pile up on the connection and reach the log
    // while the client steps below.
    for (int i = 0; i < 200; ++i) {
        Send(QStringLiteral("【新%1】").arg(i));
    }
    QJsonObject after;
    for (int i = 0; i < 600; ++i) {
        ASSERT_TRUE(Step(1));
        after = Dump();
        // Leaves the loop at 200 or more, so that the exact comparison after it can catch a count
        // that went too far.
        if (LogState(after).value(QStringLiteral("unseen")).toInt() >= 200) {
            break;
        }
    }
    EXPECT_EQ(LogState(after).value(QStringLiteral("unseen")).toInt(), 200);
    const std::vector<LogLine> still = ShownLog(after);
    // The sizes must agree before the loop below uses the same index in both lists.
    ASSERT_EQ(still.size(), held.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(still[i].plain, held[i].plain) << "line " << i << " moved";
        // Compared as exact positions: a line that keeps its text but shifts a little also counts
        // as moved.
        EXPECT_DOUBLE_EQ(still[i].top, held[i].top) << "line " << i << " moved";
    }
    const QString jump = kLogView + QStringLiteral("/NewMessages");
    const QJsonObject control = AutomatedClient::Entry(after, jump);
    EXPECT_TRUE(control.value(QStringLiteral("active")).toBool());
    QStringList texts;
    // Collects the text of every component on the label object, so the test does not depend on
    // which kind of component draws it. Those without a text add an empty string.
    for (const QJsonValue &v : AutomatedClient::Entry(after, jump + QStringLiteral("/Text"))
                                   .value(QStringLiteral("components"))
                                   .toArray()) {
        texts << v.toObject().value(QStringLiteral("plainText")).toString();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("新消息 200 ↓"))) << texts.join(',').toStdString();

    ASSERT_TRUE(client->Ask(QStringLiteral(R"({"op":"tap","path":"%1"})").arg(jump).toUtf8())
                    .value(QStringLiteral("ok"))
                    .toBool());
    ASSERT_TRUE(Step(2));
    const QJsonObject back = Dump();
    // The tap must switch following on again and hide the control, not merely scroll down once.
    EXPECT_TRUE(LogState(back).value(QStringLiteral("following")).toBool());
    EXPECT_FALSE(AutomatedClient::Entry(back, jump).value(QStringLiteral("active")).toBool());
    EXPECT_TRUE(ShownLog(back).back().plain.contains(QStringLiteral("【新199】")));
}

} // namespace
