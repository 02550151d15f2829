#include "platform/web/WebEngineBrowser.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/Presenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/web/WebViewBackend.h"

#include <cmath>
#include <memory>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace Platform {
namespace {

using Trigger = WebNavigationPolicy::Trigger;
using Decision = WebNavigationPolicy::Decision;

// Chromium's code for a load that was given up because another one replaced it.
constexpr int kAborted = -3;
// A page is this many canvas units per CSS pixel, so it reads alike at every window size.
constexpr double kUnitsPerCssPixel = 2;
// A finished page has painted within a few tens of milliseconds; its picture is taken then,
// and twice more a little later, when late painting (fonts, pictures decoded off the main
// thread) has settled. A fixed, small number of grabs per load.
constexpr int kFirstPictureMs = 80;
constexpr int kPictureDelaysMs[] = {400, 1200};

struct BrowserState
{
    QPointer<Presenter> presenter;
    WebEngineBrowser::Presentation headless = WebEngineBrowser::Presentation::PageOnly;
};

BrowserState &State()
{
    static BrowserState state;
    return state;
}

// One profile for the process, kept off the record: no cookies, cache or history on disk.
// Parented to the application, so that it outlives every page (pages end with their views).
QWebEngineProfile *Profile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh"));
        QObject::connect(profile,
                         &QWebEngineProfile::downloadRequested,
                         profile,
                         [](QWebEngineDownloadRequest *download) {
                             // Pages show; they never put files on the device.
                             Log::Warning(QStringLiteral("[WebView] Download refused"));
                             download->cancel();
                         });
    }
    return profile;
}

// Asks the view's policy before every navigation: what the app loads, what the player taps and
// what a page does on its own are told apart, so that only the player leaves the app.
class GuardedPage final : public QWebEnginePage
{
public:
    GuardedPage(QWebEngineProfile *profile,
                std::function<Decision(const QUrl &, Trigger)> decide,
                QObject *parent)
        : QWebEnginePage(profile, parent), _decide(std::move(decide))
    {
        connect(this, &QWebEnginePage::newWindowRequested, this, &GuardedPage::OnNewWindow);
        connect(this,
                &QWebEnginePage::featurePermissionRequested,
                this,
                [this](const QUrl &origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this,
                &QWebEnginePage::fullScreenRequested,
                this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
    }

    bool multipleWindows = true;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        Trigger trigger = Trigger::Page;
        if (isMainFrame) {
            switch (type) {
            case NavigationTypeTyped:
            case NavigationTypeReload:
            case NavigationTypeBackForward:
                trigger = Trigger::Program;
                break;
            case NavigationTypeLinkClicked:
            case NavigationTypeFormSubmitted:
                trigger = Trigger::Player;
                break;
            default:
                trigger = Trigger::Page;
                break;
            }
        }
        return _decide && _decide(url, trigger) == Decision::Inside;
    }

private:
    void OnNewWindow(QWebEngineNewWindowRequest &request)
    {
        // One page per view: a page of the home host opens in place, others by the policy.
        if (!multipleWindows || !_decide) {
            return;
        }
        const QUrl url = request.requestedUrl();
        const Trigger trigger = request.isUserInitiated() ? Trigger::Player : Trigger::Page;
        if (_decide(url, trigger) == Decision::Inside) {
            setUrl(url);
        }
    }

    std::function<Decision(const QUrl &, Trigger)> _decide;
};

class WebEngineBackend final : public WebViewBackend
{
public:
    WebEngineBackend(WeakRef<ScreenObject> surface, Callbacks callbacks)
        : _surface(std::move(surface)), _callbacks(std::move(callbacks))
    {
        // Chromium reports the start of a navigation it was told not to make; those starts
        // are no loads of the view, so the addresses turned away are remembered.
        auto decide = [this](const QUrl &url, Trigger trigger) {
            const Decision decision
                = _callbacks.decide ? _callbacks.decide(url, trigger) : Decision::Refuse;
            if (decision != Decision::Inside) {
                _turnedAway = url;
            }
            return decision;
        };
        _page = std::make_unique<GuardedPage>(Profile(), decide, nullptr);
        QObject::connect(_page.get(),
                         &QWebEnginePage::loadingChanged,
                         &_context,
                         [this](const QWebEngineLoadingInfo &info) { OnLoadingChanged(info); });
        QObject::connect(_page.get(), &QWebEnginePage::loadProgress, &_context, [this](int p) {
            if (_callbacks.progress) {
                _callbacks.progress(p);
            }
        });
        QObject::connect(_page.get(),
                         &QWebEnginePage::renderProcessTerminated,
                         &_context,
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                             if (status != QWebEnginePage::NormalTerminationStatus
                                 && _callbacks.failed) {
                                 _callbacks.failed(WebErrorKind::Other,
                                                   code,
                                                   QStringLiteral("the page's process ended"),
                                                   _current);
                             }
                         });

