/*
 * Runs the foreground service controller against a fake bridge and judges it by two traces: the
 * calls that reached the bridge and the messages that were logged. The fixture owns both lists;
 * its log listener fills one, and the bridge writes into the other through a pointer. A bridge has
 * to be installed before frames are stepped or a notification is sent, because that is when calls
 * reach it. Teardown detaches the bridge and the listener while the lists still exist.
 */
#include "device/ForegroundServiceController.h"
#include "device/ServiceConnectionProxy.h"
#include "platform/device/AndroidBridge.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

#include <QStringList>

using Platform::Engine;
using Platform::ScreenObject;
using Service::ForegroundServiceController;
using Service::ServiceConnectionProxy;

namespace {

// The Android side cannot run here: a bridge that says it is on Android and records the calls.
class RecordingBridge final : public Platform::AndroidBridge
{
public:
    // The bridge is moved into Install, so the test keeps no handle on it. The list is borrowed
    // from the fixture instead, and must outlive the installed bridge.
    explicit RecordingBridge(QStringList *calls, bool fail) : _calls(calls), _fail(fail) {}
    [[nodiscard]] bool IsAndroid() const override { return true; }
    bool
    CallStaticWithActivity(const QString &className, const QString &method, QString *error) override
    {
        *_calls << className + QLatin1Char('.') + method;
        // The call is already recorded at this point, so a failing start or stop still shows up in
        // the list. The text set here returns in the log after the colon, as in "启动前台服务时出错: no
        // such class".
        if (_fail) {
            *error = QStringLiteral("no such class");
        }
        return !_fail;
    }
    // Succeeds whatever _fail says. Arguments are joined with bare commas, so one that itself
    // holds a comma would read as two in the recorded text.
    bool CallOnBoundService(const QString &serviceName,
                            const QString &method,
                            const QStringList &arguments,
                            QString *error) override
    {
        *_calls << serviceName + QLatin1Char('.') + method + QLatin1Char('(')
                       + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
        Q_UNUSED(error);
        return true;
    }

private:
    QStringList *_calls;
    bool _fail;
};

class ForegroundService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Log::SetStderrEnabled(false);
        // The callback captures this and appends to lines, so the handle has to be kept for
        // removal in TearDown.
        _handle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { lines << e.message; });
    }
    void TearDown() override
    {
        Platform::AndroidBridge::Install(nullptr);
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }
    ForegroundServiceController *MakeController()
    {
        return ScreenObject::Create("ForegroundService")
            ->AddComponent<ForegroundServiceController>();
    }

    // Declared first and so destroyed last, after both lists. By then TearDown has detached
    // everything that writes to them.
    Engine engine;
    QStringList lines;
    QStringList calls;

private:
    int _handle = 0;
};

TEST_F(ForegroundService, OffAndroidTheControllerDoesNothing)
{
    ForegroundServiceController *controller = MakeController();
    TestSupport::StepFrames(engine, 2);
    controller->StopForegroundService();
    EXPECT_FALSE(lines.contains(QStringLiteral("前台服务已启动。")));
    EXPECT_TRUE(lines.filter(QStringLiteral("前台服务时出错")).isEmpty());
}

// The texts are UTF-8 literals and are converted with fromUtf8 before comparing. The name becomes
// the test's suffix, so it may hold just letters, digits and underscores.
struct StartCase
{
    const char *name;
    bool fail;
    const char *startLine;
    const char *stopLine;
};

class ForegroundServiceStart : public ForegroundService,
                               public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(ForegroundServiceStart, StartsOnceBeforeTheFirstFrameAndLogsTheOutcome)
{
    const StartCase &c = GetParam();
    Platform::AndroidBridge::Install(std::make_unique<RecordingBridge>(&calls, c.fail));
    ForegroundServiceController *controller = MakeController();
    // Creating the component must not call the bridge yet; the start belongs to the frames stepped
    // next.
    EXPECT_TRUE(calls.isEmpty());
    TestSupport::StepFrames(engine, 3);
    // Comparing the whole list after three frames also catches a start that repeats on later
    // frames.
    EXPECT_EQ(
        calls,
        QStringList{QStringLiteral("cn.tolva.bridgelib.ServiceManager.startForegroundService")});
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.startLine)));
    controller->StopForegroundService();
    EXPECT_EQ(calls.last(),
              QStringLiteral("cn.tolva.bridgelib.ServiceManager.stopForegroundService"));
    EXPECT_TRUE(lines.contains(QString::fromUtf8(c.stopLine)));
}

INSTANTIATE_TEST_SUITE_P(
    Bridge,
    ForegroundServiceStart,
    ::testing::Values(StartCase{"Works", false, "前台服务已启动。", "前台服务已停止。"},
                      StartCase{"Fails",
                                true,
                                "启动前台服务时出错: no such class",
                                "停止前台服务时出错: no such class"}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return info.param.name; });

// Walks one controller through no connection, a connection without a binder, a bound service and a
// lost one. No frames are stepped here.
TEST_F(ForegroundService, NotificationsNeedAConnectionAndABinder)
{
    Platform::AndroidBridge::Install(std::make_unique<RecordingBridge>(&calls, false));
    ForegroundServiceController *controller = MakeController();
    calls.clear();

    controller->SendNotification(QStringLiteral("江湖"), QStringLiteral("有人找你"));
    EXPECT_TRUE(lines.contains(QStringLiteral("ServiceConnection is null")));
    EXPECT_TRUE(calls.isEmpty());

    controller->serviceConnection = std::make_shared<ServiceConnectionProxy>();
    controller->SendNotification(QStringLiteral("江湖"), QStringLiteral("有人找你"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Service binder is null")));
    EXPECT_TRUE(calls.isEmpty());

    controller->serviceConnection->onServiceConnected(QStringLiteral("Svc"),
                                                      QStringLiteral("mud.service"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Service connected")));
    controller->SendNotification(QStringLiteral("江湖"), QStringLiteral("有人找你"));
    // The second argument of onServiceConnected, "mud.service", comes back as the service name in
    // front of the method.
    EXPECT_EQ(calls, QStringList{QStringLiteral("mud.service.sendNotification(江湖,有人找你)")});

    controller->serviceConnection->onServiceDisconnected(QStringLiteral("Svc"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Service disconnected")));
    EXPECT_FALSE(controller->serviceConnection->GetServiceBinder().has_value());
    controller->SendNotification(QStringLiteral("a"), QStringLiteral("b"));
    // The null-binder message is already in lines from the earlier step, so the count shows the
    // refusal: still the one call made while connected.
    EXPECT_EQ(calls.size(), 1);
}

} // namespace
