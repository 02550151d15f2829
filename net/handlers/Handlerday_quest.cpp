/*
 * Ties the code "day_quest" to the popup key of the character panel and leaves reading the
 * envelope to that panel.
 */
#include "net/handlers/Handlerday_quest.h"

namespace Manager::Factories::Handlers {

Handlerday_quest::Handlerday_quest()
    : OpenPanelHandler(QStringLiteral("day_quest"),
                       QString::fromUtf8(CharacterInfoPanel::POPUP_KEY))
{
}

void Handlerday_quest::Parse(CharacterInfoPanel &panel, const QString &envelope)
{
    panel.ParseActivityData(envelope);
}

} // namespace Manager::Factories::Handlers
