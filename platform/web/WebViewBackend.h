#pragma once

#include "platform/engine/LifeToken.h"
#include "platform/web/WebNavigationPolicy.h"

#include <functional>
#include <memory>

#include <QColor>
#include <QString>
#include <QUrl>

namespace Platform {

class ScreenObject;

// How a web view's page is set up.
struct WebViewSettings
{
    QColor background = Qt::white; // shown before the page paints its own
    bool javascript = false;       // page scripts; announcement pages need none
    bool multipleWindows = true;   // pages may ask for further windows (opened by the policy)
};

// Why a page did not load.
enum class WebErrorKind
{
    Refused,   // the address is not allowed in the view
    Http,      // the server answered with an error status
    Network,   // no answer: refused, unreachable, name unknown, cut
    Timeout,   // no end within the view's deadline
    NoBrowser, // this build has no embedded browser
    Other      // the page's process ended, or anything else
};

// The browser behind a WebView: one page, shown over (or rendered into) a screen object.
// Implementations report through the callbacks, on the main thread, and ask `decide` before
// every navigation the page makes on its own or by the player's taps.
class WebViewBackend
{
public:
    struct Callbacks
    {
        std::function<void(const QUrl &url)> started;
        std::function<void(int percent)> progress;
        std::function<void(int statusCode, const QUrl &url)> finished;
        std::function<void(WebErrorKind kind, int code, const QString &message, const QUrl &url)>
            failed;
        // Where an address the page asks for may go; Outside is handed to the URL opener by the
        // view, so the backend only loads Inside addresses.
        std::function<WebNavigationPolicy::Decision(const QUrl &url,
                                                    WebNavigationPolicy::Trigger trigger)>
            decide;
    };

    // Makes a backend whose page shows over `surface` (or is rendered into its image).
    using Factory = std::function<std::unique_ptr<WebViewBackend>(WeakRef<ScreenObject> surface,
                                                                  Callbacks callbacks)>;

    virtual ~WebViewBackend() = default;

    virtual void Apply(const WebViewSettings &settings) = 0;
    // Loads an address the view has already allowed.
    virtual void Load(const QUrl &url) = 0;
    virtual void Stop() = 0;
    [[nodiscard]] virtual QString Title() const = 0;
    [[nodiscard]] virtual QUrl Url() const = 0;
    // The surface's rectangle or scale changed (the view follows it each frame).
    virtual void SurfaceMoved() {}

    // The factory WebView uses; none means no embedded browser (every load fails as NoBrowser).
    static void SetFactory(Factory factory);
    [[nodiscard]] static bool HasFactory();
    [[nodiscard]] static std::unique_ptr<WebViewBackend> Create(WeakRef<ScreenObject> surface,
                                                                Callbacks callbacks);
};

} // namespace Platform
