/*
 * Lays a spotlight over one control: dark pieces around a square ring, invisible tap-catching
 * pieces inside it, and a text box. Awake sets which parts take taps; ShowGuide measures the
 * target, places the parts, activates the overlay and listens for the target's click. That click
 * or the skip button leads to Finish, which detaches the listener, hides the overlay and runs the
 * callback. Rectangles are in canvas units with y up, so QRectF's top() is the lower edge and
 * bottom() the upper one.
 */
#include "popups/TutorialManager.h"

#include "launcher/LogUtils.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Screen.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Inside the text box: the text's margin, and the skip button's row below it.
constexpr double kPad = 28;
// The template repeats this height and kPad in the text's offsets, so they must change together or
// the text no longer fits the box that ShowGuide measures.
constexpr double kSkipHeight = 72;
constexpr double kMaxTextWidth = 860;
constexpr double kSafeMargin = 20;

QJsonArray ToJson(const QRectF &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// The four pieces of `outer` around `inner`, each a rectangle (y up), named as placed.
struct Around
{
    QRectF top, bottom, left, right;
};

// Left and right fill only the inner height, so the pieces do not overlap and darken twice. With
// outer 0,0 1000x600 and inner 400,200 100x100, top is 0,300 1000x300 and left is 0,200 400x100.
// Cutting inner to outer first avoids negative sizes when the ring runs past an edge.
Around PiecesAround(const QRectF &outer, const QRectF &inner)
{
    const QRectF in = inner.intersected(outer);
    Around a;
    a.top = QRectF(outer.left(), in.bottom(), outer.width(), outer.bottom() - in.bottom());
    a.bottom = QRectF(outer.left(), outer.top(), outer.width(), in.top() - outer.top());
    a.left = QRectF(outer.left(), in.top(), in.left() - outer.left(), in.height());
    a.right = QRectF(in.right(), in.top(), outer.right() - in.right(), in.height());
    return a;
}

} // namespace

void TutorialManager::Awake()
{
    // Above everything; the pieces that darken and block take taps, the ring and text do not.
    if (auto *canvas = gameObject()->GetComponent<Platform::Canvas>()) {
        canvas->overrideSorting = true;
        canvas->sortingOrder = SORTING_ORDER;
    }
    if (Platform::ScreenObject *mask = maskPanel.Get()) {
        std::vector<Platform::Image *> pieces;
        mask->GetComponentsInChildren<Platform::Image>(pieces, Platform::IncludeInactive::Yes);
        for (Platform::Image *piece : pieces) {
            piece->SetColor(QColor::fromRgbF(0, 0, 0, 0.7f));
            piece->raycastTarget = true;
        }
    }
    // The ring lies over the control, so it has to let taps through for the target's button to
    // receive them.
    if (Platform::Image *ring = highlightCircle.Get()) {
        ring->raycastTarget = false;
    }
    if (Platform::RichTextLabel *text = guideText.Get()) {
        text->raycastTarget = false;
    }
    if (Platform::ScreenObject *block = blockPanel.Get()) {
        std::vector<Platform::Image *> pieces;
        block->GetComponentsInChildren<Platform::Image>(pieces, Platform::IncludeInactive::Yes);
        for (Platform::Image *piece : pieces) {
            piece->SetColor(QColor(0, 0, 0, 0));
            piece->raycastTarget = true;
        }
    }
    if (Platform::Button *skip = skipButton.Get()) {
        // The listener holds a weak reference, so a click arriving after this component is gone
        // does nothing.
        Platform::WeakRef<TutorialManager> self = RefAs<TutorialManager>();
        skip->onClick.AddListener([self] {
            if (TutorialManager *manager = self.Get()) {
                manager->OnSkipClicked();
            }
        });
    }
}

void TutorialManager::OnDestroy()
{
    Unhook();
}

QRectF TutorialManager::SafeArea() const
{
    // Dividing by the scale factor turns pixels into canvas units: at a scale of 1.5, 1920 pixels
    // are 1280 units.
    const double scale = Platform::RectUtility::ScaleFactor(gameObject());
    const QRectF pixels = Platform::Screen::safeArea();
    return QRectF(pixels.x() / scale,
                  pixels.y() / scale,
                  pixels.width() / scale,
                  pixels.height() / scale);
}

