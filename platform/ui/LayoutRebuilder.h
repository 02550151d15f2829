#pragma once

#include <cstdint>

namespace Platform {

class ScreenObject;

// Runs the layout of a subtree: sizes are gathered children first and set parents first, the
// whole horizontal pass before the vertical one (heights of wrapped text depend on widths).
class LayoutRebuilder final
{
public:
    LayoutRebuilder() = delete;

    // Lays out `root` and everything active below it now.
    static void ForceRebuildLayoutImmediate(ScreenObject *root);

    // Layout work done since the process started, for tests and benchmarks that count it.
    struct Work
    {
        std::uint64_t rebuilds = 0;       // calls that laid out a subtree
        std::uint64_t objectsLaidOut = 0; // objects visited, once per rebuild each
    };
    [[nodiscard]] static Work Done();
};

} // namespace Platform
