/*
 * Runs a popup from opening to destruction. Opening optionally lays a background, starts the
 * animation and then hands the popup to the screen reader and keyboard focus. Closing marks the
 * popup, plays its closing state and starts a timed task that destroys it, so the object stays
 * alive while the animation runs. The weak reference to the background links the two halves, and
 * OnDestroy clears up whatever background and focus scope remain, whichever way the popup went.
 */
#include "popups/Popup.h"

#include "platform/access/Announcer.h"
#include "platform/access/KeyboardFocus.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <QJsonObject>

namespace {

const QString kOpenState = QStringLiteral("Open");
const QString kCloseState = QStringLiteral("Close");

} // namespace

void Popup::Open()
{
    AddBackground();
    PlayOpenAnimation();
    TellAssistiveTechnology();
}

void Popup::OpenWithoutBackground()
{
    PlayOpenAnimation();
    TellAssistiveTechnology();
}

void Popup::TellAssistiveTechnology()
{
    // The reader says which window opened, and the keyboard works inside it until it closes.
    Platform::ScreenObject *title = gameObject()->Find(QStringLiteral("TitleBar/Title"));
    // A template without this title, or with a title that has no label, is announced by its object
    // name instead.
    auto *label = title ? title->GetComponent<Platform::RichTextLabel>() : nullptr;
    Platform::Announcer::Announce(label ? label->text() : gameObject()->Name(),
                                  Platform::Announcer::Kind::Screen);
    Platform::KeyboardFocus::EnterScope(gameObject());
}

void Popup::PlayOpenAnimation()
{
    if (auto *animator = gameObject()->GetComponent<Platform::Animator>()) {
        // The template's default state may already be playing "Open"; restarting it would
        // make the popup jump back to nothing.
        if (animator->currentStateName() != kOpenState) {
            animator->Play(kOpenState);
        }
        return;
    }
    // Without an animator nothing would ever grow the popup from the zero scale it is
    // created with.
    gameObject()->rect.localScale = QPointF(1, 1);
    gameObject()->MarkDirty();
}

void Popup::PlayCloseAnimation()
{
    if (auto *animator = gameObject()->GetComponent<Platform::Animator>()) {
        // In another state no closing animation plays, but the timed destruction started by the
        // caller still takes the popup away.
        if (animator->currentStateName() == kOpenState) {
            animator->Play(kCloseState);
        }
    }
}

void Popup::Close()
{
    // Set before anything else, because PopupManger reads it through IsClosing to pass over popups
    // already on their way out.
    _closing = true;
    PlayCloseAnimation();
    RemoveBackground();
    StartTask(RunPopupDestroy(destroyTime));
}

void Popup::CloseWithoutBackground()
{
    _closing = true;
    PlayCloseAnimation();
    StartTask(RunPopupDestroyWithoutBackground(destroyTime));
}

Platform::FrameTask Popup::RunPopupDestroy(float delay)
{
    co_await Platform::WaitSeconds{delay};
    // The background may have gone during the wait, so it is looked up again here rather than held
    // as a pointer across it.
    if (Platform::ScreenObject *background = m_background.Get()) {
        Platform::Engine::Current().Destroy(background);
    }
    Platform::Engine::Current().Destroy(gameObject());
}

Platform::FrameTask Popup::RunPopupDestroyWithoutBackground(float delay)
{
    co_await Platform::WaitSeconds{delay};
    // A background that is still alive is not forgotten on this path: OnDestroy removes it,
    // without a fade.
    Platform::Engine::Current().Destroy(gameObject());
}

void Popup::AddBackground()
{
    Platform::ScreenObject *canvas
        = Platform::Engine::Current().FindByName(QStringLiteral("Canvas"));
    if (!canvas) {
        return;
    }
    Platform::ScreenObject *background
        = Platform::ScreenObject::Create(QStringLiteral("PopupBackground"), canvas);
    Platform::RectTransform &r = background->rect;
    r.anchorMin = QPointF(0.5, 0.5);
    r.anchorMax = QPointF(0.5, 0.5);
    r.pivot = QPointF(0.5, 0.5);
    r.anchoredPosition = QPointF(0, 0);
    r.localScale = QPointF(1, 1);
    // Both anchors sit at one point, so sizeDelta is the full size and the background covers the
    // canvas.
    r.sizeDelta = Platform::RectUtility::Size(canvas);
    auto *image = background->AddComponent<Platform::Image>();
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(backgroundColor);
    image->SetPicture(pixel);
    // The zero-length fade makes the image transparent at once, giving the next call a start value
    // of 0 to rise from.
    image->CrossFadeAlpha(0, 0, false);
    image->CrossFadeAlpha(1, BACKGROUND_FADE_IN_SECONDS, false);
    // Directly beneath the popup, above everything opened before it.
    if (gameObject()->Parent() == canvas) {
        // Sibling indexes compare only under one parent, so a popup inside another container
        // leaves the background where it was created.
        background->SetSiblingIndex(gameObject()->SiblingIndex());
    }
    m_background = background->Ref();
}

void Popup::RemoveBackground()
{
    if (Platform::ScreenObject *background = m_background.Get()) {
        if (auto *image = background->GetComponent<Platform::Image>()) {
            // This only fades; the object itself is destroyed by RunPopupDestroy. The 0.2 second
            // fade fits inside the default destroyTime of 0.5.
            image->CrossFadeAlpha(0, BACKGROUND_FADE_OUT_SECONDS, false);
        }
    }
}

void Popup::OnDestroy()
{
    Platform::KeyboardFocus::LeaveScope(gameObject());
    // A popup destroyed by anything else (its container going away) must not leave the screen
    // dimmed.
    if (Platform::ScreenObject *background = m_background.Get()) {
        // RunPopupDestroy may already have asked for the background's destruction just before the
        // popup's own, so a second request is skipped.
        if (!background->IsPendingDestroy()) {
            Platform::Engine::Current().Destroy(background);
        }
    }
}

void Popup::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("closing"), _closing);
}
