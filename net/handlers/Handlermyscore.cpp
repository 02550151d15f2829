/*
 * Binds the shared panel-opening base to one panel: the constructor names the code and popup key,
 * Parse forwards the envelope unchanged.
 */
#include "net/handlers/Handlermyscore.h"

namespace Manager::Factories::Handlers {

Handlermyscore::Handlermyscore()
    : OpenPanelHandler(QStringLiteral("myscore"), QString::fromUtf8(CharacterInfoPanel::POPUP_KEY))
{
}

void Handlermyscore::Parse(CharacterInfoPanel &panel, const QString &envelope)
{
    panel.UpdateCharacterInfo(envelope);
}

} // namespace Manager::Factories::Handlers
