/*
 * Answers what handlers ask of their surroundings: which scene is active, what an envelope holds
 * and who hosts frame tasks. Nothing is cached, so each call asks the engine or parses again.
 * Unreadable JSON and absent fields come back as empty values, while a missing dispatcher is an
 * exception.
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
    return document.isObject() ? document.object() : QJsonObject();
}

namespace {

QString TextOf(const QJsonValue &value)
{
    // An absent field is Undefined and shares the default branch with null, arrays and objects, so
    // a caller cannot tell these from an empty string. The number 5 gives "5" and true gives
    // "true".
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return value.toVariant().toString();
    default:
        return QString();
    }
}

} // namespace

QString HandlerContext::Text(const QJsonObject &envelope, const QString &field)
{
    return TextOf(envelope.value(field));
}

QString HandlerContext::Text(const QJsonObject &envelope, QLatin1StringView field)
{
    return TextOf(envelope.value(field));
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
