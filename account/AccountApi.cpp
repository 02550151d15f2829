/*
 * Addresses and sends requests to the account service, decodes its JSON replies and tells the
 * player when a request fails. A path goes through Url into Get or Post, which return a shared
 * request. IsTransportFailure judges that request by its outcome and status, and ParseReply works
 * on the body text alone, so the transport check belongs before the parsing. The class keeps no
 * state: launcher and popup manager are looked up again at each use.
 */
#include "account/AccountApi.h"

#include "launcher/GameLauncher.h"
#include "launcher/LogUtils.h"
#include "platform/engine/Log.h"
#include "platform/net/WebRequest.h"
#include "popups/PopupManger.h"

#include <QJsonDocument>

QString AccountApi::Url(const QString &path)
{
    GameLauncher *launcher = GameLauncher::Instance();
    if (!launcher || !launcher->gameConfig()) {
        Platform::Log::Error(QStringLiteral("Account service address unknown: no configuration."));
        return QString();
    }
    const GameConfig &config = *launcher->gameConfig();
    return LogUtils::Format(
        QStringLiteral("http://{0}:{1}{2}"),
        {config.GetApiServerByEnvironment(), QString::number(config.GetApiServerPort()), path});
}

std::shared_ptr<Platform::WebRequest> AccountApi::Get(const QString &path)
{
    return Platform::WebRequest::Get(Url(path));
}

std::shared_ptr<Platform::WebRequest> AccountApi::Post(const QString &path, const QJsonObject &body)
{
    return Platform::WebRequest::Post(Url(path),
                                      BodyText(body),
                                      QStringLiteral("application/json"));
}

QString AccountApi::BodyText(const QJsonObject &body)
{
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QString AccountApi::MaskedBodyText(QJsonObject body, const QStringList &secretFields)
{
    // The body came in by value, so the request that is really sent keeps its secrets. The
    // contains test stops insert from adding a masked field that the body never had.
    for (const QString &field : secretFields) {
        if (body.contains(field)) {
            body.insert(field, QStringLiteral("******"));
        }
    }
    return BodyText(body);
}

std::optional<AccountApi::Reply> AccountApi::ParseReply(const QString &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    Reply reply;
    // A missing or non-numeric code becomes 0 here, so such a reply reads as a refusal and not as
    // a success.
    reply.code = object.value(QStringLiteral("code")).toInt();
    reply.message = object.value(QStringLiteral("message")).toString();
    reply.data = object.value(QStringLiteral("data"));
    return reply;
}

bool AccountApi::IsTransportFailure(const Platform::WebRequest &request)
{
    // Both tests are needed: a request without an answer has status 0, which is below 400.
    return request.IsTransportFailure() || request.StatusCode() >= 400;
}

QString AccountApi::TransportFailureToast(int status)
{
    switch (status) {
    case 404:
        return QStringLiteral("服务器连接失败，请稍后重试");
    case 500:
        return QStringLiteral("服务器内部错误，请联系管理员");
    default:
        return QStringLiteral("网络连接失败，请检查网络设置");
    }
}

void AccountApi::ReportTransportFailure(const QString &prefix, const Platform::WebRequest &request)
{
    ShowToast(TransportFailureToast(request.StatusCode()));
    // The player has seen the toast by now; only the log lines depend on debug mode.
    if (!LogUtils::IsDebugMode()) {
        return;
    }
    LogUtils::LogError(prefix + request.ErrorText());
    LogUtils::LogError(LogUtils::Format(QStringLiteral("Response Code: {0}"),
                                        {QString::number(request.StatusCode())}));
    QStringList headers;
    for (const auto &[name, value] : request.ReplyHeaders()) {
        headers << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value);
    }
    LogUtils::LogError(LogUtils::Format(QStringLiteral("Response Headers: {0}"),
                                        {headers.join(QStringLiteral("; "))}));
}

void AccountApi::ShowToast(const QString &message)
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ShowToast(message);
    }
}

void AccountApi::ShowToastAtBottom(const QString &message)
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ShowToastAtBottom(message);
    }
}
