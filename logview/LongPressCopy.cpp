/*
 * Copies a label's visible text to the clipboard on a long press and confirms with a toast; Awake
 * finds the label on the same object, and without one the press does nothing.
 */
#include "logview/LongPressCopy.h"

#include "platform/device/Clipboard.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/PopupManger.h"

void LongPressCopy::Awake()
{
    if (auto *label = gameObject()->GetComponent<Platform::RichTextLabel>()) {
        textItem = label->RefAs<Platform::RichTextLabel>();
    }
}

void LongPressCopy::OnLongPress(Platform::PointerEventData &)
{
    Platform::RichTextLabel *label = textItem.Get();
    if (!label) {
        return;
    }
    // The label's laid-out text is what is drawn: tags resolved, links as their text.
    const QString text = label->plainText();
    // Blank text leaves the clipboard as it was; other text is copied untrimmed.
    if (text.trimmed().isEmpty()) {
        return;
    }
    Platform::Clipboard::SetText(text);
    if (PopupManger *popups = PopupManger::Instance()) {
        (void)popups->ShowToast(QString::fromUtf8(COPIED_TOAST));
    }
}
