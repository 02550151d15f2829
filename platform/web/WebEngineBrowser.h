#pragma once

class QWebEnginePage;
class QString;

namespace Platform {

class Presenter;
class WebViewBackend;

// The embedded browser on Qt WebEngine, behind WebView. Install it once in the composition
// root; until then (and in builds without it) every WebView reports that it has no browser.
//
// Qt WebEngine reads its switches when it starts: call PrepareProcess before the QApplication
// exists. It sets Qt::AA_ShareOpenGLContexts, turns Chromium's sandbox off where the process
// runs as root (QTWEBENGINE_DISABLE_SANDBOX=1, the sandbox refuses to start there) and adds
// --disable-gpu to QTWEBENGINE_CHROMIUM_FLAGS on the offscreen platform, which has no GPU.
class WebEngineBrowser final
{
public:
    // How pages reach the screen.
    enum class Presentation
    {
        Window,   // a native browser widget kept over the view's surface by the presenter
        Pictures, // an undisplayed browser whose picture is copied into the surface's image
        PageOnly  // the page loads and reports, nothing is drawn (tests without a window)
    };

    WebEngineBrowser() = delete;

    // Before the QApplication: the switches above. `argv` is read for "-platform offscreen".
    static void PrepareProcess(int argc, char **argv);
    // Makes WebView use this browser.
    static void Install();
    // Window presentation over `presenter` (null: back to the default presentation).
    static void SetPresenter(Presenter *presenter);
    // The presentation of views made while no presenter is set; PageOnly by default.
    static void SetHeadlessPresentation(Presentation presentation);
    [[nodiscard]] static Presentation CurrentPresentation();

    // Whether WebEngine can load a page here at all, trying for up to `ms` of real time;
    // `why` says what failed.
    [[nodiscard]] static bool Probe(QString *why, int ms = 20000);
    // The page behind a view's backend, or null when it is not this browser's.
    [[nodiscard]] static QWebEnginePage *PageOf(WebViewBackend *backend);
};

} // namespace Platform
