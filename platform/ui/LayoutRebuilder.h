#pragma once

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
};

} // namespace Platform
