#pragma once

#include "platform/engine/Component.h"

#include <QSizeF>

namespace Platform {

// A surface the UI under it is drawn on. A canvas with no canvas above it is a root canvas: it
// fills the screen, sized in canvas units (screen pixels divided by its scale factor), and lays
// out its tree once per frame after the frame tasks. A nested canvas with overrideSorting draws
// in the bucket of its own sortingOrder: a higher order draws above every lower one and is hit
// first; without it, it draws with its parent canvas.
class Canvas final : public Component
{
public:
    int sortingOrder = 0;
    bool overrideSorting = false;

    // True when no ancestor has a canvas.
    [[nodiscard]] bool isRootCanvas() const;
    // The root canvas above (or this one).
    [[nodiscard]] Canvas *rootCanvas();
    // Pixels per canvas unit: from a CanvasScaler on the root canvas, else `scaleFactor`.
    [[nodiscard]] double ScaleFactor() const;
    // What ScaleFactor uses without a scaler; default 1.
    double scaleFactor = 1;
    // The sorting order this canvas draws with (its own, or its parent canvas's).
    [[nodiscard]] int EffectiveSortingOrder() const;
    // The root canvas's size in canvas units.
    [[nodiscard]] QSizeF CanvasSize() const;

    // Lays out every root canvas's tree now (Unity's Canvas.ForceUpdateCanvases).
    static void ForceUpdateCanvases();

    void Describe(QJsonObject &out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void FitToScreen();
    int _hook = 0;
};

} // namespace Platform
