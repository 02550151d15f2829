/*
 * Puts the room name on the map's centre button, then wipes what belonged to the previous room.
 * Only the map is waited for; the people list and the tab bar are updated if they exist and
 * skipped otherwise.
 */
#include "net/handlers/Handler002.h"

#include "platform/ui/RichTextLabel.h"
#include "text/AnsiToRichTextConverter.h"
#include "widgets/MainNavigationBar.h"
#include "widgets/NPCManager.h"

namespace Manager::Factories::Handlers {

// Empty text is kept, so a room without a name still clears the old exits and people.
Handler002::Handler002()
    : WaitForTargetHandler({QStringLiteral("002"),
                            3.0,
                            OnMissing::LogError,
                            SceneGuard::None,
                            EmptyPayload::Keep,
                            QStringLiteral("MapNavigator")})
{
}

void Handler002::Apply(MapNavigator &map, const Payload &payload)
{
    if (Platform::RichTextLabel *name = map.centerButton.nameText.Get()) {
        name->SetText(AnsiToRichTextConverter::Convert(payload.msg));
    }
    map.ClearNavigationButtons();
    if (NPCManager *people = NPCManager::Instance()) {
        people->ClearAllNPCItems();
    }
    MainNavigationBar *tabs = MainNavigationBar::Live();
    // Checked first, so a player already on the world tab causes no selection and no log line.
    if (tabs && tabs->CurrentTabIndex() != MainNavigationBar::WORLD_TAB_INDEX) {
        LogUtils::Log(QStringLiteral("Switching to 江湖 tab"));
        tabs->SelectTabByName(QStringLiteral("江湖"));
    }
}

} // namespace Manager::Factories::Handlers
