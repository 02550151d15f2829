/*
 * Adds option buttons to an open card, where an option either sends its command or opens a
 * sub-menu packed inside that command. Apply tells the two apart by the ESC mark and only stores
 * the packed text; OpenSubMenu parses it at the tap and fills the secondary panel. Sub-menu
 * actions hold a weak reference, because the card may be gone by the time they run.
 */
#include "net/handlers/Handler009.h"

#include "platform/engine/ScreenObject.h"
#include "text/AnsiToRichTextConverter.h"

#include <QStringList>

namespace Manager::Factories::Handlers {
namespace {

// The literal is split because a C++ hex escape takes in every hex digit after it; in one piece,
// 020 would become part of the escape.
const QString kSubMenuMark = QStringLiteral("\x1b"
                                            "020");

// Shows the sub-menu of `command` in the card's secondary panel, "返回" last. It replaces
// whatever the panel showed, so tapping the option again does not pile up its buttons.
void OpenSubMenu(const Platform::WeakRef<Dialog007Controller> &cardRef, QString command)
{
    Dialog007Controller *card = cardRef.Get();
    if (!card) {
        return;
    }
    card->ClearButton020();
    card->ShowPanel020();
    // Without the mark, "Sword|buy 1$z2#Bow|buy 2" gives the two buttons "Sword" and "Bow". Left
    // in, it would end up in a label or a command.
    command.remove(kSubMenuMark);
    for (const QString &piece :
         Handler009::CapButtons(command.split(QStringLiteral("$z2#")), QStringLiteral("009"))) {
        const QStringList parts = piece.split(QLatin1Char('|'));
        if (parts.size() != 2) {
            continue;
        }
        card->AddButton020(AnsiToRichTextConverter::Convert(parts[0]),
                           Handler009::SendAndClose(parts[1]));
    }
    // Going back hides and empties the panel but leaves the card open, unlike the SendAndClose
    // buttons above it.
    card->AddButton020(QStringLiteral("返回"), [cardRef] {
        if (Dialog007Controller *open = cardRef.Get()) {
            if (Platform::ScreenObject *panel = open->panel020.Get()) {
                panel->SetActive(false);
            }
            open->ClearButton020();
        }
    });
}

} // namespace

void Handler009::Apply(PopupManger &popups, const Payload &payload)
{
    Q_UNUSED(popups);
    const QStringList items = CapButtons(RemovePrefix(payload.msg).split(QStringLiteral("$zj#")),
                                         QStringLiteral("009"));
    Dialog007Controller &card = Take();
    const Platform::WeakRef<Dialog007Controller> cardRef = card.RefAs<Dialog007Controller>();
    for (const QString &item : items) {
        if (item.isEmpty()) {
            continue;
        }
        const QStringList parts = item.split(QLatin1Char(':'));
        if (parts.size() < 2) {
            continue;
        }
        const QString command = parts[1];
        Dialog007Controller::Action action;
        if (command.contains(kSubMenuMark)) {
            action = [cardRef, command] { OpenSubMenu(cardRef, command); };
        } else {
            action = SendAndClose(command);
        }
        card.AddButton009(AnsiToRichTextConverter::Convert(parts[0]), std::move(action));
    }
}

} // namespace Manager::Factories::Handlers