        BrowserState &state = State();
        if (state.presenter) {
            _presentation = WebEngineBrowser::Presentation::Window;
        } else {
            _presentation = state.headless;
        }
        if (_presentation != WebEngineBrowser::Presentation::PageOnly) {
            _view = new QWebEngineView();
            _view->setPage(_page.get());
            _view->setContextMenuPolicy(Qt::NoContextMenu);
        }
        if (_presentation == WebEngineBrowser::Presentation::Window) {
            // The presenter becomes the widget's parent, and may delete it before this goes.
            state.presenter->AttachNativeWidget(_view, _surface.Get());
        } else if (_presentation == WebEngineBrowser::Presentation::Pictures) {
            // Rendered, never on a screen: its picture goes into the surface.
            _view->setAttribute(Qt::WA_DontShowOnScreen);
            // It is no window of the app's: closing it must not end an app without others.
            _view->setAttribute(Qt::WA_QuitOnClose, false);
            _view->resize(PixelSize());
            _view->show();
            if (ScreenObject *object = _surface.Get(); object && !object->GetComponent<Image>()) {
                auto *image = object->AddComponent<Image>();
                image->SetColor(QColor(255, 255, 255, 0)); // nothing until the first picture
                image->raycastTarget = false;
            }
        }
        SurfaceMoved();
    }

    ~WebEngineBackend() override
    {
        if (_view && State().presenter) {
            State().presenter->DetachNativeWidget(_view);
        }
        // The view lets go of the page before the page goes.
        delete _view.data();
        _page.reset();
    }

    void Apply(const WebViewSettings &settings) override
    {
        _page->setBackgroundColor(settings.background);
        _page->multipleWindows = settings.multipleWindows;
        QWebEngineSettings *s = _page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, settings.javascript);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows,
                        settings.javascript && settings.multipleWindows);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    }

    void Load(const QUrl &url) override
    {
        _current = url;
        _page->load(url);
    }

    void Stop() override { _page->triggerAction(QWebEnginePage::Stop); }

    [[nodiscard]] QString Title() const override { return _page->title(); }
    [[nodiscard]] QUrl Url() const override { return _page->url(); }

    void SurfaceMoved() override
    {
        const ScreenObject *surface = _surface.Get();
        if (!surface) {
            return;
        }
        const double zoom
            = std::clamp(RectUtility::ScaleFactor(surface) * kUnitsPerCssPixel, 0.25, 5.0);
        if (std::abs(_page->zoomFactor() - zoom) > 0.01) {
            _page->setZoomFactor(zoom);
        }
        if (_presentation == WebEngineBrowser::Presentation::Pictures && _view) {
            const QSize size = PixelSize();
            if (!size.isEmpty() && _view->size() != size) {
                _view->resize(size);
                if (_loaded) {
                    SchedulePictures();
                }
            }
        }
    }

    [[nodiscard]] QWebEnginePage *Page() const { return _page.get(); }

