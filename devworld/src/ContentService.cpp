/*
 * Serves a fixed table of announcements as a paged JSON list and as HTML pages, along with PNG
 * pictures drawn on request. The constructor binds three GET routes to the handlers, and Listen
 * then opens the port. The list links to the pages, and each page links to its banner, so an
 * entry's id ties the three together. Only the picture handler changes state: it keeps the encoded
 * images by name.
 */
#include "ContentService.h"

#include "PictureMaker.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

namespace MudWorld {

namespace {

// The id becomes part of the page's and the banner's file names. For the banner to be found it
// must be a number from 1 to the size of the table.
struct Announcement
{
    const char *id;
    const char *createTime; // "yyyy-MM-dd HH:mm:ss", as the list reports it
    const char *title;
    const char *body; // paragraphs separated by "\n"
};

// Newest first is the service's job; this table is in no particular order on purpose.
const Announcement kAnnouncements[] = {
    {"1",
     "2026-11-20 10:00:00",
     "新手指引：初入江湖",
     "少侠初入江湖，可先在扬州城中四处走走，与店小二、武馆教头攀谈，熟悉城中道路。\n"
     "点击房间中的人物与物品即可查看可用的操作；点击带下划线的文字可直接发出指令。\n"
     "行走江湖，切记量力而行。气血不足时，可在客栈中歇息恢复。"},
    {"2",
     "2026-12-01 09:30:00",
     "版本更新：新增门派与主线剧情",
     "本次更新开放了少林、武当、峨眉三大门派，少侠可在门派列表中选择拜入。\n"
     "主线剧情「序章」全部开放，共十二章，完成后可获得丰厚奖励。\n"
     "修复了战斗中自动出招偶尔失效的问题，并优化了背包整理。"},
    {"3",
     "2026-12-20 20:00:00",
     "冬至活动：雪夜论剑",
     "冬至将至，扬州城中将举办雪夜论剑大会，各路英雄皆可报名参加。\n"
     "活动期间每日登录可领取汤圆一碗，食用后气血与内力尽复。\n"
     "活动时间：十二月二十一日至一月三日。"},
};

QString Escape(const QString &text)
{
    return text.toHtmlEscaped();
}

QString HostPart(const HttpListener::Request &request)
{
    // Absolute links name the address the client reached us at, which it can reach again.
    bool isV4 = false;
    // The conversion also succeeds for IPv4-mapped IPv6 addresses, so those are written in plain
    // dotted form. Other IPv6 addresses need the brackets to keep their colons apart from the
    // port's.
    const quint32 v4 = request.localAddress.toIPv4Address(&isV4);
    const QString host = isV4 ? QHostAddress(v4).toString()
                              : QStringLiteral("[%1]").arg(request.localAddress.toString());
    return QStringLiteral("http://%1:%2").arg(host).arg(request.localPort);
}

} // namespace

ContentService::ContentService(HttpListener::Limits limits, QObject *parent)
    : QObject(parent), _http(QStringLiteral("content"), limits)
{
    _http.Route("GET", QString::fromLatin1(LIST_PATH), [this](const Request &request) {
        return List(request);
    });
    _http.RoutePrefix("GET", QString::fromLatin1(PAGE_PREFIX), [this](const Request &request) {
        return Page(request);
    });
    _http.RoutePrefix("GET", QString::fromLatin1(IMAGE_PREFIX), [this](const Request &request) {
        return Picture(request);
    });
}

quint16 ContentService::Listen(const QHostAddress &address, quint16 port)
{
    return _http.Listen(address, port);
}

void ContentService::Close()
{
    _http.Close();
}

HttpListener::Reply ContentService::List(const Request &request) const
{
    // A missing or non-numeric page number reads as 0 and becomes page 1. The upper bound keeps
    // the offset computed below small: at most 999 * 100 = 99900.
    const int pageNo
        = std::clamp(request.query.queryItemValue(QStringLiteral("pageNo")).toInt(), 1, 1000);
    int pageSize = request.query.queryItemValue(QStringLiteral("pageSize")).toInt();
    // Never 0 after this line, which the division for the page count relies on.
    pageSize = pageSize <= 0 ? 10 : std::min(pageSize, 100);

    QList<const Announcement *> sorted;
    for (const Announcement &announcement : kAnnouncements) {
        sorted.append(&announcement);
    }
    const bool ascending
        = request.query.queryItemValue(QStringLiteral("order")) == QStringLiteral("asc");
    // Sorts pointers, so the table itself stays untouched. Comparing the times as text is
    // chronological because they are zero-padded with the year first. Anything but "asc" gives
    // newest first.
    std::sort(sorted.begin(),
              sorted.end(),
              [ascending](const Announcement *a, const Announcement *b) {
                  const int order = qstrcmp(a->createTime, b->createTime);
                  return ascending ? order < 0 : order > 0;
              });

    QJsonArray records;
    // With three announcements, pageNo 2 and pageSize 2, first is 2 and one record follows. A page
    // past the end gives an empty array and still reports success.
    const qsizetype first = static_cast<qsizetype>(pageNo - 1) * pageSize;
    for (qsizetype i = first; i < sorted.size() && i < first + pageSize; ++i) {
        const Announcement &a = *sorted[i];
        records.append(QJsonObject{
            {QStringLiteral("id"), QString::fromLatin1(a.id)},
            {QStringLiteral("createBy"), QStringLiteral("admin")},
            {QStringLiteral("createTime"), QString::fromLatin1(a.createTime)},
            {QStringLiteral("mudTitle"), QString::fromUtf8(a.title)},
            {QStringLiteral("mudUrl"),
             HostPart(request) + QString::fromLatin1(PAGE_PREFIX) + QString::fromLatin1(a.id)
                 + QStringLiteral(".html")},
            {QStringLiteral("sysOrgCode"), QStringLiteral("A01")},
            {QStringLiteral("updateBy"), QStringLiteral("admin")},
            {QStringLiteral("updateTime"), QString::fromLatin1(a.createTime)},
        });
    }
    const int total = static_cast<int>(sorted.size());
    // The page count rounds up: 3 announcements at 2 per page give (3 + 1) / 2 = 2.
    const QJsonObject result{
        {QStringLiteral("countId"), QString()},
        {QStringLiteral("current"), pageNo},
        {QStringLiteral("maxLimit"), 0},
        {QStringLiteral("optimizeCountSql"), true},
        {QStringLiteral("records"), records},
        {QStringLiteral("pages"), (total + pageSize - 1) / pageSize},
        {QStringLiteral("size"), pageSize},
        {QStringLiteral("total"), total},
    };
    return Reply::Json(QJsonObject{
        {QStringLiteral("success"), true},
        {QStringLiteral("message"), QStringLiteral("操作成功！")},
        {QStringLiteral("code"), 200},
        {QStringLiteral("result"), result},
        {QStringLiteral("timestamp"), QDateTime::currentMSecsSinceEpoch()},
    });
}

HttpListener::Reply ContentService::Page(const Request &request) const
{
    const QString file = request.path.mid(qstrlen(PAGE_PREFIX));
    for (const Announcement &a : kAnnouncements) {
        // The whole rest of the path must match, so a longer path that merely begins with a valid
        // name ends in the 404.
        if (file != QString::fromLatin1(a.id) + QStringLiteral(".html")) {
            continue;
        }
        QString paragraphs;
        for (const QString &line : QString::fromUtf8(a.body).split(QLatin1Char('\n'))) {
            paragraphs += QStringLiteral("<p>%1</p>\n").arg(Escape(line));
        }
        // The multi-argument arg fills all markers in one pass, so a percent sign and digit inside
        // a title or paragraph is not taken for a marker. The paragraphs are already escaped and
        // must not be escaped again.
        const QString html
            = QStringLiteral(
                  "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                  "<title>%1</title>\n<style>\n"
                  "body{margin:0;background:#fbf7ef;color:#2b2420;font-size:18px;"
                  "line-height:1.7;font-family:sans-serif}\n"
                  "img{width:100%;display:block}\nh1{font-size:24px;margin:16px}\n"
                  "p{margin:8px 16px}\n.date{color:#8a7a6a;font-size:14px;margin:0 16px}\n"
                  "</style>\n</head>\n<body>\n<img src=\"%2gonggao-%3.png\" alt=\"\">\n"
                  "<h1>%1</h1>\n<div class=\"date\">%4</div>\n%5</body>\n</html>\n")
                  .arg(Escape(QString::fromUtf8(a.title)),
                       QString::fromLatin1(IMAGE_PREFIX),
                       QString::fromLatin1(a.id),
                       QString::fromLatin1(a.createTime),
                       paragraphs);
        Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        reply.body = html.toUtf8();
        return reply;
    }
    return Reply::Plain(404, QStringLiteral("not found"));
}

HttpListener::Reply ContentService::Picture(const Request &request)
{
    // Chapters 1 to 12 only: the first branch takes 1 to 9 and the second 10 to 12, so 0 and 13 do
    // not match.
    static const QRegularExpression story(QStringLiteral("^序章([1-9]|1[0-2])\\.png$"));
    static const QRegularExpression banner(QStringLiteral("^gonggao-([0-9]{1,2})\\.png$"));
    const QString name = request.path.mid(qstrlen(IMAGE_PREFIX));
    auto cached = _pictures.constFind(name);
    if (cached == _pictures.cend()) {
        QImage image;
        if (const auto match = story.match(name); match.hasMatch()) {
            image = PictureMaker::StoryScene(match.captured(1).toInt());
        } else if (const auto match = banner.match(name); match.hasMatch()) {
            const int index = match.captured(1).toInt();
            // The pattern alone would let 0 and 99 through; only a number within the table gets a
            // banner.
            if (index >= 1 && index <= static_cast<int>(std::size(kAnnouncements))) {
                image = PictureMaker::Banner(index);
            }
        }
        // A null image covers both an unmatched name and a number out of range. Returning before
        // the insert keeps unknown names from filling the cache.
        if (image.isNull()) {
            return Reply::Plain(404, QStringLiteral("not found"));
        }
        // The insert yields an iterator to the new entry, so fresh and cached pictures share the
        // reply code below.
        cached = _pictures.insert(name, PictureMaker::ToPng(image));
    }
    Reply reply;
    reply.contentType = "image/png";
    reply.body = cached.value();
    return reply;
}

} // namespace MudWorld
