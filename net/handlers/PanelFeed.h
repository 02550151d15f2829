#pragma once

#include "platform/engine/FrameTask.h"

#include <functional>

#include <QString>

namespace Platform {
class ScreenObject;
}

namespace Manager::Factories::Handlers {

// The task of the panel pattern: take the panel from the popup registry when it is open under
// its key, else open it in the play scene's top container; one frame later hand it the
// envelope, then wait one more frame and end.
class PanelFeed final
{
public:
    PanelFeed() = delete;

    using Parse = std::function<void(Platform::ScreenObject &panel)>;

    // Starts the task on the dispatcher (throws when there is none).
    static void Start(QString panelKey, Parse parse);
    [[nodiscard]] static Platform::FrameTask Run(QString panelKey, Parse parse);
    // The open panel under `panelKey`, or the one newly opened in the top container.
    [[nodiscard]] static Platform::ScreenObject *FindOrOpen(const QString &panelKey);
};

} // namespace Manager::Factories::Handlers
