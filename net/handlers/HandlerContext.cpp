/*
 * Gives handlers shared helpers that keep no state of their own: a scene check, lenient reading of
 * the JSON envelope, and access to the dispatcher. Unreadable input comes back as an empty value,
 * whereas a missing dispatcher throws.
 */
#include "net/handlers/HandlerContext.h"

#include "launcher/MainThreadDispatcher.h"
#include "platform/engine/Engine.h"

#include <stdexcept>

#include <QJsonDocument>
#include <QJsonValue>

namespace Manager::Factories::Handlers {

bool HandlerContext::InPlayScene()
{
    return Platform::Engine::Current().ActiveSceneName() == QLatin1String(PLAY_SCENE);
}

QJsonObject HandlerContext::Parse(const QString &envelope)
{
    const QJsonDocument document = QJsonDocument::fromJson(envelope.toUtf8());
    // Malformed JSON and a top-level array both end as an empty object, so later field lookups
    // find nothing.
    return document.isObject() ? document.object() : QJsonObject();
}

QString HandlerContext::Text(const QJsonObject &envelope, const QString &field)
{
    const QJsonValue value = envelope.value(field);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool:
        // The number 12 becomes "12" and true becomes "true".
        return value.toVariant().toString();
    // Null, arrays, objects and absent fields all give a null string.
    default:
        return QString();
    }
}

MainThreadDispatcher &HandlerContext::Dispatcher()
{
    MainThreadDispatcher *dispatcher = MainThreadDispatcher::Instance();
    if (dispatcher == nullptr) {
        throw std::runtime_error("MainThreadDispatcher not found");
    }
    return *dispatcher;
}

} // namespace Manager::Factories::Handlers
