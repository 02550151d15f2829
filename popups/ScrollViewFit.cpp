/*
 * Reports the content's preferred height but at least `shortestHeight`, which also stands in for
 * missing or inactive content: with 120, content of 80 gives 120 and content of 500 gives 500.
 */
#include "popups/ScrollViewFit.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/LayoutUtility.h"

#include <algorithm>

double ScrollViewFit::preferredHeight() const
{
    const Platform::ScreenObject *object = content.Get();
    if (!object || !object->ActiveInHierarchy()) {
        return shortestHeight;
    }
    return std::max(shortestHeight, Platform::LayoutUtility::GetPreferredSize(object, 1));
}
