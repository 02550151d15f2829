/*
 * Runs one embedded browser page on a screen object, keeps its rectangle in step with a sibling,
 * and fades it in and out. The browser's reports arrive through callbacks made in Awake and wait
 * in _pending; Update empties that queue through Deliver, which changes the load state and calls
 * the listeners. Load checks an address against the policy before the browser sees it, while
 * addresses the page asks for go through Decide. Refused loads, a missing browser and a passed
 * deadline enter the same queue through Fail, so listeners hear of them as they do of browser
 * errors.
 */
#include "platform/web/WebView.h"

#include "platform/device/UrlOpener.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/CanvasGroup.h"

#include <algorithm>

#include <QJsonObject>

namespace Platform {
namespace {

const char *StateName(WebView::LoadState state)
{
    switch (state) {
    case WebView::LoadState::Idle:
        return "idle";
    case WebView::LoadState::Loading:
        return "loading";
    case WebView::LoadState::Loaded:
        return "loaded";
    case WebView::LoadState::Failed:
        return "failed";
    }
    // Reached only by a value outside the enumeration; with no default in the switch, compilers
    // can warn when a new state has no name.
    return "idle";
}

const char *ErrorKindName(WebErrorKind kind)
{
    switch (kind) {
    case WebErrorKind::Refused:
        return "refused";
    case WebErrorKind::Http:
        return "http";
    case WebErrorKind::Network:
        return "network";
    case WebErrorKind::Timeout:
        return "timeout";
    case WebErrorKind::NoBrowser:
        return "no-browser";
    case WebErrorKind::Other:
        return "other";
    }
    return "other";
}

// An address for the log: no user information or query, which may carry secrets.
QString Shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

} // namespace

void WebView::Awake()
{
    ScreenObject *surface = ScreenObject::Create(QString::fromLatin1(SURFACE_NAME), gameObject());
    surface->rect.Stretch();
    // Inactive at alpha 0 matches the initial _alpha and _targetAlpha; Show activates it.
    surface->SetActive(false);
    _surface = surface->Ref();
    _surfaceGroup = surface->AddComponent<CanvasGroup>()->RefAs<CanvasGroup>();
    _surfaceGroup->SetAlpha(0);

    // The callbacks hold a weak reference because the browser may report after the view is gone: a
    // late report is dropped, and a late decide answers Refuse.
    WeakRef<WebView> self = RefAs<WebView>();
    WebViewBackend::Callbacks callbacks;
    callbacks.started = [self](const QUrl &url) {
        if (WebView *view = self.Get()) {
            view->Queue({Event::Kind::Started, url.toString()});
        }
    };
    callbacks.progress = [self](int percent) {
        if (WebView *view = self.Get()) {
            view->Queue({Event::Kind::Progress, QString(), percent});
        }
    };
    callbacks.finished = [self](int status, const QUrl &url) {
        if (WebView *view = self.Get()) {
            view->Queue({Event::Kind::Finished, url.toString(), status});
        }
    };
    callbacks.failed
        = [self](WebErrorKind kind, int code, const QString &message, const QUrl &url) {
              if (WebView *view = self.Get()) {
                  view->Queue({Event::Kind::Failed, url.toString(), code, kind, message});
              }
          };
    callbacks.decide = [self](const QUrl &url, WebNavigationPolicy::Trigger trigger) {
        WebView *view = self.Get();
        return view ? view->Decide(url, trigger) : WebNavigationPolicy::Decision::Refuse;
    };
    _backend = WebViewBackend::Create(_surface, std::move(callbacks));
    // Null when no factory is installed. Settings given before this point were only stored, so
    // they are applied here.
    if (_backend) {
        _backend->Apply(_settings);
    }
}

void WebView::OnDestroy()
{
    // The browser goes first, so that nothing it reports on its way out reaches a dead view.
    _backend.reset();
    _pending.clear();
    // The callback of an unfinished fade is dropped, not run.
    _fadeDone = nullptr;
}

void WebView::SetSettings(const WebViewSettings &settings)
{
    _settings = settings;
    if (_backend) {
        _backend->Apply(settings);
    }
}

void WebView::SetReference(ScreenObject *reference)
{
    // A null reference ends the following and leaves the rectangle as it last was. Clearing the
    // flag lets a new reference get its own warning.
    _reference = reference ? reference->Ref() : WeakRef<ScreenObject>();
    _warnedReference = false;
    FollowReference();
}

void WebView::UpdateFrame()
{
    FollowReference();
    if (_backend) {
        _backend->SurfaceMoved();
    }
}

void WebView::FollowReference()
{
    ScreenObject *reference = _reference.Get();
    ScreenObject *self = gameObject();
    if (!reference || !self) {
        return;
    }
    // A rectangle is relative to its parent, so copying it puts both objects in the same place
    // only when they share one.
    if (reference->Parent() != self->Parent()) {
        if (!_warnedReference) {
            _warnedReference = true;
            Log::Warning(QStringLiteral("[WebView] The reference rectangle is not a sibling; the "
                                        "view fills its parent instead"),
                         self);
        }
        RectTransform filled;
        filled.Stretch();
        filled.sizeDelta = QSizeF(0, 0);
        // This runs every frame, so the object is marked dirty only on a real change.
        if (!(self->rect == filled)) {
            self->rect = filled;
            self->MarkDirty();
        }
        return;
    }
    if (!(self->rect == reference->rect)) {
        self->rect = reference->rect;
        self->MarkDirty();
    }
}

bool WebView::Load(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    _pending.clear(); // what the previous page still had to say is no longer news
    // Stored before the policy check, so RequestedUrl also names a refused address.
    _requested = parsed;
    _progress = 0;
    _statusCode = 0;
    _loadingFor = 0;
    // For the app's own loads an Outside answer is a failure too: nothing is handed to the
    // system's browser here.
    if (_policy.Decide(parsed, WebNavigationPolicy::Trigger::Program)
        != WebNavigationPolicy::Decision::Inside) {
        Log::Warning(QStringLiteral("[WebView] Not loaded, not a page of the home host: ")
                         + Shown(parsed),
                     gameObject());
        Fail(WebErrorKind::Refused, -1, QStringLiteral("not a page of the home host"), parsed);
        return false;
    }
    if (!_backend) {
        Fail(WebErrorKind::NoBrowser,
             -1,
             QStringLiteral("this build has no embedded browser"),
             parsed);
        return false;
    }
    // Set without waiting for the browser to report a start, so Update counts the deadline even if
    // that report does not come.
    _state = LoadState::Loading;
    _backend->Load(parsed);
    return true;
}

bool WebView::Reload()
{
    // Going through Load checks the address again, against the home host set by now.
    return !_requested.isEmpty() && Load(_requested.toString());
}

void WebView::Stop()
{
    if (_backend) {
        _backend->Stop();
    }
}

void WebView::Fail(WebErrorKind kind, int code, const QString &message, const QUrl &url)
{
    // The state changes at once; the error fields, the failure count and onPageError follow when
    // Deliver reaches the event.
    _state = LoadState::Failed;
    Queue({Event::Kind::Failed, url.toString(), code, kind, message});
}

void WebView::Queue(Event event)
{
    // The browser reports between frames; a frame loop asleep for want of work wakes for it.
    if (Engine::Exists()) {
        Engine::Current().RequestFrame();
    }
    // Reports of 10, 20 and 30 percent in a row leave one event with 30. Only the last entry is
    // replaced, so progress does not move across a start or a finish.
    if (event.kind == Event::Kind::Progress && !_pending.empty()
        && _pending.back().kind == Event::Kind::Progress) {
        _pending.back() = std::move(event);
        return;
    }
    if (_pending.size() >= MAX_PENDING) {
        // A page that floods: keep the newest, which is what decides the state.
        _pending.erase(_pending.begin());
    }
    _pending.push_back(std::move(event));
}

// Answers the browser directly, so an outside address is opened right here, while listeners learn
// of it later from the queue. The returned decision tells the browser whether to load the address
// itself.
WebNavigationPolicy::Decision WebView::Decide(const QUrl &url, WebNavigationPolicy::Trigger trigger)
{
    const WebNavigationPolicy::Decision decision = _policy.Decide(url, trigger);
    switch (decision) {
    case WebNavigationPolicy::Decision::Inside:
        break;
    case WebNavigationPolicy::Decision::Outside: {
        const bool opened = UrlOpener::Open(url.toString());
        Queue({Event::Kind::OpenedOutside,
               url.toString(),
               0,
               WebErrorKind::Other,
               QString(),
               opened});
        break;
    }
    case WebNavigationPolicy::Decision::Refuse:
        Log::Warning(QStringLiteral("[WebView] Not opened: ") + Shown(url), gameObject());
        Queue({Event::Kind::Refused, url.toString()});
        break;
    }
    return decision;
}

void WebView::Update()
{
    // The rectangle is brought up to date before SurfaceMoved, so the browser sees this frame's
    // position.
    FollowReference();
    if (_backend) {
        _backend->SurfaceMoved(); // cheap when nothing moved
    }
    Deliver();
    AdvanceFade();
    if (_state == LoadState::Loading) {
        // Frames go on while a page loads (at most the deadline long), so the deadline counts.
        Engine::Current().RequestFrame();
        // Counts from 0 again after Load and after each delivered Started event, so a redirect
        // reported as a new start gets the full 20 seconds.
        _loadingFor += Engine::Current().deltaTime();
        if (_loadingFor > LOAD_DEADLINE_SECONDS) {
            Stop();
            Fail(WebErrorKind::Timeout,
                 -1,
                 QStringLiteral("the page did not load in time"),
                 _requested);
            // Reports the timeout in this frame instead of the next.
            Deliver();
        }
    }
}

void WebView::Deliver()
{
    // Listeners may load another page, which clears the queue: work on a copy.
    std::vector<Event> events;
    events.swap(_pending);
    for (std::size_t i = 0; i < events.size(); ++i) {
        // A listener called for the previous event may have destroyed the view.
        if (IsDestroyed()) {
            return;
        }
        const Event &e = events[i];
        switch (e.kind) {
        case Event::Kind::Started:
            // In each case the fields are set before the listeners run, so a listener that reads
            // State or Progress sees the new values.
            _state = LoadState::Loading;
            _loadingFor = 0;
            _progress = 0;
            ++_loadsStarted;
            onPageStarted.Invoke(e.url);
            break;
        case Event::Kind::Progress:
            // A report of 120 becomes 100 and one of -1 becomes 0, which keeps the event's
            // promised range.
            _progress = std::clamp(e.number, 0, 100);
            onLoadProgress.Invoke(_progress);
            break;
        case Event::Kind::Finished:
            _state = LoadState::Loaded;
            _progress = 100;
            _statusCode = e.number;
            ++_loadsFinished;
            onPageFinished.Invoke(e.number, e.url);
            break;
        case Event::Kind::Failed:
            _state = LoadState::Failed;
            _errorKind = e.errorKind;
            _errorCode = e.number;
            _errorText = e.message;
            // Only an HTTP error's number is a server status, such as 404; a timeout's -1 must not
            // appear as one.
            if (e.errorKind == WebErrorKind::Http) {
                _statusCode = e.number;
            }
            ++_loadsFailed;
            onPageError.Invoke(e.number, e.message);
            break;
        case Event::Kind::OpenedOutside:
            onOpenedOutside.Invoke(e.url, e.opened);
            break;
        case Event::Kind::Refused:
            onRefused.Invoke(e.url);
            break;
        }
        if (!_pending.empty()) {
            // A listener started something new: the rest of this batch is stale.
            return;
        }
    }
}

// A fade starts from the current alpha at a rate of the full range per fadeSeconds: from 0.5, a
// one-second fade ends after half a second. With 0 seconds, or at full alpha already, onComplete
// runs before Show returns. Without a surface it is not run.
void WebView::Show(double fadeSeconds, std::function<void()> onComplete)
{
    ScreenObject *surface = _surface.Get();
    if (!surface) {
        return;
    }
    surface->SetActive(true);
    _targetAlpha = 1;
    _fadeSeconds = std::max(0.0, fadeSeconds);
    _fadeDone = std::move(onComplete);
    if (_fadeSeconds == 0) {
        _alpha = 1;
    }
    AdvanceFade();
}

void WebView::Hide(double fadeSeconds)
{
    _targetAlpha = 0;
    _fadeSeconds = std::max(0.0, fadeSeconds);
    // The callback of a Show cut short is dropped, so it does not run when the fade-out ends.
    _fadeDone = nullptr;
    if (_fadeSeconds == 0) {
        _alpha = 0;
    }
    AdvanceFade();
}

bool WebView::IsShown() const
{
    const ScreenObject *surface = _surface.Get();
    // Goes by the target, so it is false from the start of a fade-out, though the surface is still
    // active.
    return surface && surface->ActiveSelf() && _targetAlpha > 0;
}

void WebView::AdvanceFade()
{
    if (_alpha != _targetAlpha && _fadeSeconds > 0) {
        // With a 0.5 second fade and a 0.1 second frame the step is 0.2. The min and max stop
        // exactly at the target, which the equality test below relies on. When InStep is false the
        // step is 0, so the call only applies the current alpha.
        const double step
            = Engine::Current().InStep() ? Engine::Current().deltaTime() / _fadeSeconds : 0;
        _alpha = _targetAlpha > _alpha ? std::min(_targetAlpha, _alpha + step)
                                       : std::max(_targetAlpha, _alpha - step);
    }
    if (CanvasGroup *group = _surfaceGroup.Get()) {
        if (group->alpha() != _alpha) {
            group->SetAlpha(_alpha);
            gameObject()->MarkDirty();
        }
    }
    if (_alpha == _targetAlpha) {
        // The surface stays active until the alpha has reached 0; switching it off earlier would
        // cut the fade-out short.
        if (_alpha == 0) {
            if (ScreenObject *surface = _surface.Get(); surface && surface->ActiveSelf()) {
                surface->SetActive(false);
            }
        }
        if (_fadeDone) {
            // Moved out first, because the callback may call Show again and store a new one.
            std::function<void()> done = std::move(_fadeDone);
            _fadeDone = nullptr;
            done();
        }
    }
}

QString WebView::Title() const
{
    return _backend ? _backend->Title() : QString();
}

QString WebView::Url() const
{
    return _backend ? _backend->Url().toString() : QString();
}

void WebView::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("state"), QString::fromLatin1(StateName(_state)));
    out.insert(QStringLiteral("progress"), _progress);
    out.insert(QStringLiteral("url"), Url());
    out.insert(QStringLiteral("requested"), RequestedUrl());
    out.insert(QStringLiteral("title"), Title());
    out.insert(QStringLiteral("statusCode"), _statusCode);
    out.insert(QStringLiteral("shown"), IsShown());
    out.insert(QStringLiteral("browser"), HasBrowser());
    out.insert(QStringLiteral("loadsStarted"), _loadsStarted);
    out.insert(QStringLiteral("loadsFinished"), _loadsFinished);
    out.insert(QStringLiteral("loadsFailed"), _loadsFailed);
    // The error fields keep their values after a later load succeeds, so they are written only in
    // the failed state.
    if (_state == LoadState::Failed) {
        out.insert(QStringLiteral("error"), _errorText);
        out.insert(QStringLiteral("errorKind"), QString::fromLatin1(ErrorKindName(_errorKind)));
        out.insert(QStringLiteral("errorCode"), _errorCode);
    }
}

} // namespace Platform
