/*
 * Checks the wait_for command, which steps frames at real-time pace until an object is active,
 * inactive, gone or showing a text, or until its timeout. Each table row names a command, the
 * expected outcome and optionally a change made by a QTimer while the command is running. Execute
 * does not return until the wait is over, so that timer can fire only because the wait itself
 * pumps events. The parameterised test then compares the reply with the engine's frame count and
 * with a wall clock.
 */
#include "platform/automation/AutomationChannel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RichTextLabel.h"

#include <functional>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

using Platform::AutomationChannel;
using Platform::Engine;
using Platform::RichTextLabel;
using Platform::ScreenObject;

// The scene every case starts from: Canvas/Panel (active) with a label reading "准备",
// Canvas/Hidden (inactive).
struct WaitScene
{
    ScreenObject *canvas = nullptr;
    ScreenObject *panel = nullptr;
    ScreenObject *hidden = nullptr;
    RichTextLabel *label = nullptr;
};

struct WaitForCase
{
    const char *name;
    const char *command;
    // What changes by itself after `laterMs` of real time, as a reply from another process
    // would: nothing when empty. The frames stepped instantly could never see it.
    std::function<void(Engine &, WaitScene &)> later;
    // Used only when the row has a change to make, and must be well below the command's timeout.
    int laterMs;
    bool ok;
    const char *error;  // part of the error message when not ok
    bool needsRealTime; // the condition only holds once `later` ran
};

// In the rows with a later change, 150 ms is about 9 frames at 60 per second, long enough to need
// real stepping and far from the 5 s limit. Text matches on a part: "准" is found in "准备". The rows
// that must fail use 0.25 s to stay quick, and their messages name the state last seen, such as
// inactive or no such path.
const WaitForCase kCases[] = {
    {"AlreadyActive",
     R"({"op":"wait_for","path":"Canvas/Panel","timeout":2})",
     {},
     0,
     true,
     "",
     false},
    {"AlreadyShowsText",
     R"({"op":"wait_for","path":"Canvas/Panel","text":"准","timeout":2})",
     {},
     0,
     true,
     "",
     false},
    {"InactiveIsEnoughWhenActiveIsFalse",
     R"({"op":"wait_for","path":"Canvas/Hidden","active":false,"timeout":2})",
     {},
     0,
     true,
     "",
     false},
    {"BecomesActiveLater",
     R"({"op":"wait_for","path":"Canvas/Hidden","timeout":5})",
     [](Engine &, WaitScene &s) { s.hidden->SetActive(true); },
     150,
     true,
     "",
     true},
    {"IsCreatedLater",
     R"({"op":"wait_for","path":"Canvas/Reply","timeout":5})",
     [](Engine &, WaitScene &s) { ScreenObject::Create(QStringLiteral("Reply"), s.canvas); },
     150,
     true,
     "",
     true},
    {"TextArrivesLaterInAChild",
     R"({"op":"wait_for","path":"Canvas","text":"扬州","timeout":5})",
     [](Engine &, WaitScene &s) {
         // The label sits on Panel while the command names Canvas, so the search must go down into
         // children. The awaited text is only the end of the sentence and stands inside a colour
         // tag.
         s.label->SetText(QStringLiteral("<color=#ff0>欢迎来到扬州</color>"));
     },
     150,
     true,
     "",
     true},
    {"GoneWhenDestroyed",
     R"({"op":"wait_for","path":"Canvas/Panel","gone":true,"timeout":5})",
     [](Engine &engine, WaitScene &s) { engine.Destroy(s.panel); },
     150,
     true,
     "",
     true},
    {"GoneWhenHidden",
     R"({"op":"wait_for","path":"Canvas/Panel","gone":true,"timeout":5})",
     [](Engine &, WaitScene &s) { s.panel->SetActive(false); },
     150,
     true,
     "",
     true},
    {"NeverActive",
     R"({"op":"wait_for","path":"Canvas/Hidden","timeout":0.25})",
     {},
     0,
     false,
     "timed out after 0.25 s waiting for Canvas/Hidden to be active (now: inactive)",
     false},
    {"NeverThere",
     R"({"op":"wait_for","path":"Canvas/Reply","timeout":0.25})",
     {},
     0,
     false,
     "waiting for Canvas/Reply to be active (now: no such path)",
     false},
    {"NeverShowsText",
     R"({"op":"wait_for","path":"Canvas/Panel","text":"扬州","timeout":0.25})",
     {},
     0,
     false,
     "waiting for Canvas/Panel to be active showing \"扬州\" (now: 准备)",
     false},
    {"NeverGone",
     R"({"op":"wait_for","path":"Canvas/Panel","gone":true,"timeout":0.25})",
     {},
     0,
     false,
     "waiting for Canvas/Panel to be gone",
     false},
};

