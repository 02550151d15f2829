#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/DialogTemplates.h"
#include "widgets/MainScreenFixture.h"

#include <vector>

// The play scene with its containers, a loopback game server and the dialogs' real templates
// in the popup registry's catalogue.
class DialogFixture : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        Build(Widgets::None);
        DialogTemplates::RegisterAll();
        for (const QString &name : DialogTemplates::PopupNames()) {
            PopupManger::Instance()->RegisterPopup(name, name);
        }
        LoadHome();
        log.clear();
    }

    // The live children of a container, in order.
    static std::vector<Platform::ScreenObject *> Live(Platform::ScreenObject *container)
    {
        std::vector<Platform::ScreenObject *> out;
        for (const auto &child : container->Children()) {
            if (!child->IsPendingDestroy()) {
                out.push_back(child.get());
            }
        }
        return out;
    }

    static QString LabelOf(Platform::ScreenObject *object)
    {
        auto *label = object->GetComponentInChildren<Platform::RichTextLabel>();
        return label ? label->plainText() : QString();
    }

    [[nodiscard]] bool Open(const char *key) const
    {
        return PopupManger::Instance()->IsPopupOpen(QString::fromUtf8(key));
    }
};
