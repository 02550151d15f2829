/*
 * Turns a two-part payload into a prompt, checking the split before the card is opened so that a
 * payload without a command throws and leaves the screen as it was.
 */
#include "net/handlers/Handler001.h"

#include "text/AnsiToRichTextConverter.h"

#include <stdexcept>

#include <QStringList>

namespace Manager::Factories::Handlers {

void Handler001::Apply(PopupManger &popups, const Payload &payload)
{
    Q_UNUSED(popups);
    const QStringList parts = payload.msg.split(QStringLiteral("$zj#"));
    if (parts.size() < 2) {
        throw std::runtime_error("001: no command after the title");
    }
    Dialog007Controller &card = OpenOrFind();
    // "Name?$zj#say $txt#" gives the title "Name?" and the command "say $txt#".
    card.SetTitle(AnsiToRichTextConverter::Convert(parts[0]));
    card.sendCmd = parts[1];
    card.ClearButtons();
    card.SetInputFieldActive(true);
}

} // namespace Manager::Factories::Handlers
