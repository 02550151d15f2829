/*
 * Writes the converted text to the map's information label once the map exists, and does nothing
 * if the label is gone.
 */
#include "net/handlers/Handler004.h"

#include "platform/ui/RichTextLabel.h"
#include "text/AnsiToRichTextConverter.h"

namespace Manager::Factories::Handlers {

// An empty message is kept too, so it reaches the label and replaces the previous room's text.
Handler004::Handler004()
    : WaitForTargetHandler({QStringLiteral("004"),
                            3.0,
                            OnMissing::Silent,
                            SceneGuard::None,
                            EmptyPayload::Keep,
                            QStringLiteral("MapNavigator")})
{
}

void Handler004::Apply(MapNavigator &map, const Payload &payload)
{
    if (Platform::RichTextLabel *info = map.mapinfoText.Get()) {
        info->SetText(AnsiToRichTextConverter::Convert(payload.msg));
    }
}

} // namespace Manager::Factories::Handlers
