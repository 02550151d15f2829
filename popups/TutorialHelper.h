#pragma once

#include "platform/engine/LifeToken.h"

#include <functional>

#include <QPointF>
#include <QString>

namespace Platform {
class ScreenObject;
}

// Shows the spotlight overlay (TutorialManager) from its template, one at a time: a new call
// replaces the overlay still shown. The overlay is destroyed once its target was tapped.
class TutorialHelper final
{
public:
    TutorialHelper() = delete;

    // The overlay's template (the built-in one unless set).
    static inline QString tutorialPrefab;
    // The overlay shown now, if any.
    static inline Platform::WeakRef<Platform::ScreenObject> currentTutorialInstance;

    static void ShowGuide(Platform::ScreenObject *targetUI,
                          const QString &guideText,
                          QPointF textOffset,
                          std::function<void()> onComplete = {});
};
