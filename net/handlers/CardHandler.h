#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "popups/PopupManger.h"
#include "widgets/Dialog007Controller.h"

#include <QString>

namespace Manager::Factories::Handlers {

// What the card codes share: they wait for the popup registry, then open, find or take the
// card "007" and fill it. Payload prefixes such as "$1,2#" are removed before reading.
class CardHandler : public WaitForTargetHandler<PopupManger>
{
public:
    explicit CardHandler(QString code);

    // The text without a leading "$<n>[,<n>...]#" prefix.
    [[nodiscard]] static QString RemovePrefix(const QString &text);
    // A button's usual action: send the command, then close the card.
    [[nodiscard]] static Dialog007Controller::Action SendAndClose(QString command);
    // Closes the card at once.
    static void CloseCard();
    // The first Dialog007Controller::MAX_BUTTONS items, with one warning naming `code` when
    // there were more; a closing or back button the handler adds after them always has room.
    [[nodiscard]] static QStringList CapButtons(QStringList items, const QString &code);

protected:
    PopupManger *FindTarget() override { return PopupManger::Instance(); }

    // The open card, or a new one in the play scene's cover container; throws without one.
    [[nodiscard]] static Dialog007Controller &OpenOrFind();
    // The card open in the play scene's main container, else a new one there; throws without
    // one.
    [[nodiscard]] static Dialog007Controller &OpenInMainPlan();
    // The open card; throws when it is not open.
    [[nodiscard]] static Dialog007Controller &Take();
};

} // namespace Manager::Factories::Handlers
