/*
 * Turns a "$zj#"-separated menu into buttons on the card, followed by a close button. The prefix
 * is cut off first, the items are then capped, and each one is split again into label and command.
 */
#include "net/handlers/Handler020.h"

#include "platform/engine/ScreenObject.h"
#include "text/AnsiToRichTextConverter.h"

#include <QStringList>

namespace Manager::Factories::Handlers {

void Handler020::Apply(PopupManger &popups, const Payload &payload)
{
    Q_UNUSED(popups);
    const QStringList items = CapButtons(RemovePrefix(payload.msg).split(QStringLiteral("$zj#")),
                                         QStringLiteral("020"));
    Dialog007Controller &card = OpenInMainPlan();
    card.ClearButton020(); // a reused card drops the previous menu
    if (Platform::ScreenObject *panel = card.panel020.Get()) {
        panel->SetActive(true);
    }
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char('|'));
        // An item needs exactly one "|": "Look|look" gives two parts, while "Look" gives one,
        // "a|b|c" gives three, and neither adds a button.
        if (parts.size() != 2) {
            continue;
        }
        card.AddButton020(AnsiToRichTextConverter::Convert(parts[0]), SendAndClose(parts[1]));
    }
    // Added after the loop, so it is there even when no item was usable.
    card.AddButton020(AnsiToRichTextConverter::Convert(QStringLiteral("<color=red>关闭</color>")),
                      [] { CloseCard(); });
}

} // namespace Manager::Factories::Handlers
