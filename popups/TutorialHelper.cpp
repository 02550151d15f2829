/*
 * Shows one guide overlay at a time on the root canvas of its target. ShowGuide removes the
 * previous overlay, makes a new one from the template, lifts its canvas to the tutorial's sorting
 * order and leaves the guide itself to the overlay's TutorialManager. `currentTutorialInstance`
 * carries the overlay from one call to the next, and the completion handler destroys it.
 */
#include "popups/TutorialHelper.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectUtility.h"
#include "popups/TutorialManager.h"
#include "popups/TutorialTemplates.h"

void TutorialHelper::ShowGuide(Platform::ScreenObject *targetUI,
                               const QString &guideText,
                               QPointF textOffset,
                               std::function<void()> onComplete)
{
    Platform::Engine &engine = Platform::Engine::Current();
    // Done before the target is checked, so a call with a null target just takes the current guide
    // down.
    if (Platform::ScreenObject *old = currentTutorialInstance.Get()) {
        engine.Destroy(old);
        currentTutorialInstance.Reset();
    }
    if (!targetUI) {
        return; // nothing to point at
    }
    if (tutorialPrefab.isEmpty()) {
        tutorialPrefab = QString::fromLatin1(TutorialTemplates::kTutorialOverlay);
    }
    if (!Platform::Templates::Has(tutorialPrefab)) {
        Platform::Log::Error(QStringLiteral("TutorialHelper: no overlay template ")
                             + tutorialPrefab);
        return;
    }
    // Over the screen's root canvas, whichever holds the target.
    Platform::Canvas *rootCanvas
        = targetUI ? Platform::RectUtility::RootCanvasOf(targetUI) : nullptr;
    Platform::ScreenObject *parent = rootCanvas ? rootCanvas->gameObject() : nullptr;
    Platform::ScreenObject *overlay = Platform::Templates::Instantiate(tutorialPrefab, parent);
    if (!overlay) {
        Platform::Log::Error(QStringLiteral("TutorialHelper: the overlay could not be made"));
        return;
    }
    if (auto *canvas = overlay->GetComponent<Platform::Canvas>()) {
        canvas->overrideSorting = true;
        canvas->sortingOrder = TutorialManager::SORTING_ORDER;
    }
    auto *manager = overlay->GetComponent<TutorialManager>();
    if (!manager) {
        Platform::Log::Error(QStringLiteral("TutorialHelper: the overlay has no TutorialManager"));
        // The overlay already exists at this point; left alone, it would stay on screen with
        // nothing to finish it.
        engine.Destroy(overlay);
        return;
    }
    // Remembered before the guide starts, so that a guide completing at once still finds its own
    // entry to reset.
    currentTutorialInstance = overlay->Ref();
    Platform::WeakRef<Platform::ScreenObject> self = overlay->Ref();
    // `onComplete` runs first and may itself call ShowGuide for the next step. That call destroys
    // this overlay and remembers a new one, so the comparison below fails and the new guide stays
    // remembered. The weak reference covers an overlay that is already gone by then.
    manager->ShowGuide(targetUI, guideText, textOffset, [self, onComplete] {
        if (onComplete) {
            onComplete();
        }
        if (Platform::ScreenObject *shown = self.Get()) {
            Platform::Engine::Current().Destroy(shown);
        }
        if (currentTutorialInstance == self) {
            currentTutorialInstance.Reset();
        }
    });
}
