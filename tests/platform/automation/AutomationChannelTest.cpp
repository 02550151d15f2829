/*
 * Sends JSON command lines to an AutomationChannel bound to a real Engine and compares each JSON
 * reply with the frames the engine then counts. Tests of a single answer go through the Command
 * helper and Execute, which hands back the reply directly. The tests about ending the run use
 * Submit with a reply callback and listen for quitRequested, because there the number of replies
 * and signals matters. Each test constructs the Engine before any ScreenObject or channel: Create
 * is handed no engine, and the channel is given a reference to one.
 */
#include "platform/automation/AutomationChannel.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Platform::AutomationChannel;
using Platform::Engine;
using Platform::ScreenObject;

// Counts the Update calls that reach a component, so a test can show that stepping runs the scene
// and does not merely advance the engine's own frame counter.
class FrameCounter final : public Platform::Component
{
public:
    int updates = 0;
    QString KindName() const override { return QStringLiteral("FrameCounter"); }
    void Describe(QJsonObject &out) const override { out.insert("updates", updates); }

protected:
    void Update() override { ++updates; }
};

// Runs one line through Execute and returns the parsed reply. A reply that is no JSON object fails
// the test here but still returns an empty object, so the caller's value() lookups give undefined
// instead of crashing.
QJsonObject Command(AutomationChannel &channel, const QByteArray &line)
{
    const QByteArray reply = channel.Execute(line);
    EXPECT_FALSE(reply.contains('\n')) << "a reply is one line";
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    EXPECT_TRUE(doc.isObject()) << reply.constData();
    return doc.object();
}

struct BadLine
{
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char *name;
    const char *line;
    const char *error; // expected start of the error message
};

// Each row breaks one rule. CutJson lacks just its closing brace. 1e9 is a whole, positive number,
// so TooManyFrames is refused for its size, while 1.5 and -1 are refused for fraction and sign.
// Errors are compared as prefixes, so a row may stop before any detail that follows.
const BadLine kBadLines[] = {
    {"NotJson", "step 3", "malformed line"},
    {"CutJson", R"({"op":"step")", "malformed line"},
    {"Array", "[1,2]", "malformed line"},
    {"NoOp", R"({"frames":3})", "missing op"},
    {"OpNotText", R"({"op":5})", "missing op"},
    {"UnknownOp", R"({"op":"fly"})", "unknown op: fly"},
    {"NegativeFrames", R"({"op":"step","frames":-1})", "bad frames"},
    {"FractionalFrames", R"({"op":"step","frames":1.5})", "bad frames"},
    {"TooManyFrames", R"({"op":"step","frames":1e9})", "bad frames"},
    {"WaitText", R"({"op":"wait","seconds":"2"})", "bad seconds"},
    {"WaitNegative", R"({"op":"wait","seconds":-0.5})", "bad seconds"},
    {"WaitMissing", R"({"op":"wait"})", "bad seconds"},
    {"WaitForNoPath", R"({"op":"wait_for","timeout":1})", "missing path"},
    {"WaitForTimeoutText", R"({"op":"wait_for","path":"Canvas","timeout":"1"})", "bad timeout"},
    {"WaitForTimeoutNegative", R"({"op":"wait_for","path":"Canvas","timeout":-1})", "bad timeout"},
    {"WaitForActiveNotBool", R"({"op":"wait_for","path":"Canvas","active":1})", "bad active"},
    {"WaitForGoneWithText",
     R"({"op":"wait_for","path":"Canvas","gone":true,"text":"x"})",
     "bad text"},
    {"DumpNoSuchPath", R"({"op":"dump","path":"Canvas/Nope"})", "no such path: Canvas/Nope"},
    {"QuitBadCode", R"({"op":"quit","code":"x"})", "bad code"},
};

class AutomationBadLines : public ::testing::TestWithParam<BadLine>
{
};

