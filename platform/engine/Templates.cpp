/*
 * Keeps a process-wide map from template name to builder, created on first use, and instantiates a
 * template by running its builder on a fresh object.
 */
#include "platform/engine/Templates.h"

#include "platform/engine/Engine.h"

#include <map>

namespace Platform {
namespace {

std::map<QString, Templates::Builder> &Registry()
{
    static std::map<QString, Templates::Builder> registry;
    return registry;
}

} // namespace

void Templates::Register(const QString &name, Builder builder)
{
    // Registering a name again replaces its builder.
    Registry()[name] = std::move(builder);
}

void Templates::Unregister(const QString &name)
{
    Registry().erase(name);
}

bool Templates::Has(const QString &name)
{
    return Registry().count(name) > 0;
}

QStringList Templates::Names()
{
    QStringList names;
    for (const auto &[name, builder] : Registry()) {
        names << name;
    }
    return names;
}

ScreenObject *Templates::Instantiate(const QString &name, ScreenObject *parent)
{
    auto it = Registry().find(name);
    if (it == Registry().end()) {
        return nullptr;
    }
    Builder builder = it->second; // the builder may register templates itself
    // Opened before the root exists, so Awake and OnEnable wait until the builder has set
    // everything up.
    Engine::ConstructionScope scope;
    ScreenObject *root = ScreenObject::Create(name, parent);
    builder(*root);
    return root;
}

} // namespace Platform
