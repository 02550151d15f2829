#pragma once

#include "HttpListener.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>

namespace MudWorld {

// The HTTP content service: the announcement list, the announcement pages and the pictures
// (story chapters "序章1".."序章12" and the banners) under "/images/<name>.png".
class ContentService final : public QObject
{
    Q_OBJECT
public:
    // Where the client's content address points (its base path).
    static constexpr const char *BASE_PATH = "/jeecg-boot";
    static constexpr const char *LIST_PATH = "/jeecg-boot/demo/mudGonggao/list";
    static constexpr const char *PAGE_PREFIX = "/jeecg-boot/gonggao/";
    static constexpr const char *IMAGE_PREFIX = "/images/";

    explicit ContentService(HttpListener::Limits limits, QObject *parent = nullptr);

    // The port listened on, 0 on failure.
    [[nodiscard]] quint16 Listen(const QHostAddress &address, quint16 port);
    void Close();

private:
    using Request = HttpListener::Request;
    using Reply = HttpListener::Reply;

    [[nodiscard]] Reply List(const Request &request) const;
    [[nodiscard]] Reply Page(const Request &request) const;
    [[nodiscard]] Reply Picture(const Request &request);

    HttpListener _http;
    QHash<QString, QByteArray> _pictures; // by name; drawn on first request, then kept
};

} // namespace MudWorld
