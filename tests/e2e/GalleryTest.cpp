/*
 * Runs the real client on its gallery scene in two ways and judges it from outside. The first test
 * starts a one-shot process that writes a screenshot and exits, then counts coloured pixels in the
 * picture. The second keeps one client running and sends it JSON commands, reading back the status
 * label after each control is used. Its steps share that client, so a check may rest on what an
 * earlier step left behind.
 */
#include "e2e/AutomatedClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Counts pixels of clearly red, green, blue and yellow hue in a region: text drawn in colours.
struct HueCounts
{
    int red = 0;
    int green = 0;
    int blue = 0;
    int yellow = 0;
};

// Both loops include the far edge because QRect::bottom() and right() name the last row and column
// inside the rectangle. The hue bands, in degrees, leave gaps, so an in-between colour counts for
// none: hue 50 adds one to yellow, hue 80 adds nothing.
HueCounts CountHues(const QImage &image, const QRect &region)
{
    HueCounts counts;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.saturation() < 120 || c.value() < 120) {
                continue; // the grey panel, white and anti-aliased edges
            }
            const int hue = c.hue();
            // Red lies across the 0/360 seam, so hues 350 and 10 both count. A colourless pixel
            // has hue -1, which would pass as red here had the saturation test not dropped it
            // first.
            counts.red += hue < 15 || hue > 345;
            counts.yellow += hue >= 40 && hue <= 60;
            counts.green += hue >= 100 && hue <= 150;
            counts.blue += hue >= 200 && hue <= 240;
        }
    }
    return counts;
}

TEST(Gallery, ScreenshotShowsTheParagraphInSeveralColours)
{
    QTemporaryDir out;
    const QString shot = QDir(out.path()).filePath(QStringLiteral("gallery.png"));
    QProcess process;
    // The child gets exactly the environment it is given, so the system's is copied before the one
    // variable is added. The offscreen platform lets Qt draw without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(TestSupport::BinaryPath(QStringLiteral("mudclient")),
                  {QStringLiteral("--data-dir"),
                   out.path(),
                   QStringLiteral("--scene"),
                   QStringLiteral("gallery"),
                   QStringLiteral("--frames"),
                   QStringLiteral("10"),
                   QStringLiteral("--screenshot"),
                   shot});
    // This is false on a timeout and also if the program could not start; the exit code below
    // means something only after a normal finish.
    ASSERT_TRUE(process.waitForFinished(AutomatedClient::REPLY_MS));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();

    QImage image;
    ASSERT_TRUE(image.load(shot, "PNG")) << "a PNG file";
    EXPECT_EQ(image.size(), QSize(1080, 1920)) << "the portrait phone layout";
    // The paragraph's box: below the title, above the buttons.
    const HueCounts paragraph = CountHues(image, QRect(40, 140, 1000, 420));
    // The box holds 420,000 pixels, so over 100 of a hue asks only that the colour is present, not
    // how much text has it.
    EXPECT_GT(paragraph.red, 100);
    EXPECT_GT(paragraph.green, 100);
    EXPECT_GT(paragraph.blue, 100);
    EXPECT_GT(paragraph.yellow, 100) << "the link and the highlight";
}

