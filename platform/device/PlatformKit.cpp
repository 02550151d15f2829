/*
 * Holds the one kit the process uses and creates the absent local kit when something asks for a
 * kit before any was installed, so callers of Current always get an object.
 */
#include "platform/device/PlatformKit.h"

#include "platform/device/LocalPlatformKit.h"

namespace Platform {
namespace {

std::unique_ptr<PlatformKit> &Installed()
{
    static std::unique_ptr<PlatformKit> kit;
    return kit;
}

} // namespace

QJsonObject PlatformKit::Account::ToJson() const
{
    return QJsonObject{{QStringLiteral("unionId"), unionId},
                       {QStringLiteral("openId"), openId},
                       {QStringLiteral("name"), name}};
}

PlatformKit &PlatformKit::Current()
{
    std::unique_ptr<PlatformKit> &kit = Installed();
    if (!kit) {
        kit = std::make_unique<LocalPlatformKit>(QStringLiteral("local-player"),
                                                 LocalPlatformKit::Availability::Absent);
    }
    return *kit;
}

// Destroys the previous kit, so references from Current end here.
void PlatformKit::Install(std::unique_ptr<PlatformKit> kit)
{
    Installed() = std::move(kit);
}

} // namespace Platform
