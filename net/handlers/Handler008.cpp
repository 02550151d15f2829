/*
 * Adds command buttons to a card that an earlier message opened, throwing through Take when there
 * is none. It clears nothing first, leaving that to the handlers that set the card's title.
 */
#include "net/handlers/Handler008.h"

#include "platform/engine/ScreenObject.h"
#include "text/AnsiToRichTextConverter.h"

#include <QStringList>

namespace Manager::Factories::Handlers {

void Handler008::Apply(PopupManger &popups, const Payload &payload)
{
    Q_UNUSED(popups);
    const QStringList items = CapButtons(RemovePrefix(payload.msg).split(QStringLiteral("$zj#")),
                                         QStringLiteral("008"));
    Dialog007Controller &card = Take();
    // Handler007 hides this container, so it is made active before buttons go in.
    if (Platform::ScreenObject *buttons = card.buttonContainer.Get()) {
        buttons->SetActive(true);
    }
    for (const QString &item : items) {
        // A label that itself holds ":" makes the item ambiguous; it gives no button.
        const QStringList parts = item.split(QLatin1Char(':'));
        if (parts.size() != 2) {
            continue;
        }
        card.AddButton(AnsiToRichTextConverter::Convert(parts[0]), SendAndClose(parts[1]));
    }
}

} // namespace Manager::Factories::Handlers