TEST(Gallery, AutomationDrivesEveryKindOfControl)
{
    AutomatedClient client(
        {QStringLiteral("--automation"), QStringLiteral("--scene"), QStringLiteral("gallery")});
    ASSERT_TRUE(client.started);
    ASSERT_EQ(client.Ask(R"({"op":"step","frames":2})").value("ok"), QJsonValue(true));

    // Takes a fresh dump at each call, so it shows the label as the last command left it.
    auto status = [&client] {
        const QJsonObject dump = client.Ask(R"({"op":"dump","path":"Gallery/Status/Label"})");
        return AutomatedClient::Component(
                   AutomatedClient::Entry(dump, QStringLiteral("Gallery/Status/Label")),
                   QStringLiteral("RichTextLabel"))
            .value("plainText")
            .toString();
    };
    auto ok = [](const QJsonObject &reply) {
        EXPECT_EQ(reply.value("ok"), QJsonValue(true))
            << reply.value("error").toString().toStdString();
        return reply;
    };

    const QJsonObject dump = client.Ask(R"({"op":"dump"})");
    EXPECT_EQ(dump.value("scene").toString(), QStringLiteral("gallery"));
    const QJsonObject paragraph = AutomatedClient::Component(
        AutomatedClient::Entry(dump, QStringLiteral("Gallery/Paragraph")),
        QStringLiteral("RichTextLabel"));
    EXPECT_TRUE(paragraph.value("text").toString().contains(QStringLiteral("<link=\"north\">")));
    EXPECT_TRUE(paragraph.value("plainText").toString().contains(QStringLiteral("向北走")));
    EXPECT_TRUE(paragraph.value("plainText").toString().contains(QStringLiteral("<img src=x>")))
        << "an unknown tag is shown as written";
    const QJsonObject okButton = AutomatedClient::Entry(dump, QStringLiteral("Gallery/OkButton"));
    EXPECT_EQ(okButton.value("rect").toObject().value("width").toDouble(), 320);
    EXPECT_EQ(status(), QStringLiteral("就绪"));

    ok(client.Ask(R"({"op":"tap","path":"Gallery/OkButton"})"));
    EXPECT_EQ(status(), QStringLiteral("点击了 确定"));

    // The command itself is still answered with ok; only the label, unchanged from the tap before,
    // shows that the button ignored it.
    ok(client.Ask(R"({"op":"tap","path":"Gallery/DisabledButton"})"));
    EXPECT_EQ(status(), QStringLiteral("点击了 确定")) << "a disabled button does nothing";

    ok(client.Ask(R"({"op":"tap_link","path":"Gallery/Paragraph","link":"north"})"));
    EXPECT_EQ(status(), QStringLiteral("链接: north"));

    ok(client.Ask(R"({"op":"tap","path":"Gallery/Toggles/Toggle1"})"));
    EXPECT_EQ(status(), QStringLiteral("频道: 聊天"));

    ok(client.Ask(R"({"op":"type","path":"Gallery/NameInput","text":"张三丰"})"));
    EXPECT_EQ(status(), QStringLiteral("名字: 张三丰"));
    const QJsonObject input = AutomatedClient::Component(
        AutomatedClient::Entry(client.Ask(R"({"op":"dump","path":"Gallery/NameInput"})"),
                               QStringLiteral("Gallery/NameInput")),
        QStringLiteral("InputField"));
    EXPECT_EQ(input.value("text").toString(), QStringLiteral("张三丰"));

    // A missing position reads as -1, which fails the checks below; the usual default of 0 would
    // pass both checks made after the drag.
    auto scrollPosition = [&client] {
        return AutomatedClient::Component(
                   AutomatedClient::Entry(
                       client.Ask(R"({"op":"dump","path":"Gallery/ScrollView"})"),
                       QStringLiteral("Gallery/ScrollView")),
                   QStringLiteral("ScrollRect"))
            .value("verticalNormalizedPosition")
            .toDouble(-1);
    };
    EXPECT_DOUBLE_EQ(scrollPosition(), 1) << "the list starts at its top";
    ok(client.Ask(R"({"op":"drag","path":"Gallery/ScrollView","dx":0,"dy":300})"));
    // Gives the list time to settle, so that the position is not read in the middle of a spring
    // back.
    ok(client.Ask(R"({"op":"wait","seconds":1})"));
    const double afterDrag = scrollPosition();
    EXPECT_LT(afterDrag, 0.9) << "dragging up shows rows further down";
    EXPECT_GT(afterDrag, -0.01) << "an elastic end springs back";

    QTemporaryDir out;
    const QString shot = QDir(out.path()).filePath(QStringLiteral("after.png"));
    ok(client.Ask(QStringLiteral(R"({"op":"screenshot","file":"%1"})").arg(shot).toUtf8()));
    EXPECT_FALSE(QImage(shot).isNull());
    // A folder that cannot exist: its parent is a file.
    const QString blocker = QDir(out.path()).filePath(QStringLiteral("file"));
    // The temporary QFile closes at the end of the statement, leaving an empty file that the next
    // path treats as a folder.
    QFile(blocker).open(QIODevice::WriteOnly);
    // Not passed through ok(), since a refusal is expected here; the quit below then shows that
    // the client still answers after it.
    const QJsonObject failed = client.Ask(
        QStringLiteral(R"({"op":"screenshot","file":"%1/x.png"})").arg(blocker).toUtf8());
    EXPECT_EQ(failed.value("ok"), QJsonValue(false));
    EXPECT_TRUE(failed.value("error").toString().startsWith(QLatin1String("screenshot failed")));

    ok(client.Ask(R"({"op":"quit"})"));
    EXPECT_EQ(client.WaitForExit(), 0);
}

} // namespace
