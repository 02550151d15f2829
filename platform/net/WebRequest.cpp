/*
 * Sends one HTTP request and gathers its reply through Qt signals. Start checks the address,
 * issues the request and connects the signals; OnReadyRead then collects the body, and either
 * OnFinished or Fail settles the outcome by setting `_done`, after which later events change
 * nothing. Both end in Release, which stops the deadline and lets go of the reply, so callers read
 * the result from the request's own members.
 */
#include "platform/net/WebRequest.h"

#include "platform/engine/Engine.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Platform {
namespace {

// One manager per process, owned by the application object so that it goes before Qt does.
QNetworkAccessManager *Manager()
{
    // Turns null when the manager is deleted, so a later call can't return a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager && QCoreApplication::instance()) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Deleted first thing in the application's destructor: deleted later with the other
        // children, it loses the HTTP thread's objects of a request that had only just started.
        qAddPostRoutine([] { delete manager.data(); });
    }
    return manager;
}

} // namespace

WebRequest::WebRequest(Private, QString url, Limits limits) : _url(std::move(url)), _limits(limits)
{
    _deadline.setSingleShot(true);
}

WebRequest::~WebRequest()
{
    Release();
}

std::shared_ptr<WebRequest> WebRequest::Get(const QString &url)
{
    return Get(url, Limits{});
}

std::shared_ptr<WebRequest> WebRequest::Get(const QString &url, Limits limits)
{
    return Start(Method::Get, url, QByteArray(), QString(), limits);
}

std::shared_ptr<WebRequest>
WebRequest::Post(const QString &url, const QString &body, const QString &contentType)
{
    return Post(url, body, contentType, Limits{});
}

std::shared_ptr<WebRequest>
WebRequest::Post(const QString &url, const QString &body, const QString &contentType, Limits limits)
{
    return Start(Method::Post, url, body.toUtf8(), contentType, limits);
}

std::shared_ptr<WebRequest> WebRequest::Start(Method method,
                                              const QString &url,
                                              const QByteArray &body,
                                              const QString &contentType,
                                              Limits limits)
{
    auto request = std::make_shared<WebRequest>(Private{}, url, limits);
    // The manager also serves schemes such as file:, so the scheme is checked as well as the
    // syntax.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // A request that can't start is returned already done, so the caller polls it like any
        // other and finds the reason in ErrorText().
        request->Fail(QStringLiteral("Invalid address: ") + url);
        return request;
    }
    QNetworkAccessManager *manager = Manager();
    if (!manager) {
        request->Fail(QStringLiteral("No application object for network requests"));
        return request;
    }

    QNetworkRequest networkRequest(parsed);
    if (method == Method::Post) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        request->_reply = manager->post(networkRequest, body);
    } else {
        request->_reply = manager->get(networkRequest);
    }

    // A raw pointer on purpose: a shared one held by the connections would keep the request alive,
    // and dropping the caller's last reference would no longer abort it.
    WebRequest *self = request.get();
    QObject *receiver = &request->_receiver;
    // Our connections are tied to `_receiver`, a member: they never outlive `self`, and
    // Release can cut exactly them (the reply's own inner connections carry the abort).
    QObject::connect(request->_reply, &QNetworkReply::readyRead, receiver, [self] {
        self->OnReadyRead();
    });
    // Refuses an oversized reply by its announced length; one that announces none is caught by the
    // count in OnReadyRead.
    QObject::connect(request->_reply, &QNetworkReply::metaDataChanged, receiver, [self] {
        const QVariant length = self->_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > self->_limits.maxReplyBytes) {
            self->Fail(QStringLiteral("Reply too large: %1 bytes announced, at most %2 allowed")
                           .arg(length.toLongLong())
                           .arg(self->_limits.maxReplyBytes));
        }
    });
    QObject::connect(request->_reply, &QNetworkReply::finished, receiver, [self] {
        self->OnFinished();
        if (Engine::Exists()) {
            Engine::Current().RequestFrame(); // a task waits for it
        }
    });
    QObject::connect(&request->_deadline, &QTimer::timeout, &request->_deadline, [self] {
        self->Fail(QStringLiteral("No complete reply within %1 s")
                       .arg(double(self->_limits.deadlineMs) / 1000.0));
    });
    // Arriving data doesn't restart the timer, so a reply that trickles in is cut off at the
    // deadline too.
    request->_deadline.start(limits.deadlineMs);
    return request;
}

bool WebRequest::IsSuccess() const
{
    return _done && !_transportFailure && _statusCode >= 200 && _statusCode < 300;
}

QByteArray WebRequest::ReplyHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : _headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return QByteArray();
}

// A body of exactly the limit passes: with a limit of 100 and 60 bytes held, 40 more are appended
// but 41 fail the request.
void WebRequest::OnReadyRead()
{
    if (_done || !_reply) {
        return;
    }
    // Checked before appending, so an oversized reply never sits in memory.
    if (_body.size() + _reply->bytesAvailable() > _limits.maxReplyBytes) {
        Fail(QStringLiteral("Reply too large: more than %1 bytes").arg(_limits.maxReplyBytes));
        return;
    }
    _body += _reply->readAll();
}

void WebRequest::OnFinished()
{
    if (_done || !_reply) {
        return;
    }
    // Takes what arrived since the last readyRead. This can pass the size limit and fail the
    // request, hence the second look at `_done`.
    OnReadyRead();
    if (_done) {
        return;
    }
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    _statusCode = status.isValid() ? status.toInt() : 0;
    _headers = _reply->rawHeaderPairs();
    if (_statusCode == 0) {
        _transportFailure = true;
        _errorText = _reply->errorString();
    } else if (_reply->error() != QNetworkReply::NoError && _statusCode < 400) {
        // A status arrived but the body broke off (connection reset mid-reply).
        _transportFailure = true;
        _errorText = _reply->errorString();
    } else if (_statusCode >= 400) {
        // Qt reports a 404 or 500 as an error too. It sets the text but not the transport failure,
        // so callers can tell an HTTP error from a broken connection.
        _errorText = _reply->errorString();
    }
    _done = true;
    Release();
}

// The first outcome stands; later failures are ignored. Status and headers that had already
// arrived are kept, so StatusCode() may be 200 while IsSuccess() is false.
void WebRequest::Fail(const QString &why)
{
    if (_done) {
        return;
    }
    if (_reply) {
        const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        _statusCode = status.isValid() ? status.toInt() : 0;
        _headers = _reply->rawHeaderPairs();
    }
    _done = true;
    _transportFailure = true;
    _errorText = why;
    Release();
}

void WebRequest::Release()
{
    _deadline.stop();
    if (QNetworkReply *reply = _reply.data()) {
        // Cleared and disconnected before the abort, which emits finished at once and would
        // otherwise call OnFinished from in here.
        _reply.clear();
        QObject::disconnect(reply, nullptr, &_receiver, nullptr);
        reply->abort();
        // Not a plain delete, because Release can run inside one of the reply's own signals.
        reply->deleteLater();
    }
}

} // namespace Platform
