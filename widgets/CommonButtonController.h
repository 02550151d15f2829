#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class Button;
class ScreenObject;
} // namespace Platform

// The main screen's two fixed command buttons: the common orders and the map.
class CommonButtonController final : public Platform::Component
{
public:
    static constexpr const char *COMMON_ORDER_COMMAND = "common_order";
    static constexpr const char *MAP_COMMAND = "big_map";

    // Scene settings.
    Platform::WeakRef<Platform::Button> button; // the common-orders button
    QString orderValue = QStringLiteral("common_order");
    Platform::WeakRef<Platform::ScreenObject> mapButton; // an object with a button
    QString mapOrderValue = QStringLiteral("map_order"); // kept for the template, not sent

    // Sends the common orders unless `orderValue` is empty.
    void OnOrderClicked();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int _orderListener = 0;
};
