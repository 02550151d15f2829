#pragma once

#include "launcher/LogUtils.h"
#include "net/handlers/IMessageHandler.h"
#include "net/handlers/HandlerContext.h"
#include "net/handlers/PanelFeed.h"
#include "platform/engine/ScreenObject.h"

#include <QString>

namespace Manager::Factories::Handlers {

// The panel pattern as a base: scene guard, debug line, then the panel is found or opened in
// the top container and handed the whole envelope one frame later. A handler names the panel
// and its parse step:
//
//     class Handlergame_shop final : public OpenPanelHandler<ShopPanel>
//     {
//     public:
//         Handlergame_shop() : OpenPanelHandler("game_shop", "商城") {}
//     protected:
//         void Parse(ShopPanel &shop, const QString &envelope) override { shop.Parse(envelope); }
//     };
template <class Panel> class OpenPanelHandler : public IMessageHandler
{
public:
    OpenPanelHandler(QString code, QString panelKey)
        : _code(std::move(code)), _panelKey(std::move(panelKey))
    {
    }

    void Handle(const QString &message) override
    {
        if (!HandlerContext::InPlayScene()) {
            return;
        }
        LogUtils::Log(_code + QStringLiteral(" Handler: ") + message);
        if (message.isEmpty()) {
            return;
        }
        const QString key = _panelKey;
        PanelFeed::Start(key, [this, message, key](Platform::ScreenObject &object) {
            if (auto *panel
                = object.GetComponentInChildren<Panel>(Platform::IncludeInactive::Yes)) {
                Parse(*panel, message);
            } else {
                LogUtils::LogError(QStringLiteral("Panel ") + key
                                   + QStringLiteral(" has no component to parse the message."));
            }
        });
    }

protected:
    virtual void Parse(Panel &panel, const QString &envelope) = 0;

private:
    QString _code;
    QString _panelKey;
};

} // namespace Manager::Factories::Handlers
