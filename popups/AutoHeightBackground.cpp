/*
 * Stretches a label over its own object, inset by the paddings, and sizes that object to the
 * label's preferred height. A request only sets a flag and marks the object dirty; the vertical
 * step of the layout pass takes the flag and does the sizing. Without a label Awake stops early,
 * and enabling the component then requests nothing.
 */
#include "popups/AutoHeightBackground.h"

#include "launcher/LogUtils.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

namespace Utils {

void AutoHeightBackground::Awake()
{
    backgroundRect = gameObject()->Ref();
    Platform::RichTextLabel *text = textComponent.Get();
    if (!text) {
        LogUtils::LogError(QStringLiteral("[AutoHeightBackground] Text component reference is "
                                          "missing on ")
                               + gameObject()->Name() + QStringLiteral("!"),
                           gameObject());
        return;
    }
    textRect = text->gameObject()->Ref();
    Platform::RectTransform &r = text->gameObject()->rect;
    r.anchorMin = QPointF(0, 0);
    r.anchorMax = QPointF(1, 1);
    r.SetOffsetMin(QPointF(horizontalPadding, verticalPadding));
    r.SetOffsetMax(QPointF(-horizontalPadding, -verticalPadding));
    r.anchoredPosition = QPointF(0, 0);
    text->gameObject()->MarkDirty();
    _prepared = true;
}

void AutoHeightBackground::OnEnable()
{
    // Awake runs before the first OnEnable; later activations refit only.
    if (_prepared) {
        UpdateHeight();
    }
}

void AutoHeightBackground::UpdateHeight()
{
    if (!textComponent || !backgroundRect) {
        return;
    }
    _refitPending = true;
    gameObject()->MarkDirty();
}

void AutoHeightBackground::CalculateLayoutInputVertical()
{
    if (_refitPending) {
        // Cleared before the refit, so a request raised while refitting would stay pending for a
        // later pass instead of being wiped.
        _refitPending = false;
        Refit();
    }
}

void AutoHeightBackground::Refit()
{
    Platform::RichTextLabel *text = textComponent.Get();
    Platform::ScreenObject *background = backgroundRect.Get();
    if (!text || !background) {
        return;
    }
    // Padding counts twice, once above and once below: a text 100 high with the default padding of
    // 30 gives 100 + 2 * 30 = 160.
    const double height = text->preferredHeight() + 2.0 * verticalPadding;
    background->rect.SetSizeWithCurrentAnchors(Platform::RectTransform::Axis::Vertical,
                                               height,
                                               Platform::RectUtility::ParentSize(background));
    background->MarkDirty();
    LogUtils::LogFormat(QStringLiteral("[AutoHeightBackground] Updated height to {0} for {1}"),
                        height,
                        background->Name());
}

} // namespace Utils
