#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/ILayoutElement.h"

#include <QPointF>
#include <QSizeF>

// Keeps a window inside its parent (a popup container, itself inside the safe area): never
// larger than the parent less `margin` on every side, and moved back inside when its own place
// would put an edge outside. Applies on each axis whose anchors meet in a point.
class WindowFitter final : public Platform::Component, public Platform::ILayoutController
{
public:
    enum class Height
    {
        Design,    // the height the window was built with
        Preferred, // its layout's preferred height (the window grows with its content)
        Keep       // whatever its owner sets; only the place is kept inside
    };

    Height height = Height::Design;
    double margin = 16; // canvas units kept free on every side

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    [[nodiscard]] bool IsSelfController() const override { return true; }

    // The space a window may take in `parentSize`.
    [[nodiscard]] QSizeF Room(QSizeF parentSize) const;

    void Describe(QJsonObject &out) const override;

private:
    void Fit(int axis);

    QSizeF _designSize;
    QPointF _designPosition;
    bool _designKnown = false;
};
