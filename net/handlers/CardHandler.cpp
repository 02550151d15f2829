/*
 * Opens, finds and closes the card popup for the handlers derived from CardHandler, and supplies
 * their shared text and button helpers. A derived Apply reaches the card in one of three ways:
 * OpenOrFind accepts an open card or opens one, OpenInMainPlan insists on the main container, and
 * Take refuses to open. Each returns a reference and throws instead of yielding null, so callers
 * fill the card without a check. The lookups by key, the opening and the closing share kCardKey.
 */
#include "net/handlers/CardHandler.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/ScreenObject.h"
#include "logview/MainPlay.h"

#include <stdexcept>

#include <QRegularExpression>

namespace Manager::Factories::Handlers {
namespace {

const QString kCardKey = QString::fromLatin1(Dialog007Controller::POPUP_KEY);

Dialog007Controller &CardOf(Platform::ScreenObject *popup)
{
    // Inactive children are searched too, so a card that is still hidden is found. A null popup
    // ends in the same exception as a popup without the component.
    Dialog007Controller *card
        = popup ? popup->GetComponentInChildren<Dialog007Controller>(Platform::IncludeInactive::Yes)
                : nullptr;
    if (!card) {
        throw std::runtime_error("Dialog007Controller not available");
    }
    return *card;
}

MainPlay &Play()
{
    MainPlay *play = MainPlay::Instance();
    if (!play) {
        throw std::runtime_error("MainPlay not found");
    }
    return *play;
}

} // namespace

CardHandler::CardHandler(QString code)
    : WaitForTargetHandler({std::move(code),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::PlaySceneOnly,
                            EmptyPayload::Drop,
                            QStringLiteral("PopupManger")})
{
}

QString CardHandler::RemovePrefix(const QString &text)
{
    // Needs digits right after the dollar sign at the very start: "$1,2#Go" becomes "Go", while
    // "$zj#Go" stays whole.
    static const QRegularExpression prefix(QStringLiteral("^\\$\\d+(?:,\\d+)*#"));
    QString out = text;
    return out.remove(prefix);
}

Dialog007Controller &CardHandler::OpenOrFind()
{
    if (Dialog007Controller *open = Dialog007Controller::Open()) {
        return *open;
    }
    return CardOf(Play().OpenPopupInCoverPlan(kCardKey));
}

Dialog007Controller &CardHandler::OpenInMainPlan()
{
    // A card already in the main container takes the new menu: a burst of menus must not
    // stack one card per line.
    MainPlay &play = Play();
    if (PopupManger *popups = PopupManger::Instance(); popups && play.mainPlan) {
        Platform::ScreenObject *open = popups->GetPopupByKey(kCardKey);
        // A popup about to be destroyed, or one under another parent, is passed over and a card is
        // opened below instead.
        if (open && !open->IsPendingDestroy() && open->Parent() == play.mainPlan.Get()) {
            return CardOf(open);
        }
    }
    return CardOf(play.OpenPopupInMainPlan(kCardKey));
}

Dialog007Controller &CardHandler::Take()
{
    Dialog007Controller *open = Dialog007Controller::Open();
    if (!open) {
        throw std::runtime_error("card 007 is not open");
    }
    return *open;
}

Dialog007Controller::Action CardHandler::SendAndClose(QString command)
{
    // The action owns a copy of the command, since it outlives this call.
    return [command] {
        SocketManager::SendCommand(command);
        CloseCard();
    };
}

QStringList CardHandler::CapButtons(QStringList items, const QString &code)
{
    // Raw items are counted before they are parsed, so an empty or malformed one still uses up a
    // place.
    if (items.size() > Dialog007Controller::MAX_BUTTONS) {
        LogUtils::LogWarning(QStringLiteral("%1 Handler: %2 buttons sent; only the first %3 are "
                                            "shown")
                                 .arg(code)
                                 .arg(items.size())
                                 .arg(Dialog007Controller::MAX_BUTTONS));
        items.resize(Dialog007Controller::MAX_BUTTONS);
    }
    return items;
}

void CardHandler::CloseCard()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopupByKey(kCardKey);
    }
}

} // namespace Manager::Factories::Handlers
