/*
 * Puts a title and a converted body into two labels and then asks the background to refit. Awake
 * finds the fitting component on the background and reports missing parts without disabling
 * anything. SetContent skips whatever is absent, so a partly wired panel still shows the rest.
 */
#include "popups/ContentPanelController.h"

#include "launcher/LogUtils.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/AutoHeightBackground.h"
#include "text/CustomTagProcessor.h"

namespace Utils {

void ContentPanelController::Awake()
{
    // Unless the field was set from outside, SetContent requests no refit before this lookup has
    // run.
    if (Platform::ScreenObject *background = contentBackground.Get()) {
        if (auto *fit = background->GetComponent<AutoHeightBackground>()) {
            autoHeightBackground = fit->RefAs<AutoHeightBackground>();
        }
    }
    if (!titleText) {
        LogUtils::LogError(QStringLiteral("[ContentPanelController] Title Text is missing!"),
                           gameObject());
    }
    if (!contentText) {
        LogUtils::LogError(QStringLiteral("[ContentPanelController] Content Text is missing!"),
                           gameObject());
    }
    if (!contentBackground) {
        LogUtils::LogError(
            QStringLiteral("[ContentPanelController] Content Background is missing!"),
            gameObject());
    }
}

void ContentPanelController::SetContent(const QString &title, const QString &content)
{
    if (Platform::RichTextLabel *label = titleText.Get()) {
        label->SetText(title);
    }
    if (Platform::RichTextLabel *label = contentText.Get()) {
        label->SetText(CustomTagProcessor::PreprocessCustomTags(content));
    }
    // Only a request: the height is worked out in the layout pass, by which time the new body is
    // in place.
    if (AutoHeightBackground *fit = autoHeightBackground.Get()) {
        fit->UpdateHeight();
    }
}

} // namespace Utils
