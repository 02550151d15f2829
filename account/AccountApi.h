#pragma once

#include <memory>
#include <optional>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace Platform {
class WebRequest;
}

// The HTTP JSON account service as the entry screens speak to it: addresses, bodies, replies,
// and the toasts and debug lines of a failed request.
class AccountApi final
{
public:
    AccountApi() = delete;

    // One reply body: `code` 200 is success; anything else is a refusal with `message`.
    struct Reply
    {
        int code = 0;
        QString message;
        QJsonValue data;
        [[nodiscard]] bool IsSuccess() const { return code == 200; }
        [[nodiscard]] bool HasDataObject() const { return data.isObject(); }
    };

    // "http://{host}:{port}{path}" from the configuration record's account service.
    [[nodiscard]] static QString Url(const QString &path);
    // Starts a GET, or a POST of `body` as UTF-8 JSON with Content-Type "application/json".
    [[nodiscard]] static std::shared_ptr<Platform::WebRequest> Get(const QString &path);
    [[nodiscard]] static std::shared_ptr<Platform::WebRequest> Post(const QString &path,
                                                                    const QJsonObject &body);
    // The request body as sent, compact.
    [[nodiscard]] static QString BodyText(const QJsonObject &body);
    // The same text with the named fields replaced by asterisks, for debug lines.
    [[nodiscard]] static QString MaskedBodyText(QJsonObject body, const QStringList &secretFields);
    // A reply body that is not a JSON object gives nothing.
    [[nodiscard]] static std::optional<Reply> ParseReply(const QString &body);

    // No complete reply, or an HTTP status of 400 or above.
    [[nodiscard]] static bool IsTransportFailure(const Platform::WebRequest &request);
    // The toast for a transport failure with this HTTP status (0 when none arrived).
    [[nodiscard]] static QString TransportFailureToast(int status);
    // The toast, then the three debug error lines that start with `prefix`.
    static void ReportTransportFailure(const QString &prefix, const Platform::WebRequest &request);

    // A toast through the popup manager, at its default place; nothing without a manager.
    static void ShowToast(const QString &message);
    static void ShowToastAtBottom(const QString &message);
};
