#pragma once

#include "platform/engine/Component.h"
#include "popups/PopupKeys.h"

#include <QString>

namespace Manager {

// Asks every player for a review five minutes after the start, once per run, until the player
// has answered it once ("HasRatingReminded"). One instance; it survives scene loads.
class RatingManager final : public Platform::Component
{
public:
    static constexpr const char *PREF_HAS_RATING_REMINDED = "HasRatingReminded";
    static constexpr const char *DIALOG_KEY = PopupKeys::kQuickDialog;
    // Seconds of frame time between the manager's creation and the request.
    static constexpr double REMINDER_DELAY_SECONDS = 300;

    [[nodiscard]] static RatingManager *Instance() { return instance; }

    bool isInitialized = false; // the reminder task has been started

    // Shows the request in the quick dialog (opened in the play scene's cover container when
    // it is not open); nothing when there is neither.
    void ShowRatingDialog();
    // Opens the platform's review page; answered only when it opened.
    void OpenTapRating();
    void MarkAsReminded();
    // Debug builds only: forgets the answer.
    void ResetRatingReminder();

    // The request's text, lines joined by CR LF.
    [[nodiscard]] static QString RatingText();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Platform::FrameTask RemindLater();

    static inline RatingManager *instance = nullptr;
};

} // namespace Manager
