#pragma once

#include <QUrl>

namespace Platform {

// Decides where an address may be shown: inside the embedded view (pages of its home host),
// outside in the system's browser (other web pages the player chose to follow), or nowhere
// (local files, scripts, data, anything that is not an http or https page with a host).
class WebNavigationPolicy final
{
public:
    enum class Decision
    {
        Inside,
        Outside,
        Refuse
    };
    // Who asked for the address.
    enum class Trigger
    {
        Program, // the app loads it into the view
        Player,  // the player tapped a link, or a page opened a window in answer to a tap
        Page     // a redirect, a frame, or a page script on its own
    };

    WebNavigationPolicy() = default;
    // `home` names the host (and port) whose pages open inside; its path does not matter.
    explicit WebNavigationPolicy(const QUrl &home) { SetHome(home); }

    void SetHome(const QUrl &home);
    [[nodiscard]] const QUrl &Home() const { return _home; }

    [[nodiscard]] Decision Decide(const QUrl &url, Trigger trigger) const;

    // An http or https address with a host.
    [[nodiscard]] static bool IsWebAddress(const QUrl &url);
    // A web address on the home host and port; false while no home is set.
    [[nodiscard]] bool IsHome(const QUrl &url) const;

private:
    QUrl _home; // only a web address is kept
};

} // namespace Platform
