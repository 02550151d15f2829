/*
 * Insets its object from the parent's edges by the margins outside the screen's safe area, worked
 * out afresh in both layout passes.
 */
#include "popups/SafeAreaFitter.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/Screen.h"

void SafeAreaFitter::Fit()
{
    Platform::ScreenObject *object = gameObject();
    const double scale = Platform::RectUtility::ScaleFactor(object);
    if (scale <= 0) {
        return;
    }
    // Pixels, y up from the screen's lower left corner, to canvas units from the parent's
    // edges.
    const QRectF area = Platform::Screen::safeArea();
    const QSizeF screen = Platform::Screen::size();
    Platform::RectTransform &r = object->rect;
    const Platform::RectTransform before = r;
    r.anchorMin = QPointF(0, 0);
    r.anchorMax = QPointF(1, 1);
    r.pivot = QPointF(0.5, 0.5);
    // At scale 2 on a screen 2000 pixels high, a safe area from 100 to 1900 gives offsets of 50
    // and -50.
    r.SetOffsetMin(QPointF(area.left() / scale, area.top() / scale));
    r.SetOffsetMax(QPointF(-(screen.width() - area.right()) / scale,
                           -(screen.height() - area.bottom()) / scale));
    // Marked only on a real change, so a repeated pass causes no further work.
    if (!(before == r)) {
        object->MarkDirty();
    }
}
