/*
 * Runs ImageDownloadManager against a scripted local HTTP server and a real cache folder. A test
 * sets the server's replies, builds a cache with MakeCache, and lets RunPass step the engine until
 * the log says the pass is over; then it compares files, requests, log lines and the number of
 * times the completion event was raised. The captured log is both the signal to stop stepping and
 * the record of order. The event is counted after a few further frames, since the log line alone
 * does not prove it was raised.
 */
#include "popups/ImageDownloadManager.h"

#include "account/ScriptedHttpServer.h"
#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/DataFiles.h"
#include "platform/storage/DataFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>

using Platform::Engine;
using Platform::ScreenObject;

namespace {

// Encodes a real picture in memory, so that replies can be decoded as images and compared byte for
// byte with what lands on disk.
QByteArray Picture(const char *format, QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A file that cannot be opened reads as empty bytes, so a comparison with non-empty content also
// fails when the file is missing.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fresh engine with a debug launcher, a clean cache folder and the log captured.
class ImageCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::Log::SetStderrEnabled(false);
        _handle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { lines << e.message; });
        // A file left by an earlier test would count as already downloaded and suppress the
        // request that a test waits for.
        QDir(Platform::DataFolder::FilePath(ImageDownloadManager::FOLDER_NAME)).removeRecursively();
        auto *launcher = ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        auto config = std::make_shared<GameConfig>();
        config->_isDebugMode = true;
        launcher->_gameConfig = config;
    }
    void TearDown() override
    {
        // The listener holds this fixture's address and writes to lines. Members are destroyed in
        // reverse order, lines before engine, so a message logged while the engine shuts down
        // would otherwise reach a dead list.
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }

    // A cache that has not started its pass yet (no frame stepped).
    ImageDownloadManager *MakeCache(std::vector<ImageDownloadManager::ImageMapping> mappings)
    {
        // The scope stays open until the function returns, so the mappings and the listener are in
        // place before the component starts work. Caches made here share one raised counter, which
        // lets a test with two of them see how many completed.
        Engine::ConstructionScope scope;
        auto *cache = ScreenObject::Create(ImageDownloadManager::TEMPLATE_NAME)
                          ->AddComponent<ImageDownloadManager>();
        cache->imageMappings = std::move(mappings);
        cache->OnImagesInitialized.push_back([this] { ++raised; });
        return cache;
    }

    QString Url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.Port()).arg(path);
    }

    // Waits for the line that ends a pass, which is logged even when downloads failed; true
    // therefore means finished, not successful. The lines are kept for the whole test, so a second
    // call would be satisfied by the first pass.
    bool RunPass(ImageDownloadManager *cache)
    {
        Q_UNUSED(cache);
        return TestSupport::StepUntil(engine, [this] {
            return lines.contains(QStringLiteral("所有必要图片检查/下载完成"));
        });
    }

    Engine engine;
    ScriptedHttpServer server;
    QStringList lines;
    int raised = 0;

private:
    int _handle = 0;
};

TEST_F(ImageCache, EmptyListCompletesAtOnceAndRaisesTheEvent)
{
    ImageDownloadManager *cache = MakeCache({});
    ASSERT_TRUE(RunPass(cache));
    TestSupport::StepFrames(engine, 2);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("执行图片下载完成后的逻辑")));
    EXPECT_TRUE(cache->AreAllImagesDownloaded());
}

TEST_F(ImageCache, DownloadsMissingImagesTogetherAndKeepsTheBytesAsSent)
{
    const QByteArray png = Picture("PNG", Qt::red);
    const QByteArray jpeg = Picture("JPG", Qt::blue);
    server.Set(QStringLiteral("/a.png"), 200, png);
    server.Set(QStringLiteral("/b.jpg"), 200, jpeg);
    ImageDownloadManager *cache
        = MakeCache({{QStringLiteral("序章1"), Url(QStringLiteral("/a.png"))},
                     {QStringLiteral("w"), Url(QStringLiteral("/b.jpg"))}});
    ASSERT_TRUE(RunPass(cache));
    TestSupport::StepFrames(engine, 2);

    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(cache->AreAllImagesDownloaded());
    // A JPEG is stored under ".png" all the same, byte for byte.
    const QString jpegPath = cache->GetLocalImagePath(QStringLiteral("w"));
    EXPECT_TRUE(jpegPath.endsWith(QStringLiteral("/DownloadedImages/w.png")));
    EXPECT_EQ(FileBytes(jpegPath), jpeg);
    EXPECT_EQ(FileBytes(cache->GetLocalImagePath(QStringLiteral("序章1"))), png);
    // Looks up the second mapping's request line and compares it with the first save of either
    // image. If nothing was saved, firstSaved stays -1 and the comparison fails, because needed is
    // at least 0.
    const int needed = static_cast<int>(lines.indexOf(QStringLiteral("需要下载图片: w")));
    int firstSaved = -1;
    for (int i = 0; i < lines.size() && firstSaved < 0; ++i) {
        firstSaved = lines[i].startsWith(QStringLiteral("图片已保存: ")) ? i : -1;
    }
    // Both requests start before either reply is saved.
    ASSERT_GE(needed, 0);
    EXPECT_LT(needed, firstSaved);
}

