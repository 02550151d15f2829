#pragma once

#include <QJsonObject>
#include <QString>

class MainThreadDispatcher;

namespace Manager::Factories::Handlers {

// What every handler needs from its surroundings: the play-scene guard, the envelope's fields
// and the host of its frame tasks.
class HandlerContext final
{
public:
    HandlerContext() = delete;

    static constexpr const char *PLAY_SCENE = "HomeScene";
    // The preference that tells the text handler a fight is on (1) or not (0).
    static constexpr const char *IN_FIGHT_KEY = "IsInFight";

    // Whether the active scene is the play scene.
    [[nodiscard]] static bool InPlayScene();
    // The envelope as an object; an empty object when it is not one.
    [[nodiscard]] static QJsonObject Parse(const QString &envelope);
    // A field as text: a string as it is, a number or boolean in its text form, nothing else.
    [[nodiscard]] static QString Text(const QJsonObject &envelope, const QString &field);
    // The same by a Latin-1 name, which an object looks up faster: for the fields of every
    // element of a long array.
    [[nodiscard]] static QString Text(const QJsonObject &envelope, QLatin1StringView field);
    // The dispatcher that hosts handler tasks; throws when there is none.
    [[nodiscard]] static MainThreadDispatcher &Dispatcher();
};

} // namespace Manager::Factories::Handlers
