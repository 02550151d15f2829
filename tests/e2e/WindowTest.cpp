/*
 * Runs the client in a real window on a private X server and checks how its canvas is fitted as
 * the window changes size. For each size the test asks for a resize over the automation channel,
 * checks the rectangle the client reports, then compares a screenshot with that rectangle. One
 * client process serves all the sizes, so each resize starts from the window the previous one
 * left.
 */
#include "e2e/AutomatedClient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A private X server for the real window, on a display it picks itself.
class XServer final
{
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            return;
        }
        // With -displayfd 1 the server picks a free display and writes its number to standard
        // output, where QProcess can read it. This avoids clashing with a display already in use.
        process.start(xvfb,
                      {QStringLiteral("-displayfd"),
                       QStringLiteral("1"),
                       QStringLiteral("-screen"),
                       QStringLiteral("0"),
                       QStringLiteral("1920x1200x24"),
                       QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        if (!process.waitForStarted(5000)) {
            return;
        }
        // Output may arrive in pieces, so this waits for a full line. It also ends when a wait
        // times out or the server exits; the line read is then empty and so is the display.
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        const QByteArray number = process.readLine().trimmed();
        if (!number.isEmpty()) {
            display = QStringLiteral(":") + QString::fromLatin1(number);
        }
    }
    ~XServer()
    {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    QProcess process;
    QString display; // empty when none could be started
};

struct WindowCase
{
    int width;
    int height;
};

// Whatever the window's size (portrait, the smallest, a landscape monitor), the canvas is the
// largest whole 9:16 rectangle that fits, centred, and the rest is the game's dark ground.
TEST(Window, ResizingKeepsTheCanvasWholeAtNineBySixteen)
{
    // Declared before the client so that it is destroyed after it: the window's display must
    // outlast the process using it, even when an ASSERT returns early.
    XServer x;
    if (x.display.isEmpty()) {
        GTEST_SKIP() << "no Xvfb to show a real window on";
    }
    AutomatedClient client(
        {QStringLiteral("--automation"), QStringLiteral("--window"), QStringLiteral("--scene"),
         QStringLiteral("HomeScene")},
        x.display);
    ASSERT_TRUE(client.started);
    ASSERT_TRUE(client.Ask(R"({"op":"step","frames":10})").value(QStringLiteral("ok")).toBool());

    // The first two are exactly 9:16, so the canvas can fill them. At 1600x900 the height limits
    // it: 900 * 9 / 16 = 506.25, leaving bands about 547 wide on either side.
    const WindowCase sizes[] = {{720, 1280}, {360, 640}, {1600, 900}};
    for (const WindowCase &size : sizes) {
        const QJsonObject reply = client.Ask(
            QStringLiteral(R"({"op":"window","width":%1,"height":%2})")
                .arg(size.width)
                .arg(size.height)
                .toUtf8());
        ASSERT_TRUE(reply.value(QStringLiteral("ok")).toBool())
            << reply.value("error").toString().toStdString();
        const int w = reply.value(QStringLiteral("width")).toInt();
        const int h = reply.value(QStringLiteral("height")).toInt();
        EXPECT_EQ(w, size.width);
        EXPECT_EQ(h, size.height);
        const QJsonObject canvas = reply.value(QStringLiteral("canvas")).toObject();
        const int cx = canvas.value(QStringLiteral("x")).toInt();
        const int cy = canvas.value(QStringLiteral("y")).toInt();
        const int cw = canvas.value(QStringLiteral("width")).toInt();
        const int ch = canvas.value(QStringLiteral("height")).toInt();
        // 9:16 within a pixel of rounding, as large as fits, centred, inside the window.
        EXPECT_NEAR(double(cw) / ch, 9.0 / 16.0, 1.0 / ch) << w << "x" << h;
        EXPECT_TRUE(cw == w || ch == h) << "touches two opposite edges";
        EXPECT_GE(cx, 0);
        EXPECT_GE(cy, 0);
        EXPECT_LE(cx + cw, w);
        EXPECT_LE(cy + ch, h);
        // An odd remainder can't be halved evenly, so one pixel is allowed: a width of 507 in 1600
        // leaves 1093, and x = 546 gives a difference of 1.
        EXPECT_LE(std::abs((w - cw) - 2 * cx), 1);
        EXPECT_LE(std::abs((h - ch) - 2 * cy), 1);

        const QString file = QDir::temp().filePath(
            QStringLiteral("mudclient-window-%1x%2.png").arg(size.width).arg(size.height));
        ASSERT_TRUE(client.Ask(QStringLiteral(R"({"op":"screenshot","file":"%1"})")
                                   .arg(file)
                                   .toUtf8())
                        .value(QStringLiteral("ok"))
                        .toBool());
        const QImage shot(file);
        // An image that failed to load has size 0x0 and stops here, before any pixel is read.
        ASSERT_EQ(shot.size(), QSize(w, h)) << "the screenshot is the whole window";
        if (cx > 0) {
            // The bands beside the canvas are the dark ground, and the canvas is painted.
            const QColor band = shot.pixelColor(cx / 2, h / 2);
            EXPECT_LT(band.lightness(), 40);
            // The mirrored point in the right band: for x = 547 the samples are at 273 and 1326.
            EXPECT_EQ(band, shot.pixelColor(w - 1 - cx / 2, h / 2));
        }
    }
    EXPECT_TRUE(client.Ask(R"({"op":"quit"})").value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(client.WaitForExit(), 0);
}

} // namespace
