/*
 * Runs the client twice on one data folder and follows a new player through the first-run guide to
 * the announcements popup, whose pages come from a local world process. WriteConfig points the
 * content service at that world, and ClientRun wraps AutomatedClient with the waits, taps, dumps
 * and screenshots the test is made of. The second run depends on what the first one left in the
 * folder: it checks that the guide stays away.
 */
#include "WorldProcess.h"
#include "e2e/AutomatedClient.h"

#include <gtest/gtest.h>
#include <set>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Prefixes end in a slash so that a child's name can be appended; kAvatar and kView are whole
// paths.
const QString kMain = QStringLiteral("Canvas/SafeArea/Body/MainPlay/");
const QString kAvatar = kMain + QStringLiteral("StatusBar/MainStatusBar/Avatar");
const QString kSettings = kMain + QStringLiteral("CoverPlan/设置/");
const QString kPopup = kMain + QStringLiteral("CoverPlan/游戏公告/");
const QString kPage = kPopup + QStringLiteral("Content/Page/");
const QString kView = kPage + QStringLiteral("WebView");
const QString kTabs = kPopup + QStringLiteral("Content/Titles/TitleList/");

// The shipped configuration with the content service on the world's port.
QString WriteConfig(const QTemporaryDir &scratch, quint16 contentPort)
{
    QFile shipped(QStringLiteral(MUD_SOURCE_DIR "/config/game.json"));
    if (!shipped.open(QIODevice::ReadOnly)) {
        return {};
    }
    QJsonObject config = QJsonDocument::fromJson(shipped.readAll()).object();
    config.insert(QStringLiteral("_buildEnvironment"), 0);
    QJsonObject development = config.value(QStringLiteral("developmentServer")).toObject();
    development.insert(QStringLiteral("jeecgBootIP"), QStringLiteral("127.0.0.1"));
    development.insert(QStringLiteral("jeecgBootPort"), contentPort);
    // toObject() gave a copy, so the changed record has to be put back or the edits are lost.
    config.insert(QStringLiteral("developmentServer"), development);
    const QString path = scratch.filePath(QStringLiteral("game.json"));
    // The file is flushed and closed when `out` goes out of scope, before a client is started on
    // it. A failed open or write gives an empty path.
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(config).toJson()) > 0
               ? path
               : QString();
}

// One run of the client on the play screen over a silent game server, with a data folder that
// outlives it.
class ClientRun
{
public:
    // Fresh stops AutomatedClient from marking the guide as read, so in the second run only the
    // data folder can keep it away. The --data-dir given here comes after AutomatedClient's own
    // and takes its place.
    ClientRun(const QString &config, const QString &dataDir, quint16 gamePort)
        : client({QStringLiteral("--automation"),
                  QStringLiteral("--config"),
                  config,
                  QStringLiteral("--data-dir"),
                  dataDir,
                  QStringLiteral("--connect"),
                  QStringLiteral("127.0.0.1:%1").arg(gamePort)},
                 QString(),
                 AutomatedClient::FirstRun::Fresh)
    {
    }

    // Each command overwrites `last`, so a reply must be read before the next tap, step or wait;
    // dumps go through Ask and leave it alone.
    bool Do(const QJsonObject &command) { return client.Do(command, &last); }
    bool Tap(const QString &path) { return Do({{"op", "tap"}, {"path", path}}); }
    bool Step(int frames) { return Do({{"op", "step"}, {"frames", frames}}); }
    // Waits, in real time, for an object to be shown.
    bool WaitFor(const QString &path)
    {
        // The 30 s limit equals REPLY_MS, the time Ask waits for a reply, so a longer one needs
        // that raised too. The 30 frames after it, half a second of client time, let an opening
        // animation end before the next tap.
        return Do({{"op", "wait_for"}, {"path", path}, {"timeout", 30}}) && Step(30);
    }
    QJsonObject Component(const QString &path, const QString &kind)
    {
        // A missing object or component gives an empty object, whose values read as 0, false or
        // empty text.
        const QJsonObject dump = client.Ask(R"({"op":"dump"})");
        return AutomatedClient::Component(AutomatedClient::Entry(dump, path), kind);
    }
    bool Exists(const QString &path)
    {
        const QJsonObject dump = client.Ask(R"({"op":"dump"})");
        const QJsonObject entry = AutomatedClient::Entry(dump, path);
        return !entry.isEmpty() && entry.value(QStringLiteral("active")).toBool();
    }
    QImage Shot(const QString &dir, const QString &name)
    {
        const QString file = QDir(dir).filePath(name);
        // A refused command gives a null image, as does a file that cannot be loaded, so one check
        // on the image covers both.
        return Do({{"op", "screenshot"}, {"file", file}}) ? QImage(file) : QImage();
    }

