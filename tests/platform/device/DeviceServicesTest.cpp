/*
 * Exercises the device services on a desktop machine: hashing, random numbers, host names, the
 * clipboard, opening web addresses, device readings and the Android bridge. Most tests run a table
 * of inputs through static calls and compare the results. The URL opener and the device reading go
 * through a replaceable implementation held for the whole process, so those tests call Install
 * with null at their end rather than leave their changes to later tests.
 */
#include "platform/device/AndroidBridge.h"
#include "platform/device/Clipboard.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/HostInfo.h"
#include "platform/device/Md5.h"
#include "platform/device/RandomSource.h"
#include "platform/device/UrlOpener.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>
#include <vector>

#include <QFile>
#include <QRegularExpression>

using namespace Platform;

// The non-ASCII rows pin the encoding: the digest is taken over the UTF-8 bytes, so hashing the
// UTF-16 units or a local code page would give other digits. Upper case must differ in the letters
// alone, hence one stored digest serves both checks.
TEST(Md5, HexOfUtf8InBothCases)
{
    struct Case
    {
        QString text;
        const char *lower;
    };
    const Case cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                          {"a", "0cc175b9c0f1b6a831c399e269772661"},
                          {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
                          {"用户名║密码", "dd652aec67286682847b58ee3cb6dce1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lower);
        EXPECT_EQ(Md5::Hex(c.text, Md5::LetterCase::Lower), QString(c.lower));
        EXPECT_EQ(Md5::Hex(c.text, Md5::LetterCase::Upper), QString(c.lower).toUpper());
    }
    // The letter is a single byte in UTF-8, so hashing raw bytes must give the same digest as
    // hashing the text above.
    EXPECT_EQ(Md5::HexOfBytes(QByteArray("a"), Md5::LetterCase::Lower),
              "0cc175b9c0f1b6a831c399e269772661");
}

TEST(RandomSource, IntegersCoverTheWholeClosedRangeEvenly)
{
    struct Case
    {
        int lo;
        int hi;
    };
    for (const Case c : {Case{0, 9}, Case{-3, 3}, Case{5, 5}, Case{65, 90}}) {
        SCOPED_TRACE(c.lo);
        // One counter for each value of the closed range: -3 to 3 needs 3 - (-3) + 1 = 7, and 5 to
        // 5 needs one.
        std::vector<int> counts(std::size_t(c.hi - c.lo + 1), 0);
        const int draws = 2000 * int(counts.size());
        for (int i = 0; i < draws; ++i) {
            const int v = RandomSource::Int(c.lo, c.hi);
            // These two checks must abort the test rather than just report, because v - lo is used
            // as an index right after them.
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            ++counts[std::size_t(v - c.lo)];
        }
        // With 2000 draws per value each count should be near 2000, with a standard deviation of
        // at most about 44. The limits lie 400 away, some nine deviations, so a uniform source
        // practically never fails here, while one that misses an end does at once.
        for (const int n : counts) {
            EXPECT_GT(n, 1600) << "both ends are reachable and no value is starved";
            EXPECT_LT(n, 2400);
        }
    }
    EXPECT_EQ(RandomSource::Int(7, 3), 7) << "an empty range gives its low end";
}

TEST(RandomSource, DoublesStayInTheHalfOpenRangeAndSeedsRepeat)
{
    for (int i = 0; i < 10000; ++i) {
        const double v = RandomSource::Double();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        const double w = RandomSource::Double(-2.0, 3.0);
        ASSERT_GE(w, -2.0);
        ASSERT_LT(w, 3.0);
    }
    // Equal bounds leave the half-open range empty; the low bound comes back, as it does for
    // integers.
    EXPECT_EQ(RandomSource::Double(4.0, 4.0), 4.0);
    // Replaying a seed works only if the draws are repeated in the same order, an integer and then
    // a double. The wide integer range makes a chance match between unrelated sequences about one
    // in a billion.
    RandomSource::SetSeed(42);
    const int a = RandomSource::Int(0, 1 << 30);
    const double b = RandomSource::Double();
    RandomSource::SetSeed(42);
    EXPECT_EQ(RandomSource::Int(0, 1 << 30), a);
    EXPECT_EQ(RandomSource::Double(), b);
}

TEST(HostInfo, NamesAndAddresses)
{
    EXPECT_FALSE(HostInfo::LocalHostName().isEmpty());
    const QList<QHostAddress> loopback = HostInfo::Addresses("localhost");
    // Which of the two loopback addresses is listed depends on how the machine resolves the name,
    // so either one will do.
    EXPECT_TRUE(loopback.contains(QHostAddress(QHostAddress::LocalHost))
                || loopback.contains(QHostAddress(QHostAddress::LocalHostIPv6)));
    // The .invalid domain is reserved and never resolves, so this tests a failed lookup without
    // relying on a real host. Failure shows as an empty list.
    EXPECT_TRUE(HostInfo::Addresses("no-such-host.invalid").isEmpty());
    EXPECT_TRUE(HostInfo::Addresses("").isEmpty());
    EXPECT_TRUE(QHostAddress(HostInfo::LocalIPv4()).protocol() == QAbstractSocket::IPv4Protocol);
}

// The choice is tested on given lists, apart from the network of the machine. List order decides:
// with two IPv4 entries the first is taken, and a list without any, empty or all IPv6, yields the
// loopback address.
TEST(HostInfo, FirstIPv4SkipsIPv6AndDefaultsToLoopback)
{
    struct Case
    {
        const char *name;
        QList<QHostAddress> addresses;
        QString expected;
    };
    const Case cases[] = {
        {"none", {}, "127.0.0.1"},
        {"only IPv6", {QHostAddress("fe80::1"), QHostAddress("::1")}, "127.0.0.1"},
        {"IPv6 first", {QHostAddress("2001:db8::5"), QHostAddress("192.168.1.20")}, "192.168.1.20"},
        {"two IPv4", {QHostAddress("10.0.0.2"), QHostAddress("10.0.0.3")}, "10.0.0.2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostInfo::FirstIPv4(c.addresses), c.expected);
    }
}

TEST(Clipboard, TextRoundTripsThroughTheSystemClipboard)
{
    EXPECT_EQ(Clipboard::CurrentSource(), Clipboard::Source::System);
    for (const QString &text : {QStringLiteral("复制的文字 ║ $zj#"), QStringLiteral("")}) {
        Clipboard::SetText(text);
        EXPECT_EQ(Clipboard::Text(), text);
    }
}

namespace {

// Records instead of launching a browser, which does not exist on a test machine.
class RecordingOpener final : public UrlOpener
{
public:
    // The list is borrowed and belongs to the test, so it has to outlive this opener.
    explicit RecordingOpener(QList<QUrl> *opened) : _opened(opened) {}
    bool OpenUrl(const QUrl &url) override
    {
        _opened->append(url);
        return true;
    }

private:
    QList<QUrl> *_opened;
};

} // namespace

// An address passes if its scheme is http or https in either letter case and it names a host; the
// bare scheme is refused. A refused address must return false and also leave the recorded list as
// long as it was.
TEST(UrlOpener, OnlyWebAddressesReachTheHandler)
{
    QList<QUrl> opened;
    UrlOpener::Install(std::make_unique<RecordingOpener>(&opened));
    struct Case
    {
        const char *url;
        bool accepted;
    };
    const Case cases[] = {{"https://www.taptap.cn/app/1?x=1", true},
                          {"HTTP://example.com/", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"http://", false},
                          {"not an address", false},
                          {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const qsizetype before = opened.size();
        EXPECT_EQ(UrlOpener::Open(QString::fromUtf8(c.url)), c.accepted);
        EXPECT_EQ(opened.size(), before + (c.accepted ? 1 : 0));
    }
    EXPECT_EQ(opened.first(), QUrl("https://www.taptap.cn/app/1?x=1"));
    // Called while the list is still in scope, since the installed recorder points at it.
    UrlOpener::Install(nullptr);
}

TEST(DeviceInfo, DesktopReadingsAndClampedQuality)
{
    DeviceInfo &device = DeviceInfo::Current();
    EXPECT_GE(device.ProcessorCount(), 1);
    EXPECT_FALSE(device.OperatingSystem().isEmpty());
    EXPECT_FALSE(device.DeviceModel().isEmpty());
    EXPECT_EQ(device.GraphicsDeviceName(), "offscreen");
    QFile meminfo("/proc/meminfo");
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const auto match = QRegularExpression(R"(MemTotal:\s+(\d+))").match(meminfo.readAll());
    ASSERT_TRUE(match.hasMatch());
    // The kernel gives MemTotal in units of 1024 bytes, so dividing by 1024 gives whole megabytes,
    // rounded down: 16000000 becomes 15625. This check needs a system that has /proc/meminfo.
    EXPECT_EQ(device.SystemMemoryMB(), int(match.captured(1).toLongLong() / 1024));

    EXPECT_EQ(device.QualityLevel(), DeviceInfo::MAX_QUALITY_LEVEL);
    // Out-of-range levels are moved to the nearest end instead of being refused: -4 becomes 0 and
    // 9 becomes 2.
    for (const auto &[asked, kept] : {std::pair{0, 0}, {1, 1}, {-4, 0}, {9, 2}}) {
        device.SetQualityLevel(asked);
        EXPECT_EQ(device.QualityLevel(), kept);
    }
    // The setting is read through a second call to Current to show that both calls reach one
    // shared device.
    device.SetVSync(false);
    EXPECT_FALSE(DeviceInfo::Current().VSync());
    // Drops the changed device. The reference taken at the top is not used from here on; Current
    // is asked again and gives a device with default settings.
    DeviceInfo::Install(nullptr);
    EXPECT_TRUE(DeviceInfo::Current().VSync()) << "a fresh desktop device";
}

// Off Android, calls return false and put the reason in the error string. A caller that does not
// want the reason may pass null, as the last call does.
TEST(AndroidBridge, DesktopBridgeSaysItIsNotOnAndroid)
{
    AndroidBridge &bridge = AndroidBridge::Current();
    EXPECT_FALSE(bridge.IsAndroid());
    QString error;
    EXPECT_FALSE(bridge.CallStaticWithActivity("com.example.Service", "start", &error));
    EXPECT_EQ(error, "Not running on Android");
    // Emptied so that the next check cannot pass on the text left by the first call.
    error.clear();
    EXPECT_FALSE(bridge.CallOnBoundService("svc", "notify", {"t", "c"}, &error));
    EXPECT_EQ(error, "Not running on Android");
    EXPECT_FALSE(bridge.CallStaticWithActivity("a.B", "c", nullptr));
}
