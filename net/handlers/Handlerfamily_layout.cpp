/*
 * Ties the code "family_layout" to the popup key of the residence panel, which gets the envelope
 * as it came and parses it.
 */
#include "net/handlers/Handlerfamily_layout.h"

namespace Manager::Factories::Handlers {

Handlerfamily_layout::Handlerfamily_layout()
    : OpenPanelHandler(QStringLiteral("family_layout"),
                       QString::fromUtf8(FamilyLayoutManager::POPUP_KEY))
{
}

void Handlerfamily_layout::Parse(FamilyLayoutManager &panel, const QString &envelope)
{
    panel.ParseAndInitialize(envelope);
}

} // namespace Manager::Factories::Handlers
