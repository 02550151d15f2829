#include "account/FormKeys.h"

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"
#include "platform/ui/InputField.h"

namespace {

// The field that Enter left ends its editing after the submit callbacks; the next one is
// focused a frame later so that nothing takes the focus back.
Platform::FrameTask FocusNext(Platform::WeakRef<Platform::InputField> next)
{
    co_await Platform::NextFrame{};
    if (Platform::InputField *field = next.Get()) {
        field->ActivateInputField();
    }
}

} // namespace

void FormKeys::Bind(Platform::Component &host,
                    const std::vector<Platform::WeakRef<Platform::InputField>> &fields,
                    std::function<void()> submit)
{
    const Platform::WeakRef<Platform::Component> self = host.RefAs<Platform::Component>();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        Platform::InputField *field = fields[i].Get();
        if (!field) {
            continue;
        }
        const Platform::WeakRef<Platform::InputField> next
            = i + 1 < fields.size() ? fields[i + 1] : Platform::WeakRef<Platform::InputField>();
        field->onSubmit.AddListener([self, next, submit](const QString &) {
            Platform::Component *screen = self.Get();
            if (!screen) {
                return;
            }
            if (Platform::InputField *following = next.Get();
                following && following->text().isEmpty()) {
                (void)screen->StartTask(FocusNext(next));
                return;
            }
            submit();
        });
    }
}