TEST_F(ImageCache, ExistingImagesCostNoRequestEvenWhenTheAddressChanged)
{
    // These bytes are no picture, yet the cache must accept them: a file under the right name is
    // enough, and neither its content nor the new address matters.
    ASSERT_TRUE(Platform::DataFiles::WriteAll(QStringLiteral("DownloadedImages/kept.png"),
                                              QByteArray("old bytes")));
    ImageDownloadManager *cache
        = MakeCache({{QStringLiteral("kept"), Url(QStringLiteral("/new-address.png"))}});
    ASSERT_TRUE(RunPass(cache));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(lines.contains(QStringLiteral("图片已存在: kept")));
    EXPECT_EQ(FileBytes(cache->GetLocalImagePath(QStringLiteral("kept"))), QByteArray("old bytes"));
    TestSupport::StepFrames(engine, 2);
    EXPECT_EQ(raised, 1);
}

// Replies that must leave no file behind, so the image is tried again at the next start.
struct FailureCase
{
    const char *name;
    int status;
    QByteArray body;
    bool serve; // false: the address points at a port where nobody listens
};

class ImageCacheFailures : public ImageCache, public ::testing::WithParamInterface<FailureCase>
{
};

// Two entries share the failing address and the good one comes last, so a failure must neither
// stop the pass nor spare the next entry its own try. The pass still finishes, but a single
// missing image is enough to withhold the event. Two requests for two entries also show that
// nothing is retried within the pass.
TEST_P(ImageCacheFailures, LeaveNoFileAndTheEventUnraised)
{
    const FailureCase &c = GetParam();
    server.Set(QStringLiteral("/bad.png"), c.status, c.body);
    const QString badUrl
        = c.serve ? Url(QStringLiteral("/bad.png")) : QStringLiteral("http://127.0.0.1:1/none.png");
    server.Set(QStringLiteral("/good.png"), 200, Picture("PNG", Qt::green));
    ImageDownloadManager *cache
        = MakeCache({{QStringLiteral("bad"), badUrl},
                     {QStringLiteral("bad2"), badUrl},
                     {QStringLiteral("good"), Url(QStringLiteral("/good.png"))}});
    ASSERT_TRUE(RunPass(cache));
    TestSupport::StepFrames(engine, 2);

    EXPECT_FALSE(cache->IsImageExists(QStringLiteral("bad")));
    EXPECT_FALSE(cache->IsImageExists(QStringLiteral("bad2")));
    EXPECT_TRUE(cache->IsImageExists(QStringLiteral("good")));
    EXPECT_FALSE(QFile::exists(cache->GetLocalImagePath(QStringLiteral("bad"))));
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("部分图片下载失败")));
    // Both failing images were tried in the same pass.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^下载失败: "))).size(), 2);
    if (c.serve) {
        EXPECT_EQ(server.CountFor(QStringLiteral("/bad.png")), 2);
    }
}

