/*
 * Keeps one factory for the whole program and makes browsers with it; with none installed, Create
 * returns null.
 */
#include "platform/web/WebViewBackend.h"

namespace Platform {
namespace {

WebViewBackend::Factory &InstalledFactory()
{
    // Built on first use, so a factory can be installed even during static initialisation.
    static WebViewBackend::Factory factory;
    return factory;
}

} // namespace

void WebViewBackend::SetFactory(Factory factory)
{
    InstalledFactory() = std::move(factory);
}

bool WebViewBackend::HasFactory()
{
    return static_cast<bool>(InstalledFactory());
}

std::unique_ptr<WebViewBackend> WebViewBackend::Create(WeakRef<ScreenObject> surface,
                                                       Callbacks callbacks)
{
    const Factory &factory = InstalledFactory();
    return factory ? factory(std::move(surface), std::move(callbacks)) : nullptr;
}

} // namespace Platform
