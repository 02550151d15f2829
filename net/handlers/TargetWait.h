#pragma once

#include "platform/engine/FrameTask.h"

#include <functional>

#include <QString>

namespace Manager::Factories::Handlers {

// The wait of the waiting pattern: a frame task on the dispatcher that checks each frame
// whether the target exists and applies the message as soon as it does, or gives up once the
// frame time waited has reached the limit. The check comes before the wait, so a target that
// exists already is served in the same frame.
class TargetWait final
{
public:
    TargetWait() = delete;

    struct Request
    {
        std::function<bool()> exists;  // the target is there
        std::function<void()> apply;   // runs once, when it is
        std::function<void()> missing; // runs when the limit passed without it; may be empty
        double limitSeconds = 3.0;     // of frame time
        QString what;                  // names the task in error lines
    };

    // Starts the task on the dispatcher (throws when there is none).
    static void Start(Request request);
    // The task itself, for a host of the caller's choosing.
    [[nodiscard]] static Platform::FrameTask Run(Request request);
};

} // namespace Manager::Factories::Handlers
