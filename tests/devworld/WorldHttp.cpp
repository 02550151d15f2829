/*
 * Makes one blocking HTTP request per call and returns status, type, body and error as plain
 * values. The public calls build the address and request, and Run pumps the event loop until the
 * reply is finished or 15 seconds have passed. Each call has its own manager, so no connection or
 * cookie carries over.
 */
#include "WorldHttp.h"

#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// Takes ownership of the reply and deletes it before returning, so everything needed is copied
// into the result first.
WorldHttp::Result Run(QNetworkAccessManager &manager, QNetworkReply *reply)
{
    TestSupport::PumpUntil([reply] { return reply->isFinished(); }, 15000);
    WorldHttp::Result result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.body = reply->readAll();
    if (!reply->isFinished()) {
        result.error = QStringLiteral("no reply in time");
    } else if (reply->error() != QNetworkReply::NoError && result.status == 0) {
        result.error = reply->errorString();
    }
    reply->abort();
    delete reply;
    manager.clearConnectionCache();
    return result;
}

QUrl Local(quint16 port, const QString &pathAndQuery)
{
    // The path goes in last, so a "%2F" in it is not mistaken for a place marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery));
}

} // namespace

QJsonObject WorldHttp::Result::Json() const
{
    return QJsonDocument::fromJson(body).object();
}

WorldHttp::Result WorldHttp::Get(quint16 port, const QString &pathAndQuery)
{
    return Get(Local(port, pathAndQuery).toString());
}

WorldHttp::Result WorldHttp::Get(const QString &url)
{
    QNetworkAccessManager manager;
    return Run(manager, manager.get(QNetworkRequest(QUrl(url))));
}

WorldHttp::Result WorldHttp::PostJson(quint16 port, const QString &path, const QJsonObject &body)
{
    return PostRaw(port, path, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

WorldHttp::Result WorldHttp::PostRaw(quint16 port, const QString &path, const QByteArray &body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(Local(port, path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    return Run(manager, manager.post(request, body));
}
