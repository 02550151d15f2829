/*
 * Makes, labels and clears the short-lived rows of a container. A rebuild calls DestroyAll on the
 * container first, then Create for each new row and SetLabel for its text. The functions share no
 * state except the running number that Create puts into names.
 */
#include "panels/PanelRows.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "text/AnsiToRichTextConverter.h"

#include <vector>

namespace PanelRows {

void DestroyAll(Platform::ScreenObject *container)
{
    if (!container) {
        return;
    }
    // The children are gathered first, so the calls below never run while the container's own list
    // is being walked. Those already pending are left out, so a second call in the same frame does
    // not destroy them again.
    std::vector<Platform::ScreenObject *> children;
    for (const auto &child : container->Children()) {
        if (!child->IsPendingDestroy()) {
            children.push_back(child.get());
        }
    }
    for (Platform::ScreenObject *child : children) {
        if (auto *toggle
            = child->GetComponentInChildren<Platform::Toggle>(Platform::IncludeInactive::Yes)) {
            // Listeners go before the group, so a value change raised by leaving it reaches no
            // handler of the old build.
            toggle->onValueChanged.RemoveAllListeners();
            toggle->SetGroup(nullptr);
        }
        child->SetActive(false);
        Platform::Engine::Current().Destroy(child);
    }
}

Platform::ScreenObject *Create(const QString &prefab, Platform::ScreenObject *parent)
{
    Platform::ScreenObject *object
        = parent ? Platform::Templates::Instantiate(prefab, parent) : nullptr;
    if (!object) {
        LogUtils::LogError(QStringLiteral("No template ") + prefab
                           + (parent ? QString() : QStringLiteral(" (no container)")));
        return nullptr;
    }
    // Rows are made and destroyed as screens come and go: a running count never repeats.
    static quint64 made = 0;
    object->SetName(prefab + QLatin1Char(' ') + QString::number(++made));
    return object;
}

Platform::RichTextLabel *Label(Platform::ScreenObject *object)
{
    return object ? object->GetComponentInChildren<Platform::RichTextLabel>(
               Platform::IncludeInactive::Yes)
                  : nullptr;
}

void SetLabel(Platform::ScreenObject *object, const QString &text)
{
    if (Platform::RichTextLabel *label = Label(object)) {
        label->SetText(AnsiToRichTextConverter::Convert(text));
    }
}

} // namespace PanelRows