private:
    [[nodiscard]] QSize PixelSize() const
    {
        const ScreenObject *surface = _surface.Get();
        if (!surface) {
            return QSize(1, 1);
        }
        const QSizeF size = RectUtility::Size(surface) * RectUtility::ScaleFactor(surface);
        return QSize(std::max(1, int(std::lround(size.width()))),
                     std::max(1, int(std::lround(size.height()))));
    }

    void OnLoadingChanged(const QWebEngineLoadingInfo &info)
    {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            if (info.url() == _turnedAway) {
                _turnedAway.clear();
                return;
            }
            _current = info.url();
            _loaded = false;
            if (_callbacks.started) {
                _callbacks.started(info.url());
            }
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            if (info.url() != _current) {
                return; // a load that another one replaced
            }
            {
                _loaded = true;
                // Qt reports the HTTP status in the error code even on success.
                const int status = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                                           && info.errorCode() > 0
                                       ? info.errorCode()
                                       : 200;
                if (_presentation != WebEngineBrowser::Presentation::Pictures) {
                    ReportFinished(status, info.url());
                    break;
                }
                // Drawn as a picture, the page counts as finished once its picture is in, so that
                // whoever shows it on finishing shows the page and not an empty frame.
                const QUrl url = info.url();
                QTimer::singleShot(kFirstPictureMs, &_context, [this, status, url] {
                    if (_loaded && url == _current) {
                        TakePicture();
                        ReportFinished(status, url);
                        SchedulePictures();
                    }
                });
                break;
            }
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (info.url() != _current || info.errorCode() == kAborted) {
                return;
            }
            _loaded = false;
            if (_callbacks.failed) {
                const auto [kind, message] = Describe(info);
                _callbacks.failed(kind, info.errorCode(), message, info.url());
            }
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            break; // stopped by the view itself, which reports why
        }
    }

    void ReportFinished(int status, const QUrl &url)
    {
        if (_callbacks.finished) {
            _callbacks.finished(status, url);
        }
    }

    static std::pair<WebErrorKind, QString> Describe(const QWebEngineLoadingInfo &info)
    {
        // Chromium's own error strings hold page markup; say it plainly instead.
        switch (info.errorDomain()) {
        case QWebEngineLoadingInfo::HttpStatusCodeDomain:
            return {WebErrorKind::Http, QStringLiteral("HTTP %1").arg(info.errorCode())};
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
        case QWebEngineLoadingInfo::HttpErrorDomain:
        case QWebEngineLoadingInfo::DnsErrorDomain:
        case QWebEngineLoadingInfo::CertificateErrorDomain:
        case QWebEngineLoadingInfo::FtpErrorDomain: {
            const QString text = info.errorString();
            return {WebErrorKind::Network,
                    text.startsWith(QLatin1String("net::"))
                        ? text
                        : QStringLiteral("network error %1").arg(info.errorCode())};
        }
        case QWebEngineLoadingInfo::InternalErrorDomain:
        case QWebEngineLoadingInfo::NoErrorDomain:
            break;
        }
        return {WebErrorKind::Other, QStringLiteral("load error %1").arg(info.errorCode())};
    }

    void SchedulePictures()
    {
        for (const int delay : kPictureDelaysMs) {
            QTimer::singleShot(delay, &_context, [this] { TakePicture(); });
        }
    }

    void TakePicture()
    {
        ScreenObject *surface = _surface.Get();
        Image *image = surface ? surface->GetComponent<Image>() : nullptr;
        if (!image || !_view) {
            return;
        }
        image->SetPicture(_view->grab().toImage());
        image->SetColor(Qt::white);
        surface->MarkDirty();
        if (Engine::Exists()) {
            Engine::Current().RequestFrame(); // a sleeping frame loop shows the new picture
        }
    }

    WeakRef<ScreenObject> _surface;
    Callbacks _callbacks;
    WebEngineBrowser::Presentation _presentation = WebEngineBrowser::Presentation::PageOnly;
    QObject _context; // ends the connections and the picture timers with the backend
    std::unique_ptr<GuardedPage> _page;
    QPointer<QWebEngineView> _view;
    QUrl _current;
    QUrl _turnedAway; // the last address the policy kept out of the view
    bool _loaded = false;
};

bool IsOffscreen(int argc, char **argv)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen"))) {
        return true;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 && QByteArray(argv[i + 1]).startsWith("offscreen")) {
            return true;
        }
    }
    return false;
}

void AddChromiumFlag(const QByteArray &flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag)) {
        return;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

} // namespace

void WebEngineBrowser::PrepareProcess(int argc, char **argv)
{
    // WebEngine's widgets share their GL context with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        // Chromium's sandbox refuses to run as root (containers, CI); pages still run in
        // their own renderer process, and only home-host pages are loaded.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (IsOffscreen(argc, argv)) {
        AddChromiumFlag("--disable-gpu");
    }
    // WebEngine describes its GL setup at every start; that is noise in the client's log.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

void WebEngineBrowser::Install()
{
    WebViewBackend::SetFactory(
        [](WeakRef<ScreenObject> surface,
           WebViewBackend::Callbacks callbacks) -> std::unique_ptr<WebViewBackend> {
            return std::make_unique<WebEngineBackend>(std::move(surface), std::move(callbacks));
        });
}

void WebEngineBrowser::SetPresenter(Presenter *presenter)
{
    State().presenter = presenter;
}

void WebEngineBrowser::SetHeadlessPresentation(Presentation presentation)
{
    State().headless = presentation == Presentation::Window ? Presentation::PageOnly : presentation;
}

WebEngineBrowser::Presentation WebEngineBrowser::CurrentPresentation()
{
    return State().presenter ? Presentation::Window : State().headless;
}

bool WebEngineBrowser::Probe(QString *why, int ms)
{
    QWebEnginePage page(Profile());
    bool finished = false;
    bool ok = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool success) {
        finished = true;
        ok = success;
    });
    page.setHtml(QStringLiteral("<title>probe</title><p>probe</p>"));
    QElapsedTimer clock;
    clock.start();
    while (!finished && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (why) {
        *why = !finished ? QStringLiteral("no page loaded within %1 ms").arg(ms)
               : ok      ? QString()
                         : QStringLiteral("a local page failed to load");
    }
    return finished && ok && page.title() == QStringLiteral("probe");
}

QWebEnginePage *WebEngineBrowser::PageOf(WebViewBackend *backend)
{
    auto *engine = dynamic_cast<WebEngineBackend *>(backend);
    return engine ? engine->Page() : nullptr;
}

} // namespace Platform
