#pragma once

#include "net/handlers/IMessageHandler.h"
#include "platform/engine/FrameTask.h"
#include "popups/PopupKeys.h"

#include <vector>

#include <QString>

namespace Platform {
class ScreenObject;
}

namespace Manager::Factories::Handlers {

// The quick dialog "快捷提示" in the cover container: the server's title, one button per
// command and a last "关闭"; every button closes the dialog, the server's also send.
class Handler弹窗1 final : public IMessageHandler
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kQuickDialog;
    // The server's buttons one dialog shows; more are dropped with one warning, "关闭" stays.
    static constexpr int MAX_BUTTONS = 20;

    struct DialogButton
    {
        QString command;
        QString name; // the label
    };
    struct DialogData
    {
        QString title; // escape text
        std::vector<DialogButton> buttons;
        qint32 number = 0; // not used
    };
    struct DialogResponse
    {
        QString code;
        DialogData data;
    };

    // Reads the envelope; throws std::runtime_error when it is not a dialog.
    [[nodiscard]] static DialogResponse ParseResponse(const QString &envelope);

    void Handle(const QString &message) override;

private:
    [[nodiscard]] static Platform::FrameTask Show(QString envelope);
    static void Apply(Platform::ScreenObject &popup, const DialogResponse &response);
};

} // namespace Manager::Factories::Handlers