class AutomationWaitFor : public ::testing::TestWithParam<WaitForCase>
{
};

// Starts the timer, then blocks in Execute. A wait that stepped its frames without letting real
// time pass would reach its limit before the timer could fire.
TEST_P(AutomationWaitFor, StepsFramesInRealTimeUntilTheConditionHolds)
{
    const WaitForCase &c = GetParam();
    Engine engine;
    WaitScene scene;
    scene.canvas = ScreenObject::Create(QStringLiteral("Canvas"));
    scene.panel = ScreenObject::Create(QStringLiteral("Panel"), scene.canvas);
    scene.label = scene.panel->AddComponent<RichTextLabel>();
    scene.label->SetText(QStringLiteral("准备"));
    scene.hidden = ScreenObject::Create(QStringLiteral("Hidden"), scene.canvas);
    scene.hidden->SetActive(false);
    AutomationChannel channel(engine);

    bool laterRan = false;
    QTimer timer;
    // An empty function converts to false, so rows without a change start no timer.
    if (c.later) {
        timer.setSingleShot(true);
        // The lambda holds references to locals of this test, which stay alive because Execute
        // returns before they go out of scope.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            c.later(engine, scene);
            laterRan = true;
        });
        timer.start(c.laterMs);
    }

    QElapsedTimer clock;
    clock.start();
    const QJsonObject reply = QJsonDocument::fromJson(channel.Execute(c.command)).object();
    // Measured around the whole call, so it is never shorter than the wait itself. For 0.25 s the
    // frame limit below is 15 plus 2 of slack.
    const double realSeconds = double(clock.elapsed()) / 1000;

    EXPECT_EQ(reply.value("op"), QJsonValue("wait_for"));
    ASSERT_EQ(reply.value("ok").toBool(), c.ok) << QJsonDocument(reply).toJson().constData();
    // The default of -1 makes a reply without "frames" fail the comparison, where 0 could pass for
    // a wait that stepped nothing.
    const int frames = reply.value("frames").toInt(-1);
    EXPECT_EQ(frames, int(engine.frameCount())) << "the reply counts the frames stepped";
    // Paced at 60 frames per real second: never more frames than the real time allows.
    EXPECT_LE(frames, int(realSeconds * 60) + 2);
    if (c.ok) {
        // A condition that held from the start must be answered before any change, and one that
        // needed the change cannot succeed without it.
        EXPECT_EQ(laterRan, c.needsRealTime);
        if (!c.needsRealTime) {
            EXPECT_EQ(frames, 0) << "a condition that already holds steps no frame";
        } else {
            EXPECT_GE(frames, 1);
        }
    } else {
        // Matched anywhere in the message, so a row may leave out the "timed out after" part.
        EXPECT_TRUE(reply.value("error").toString().contains(QString::fromUtf8(c.error)))
            << reply.value("error").toString().toStdString();
        EXPECT_GE(realSeconds, 0.25) << "the whole timeout was given";
        EXPECT_GE(frames, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions,
                         AutomationWaitFor,
                         ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AutomationWaitFor, AnObjectDueForDestructionIsAlreadyGone)
{
    // A closed popup lingers until the end of the frame; no script should wait on it.
    Engine engine;
    ScreenObject *canvas = ScreenObject::Create(QStringLiteral("Canvas"));
    ScreenObject *popup = ScreenObject::Create(QStringLiteral("登录(Clone)"), canvas);
    AutomationChannel channel(engine);
    // Destroy comes before the wait here, unlike in the GoneWhenDestroyed row, and no frame runs
    // in between. Zero frames in the reply means the pending object already counted as gone.
    engine.Destroy(popup);
    // The raw string needs its own delimiter x, because the name ends in a bracket followed by a
    // quote, which would close a plain raw string early.
    const QJsonObject reply
        = QJsonDocument::fromJson(
              channel.Execute(
                  R"x({"op":"wait_for","path":"Canvas/登录(Clone)","gone":true,"timeout":2})x"))
              .object();
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_EQ(reply.value("frames").toInt(), 0);
}

} // namespace
