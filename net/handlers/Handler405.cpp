/*
 * Passes the message text on unchanged, makes no use of the envelope, and throws when there is no
 * PopupManger to show the toast.
 */
#include "net/handlers/Handler405.h"

#include "popups/PopupManger.h"

#include <stdexcept>

namespace Manager::Factories::Handlers {

void Handler405::Act(const QString &msg, const QString &envelope)
{
    Q_UNUSED(envelope);
    PopupManger *popups = PopupManger::Instance();
    if (!popups) {
        throw std::runtime_error("PopupManger not found");
    }
    popups->ShowToastAtBottom(msg);
}

} // namespace Manager::Factories::Handlers
