/*
 * Checks a running world's content port over real HTTP. The fixture starts a new world for each
 * test, and the tests reach it through the port it reports. The first test follows the links a
 * client would: the list, then each page address in it, then the banner address taken from that
 * page. The others cover the page size and the set of story pictures, including names that must
 * give 404.
 */
#include "WorldHttp.h"
#include "WorldProcess.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

class ContentService : public ::testing::Test
{
protected:
    // A failed start is fatal here, so the test body does not run without a world; the world's own
    // output becomes the message.
    void SetUp() override { ASSERT_TRUE(world.Start()) << world.Output().toStdString(); }

    WorldProcess world;
};

TEST_F(ContentService, ListsAnnouncementsNewestFirstWithPagesAndBanners)
{
    const WorldHttp::Result list = WorldHttp::Get(
        world.ContentPort(),
        QStringLiteral(
            "/jeecg-boot/demo/mudGonggao/list?column=createTime&order=desc&pageNo=1&pageSize=10"));
    ASSERT_EQ(list.status, 200) << list.error.toStdString();
    const QJsonObject json = list.Json();
    EXPECT_TRUE(json[QStringLiteral("success")].toBool());
    const QJsonArray records = json[QStringLiteral("result")][QStringLiteral("records")].toArray();
    ASSERT_GE(records.size(), 3);
    // Holds only while there are at most ten announcements, because the request asks for a page of
    // ten.
    EXPECT_EQ(json[QStringLiteral("result")][QStringLiteral("total")].toInt(), records.size());

    QString previous;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const QString created = record[QStringLiteral("createTime")].toString();
        // The times are compared as text and strictly, so two announcements with the same time
        // fail as well.
        if (!previous.isEmpty()) {
            EXPECT_GT(previous, created) << "newest first";
        }
        previous = created;

        const QString title = record[QStringLiteral("mudTitle")].toString();
        const QString url = record[QStringLiteral("mudUrl")].toString();
        ASSERT_FALSE(title.isEmpty());
        ASSERT_EQ(QUrl(url).port(), world.ContentPort()) << url.toStdString();

        const WorldHttp::Result page = WorldHttp::Get(url);
        ASSERT_EQ(page.status, 200) << url.toStdString();
        EXPECT_TRUE(page.contentType.startsWith("text/html"));
        const QString html = QString::fromUtf8(page.body);
        EXPECT_TRUE(html.contains(title.toHtmlEscaped()));

        static const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
        const auto match = image.match(html);
        ASSERT_TRUE(match.hasMatch()) << "each page shows its banner";
        // The banner address may be relative to the page; resolving leaves an absolute one as it
        // is.
        const WorldHttp::Result banner
            = WorldHttp::Get(QUrl(url).resolved(QUrl(match.captured(1))).toString());
        ASSERT_EQ(banner.status, 200);
        EXPECT_FALSE(QImage::fromData(banner.body, "PNG").isNull());
    }
}

TEST_F(ContentService, PageSizeLimitsTheRecords)
{
    const WorldHttp::Result list = WorldHttp::Get(
        world.ContentPort(),
        QStringLiteral(
            "/jeecg-boot/demo/mudGonggao/list?column=createTime&order=desc&pageNo=1&pageSize=2"));
    EXPECT_EQ(list.Json()[QStringLiteral("result")][QStringLiteral("records")].toArray().size(), 2);
}

TEST_F(ContentService, ServesEveryStoryPictureAndNothingElse)
{
    QSet<QByteArray> seen;
    for (int chapter = 1; chapter <= 12; ++chapter) {
        // The name travels as percent-encoded UTF-8: chapter 1 asks for
        // /images/%E5%BA%8F%E7%AB%A01.png.
        const QString path = QStringLiteral("/images/")
                             + QString::fromLatin1(QUrl::toPercentEncoding(
                                 QStringLiteral("序章%1.png").arg(chapter)));
        const WorldHttp::Result picture = WorldHttp::Get(world.ContentPort(), path);
        ASSERT_EQ(picture.status, 200) << chapter;
        EXPECT_EQ(picture.contentType, QByteArray("image/png"));
        const QImage image = QImage::fromData(picture.body, "PNG");
        ASSERT_FALSE(image.isNull()) << chapter;
        EXPECT_GT(image.height(), image.width()) << "the story panel is portrait";
        // Equal bodies collapse in the set, so two chapters sharing a picture would leave fewer
        // than 12 entries.
        seen.insert(picture.body);
    }
    EXPECT_EQ(seen.size(), 12) << "every chapter has its own picture";

    for (const char *name :
         {"序章0.png", "序章13.png", "序章1.jpg", "..%2Fworld.sqlite", "gonggao-99.png"}) {
        // Excluding % from the encoding keeps the ready-made %2F as an encoded slash; encoded
        // again it would be sent as %252F and name a different path.
        const QString path
            = QStringLiteral("/images/")
              + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(name), "%"));
        EXPECT_EQ(WorldHttp::Get(world.ContentPort(), path).status, 404) << name;
    }
}

} // namespace
