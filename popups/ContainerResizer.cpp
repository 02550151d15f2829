/*
 * Measures the first container and the parent, then gives the second container the height left
 * between them. This happens once on Awake and on each call to AdjustLayout, so later size changes
 * need another call.
 */
#include "popups/ContainerResizer.h"

#include "launcher/LogUtils.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RectUtility.h"

#include <algorithm>

namespace Utils {

void ContainerResizer::Awake()
{
    if (!firstContainer || !secondContainer || !parentContainer) {
        LogUtils::LogError(
            QStringLiteral("ContainerResizer: One or more RectTransforms are not assigned."),
            gameObject());
        SetEnabled(false);
        return;
    }
    AdjustLayout();
}

void ContainerResizer::AdjustLayout()
{
    Platform::ScreenObject *first = firstContainer.Get();
    Platform::ScreenObject *second = secondContainer.Get();
    Platform::ScreenObject *parent = parentContainer.Get();
    if (!first || !second || !parent) {
        return;
    }
    const double f = first->ActiveSelf() ? Platform::RectUtility::Size(first).height() : 0.0;
    // In a parent 500 high, a first container of 100 and a margin of 20 leave 500 - 100 - 40 =
    // 360, starting at -120. An inactive first container counts as 0.
    const double h = Platform::RectUtility::Size(parent).height() - f - 2.0 * verticalMargin;
    Platform::RectTransform &r = second->rect;
    r.anchorMin = QPointF(0, 1);
    r.anchorMax = QPointF(1, 1);
    r.pivot = QPointF(0.5, 1);
    r.sizeDelta = QSizeF(r.sizeDelta.width(), std::max(h, 0.0));
    r.anchoredPosition = QPointF(r.anchoredPosition.x(), -(f + verticalMargin));
    second->MarkDirty();
}

} // namespace Utils
