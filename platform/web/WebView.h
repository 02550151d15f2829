#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/UIEvent.h"
#include "platform/web/WebNavigationPolicy.h"
#include "platform/web/WebViewBackend.h"

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QUrl>

namespace Platform {

class CanvasGroup;
class ScreenObject;

// An embedded browser on a screen object: one page, shown over the object's child "Surface"
// while it is shown. It follows a reference rectangle (a sibling), loads only pages of its
// home host (WebNavigationPolicy), hands other web links the player taps to the system's
// browser, and reports what the page does through its events, delivered in the frame loop
// (in the object's Update), never from inside the browser's own callbacks.
class WebView final : public Component
{
public:
    enum class LoadState
    {
        Idle,
        Loading,
        Loaded,
        Failed
    };
    // Seconds of frame time a load may take before it is stopped and reported as failed.
    static constexpr double LOAD_DEADLINE_SECONDS = 20;
    static constexpr const char *SURFACE_NAME = "Surface";

    UIEvent<const QString &> onPageStarted;         // address
    UIEvent<int> onLoadProgress;                    // 0..100
    UIEvent<int, const QString &> onPageFinished;   // HTTP status code, address
    UIEvent<int, const QString &> onPageError;      // code, message
    UIEvent<const QString &, bool> onOpenedOutside; // address, whether it opened
    UIEvent<const QString &> onRefused;             // an address that went nowhere

    void SetSettings(const WebViewSettings &settings);
    [[nodiscard]] const WebViewSettings &Settings() const { return _settings; }
    // The host (and port) whose pages open inside.
    void SetHome(const QUrl &home) { _policy.SetHome(home); }
    [[nodiscard]] const WebNavigationPolicy &Policy() const { return _policy; }
    // Keeps this object's rectangle equal to `reference`'s (a sibling) every frame.
    void SetReference(ScreenObject *reference);
    // Takes the reference's rectangle now rather than at the next frame.
    void UpdateFrame();

    // Starts loading `url`; false (and onPageError in the next frame) when the policy refuses
    // it or there is no browser.
    bool Load(const QString &url);
    // Loads the last requested address again.
    bool Reload();
    void Stop();

    // Shows the page, fading in over `fadeSeconds` of frame time (a native window shows at
    // once); `onComplete` runs when the fade has ended.
    void Show(double fadeSeconds = 0, std::function<void()> onComplete = {});
    // Hides the page, at once or after fading out.
    void Hide(double fadeSeconds = 0);
    [[nodiscard]] bool IsShown() const;

    [[nodiscard]] LoadState State() const { return _state; }
    [[nodiscard]] int Progress() const { return _progress; }
    [[nodiscard]] QString Title() const;
    [[nodiscard]] QString Url() const;
    [[nodiscard]] QString RequestedUrl() const { return _requested.toString(); }
    [[nodiscard]] int StatusCode() const { return _statusCode; }
    [[nodiscard]] WebErrorKind ErrorKind() const { return _errorKind; }
    [[nodiscard]] int ErrorCode() const { return _errorCode; }
    [[nodiscard]] QString ErrorText() const { return _errorText; }
    // Loads begun, finished and failed since the view was made (counted as delivered).
    [[nodiscard]] int LoadsStarted() const { return _loadsStarted; }
    [[nodiscard]] int LoadsFinished() const { return _loadsFinished; }
    [[nodiscard]] int LoadsFailed() const { return _loadsFailed; }
    [[nodiscard]] bool HasBrowser() const { return _backend != nullptr; }
    [[nodiscard]] ScreenObject *Surface() const { return _surface.Get(); }
    // The browser itself, for platform code that needs more (tests read pages through it).
    [[nodiscard]] WebViewBackend *Backend() const { return _backend.get(); }

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Event
    {
        enum class Kind
        {
            Started,
            Progress,
            Finished,
            Failed,
            OpenedOutside,
            Refused
        } kind;
        QString url;
        int number = 0; // percent, status code or error code
        WebErrorKind errorKind = WebErrorKind::Other;
        QString message;
        bool opened = false;
    };

    void Queue(Event event);
    void Deliver();
    void Fail(WebErrorKind kind, int code, const QString &message, const QUrl &url);
    void FollowReference();
    void AdvanceFade();
    [[nodiscard]] WebNavigationPolicy::Decision Decide(const QUrl &url,
                                                       WebNavigationPolicy::Trigger trigger);

    WebViewSettings _settings;
    WebNavigationPolicy _policy;
    std::unique_ptr<WebViewBackend> _backend;
    WeakRef<ScreenObject> _surface;
    WeakRef<CanvasGroup> _surfaceGroup;
    WeakRef<ScreenObject> _reference;
    bool _warnedReference = false;
    std::vector<Event> _pending; // bounded: progress events replace each other
    static constexpr std::size_t MAX_PENDING = 64;

    LoadState _state = LoadState::Idle;
    QUrl _requested;
    int _progress = 0;
    int _statusCode = 0;
    WebErrorKind _errorKind = WebErrorKind::Other;
    int _errorCode = 0;
    QString _errorText;
    double _loadingFor = 0; // seconds of frame time of the current load
    int _loadsStarted = 0;
    int _loadsFinished = 0;
    int _loadsFailed = 0;

    double _alpha = 0;
    double _targetAlpha = 0;
    double _fadeSeconds = 0;
    std::function<void()> _fadeDone;
};

} // namespace Platform
