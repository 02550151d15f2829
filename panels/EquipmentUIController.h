#pragma once

#include "panels/EquipmentUIData.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/LifeToken.h"
#include "popups/IInfoTextPanel.h"
#include "popups/PanelLog.h"
#include "popups/PopupKeys.h"

#include <QString>

namespace Platform {
class Button;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
class ToggleGroup;
} // namespace Platform

// The equipment popup "装备": a title, an information text, a row of operation buttons, the
// equipment buttons and a row of group toggles, all from the server's "equip_ui" line. Every
// control sends its command; the server answers with a new screen, which replaces this one in
// place. A log below shows the game text that arrives while it is open.
class EquipmentUIController final : public Platform::Component, public IInfoTextPanel
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kEquipment;
    static constexpr const char *CODE = "equip_ui";
    static constexpr const char *BAG_COMMAND = "new_inventory_beibao";
    static constexpr int BAG_TAB_INDEX = 3;

    // Asks the server for the equipment screen: the way other screens lead to this one.
    static void RequestEquipmentScreen();

    // Rebuilds the screen from a whole "equip_ui" line; another code is ignored.
    void ParseEquipmentData(const QString &jsonData);
    void AddInfoText(const QString &text) override;
    static void SendCommand(const QString &cmd);
    [[nodiscard]] static int GetBagTabIndex() { return BAG_TAB_INDEX; }

    void Describe(QJsonObject &out) const override;

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> operationButtonContainer;
    Platform::WeakRef<Platform::ScreenObject> equipmentButtonContainer;
    Platform::WeakRef<Platform::ScreenObject> equipGroupContainer;
    Platform::WeakRef<Platform::RichTextLabel> titleText;
    Platform::WeakRef<Platform::RichTextLabel> infoText;
    QString operationButtonPrefab;
    QString equipmentButtonPrefab;
    QString equipGroupTogglePrefab;
    Platform::WeakRef<Platform::ToggleGroup> equipGroupToggleGroup;
    Platform::WeakRef<Platform::Button> closeButton;
    Platform::WeakRef<Platform::RichTextLabel> infoText1;
    Platform::WeakRef<Platform::ScrollRect> infoScrollRect;
    PanelLog log{PanelLog::Form::Appending, infoText1, infoScrollRect}; // shown each frame

protected:
    void Awake() override;
    void Update() override;

private:
    void UpdateUI(const EquipmentData &data);
    void OnClose();
    [[nodiscard]] Platform::FrameTask ShowGroup(QString command);

    bool _building = false; // switching on the group shown sends nothing
};