// Creates Canvas so that the rows naming it have a real object to refer to, and so that in
// DumpNoSuchPath the last part of the path is what cannot be found.
TEST_P(AutomationBadLines, AnswerWithAnErrorAndTheChannelGoesOn)
{
    Engine engine;
    ScreenObject::Create(QStringLiteral("Canvas"));
    AutomationChannel channel(engine);
    const QJsonObject reply = Command(channel, GetParam().line);
    EXPECT_EQ(reply.value("ok"), QJsonValue(false));
    EXPECT_TRUE(reply.value("error").toString().startsWith(QLatin1String(GetParam().error)))
        << reply.value("error").toString().toStdString();
    EXPECT_EQ(engine.frameCount(), 0u) << "a failed command steps no frame";
    EXPECT_FALSE(channel.QuitReceived());

    // Uses the same channel again. The total is exactly 2 only if the failed line left neither
    // frames nor a half-finished command behind.
    const QJsonObject next = Command(channel, R"({"op":"step","frames":2})");
    EXPECT_EQ(next.value("ok"), QJsonValue(true));
    EXPECT_EQ(engine.frameCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Lines,
                         AutomationBadLines,
                         ::testing::ValuesIn(kBadLines),
                         [](const auto &info) { return std::string(info.param.name); });

// Covers the default count, the zero count and the time each frame is worth. The expected totals
// build on each other, so the order of the commands matters.
TEST(AutomationChannel, StepRunsExactlyTheFramesAskedForAtTheTargetRate)
{
    Engine engine;
    auto *counter = ScreenObject::Create(QStringLiteral("Counter"))->AddComponent<FrameCounter>();
    AutomationChannel channel(engine);

    QJsonObject reply = Command(channel, R"({"op":"step","frames":5,"id":7})");
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_EQ(reply.value("op"), QJsonValue("step"));
    EXPECT_EQ(reply.value("id"), QJsonValue(7)) << "the id comes back for matching";
    EXPECT_EQ(reply.value("frame").toInt(), 5);
    EXPECT_EQ(counter->updates, 5);
    // Five frames at the default 60 per second give 5/60, about 0.083 s, however long the test
    // really took.
    EXPECT_NEAR(engine.time(), 5.0 / 60, 1e-9);

    reply = Command(channel, R"({"op":"step"})");
    EXPECT_EQ(counter->updates, 6) << "no count is one frame";
    reply = Command(channel, R"({"op":"step","frames":0})");
    EXPECT_EQ(counter->updates, 6);

    // A new rate applies to later frames only. The six frames already run keep 1/60 s each (0.1 s)
    // and the next three take 1/30 s each (0.1 s), so the sum is 0.2 s.
    engine.SetTargetFrameRate(30);
    reply = Command(channel, R"({"op":"step","frames":3})");
    EXPECT_NEAR(engine.unscaledTime(), 6.0 / 60 + 3.0 / 30, 1e-9);
}

struct WaitCase
{
    double seconds;
    int frames;
};

class AutomationWait : public ::testing::TestWithParam<WaitCase>
{
};

TEST_P(AutomationWait, StepsFramesUntilThatMuchFrameTimePassed)
{
    Engine engine;
    AutomationChannel channel(engine);
    engine.SetTimeScale(0); // a paused game must not make the wait endless
    // arg() writes the number with a decimal point whatever the locale, so 0.5 stays valid JSON.
    const QJsonObject reply
        = Command(channel,
                  QStringLiteral(R"({"op":"wait","seconds":%1})").arg(GetParam().seconds).toUtf8());
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_EQ(reply.value("frames").toInt(), GetParam().frames);
    EXPECT_EQ(int(engine.frameCount()), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Seconds,
                         AutomationWait,
                         ::testing::Values(WaitCase{0, 0},
                                           WaitCase{0.5, 30},
                                           WaitCase{1, 60},
                                           WaitCase{0.01, 1},
                                           WaitCase{0.02, 2}));

// Submits both lines without pumping events in between, so the quit is already dealt with when the
// second line comes in.
TEST(AutomationChannel, QuitAnswersThenEndsTheEngineAndSkipsQueuedCommands)
{
    Engine engine;
    AutomationChannel channel(engine);
    QList<int> quit;
    QObject::connect(&channel, &AutomationChannel::quitRequested, [&quit](int code) {
        quit.append(code);
    });
    QList<QByteArray> replies;
    auto collect = [&replies](const QByteArray &line) { replies.append(line); };

    channel.Submit(R"({"op":"quit","code":3})", collect);
    channel.Submit(R"({"op":"step","frames":4})", collect);

    // The step after quit gets no reply at all, not even an error, so a client must not wait for
    // one. The assertion also guards the index below.
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(replies[0]).object().value("ok"), QJsonValue(true));
    ASSERT_EQ(quit.count(), 1);
    EXPECT_EQ(quit[0], 3);
    EXPECT_TRUE(engine.QuitRequested());
    EXPECT_EQ(engine.frameCount(), 0u);
}

// Ends the engine from inside a frame, as game code would. The countdown must be set above zero:
// with 3 it goes 2, 1, 0 and quits on the third Update, while the default 0 goes to -1 and passes
// the check by.
class QuitAfter final : public Platform::Component
{
public:
    int frames = 0;

protected:
    void Update() override
    {
        if (--frames == 0) {
            Platform::Engine::Current().Quit(0);
        }
    }
};

// No quit command is sent here. The step of 50 breaks off after frame 3, is still answered once,
// and the channel emits quitRequested by itself.
TEST(AutomationChannel, TheGameEndingItselfStopsSteppingAndEndsTheChannel)
{
    Engine engine;
    ScreenObject::Create(QStringLiteral("Quitter"))->AddComponent<QuitAfter>()->frames = 3;
    AutomationChannel channel(engine);
    int quit = 0;
    QObject::connect(&channel, &AutomationChannel::quitRequested, [&quit] { ++quit; });
    QList<QByteArray> replies;
    channel.Submit(R"({"op":"step","frames":50})",
                   [&replies](const QByteArray &line) { replies.append(line); });
    EXPECT_EQ(engine.frameCount(), 3u);
    EXPECT_EQ(replies.size(), 1);
    EXPECT_EQ(quit, 1);
}

// A blank line gives an empty reply instead of an error. A lone carriage return counts as blank
// too, so an empty line with a CRLF ending is harmless.
TEST(AutomationChannel, BlankLinesAreNotCommands)
{
    Engine engine;
    AutomationChannel channel(engine);
    EXPECT_TRUE(channel.Execute("").isEmpty());
    EXPECT_TRUE(channel.Execute("  \r").isEmpty());
}

} // namespace