// ServerError carries a valid PNG, so the status alone must reject it; NotAPicture has status 200,
// so there the body must. For Refused the status and body go unused, because its address bypasses
// the scripted server.
INSTANTIATE_TEST_SUITE_P(
    Replies,
    ImageCacheFailures,
    ::testing::Values(FailureCase{"NotFound", 404, QByteArray("missing"), true},
                      FailureCase{"ServerError", 500, Picture("PNG", Qt::red), true},
                      FailureCase{"NotAPicture", 200, QByteArray("<html>moved</html>"), true},
                      FailureCase{"EmptyBody", 200, QByteArray(), true},
                      FailureCase{"Refused", 0, QByteArray(), false}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

// The server holds a valid picture, so a refusal can come from the name alone. The download must
// be done on return, with no frame stepped and no request sent. Separators of either kind and the
// bare dot names are refused, while dots inside a name, as in "a..b", are allowed.
TEST_F(ImageCache, NamesThatWouldLeaveTheFolderAreRefused)
{
    server.Set(QStringLiteral("/x.png"), 200, Picture("PNG", Qt::red));
    ImageDownloadManager *cache = MakeCache({});
    TestSupport::StepFrames(engine, 1);
    for (const char *name : {"../escape", "..", ".", "", "sub/dir", "..\\win", "/abs"}) {
        const QString bad = QString::fromUtf8(name);
        SCOPED_TRACE(name);
        EXPECT_FALSE(ImageDownloadManager::IsPlainFileName(bad));
        EXPECT_TRUE(cache->GetLocalImagePath(bad).isEmpty());
        EXPECT_FALSE(cache->IsImageExists(bad));
        auto download = cache->DownloadImage(Url(QStringLiteral("/x.png")), bad);
        ASSERT_TRUE(download->IsDone());
        EXPECT_FALSE(download->succeeded);
    }
    EXPECT_TRUE(server.Requests().empty());
    // From inside the cache folder, "../escape" would resolve to this path, one level up.
    EXPECT_FALSE(QFile::exists(Platform::DataFolder::Path() + QStringLiteral("/escape.png")));
    EXPECT_TRUE(ImageDownloadManager::IsPlainFileName(QStringLiteral("序章12")));
    EXPECT_TRUE(ImageDownloadManager::IsPlainFileName(QStringLiteral("a..b")));
}

TEST_F(ImageCache, PathOfAnImageNeverDownloadedIsGivenAllTheSame)
{
    ImageDownloadManager *cache = MakeCache({});
    // SetUp removed the folder, so its existence here shows that the cache creates it. The path
    // ends in a slash, which lets the file name be appended directly.
    const QString folder = cache->GetImageSavePath();
    EXPECT_EQ(folder, Platform::DataFolder::Path() + QStringLiteral("/DownloadedImages/"));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(cache->GetLocalImagePath(QStringLiteral("序章3")),
              folder + QStringLiteral("序章3.png"));
    EXPECT_FALSE(cache->IsImageExists(QStringLiteral("序章3")));
}

TEST_F(ImageCache, OneLiveInstanceSurvivesSceneLoadsAndASecondDestroysItself)
{
    engine.RegisterScene(QStringLiteral("Next"), [] {});
    ImageDownloadManager *first = MakeCache({});
    // Both caches add to raised, so a final count of 1 covers the duplicate and also a repeated
    // pass after the scene load. The second pointer must not be used once frames have run, because
    // its object is destroyed.
    ImageDownloadManager *second = MakeCache({});
    EXPECT_EQ(ImageDownloadManager::Instance(), first);
    TestSupport::StepFrames(engine, 2);
    EXPECT_EQ(engine.FindComponent<ImageDownloadManager>(), first);
    Q_UNUSED(second);
    ASSERT_TRUE(engine.LoadScene(QStringLiteral("Next")));
    TestSupport::StepFrames(engine, 2);
    EXPECT_EQ(ImageDownloadManager::Instance(), first);
    EXPECT_EQ(raised, 1); // only the live one ran its pass
}

TEST_F(ImageCache, InstanceMakesAnObjectWhenNoneExists)
{
    ImageDownloadManager *made = ImageDownloadManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->Name(), QStringLiteral("ImageDownloadManager"));
    EXPECT_EQ(ImageDownloadManager::Instance(), made);
}

TEST_F(ImageCache, StoryPicturesAreTheTwelveStagesAtTheHost)
{
    // Numbering starts at 1 and the host is given without a trailing slash, as the path is
    // appended with its own.
    const auto pictures = ImageDownloadManager::StoryPictures(QStringLiteral("http://h:1"));
    ASSERT_EQ(pictures.size(), 12u);
    EXPECT_EQ(pictures.front().localFileName, QStringLiteral("序章1"));
    EXPECT_EQ(pictures.back().remoteUrl, QStringLiteral("http://h:1/images/序章12.png"));
}

} // namespace