    AutomatedClient client;
    QJsonObject last;
};

// Without MUD_SCREENSHOT_DIR the pictures are deleted with the scratch folder at the end of the
// test.
QString ShotDir(const QTemporaryDir &scratch)
{
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    return dir.isEmpty() ? scratch.path() : dir;
}

TEST(AnnouncementsEndToEnd, GuideOnceThenTwoAnnouncementsLoadInTheRealBrowser)
{
    WorldProcess world;
    ASSERT_TRUE(world.Start()) << world.Output().toStdString();
    QTcpServer game; // the play screen needs a connection, not a game
    // The test never accepts or answers the connection: the system completes it from the listen
    // queue, which is enough for --connect.
    ASSERT_TRUE(game.listen(QHostAddress::LocalHost));
    QTemporaryDir scratch;
    // Declared outside the two blocks, so that the folder survives the first client and reaches
    // the second.
    QTemporaryDir data;
    const QString config = WriteConfig(scratch, world.ContentPort());
    ASSERT_FALSE(config.isEmpty());
    const QString shots = ShotDir(scratch);

    {
        ClientRun run(config, data.path(), game.serverPort());
        ASSERT_TRUE(run.client.started);
        // A fresh data folder: the guide's first page comes up with the play screen.
        ASSERT_TRUE(run.WaitFor(kMain + QStringLiteral("引导1/Content/NextButton")));
        EXPECT_FALSE(run.Shot(shots, QStringLiteral("e2e-guide-1.png")).isNull());
        ASSERT_TRUE(run.Tap(kMain + QStringLiteral("引导1/Content/NextButton")));
        ASSERT_TRUE(run.WaitFor(kMain + QStringLiteral("引导2/Content/NextButton")));
        ASSERT_TRUE(run.Tap(kMain + QStringLiteral("引导2/Content/NextButton")));
        ASSERT_TRUE(run.WaitFor(kMain + QStringLiteral("引导3/Content/NextButton")));
        ASSERT_TRUE(run.Tap(kMain + QStringLiteral("引导3/Content/NextButton")));
        // The last page leads to the spotlight on the avatar; tapping the avatar through the
        // ring opens the settings and ends the spotlight.
        ASSERT_TRUE(run.WaitFor(QStringLiteral("Canvas/TutorialOverlay/Ring")));
        EXPECT_FALSE(run.Shot(shots, QStringLiteral("e2e-spotlight.png")).isNull());
        ASSERT_TRUE(run.Tap(kAvatar));
        // The reply to the tap names the object that took it, which shows that the overlay let the
        // tap through to the avatar.
        EXPECT_EQ(run.last.value(QStringLiteral("hit")).toString(), kAvatar);
        ASSERT_TRUE(run.WaitFor(kSettings + QStringLiteral("Content/UpdateAnnouncementButton")));
        EXPECT_FALSE(run.Exists(QStringLiteral("Canvas/TutorialOverlay/Ring")));

        // 游戏公告: the world's three announcements as tabs, the newest page in the view.
        ASSERT_TRUE(run.Tap(kSettings + QStringLiteral("Content/UpdateAnnouncementButton")));
        ASSERT_TRUE(run.WaitFor(kView + QStringLiteral("/Surface")));
        const QJsonObject screen = run.Component(kMain + QStringLiteral("CoverPlan/游戏公告"),
                                                 QStringLiteral("GameAnnouncement"));
        EXPECT_EQ(screen.value(QStringLiteral("titles")).toArray().size(), 3);
        QJsonObject view = run.Component(kView, QStringLiteral("WebView"));
        EXPECT_EQ(view.value(QStringLiteral("state")).toString(), QStringLiteral("loaded"));
        EXPECT_EQ(view.value(QStringLiteral("title")).toString(),
                  QStringLiteral("冬至活动：雪夜论剑"));
        EXPECT_EQ(view.value(QStringLiteral("statusCode")).toInt(), 200);
        EXPECT_EQ(view.value(QStringLiteral("loadsFinished")).toInt(), 1);

        // The second tab: its page finishes in the same view.
        ASSERT_TRUE(run.Tap(kTabs + QStringLiteral("Tab1")));
        ASSERT_TRUE(run.WaitFor(kView + QStringLiteral("/Surface")));
        view = run.Component(kView, QStringLiteral("WebView"));
        EXPECT_EQ(view.value(QStringLiteral("title")).toString(),
                  QStringLiteral("版本更新：新增门派与主线剧情"));
        // The count going from 1 to 2 shows that the view was kept and not replaced by one with a
        // count of its own.
        EXPECT_EQ(view.value(QStringLiteral("loadsFinished")).toInt(), 2);
        EXPECT_EQ(view.value(QStringLiteral("loadsFailed")).toInt(), 0);
        EXPECT_TRUE(view.value(QStringLiteral("url"))
                        .toString()
                        .endsWith(QStringLiteral("/gonggao/2.html")));

        // The picture: the page (its banner, heading and text) drawn inside the popup.
        const QImage shot = run.Shot(shots, QStringLiteral("e2e-announcement.png"));
        // Stops the test on a null or wrongly sized picture, since the sampling below reads pixels
        // up to x 996 and y 1498.
        ASSERT_EQ(shot.size(), QSize(1080, 1920));
        const QJsonObject surface
            = run.Component(kView + QStringLiteral("/Surface"), QStringLiteral("Image"));
        EXPECT_TRUE(surface.value(QStringLiteral("hasPicture")).toBool());
        std::set<QRgb> colours;
        // Every ninth pixel of the page area both ways: 123 rows of 65, or 7995 samples.
        for (int y = 400; y < 1500; y += 9) {
            for (int x = 420; x < 1000; x += 9) {
                // The mask drops the alpha byte, here and from the qRgb value below, so that
                // colours compare by red, green and blue alone.
                colours.insert(shot.pixel(x, y) & 0xffffff);
            }
        }
        // A blank page would give a handful of colours; a picture and the soft edges of text give
        // far more.
        EXPECT_GT(colours.size(), 60u);
        EXPECT_TRUE(colours.contains(qRgb(0xfb, 0xf7, 0xef) & 0xffffff)) << "the page's own ground";

        // Closed, the popup takes its browser with it, and the client plays on.
        ASSERT_TRUE(run.Tap(kPopup + QStringLiteral("TitleBar/CloseButton")));
        ASSERT_TRUE(
            run.Do({{"op", "wait_for"}, {"path", kPopup}, {"gone", true}, {"timeout", 10}}));
        ASSERT_TRUE(run.Step(30));
        ASSERT_TRUE(run.Tap(kAvatar));
        ASSERT_TRUE(run.WaitFor(kSettings + QStringLiteral("Content/UpdateAnnouncementButton")));
        run.Do({{"op", "quit"}});
        EXPECT_EQ(run.client.WaitForExit(), 0);
    }

    // The same data folder again: the guide was read, it does not come back.
    {
        ClientRun again(config, data.path(), game.serverPort());
        ASSERT_TRUE(again.client.started);
        ASSERT_TRUE(again.WaitFor(kAvatar));
        // One second of frames gives the guide time to appear, so that its absence means
        // something.
        ASSERT_TRUE(again.Step(60));
        EXPECT_FALSE(again.Exists(kMain + QStringLiteral("引导1")));
        again.Do({{"op", "quit"}});
        EXPECT_EQ(again.client.WaitForExit(), 0);
    }
}

} // namespace