void TutorialManager::Place(Platform::ScreenObject *object, const QRectF &r)
{
    if (!object) {
        return;
    }
    // With anchors and pivot at the lower left, anchoredPosition is the rectangle's own corner.
    // This matches canvas coordinates only if the parent's lower left corner is also the canvas's.
    Platform::RectTransform &t = object->rect;
    t.anchorMin = t.anchorMax = QPointF(0, 0);
    t.pivot = QPointF(0, 0);
    t.anchoredPosition = r.topLeft(); // y up: the rectangle's lowest corner
    t.sizeDelta = QSizeF(std::max(0.0, r.width()), std::max(0.0, r.height()));
    object->MarkDirty();
}

void TutorialManager::ShowGuide(Platform::ScreenObject *target,
                                const QString &text,
                                QPointF textOffset,
                                std::function<void()> onComplete)
{
    if (!target) {
        return;
    }
    // The old target's listener goes first, or a tap on that control would finish the new guide. A
    // callback still waiting from the earlier guide is overwritten without being run.
    Unhook();
    currentTarget = target->Ref();
    onCompleteCallback = std::move(onComplete);

    Platform::Canvas::ForceUpdateCanvases();
    const QSizeF canvas = Platform::RectUtility::Size(gameObject());
    // Both in the overlay's own units: it fills the root canvas.
    _targetRect = Platform::RectUtility::CanvasRect(target);
    // A square on the longer side: a 200x80 control gets a 240x240 ring with the same centre.
    const double side = RING_SCALE * std::max(_targetRect.width(), _targetRect.height());
    _ring = QRectF(_targetRect.center().x() - side / 2,
                   _targetRect.center().y() - side / 2,
                   side,
                   side);
    if (Platform::Image *ring = highlightCircle.Get()) {
        Place(ring->gameObject(), _ring);
    }
    LayOutMask();

    // The text's box: as wide as fits, as tall as the text wraps to.
    const QRectF safe = SafeArea();
    // A safe width of 1280 gives 860, one of 600 gives 560. The label wraps within 56 less, and a
    // text height of 60 makes the box 60 + 56 + 72 = 188 high.
    const double width = std::min(kMaxTextWidth, safe.width() - 2 * kSafeMargin);
    double textHeight = 60;
    if (Platform::RichTextLabel *label = guideText.Get()) {
        label->SetText(text);
        textHeight = std::max(textHeight, label->GetPreferredValues(width - 2 * kPad).height());
    }
    const double height = textHeight + 2 * kPad + kSkipHeight;
    const QPointF wanted = _targetRect.center() + textOffset;
    QRectF box(wanted.x() - width / 2, wanted.y() - height / 2, width, height);
    // Sideways first: a box pushed back inside the safe area may land on the ring.
    box.moveLeft(
        std::clamp(box.left(),
                   safe.left() + kSafeMargin,
                   std::max(safe.left() + kSafeMargin, safe.right() - kSafeMargin - width)));
    const QRectF keepOff = _ring.adjusted(-TEXT_GAP, -TEXT_GAP, TEXT_GAP, TEXT_GAP);
    const double low = safe.top() + kSafeMargin;     // y up: the safe area's lower edge
    const double high = safe.bottom() - kSafeMargin; // and its upper edge
    // The wanted place stands if it clears the ring's gap and the safe area's height. Otherwise
    // the sign of textOffset.y picks the preferred side, zero counting as below, and the other is
    // taken when only that one fits. With the ring from 300 to 540, height 188 and low 20, belowY
    // is 300 - 24 - 188 = 88, which fits.
    if (box.intersects(keepOff) || box.top() < low || box.bottom() > high) {
        const double belowY = _ring.top() - TEXT_GAP - height;
        const double aboveY = _ring.bottom() + TEXT_GAP;
        const bool belowFits = belowY >= low;
        const bool aboveFits = aboveY + height <= high;
        const bool preferBelow = textOffset.y() <= 0;
        bool below = preferBelow ? (belowFits || !aboveFits) : !(aboveFits || !belowFits);
        if (!belowFits && !aboveFits) {
            below = (_ring.top() - low) > (high - _ring.bottom()); // the side with more room
        }
        box.moveTop(below ? belowY : aboveY);
    }
    // The inner max keeps the bounds in the order std::clamp requires; a box taller than the area
    // starts at low.
    box.moveTop(std::clamp(box.top(), low, std::max(low, high - height)));
    _text = box;
    if (Platform::RichTextLabel *label = guideText.Get()) {
        // The label's own object is the box; it is the ring's sibling.
        if (Platform::ScreenObject *boxObject = label->gameObject()->Parent()) {
            Place(boxObject, _text);
        }
    }
    Q_UNUSED(canvas);

    gameObject()->SetActive(true);
    if (Platform::ScreenObject *mask = maskPanel.Get()) {
        mask->SetActive(true);
    }
    if (Platform::Image *ring = highlightCircle.Get()) {
        ring->gameObject()->SetActive(true);
    }
    if (Platform::ScreenObject *block = blockPanel.Get()) {
        block->SetActive(true);
    }
    // A target without a Button gets no listener, so tapping it does not end the guide by itself.
    if (auto *button = target->GetComponent<Platform::Button>()) {
        Platform::WeakRef<TutorialManager> self = RefAs<TutorialManager>();
        _hooked = button->RefAs<Platform::Button>();
        _clickHandle = button->onClick.AddListener([self] {
            if (TutorialManager *manager = self.Get()) {
                manager->OnTargetClicked();
            }
        });
    }
}

