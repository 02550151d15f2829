#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <functional>

#include <QString>

namespace Platform {
class Button;
}

// One page of the first-run guide. "Next" closes it and opens the following page in the play
// scene; on the last page (no following page) it finishes the guide. "Skip" ends the guide at
// once. Finishing and skipping both mark the guide as seen ("HasOpenedBefore"), so it is shown
// once per installation; closing a page any other way shows the guide again at the next start.
class Guide1Popup final : public Platform::Component
{
public:
    static constexpr const char *PREF_HAS_OPENED_BEFORE = "HasOpenedBefore";

    // Scene settings.
    Platform::WeakRef<Platform::Button> nextButton;
    Platform::WeakRef<Platform::Button> skipButton;
    QString nextPage;                  // the following page's popup name; empty on the last
    std::function<void()> afterFinish; // what the last page leads to, if anything

    void OnNextButtonClicked();
    void OnSkipButtonClicked();

    // Marks the guide as seen and writes the store.
    static void MarkSeen();
    [[nodiscard]] static bool Seen();

    void Describe(QJsonObject &out) const override;

protected:
    void Start() override;

private:
    void CloseSelf();
};
