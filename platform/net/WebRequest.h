#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;

namespace Platform {

// One HTTP request on the process's network access manager. Start it with Get or Post, keep
// the shared pointer, and poll IsDone() (or co_await it in a frame task). Dropping the last
// reference aborts a request still running. Main thread only.
class WebRequest final
{
public:
    // Bounds of one request; a request that passes one fails as a transport failure.
    struct Limits
    {
        int deadlineMs = 30000;                  // whole request, from start to last byte
        qint64 maxReplyBytes = 16 * 1024 * 1024; // reply body size
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Starts a GET of `url`.
    [[nodiscard]] static std::shared_ptr<WebRequest> Get(const QString &url);
    [[nodiscard]] static std::shared_ptr<WebRequest> Get(const QString &url, Limits limits);
    // Starts a POST of `body` as UTF-8 with the header Content-Type set to `contentType`.
    [[nodiscard]] static std::shared_ptr<WebRequest>
    Post(const QString &url, const QString &body, const QString &contentType);
    [[nodiscard]] static std::shared_ptr<WebRequest>
    Post(const QString &url, const QString &body, const QString &contentType, Limits limits);

    WebRequest(const WebRequest &) = delete;
    WebRequest &operator=(const WebRequest &) = delete;
    ~WebRequest();

    // True once the request has finished, failed or timed out.
    [[nodiscard]] bool IsDone() const { return _done; }
    // True when no complete HTTP reply arrived (refused, unreachable, deadline, too large).
    [[nodiscard]] bool IsTransportFailure() const { return _transportFailure; }
    // Done with a complete reply whose status is 2xx.
    [[nodiscard]] bool IsSuccess() const;
    // The HTTP status code, 0 when no reply status arrived.
    [[nodiscard]] int StatusCode() const { return _statusCode; }
    // The reply body decoded as UTF-8.
    [[nodiscard]] QString Text() const { return QString::fromUtf8(_body); }
    // The reply body as received (a picture, for instance).
    [[nodiscard]] const QByteArray &Bytes() const { return _body; }
    // Reply headers as received, in order.
    [[nodiscard]] const Headers &ReplyHeaders() const { return _headers; }
    // The value of the reply header `name` (case-insensitive); empty when absent.
    [[nodiscard]] QByteArray ReplyHeader(const QByteArray &name) const;
    // Why the request failed, or the HTTP error's description; empty on success.
    [[nodiscard]] QString ErrorText() const { return _errorText; }
    // The address requested.
    [[nodiscard]] QString Url() const { return _url; }

private:
    struct Private
    {
    };
    enum class Method
    {
        Get,
        Post
    };

public:
    // Use Get or Post; public only for std::make_shared.
    WebRequest(Private, QString url, Limits limits);

private:
    static std::shared_ptr<WebRequest> Start(Method method,
                                             const QString &url,
                                             const QByteArray &body,
                                             const QString &contentType,
                                             Limits limits);
    void Fail(const QString &why);
    void OnReadyRead();
    void OnFinished();
    void Release();

    QString _url;
    Limits _limits;
    QPointer<QNetworkReply> _reply;
    QObject _receiver; // context of the connections to `_reply`
    QTimer _deadline;
    QByteArray _body;
    Headers _headers;
    QString _errorText;
    int _statusCode = 0;
    bool _done = false;
    bool _transportFailure = false;
};

} // namespace Platform
