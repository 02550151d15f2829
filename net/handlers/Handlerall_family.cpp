/*
 * Ties the code "all_family" to the popup key of the sect list and passes the envelope on unread
 * to that panel.
 */
#include "net/handlers/Handlerall_family.h"

namespace Manager::Factories::Handlers {

Handlerall_family::Handlerall_family()
    : OpenPanelHandler(QStringLiteral("all_family"),
                       QString::fromUtf8(SectSelectionManager::POPUP_KEY))
{
}

void Handlerall_family::Parse(SectSelectionManager &panel, const QString &envelope)
{
    panel.ParseAndInitialize(envelope);
}

} // namespace Manager::Factories::Handlers
