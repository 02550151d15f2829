#include "popups/Toast.h"

#include "platform/access/Announcer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RichTextLabel.h"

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
    if (Platform::RichTextLabel *label = messageText.Get()) {
        label->SetText(message);
    }
    Platform::Announcer::Announce(message, Platform::Announcer::Kind::Screen);
}

void Toast::CloseToast()
{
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
