#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <QString>

namespace Platform {
class Engine;
class RichTextLabel;
} // namespace Platform

// The widget gallery: every control of the toolkit and a paragraph of rich text on one portrait
// phone screen (1080 x 1920), for looking at and for end-to-end tests. What the controls report
// shows in the status line at the bottom ("Gallery/Status/Label").
class Gallery final : public Platform::Component
{
public:
    static constexpr const char *kSceneName = "gallery";

    // Registers the scene "gallery".
    static void Register(Platform::Engine &engine);
    // Builds the gallery's objects in the active scene.
    static void Build();

    // Shows `text` in the status line.
    void Report(const QString &text);

    Platform::WeakRef<Platform::RichTextLabel> status;

    [[nodiscard]] QString KindName() const override { return QStringLiteral("Gallery"); }
};
