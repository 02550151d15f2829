/*
 * Rebuilds the map's exit buttons from a single message, which replaces the former set instead of
 * adding to it.
 */
#include "net/handlers/Handler003.h"

#include "text/AnsiToRichTextConverter.h"

#include <QStringList>

namespace Manager::Factories::Handlers {

Handler003::Handler003()
    : WaitForTargetHandler({QStringLiteral("003"),
                            WAIT_SECONDS,
                            OnMissing::Silent,
                            SceneGuard::None,
                            EmptyPayload::Keep,
                            QStringLiteral("MapNavigator")})
{
}

void Handler003::Apply(MapNavigator &map, const Payload &payload)
{
    const QStringList items = payload.msg.split(QStringLiteral("$zj#"));
    // Clearing comes before parsing, so an empty payload, which the constructor keeps, removes the
    // exits of the previous room.
    map.ClearNavigationButtons();
    for (const QString &item : items) {
        if (item.isEmpty()) {
            continue;
        }
        // A label that itself holds ":" makes the item ambiguous; it is skipped.
        const QStringList parts = item.split(QLatin1Char(':'));
        // "north:Gate$zj#a:b:c" updates north alone, as the second item splits into three parts.
        if (parts.size() != 2) {
            continue;
        }
        map.UpdateButtonText(parts[0], AnsiToRichTextConverter::Convert(parts[1]));
    }
}

} // namespace Manager::Factories::Handlers