// Reads _ring and _targetRect, so ShowGuide has to set both before this call.
void TutorialManager::LayOutMask()
{
    const QSizeF size = Platform::RectUtility::Size(gameObject());
    const QRectF all(0, 0, size.width(), size.height());
    const auto layOut
        = [this](Platform::ScreenObject *panel, const QRectF &outer, const QRectF &inner) {
              if (!panel) {
                  return;
              }
              const Around a = PiecesAround(outer, inner);
              Place(panel->FindChild(QStringLiteral("Top")), a.top);
              Place(panel->FindChild(QStringLiteral("Bottom")), a.bottom);
              Place(panel->FindChild(QStringLiteral("Left")), a.left);
              Place(panel->FindChild(QStringLiteral("Right")), a.right);
          };
    // Dark around the ring; inside the ring, off the control, taps are still caught.
    layOut(maskPanel.Get(), all, _ring);
    layOut(blockPanel.Get(), _ring, _targetRect);
}

// A button destroyed meanwhile is skipped, and a second call finds nothing to remove. After a
// target tap this runs while that button's onClick is still being delivered.
void TutorialManager::Unhook()
{
    if (Platform::Button *button = _hooked.Get()) {
        button->onClick.RemoveListener(_clickHandle);
    }
    _hooked.Reset();
    _clickHandle = 0;
}

void TutorialManager::Finish()
{
    Unhook();
    // Moved to a local and cleared before it runs, so the callback fires once and may itself call
    // ShowGuide or destroy this overlay; no member is touched afterwards.
    std::function<void()> done = std::move(onCompleteCallback);
    onCompleteCallback = nullptr;
    gameObject()->SetActive(false);
    if (done) {
        done();
    }
}

void TutorialManager::OnTargetClicked()
{
    Finish();
}

void TutorialManager::OnSkipClicked()
{
    LogUtils::Log(QStringLiteral("[TutorialManager] Skipped"));
    Finish();
}

void TutorialManager::Describe(QJsonObject &out) const
{
    const Platform::ScreenObject *target = currentTarget.Get();
    out.insert(QStringLiteral("target"), target ? target->Path() : QString());
    out.insert(QStringLiteral("ring"), ToJson(_ring));
    out.insert(QStringLiteral("textBox"), ToJson(_text));
    if (const Platform::RichTextLabel *label = guideText.Get()) {
        out.insert(QStringLiteral("text"), label->text());
    }
}
