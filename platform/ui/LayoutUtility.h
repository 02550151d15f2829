#pragma once

namespace Platform {

class ScreenObject;

// Reads the layout sizes of an object from its ILayoutElement components (axis 0 horizontal,
// 1 vertical). Preferred is never below minimum; absent values read 0.
class LayoutUtility final
{
public:
    LayoutUtility() = delete;

    [[nodiscard]] static double GetMinSize(const ScreenObject *object, int axis);
    [[nodiscard]] static double GetPreferredSize(const ScreenObject *object, int axis);
    [[nodiscard]] static double GetFlexibleSize(const ScreenObject *object, int axis);
    [[nodiscard]] static double GetMinWidth(const ScreenObject *o) { return GetMinSize(o, 0); }
    [[nodiscard]] static double GetMinHeight(const ScreenObject *o) { return GetMinSize(o, 1); }
    [[nodiscard]] static double GetPreferredWidth(const ScreenObject *o)
    {
        return GetPreferredSize(o, 0);
    }
    [[nodiscard]] static double GetPreferredHeight(const ScreenObject *o)
    {
        return GetPreferredSize(o, 1);
    }
    [[nodiscard]] static double GetFlexibleWidth(const ScreenObject *o)
    {
        return GetFlexibleSize(o, 0);
    }
    [[nodiscard]] static double GetFlexibleHeight(const ScreenObject *o)
    {
        return GetFlexibleSize(o, 1);
    }
    // Whether a layout group should skip the object (inactive, or a LayoutElement ignores it).
    [[nodiscard]] static bool IgnoresLayout(const ScreenObject *object);
};

} // namespace Platform
