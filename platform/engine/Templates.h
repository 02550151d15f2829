#pragma once

#include "platform/engine/ScreenObject.h"

#include <functional>

#include <QString>
#include <QStringList>

namespace Platform {

// Templates by name: a builder fills a fresh root object (named after the template) with
// children and components and sets their scene settings.
class Templates final
{
public:
    using Builder = std::function<void(ScreenObject &root)>;

    static void Register(const QString &name, Builder builder);
    static void Unregister(const QString &name);
    [[nodiscard]] static bool Has(const QString &name);
    [[nodiscard]] static QStringList Names();
    // Builds the template under `parent` (a root of the active scene when null); nullptr when
    // no template has that name. Awake and OnEnable run after the builder has finished.
    static ScreenObject *Instantiate(const QString &name, ScreenObject *parent = nullptr);
};

} // namespace Platform
