/*
 * Wires two buttons of the main screen to server commands. The orders button calls back into this
 * object through a weak reference and is unhooked in OnDestroy, while the map button sends its
 * command directly.
 */
#include "widgets/CommonButtonController.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"

void CommonButtonController::Awake()
{
    if (Platform::Button *orders = button.Get()) {
        // The button can outlive this component, so the handler holds a weak reference and does
        // nothing once the component is gone.
        Platform::WeakRef<CommonButtonController> self = RefAs<CommonButtonController>();
        _orderListener = orders->onClick.AddListener([self] {
            if (CommonButtonController *controller = self.Get()) {
                controller->OnOrderClicked();
            }
        });
    } else {
        LogUtils::LogError(QStringLiteral("[CommonButtonController] Button component not found on ")
                               + gameObject()->Name(),
                           gameObject());
    }
    if (Platform::ScreenObject *map = mapButton.Get()) {
        if (auto *mapTap
            = map->GetComponentInChildren<Platform::Button>(Platform::IncludeInactive::Yes)) {
            // The map listener lives as long as the button; it holds nothing of this object.
            mapTap->onClick.AddListener([] { Manager::SocketManager::SendCommand(QString::fromLatin1(MAP_COMMAND)); });
        }
    }
}

void CommonButtonController::OnDestroy()
{
    // The button may have been destroyed first, so it is looked up again before its listener is
    // removed.
    if (Platform::Button *orders = button.Get()) {
        orders->onClick.RemoveListener(_orderListener);
    }
}

void CommonButtonController::OnOrderClicked()
{
    const QString name = gameObject() ? gameObject()->Name() : QString();
    // The value only decides whether anything is sent: the command itself is the constant
    // COMMON_ORDER_COMMAND, and the value appears just in the log.
    if (orderValue.isEmpty()) {
        LogUtils::LogWarning(
            QStringLiteral("[CommonButtonController] Order value is empty for button ") + name);
        return;
    }
    LogUtils::Log(QStringLiteral("[CommonButtonController] Sending common_order: ") + orderValue);
    Manager::SocketManager::SendCommand(QString::fromLatin1(COMMON_ORDER_COMMAND));
}
