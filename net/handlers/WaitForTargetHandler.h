#pragma once

#include "launcher/LogUtils.h"
#include "net/handlers/IMessageHandler.h"
#include "net/handlers/HandlerContext.h"
#include "net/handlers/TargetWait.h"

#include <QJsonObject>
#include <QString>

namespace Manager::Factories::Handlers {

// The waiting pattern as a base: scene guard, debug line, payload, then a bounded wait for the
// target before applying. A handler names its target and how to apply the payload:
//
//     class Handler004 final : public WaitForTargetHandler<MapInfo>
//     {
//     public:
//         Handler004() : WaitForTargetHandler({"004", 3.0, OnMissing::Silent}) {}
//     protected:
//         MapInfo *FindTarget() override { return MapInfo::Instance(); }
//         void Apply(MapInfo &map, const Payload &p) override { map.SetText(p.msg); }
//     };
template <class Target> class WaitForTargetHandler : public IMessageHandler
{
public:
    enum class OnMissing
    {
        LogError, // a debug error naming the missing object
        Silent
    };
    enum class SceneGuard
    {
        PlaySceneOnly, // dropped at once outside "HomeScene"
        None
    };
    enum class EmptyPayload
    {
        Drop,
        Keep
    };
    struct Options
    {
        QString code;              // for the debug line "<code> Handler: "
        double limitSeconds = 3.0; // of frame time
        OnMissing onMissing = OnMissing::LogError;
        SceneGuard guard = SceneGuard::PlaySceneOnly;
        EmptyPayload empty = EmptyPayload::Drop;
        QString targetName = QStringLiteral("target"); // for the error line
    };
    struct Payload
    {
        QString msg;        // the text of "msg"
        QJsonObject object; // the whole envelope
        QString envelope;   // the whole envelope as received
    };

    explicit WaitForTargetHandler(Options options) : _options(std::move(options)) {}

    void Handle(const QString &message) override
    {
        if (_options.guard == SceneGuard::PlaySceneOnly && !HandlerContext::InPlayScene()) {
            return;
        }
        if (LogUtils::IsDebugMode()) { // a long envelope is not copied for a line never shown
            LogUtils::Log(_options.code + QStringLiteral(" Handler: ") + message);
        }
        Payload payload;
        payload.envelope = message;
        payload.object = HandlerContext::Parse(message);
        payload.msg = PayloadText(payload.object);
        if (_options.empty == EmptyPayload::Drop && payload.msg.isEmpty()) {
            return;
        }
        const Options options = _options;
        TargetWait::Start({
            [this] { return FindTarget() != nullptr; },
            [this, payload] {
                if (Target *target = FindTarget()) {
                    Apply(*target, payload);
                }
            },
            [options] {
                if (options.onMissing == OnMissing::LogError) {
                    LogUtils::LogError(options.targetName
                                       + QStringLiteral(" not found after waiting %1 seconds!")
                                             .arg(options.limitSeconds));
                }
            },
            options.limitSeconds,
            options.code,
        });
    }

protected:
    // The live target, or nullptr while it does not exist.
    virtual Target *FindTarget() = 0;
    virtual void Apply(Target &target, const Payload &payload) = 0;
    // What counts as the payload for the empty check; "msg" unless overridden.
    virtual QString PayloadText(const QJsonObject &envelope)
    {
        return HandlerContext::Text(envelope, QStringLiteral("msg"));
    }

private:
    Options _options;
};

} // namespace Manager::Factories::Handlers
