/*
 * Runs a toast's life as frame tasks. Start launches ShowAndHide, which raises the group's alpha
 * to 1, waits and hands over to FadeOut, which lowers it again and destroys the object. CloseToast
 * cuts the first task short and goes straight to the fade-out, and `_fadingOut` keeps a second
 * fade from starting. With `autoDestroy` off, nothing runs until CloseToast is called.
 */
#include "popups/Toast.h"

#include "platform/access/Announcer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <algorithm>

#include <QJsonObject>

void Toast::Awake()
{
    if (!canvasGroup) {
        auto *group = gameObject()->GetComponent<Platform::CanvasGroup>();
        if (!group) {
            group = gameObject()->AddComponent<Platform::CanvasGroup>();
        }
        canvasGroup = group->RefAs<Platform::CanvasGroup>();
    }
}

void Toast::Start()
{
    if (autoDestroy) {
        _life = StartTask(ShowAndHide());
    }
}

void Toast::SetMessage(const QString &message)
{
    Platform::RichTextLabel *label = messageText.Get();
    if (!label) {
        return;
    }
    label->SetText(message);
    Platform::Announcer::Announce(message, Platform::Announcer::Kind::Screen);
    // Taller for a message of several lines, so that every line can be read.
    Platform::ScreenObject *root = gameObject();
    Platform::ScreenObject *box = label->gameObject();
    // The text is already set and announced here; only the resizing is skipped.
    if (box == root || !root->Parent()) {
        return;
    }
    // Read once, because the resizing below alters the root: a later message would otherwise take
    // a grown height as its minimum.
    if (_designHeight < 0) {
        _designHeight = root->rect.sizeDelta.height();
    }
    const double inset = _designHeight - Platform::RectUtility::Size(box).height();
    const double wanted = label->GetPreferredValues(Platform::RectUtility::Size(box).width()).height();
    // With a design height of 120, a sum of 60 becomes 120, 170 stays and 600 becomes 480.
    const double height = std::clamp(wanted + inset, _designHeight, MAX_HEIGHT);
    Platform::RectUtility::SetSizeWithCurrentAnchors(root,
                                                     Platform::RectTransform::Axis::Vertical,
                                                     height);
    root->MarkDirty();
}

void Toast::CloseToast()
{
    // Stopped first, since a fade-in still running would raise the alpha while FadeOut lowers it.
    _life.Stop();
    if (!_fadingOut) {
        StartTask(FadeOut());
    }
}

Platform::FrameTask Toast::ShowAndHide()
{
    Platform::Engine &engine = Platform::Engine::Current();
    if (Platform::CanvasGroup *group = canvasGroup.Get()) {
        group->SetAlpha(0);
    }
    // At speed 2 and 0.02 s a frame, alpha rises by 0.04, so the fade takes about 25 frames. The
    // group is tested again after each wait, as it may have gone meanwhile.
    while (canvasGroup && canvasGroup->alpha() < 1) {
        canvasGroup->SetAlpha(canvasGroup->alpha() + engine.deltaTime() * fadeSpeed);
        gameObject()->MarkDirty();
        co_await Platform::NextFrame{};
    }
    co_await Platform::WaitSeconds{displayTime};
    if (!_fadingOut) {
        StartTask(FadeOut());
    }
}

Platform::FrameTask Toast::FadeOut()
{
    _fadingOut = true;
    Platform::Engine &engine = Platform::Engine::Current();
    while (canvasGroup && canvasGroup->alpha() > 0) {
        canvasGroup->SetAlpha(canvasGroup->alpha() - engine.deltaTime() * fadeSpeed);
        gameObject()->MarkDirty();
        co_await Platform::NextFrame{};
    }
    // Reached also when the group is gone, so the toast does not linger.
    engine.Destroy(gameObject());
}

void Toast::Describe(QJsonObject &out) const
{
    Popup::Describe(out);
    if (Platform::RichTextLabel *label = messageText.Get()) {
        out.insert(QStringLiteral("message"), label->plainText());
    }
    if (Platform::CanvasGroup *group = canvasGroup.Get()) {
        out.insert(QStringLiteral("alpha"), group->alpha());
    }
}
