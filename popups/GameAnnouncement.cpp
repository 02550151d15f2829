/*
 * Fetches the announcement list as JSON, makes one tab per record and shows the chosen tab's page
 * in a web view. Start begins the fetch a frame later; a good reply fills announcements, and
 * InitializeComponents then builds the web view before the tabs, because the first tab loads its
 * page as soon as it is made. After that the view's events drive the screen: progress while a page
 * loads, then the page itself or an error panel with a retry. The isSelected flags record which
 * entry is chosen, and the listeners that come back to this screen hold weak references, so a late
 * event finds nothing once the popup is gone.
 */
#include "popups/GameAnnouncement.h"

#include "launcher/GameLauncher.h"
#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/net/WebRequest.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/web/WebView.h"
#include "popups/PopupManger.h"

#include <exception>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace {

// A missing field and one of another type both read as an empty string: {"id": 5} gives "", not
// "5".
QString Str(const QJsonObject &json, const char *name)
{
    return json.value(QLatin1String(name)).toString();
}

// Gives 0 for a missing field, a non-number, a fraction such as 2.5 or a value outside the range
// of int.
int Int(const QJsonObject &json, const char *name)
{
    return json.value(QLatin1String(name)).toInt();
}

// Empty while there is no launcher or it has no configuration yet; ListUrl passes that emptiness
// on instead of building a half address.
QString ContentBaseUrl()
{
    const GameLauncher *launcher = GameLauncher::Instance();
    return launcher && launcher->gameConfig() ? launcher->gameConfig()->GetJeecgBootUrl()
                                              : QString();
}

// Without a popup manager the message is dropped.
void Toast(const QString &text)
{
    if (PopupManger *popups = PopupManger::Instance()) {
        // At the top: the page may cover the middle of the screen.
        (void)popups->ShowToastAtTop(text);
    }
}

} // namespace

// The tabs use just mudTitle and mudUrl; the other fields are carried along unread here.
GameAnnouncement::GonggaoRecord GameAnnouncement::GonggaoRecord::FromJson(const QJsonObject &json)
{
    GonggaoRecord r;
    r.id = Str(json, "id");
    r.createBy = Str(json, "createBy");
    r.createTime = Str(json, "createTime");
    r.mudTitle = Str(json, "mudTitle");
    r.mudUrl = Str(json, "mudUrl");
    r.sysOrgCode = Str(json, "sysOrgCode");
    r.updateBy = Str(json, "updateBy");
    r.updateTime = Str(json, "updateTime");
    return r;
}

GameAnnouncement::GonggaoResult GameAnnouncement::GonggaoResult::FromJson(const QJsonObject &json)
{
    GonggaoResult r;
    r.countId = Str(json, "countId");
    r.current = Int(json, "current");
    r.maxLimit = Int(json, "maxLimit");
    r.optimizeCountSql = json.value(QLatin1String("optimizeCountSql")).toBool();
    // An empty array still sets records, to an empty list. That keeps "no announcements" apart
    // from a reply without a list, which the fetch treats as a failure.
    if (const QJsonValue records = json.value(QLatin1String("records")); records.isArray()) {
        std::vector<GonggaoRecord> list;
        for (const QJsonValue &record : records.toArray()) {
            // An element that is no object becomes a record of empty strings, so the list keeps
            // the length and order of the reply.
            list.push_back(GonggaoRecord::FromJson(record.toObject()));
        }
        r.records = std::move(list);
    }
    r.pages = Int(json, "pages");
    r.size = Int(json, "size");
    r.total = Int(json, "total");
    return r;
}

std::optional<GameAnnouncement::GonggaoResponse>
GameAnnouncement::GonggaoResponse::Parse(const QString &text, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // Valid JSON can still be refused: "[]" parses without an error but is an array, so the reason
    // given is "not an object".
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // Callers may pass null when they do not want the reason.
        if (error) {
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not an object");
        }
        return std::nullopt;
    }
    const QJsonObject json = document.object();
    GonggaoResponse response;
    response.success = json.value(QLatin1String("success")).toBool();
    response.message = Str(json, "message");
    response.code = Int(json, "code");
    // A null or otherwise mistyped result leaves the optional empty, which the caller has to test
    // before reading records.
    if (const QJsonValue result = json.value(QLatin1String("result")); result.isObject()) {
        response.result = GonggaoResult::FromJson(result.toObject());
    }
    // Read as 64 bits, since Int would turn a value beyond the range of int into 0.
    response.timestamp = json.value(QLatin1String("timestamp")).toInteger();
    return response;
}

QString GameAnnouncement::ListUrl()
{
    // The path starts with a slash, so the base is expected without one at its end. An empty base
    // gives an empty address, which the fetch reports as a missing service.
    const QString base = ContentBaseUrl();
    return base.isEmpty() ? QString() : base + QString::fromLatin1(LIST_PATH);
}

QString GameAnnouncement::ReadableError(Platform::WebErrorKind kind, int code)
{
    // There is no default label: Other breaks out to the general sentence below, as would a value
    // outside the listed kinds. The code matters for Http alone, where 404 has its own sentence
    // and 500 reads "HTTP 500".
    switch (kind) {
    case Platform::WebErrorKind::Http:
        return code == 404 ? QStringLiteral("公告页面不存在（404）")
                           : QStringLiteral("公告页面暂时无法打开（HTTP %1）").arg(code);
    case Platform::WebErrorKind::Network:
        return QStringLiteral("无法连接公告服务器，请检查网络后重试");
    case Platform::WebErrorKind::Timeout:
        return QStringLiteral("公告页面加载超时，请重试");
    case Platform::WebErrorKind::Refused:
        return QStringLiteral("该公告的地址无法在游戏内打开");
    case Platform::WebErrorKind::NoBrowser:
        return QStringLiteral("此版本没有网页浏览组件，无法显示公告");
    case Platform::WebErrorKind::Other:
        break;
    }
    return QStringLiteral("公告页面加载失败，请重试");
}

void GameAnnouncement::Awake()
{
    // A second live copy removes its whole object and leaves the first in charge. The IsDestroyed
    // test lets a fresh popup take over from one that is already being destroyed but has not yet
    // cleared instance.
    if (instance && instance != this && !instance->IsDestroyed()) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
}

void GameAnnouncement::Start()
{
    // A copy turned away in Awake must not add listeners or start a second fetch.
    if (instance != this) {
        return;
    }
    if (Platform::Button *close = closeButton.Get()) {
        // The listener holds the popup's object weakly, so a click that arrives after the teardown
        // closes nothing.
        Platform::WeakRef<Platform::ScreenObject> self = gameObject()->Ref();
        close->onClick.AddListener([self] {
            if (PopupManger *popups = PopupManger::Instance(); popups && self) {
                popups->ClosePopup(self.Get());
            }
        });
    }
    if (Platform::Button *retry = retryButton.Get()) {
        Platform::WeakRef<GameAnnouncement> self = RefAs<GameAnnouncement>();
        // Retrying goes through the selection, so it reloads whichever entry is chosen at the time
        // of the click.
        retry->onClick.AddListener([self] {
            if (GameAnnouncement *screen = self.Get()) {
                screen->RefreshCurrentAnnouncement();
            }
        });
    }
    // The panels belong to a page load, and none has begun; until the list arrives the status line
    // alone tells the player what is happening.
    HidePanels();
    ShowStatus(QStringLiteral("正在获取公告……"));
    (void)StartTask(FetchNextFrame());
}

void GameAnnouncement::OnDestroy()
{
    if (Platform::WebView *view = webView.Get()) {
        view->Hide();
        // Inside this popup it goes with it; destroying a descendant from here would leave the
        // engine a queued object that the popup's teardown frees.
        bool inside = false;
        // Climbs from the view's object to the root. Meeting this popup's object on the way means
        // the view is a descendant; otherwise it has to be destroyed separately.
        for (const Platform::ScreenObject *o = view->gameObject(); o; o = o->Parent()) {
            inside = inside || o == gameObject();
        }
        if (!inside) {
            Platform::Engine::Current().Destroy(view->gameObject());
        }
    }
    webView.Reset();
    // A newer popup may already have taken over instance, and its pointer must survive the end of
    // this one.
    if (instance == this) {
        instance = nullptr;
    }
}

Platform::FrameTask GameAnnouncement::FetchNextFrame()
{
    // Lets Start return and the frame pass before the request is made.
    co_await Platform::NextFrame{};
    co_await FetchAnnouncementData();
}

// Each failure logs its detail, shows the player the same general sentence and returns before
// announcements is touched, so the earlier entries stay as they were.
Platform::FrameTask GameAnnouncement::FetchAnnouncementData()
{
    const QString url = ListUrl();
    LogUtils::Log(QStringLiteral("开始获取公告数据: ") + url);
    if (url.isEmpty()) {
        LogUtils::LogError(QStringLiteral("获取公告数据失败: no content service configured"));
        ShowStatus(QStringLiteral("公告获取失败，请稍后再试"));
        co_return;
    }
    // The request lives in the coroutine's frame across the wait, which keeps its status and text
    // readable afterwards.
    auto request = Platform::WebRequest::Get(url);
    co_await request;
    if (!request->IsSuccess()) {
        LogUtils::LogError(QStringLiteral("获取公告数据失败: ") + request->ErrorText());
        ShowStatus(QStringLiteral("公告获取失败，请稍后再试"));
        co_return;
    }
    QString parseError;
    const std::optional<GonggaoResponse> response
        = GonggaoResponse::Parse(request->Text(), &parseError);
    if (!response) {
        LogUtils::LogError(QStringLiteral("解析公告数据失败: ") + parseError);
        ShowStatus(QStringLiteral("公告获取失败，请稍后再试"));
        co_return;
    }
    // A reply can be well-formed and still fail here: success is false, or result or records is
    // absent. The order matters, as each optional is tested before it is read through. An empty
    // records list passes.
    if (!response->success || !response->result || !response->result->records) {
        LogUtils::LogError(QStringLiteral("获取公告数据失败: 响应数据无效"));
        ShowStatus(QStringLiteral("公告获取失败，请稍后再试"));
        co_return;
    }
    announcements.clear();
    for (const GonggaoRecord &record : *response->result->records) {
        // The last value is worked out before the entry is added, so it is true for the first
        // record and false for the rest. With three records the flags are true, false, false.
        announcements.push_back({record.mudTitle, record.mudUrl, announcements.empty()});
    }
    // An empty text hides the status line, so it goes away as soon as there are tabs.
    ShowStatus(announcements.empty() ? QStringLiteral("暂无公告") : QString());
    InitializeComponents();
}

void GameAnnouncement::InitializeComponents()
{
    Platform::ScreenObject *titles = titleContainer.Get();
    // Tabs need a parent and a template, and the web view needs its container. Without one of them
    // nothing is built, though announcements is already filled.
    if (!titles || !webviewContainer || togglePrefab.isEmpty()) {
        LogUtils::LogError(QStringLiteral("GameAnnouncement: 必要组件未设置!"), gameObject());
        return;
    }
    LogUtils::Log(QStringLiteral("初始化公告系统"));
    Platform::ToggleGroup *group = titles->GetComponent<Platform::ToggleGroup>();
    // An existing group is reused, so running this again does not stack a second one on the
    // container.
    if (!group) {
        group = titles->AddComponent<Platform::ToggleGroup>();
    }
    // Tapping the chosen tab must not switch it off, as that would leave a page on screen with no
    // tab marked for it.
    group->allowSwitchOff = false;
    toggleGroup = group->RefAs<Platform::ToggleGroup>();
    try {
        // The view has to exist before the tabs: building the selected tab calls OnToggleSelected,
        // which returns without loading when there is no view.
        InitializeWebView();
        CreateTitleToggles();
    } catch (const std::exception &e) {
        LogUtils::LogError(QStringLiteral("初始化公告系统失败: ") + QString::fromUtf8(e.what()));
    }
}

void GameAnnouncement::InitializeWebView()
{
    Platform::ScreenObject *container = webviewContainer.Get();
    Platform::ScreenObject *frame
        = container ? container->FindChild(QString::fromUtf8(PAGE_FRAME_NAME)) : nullptr;
    // Without the frame there is no place for a page, so no view is made. The tabs are still built
    // afterwards.
    if (!frame) {
        LogUtils::LogError(QStringLiteral("GameAnnouncement: webviewContainer 中找不到子对象 ")
                           + QString::fromUtf8(PAGE_FRAME_NAME));
        return;
    }
    try {
        // A view from an earlier call is replaced, so two never lie over each other in the
        // container.
        if (Platform::WebView *old = webView.Get()) {
            Platform::Engine::Current().Destroy(old->gameObject());
        }
        Platform::ScreenObject *object
            = Platform::ScreenObject::Create(QString::fromLatin1(WEB_VIEW_NAME), container);
        // Above the page's place and its panels, so that the page covers them once it shows.
        object->SetAsLastSibling();
        Platform::WebView *view = object->AddComponent<Platform::WebView>();
        Platform::WebViewSettings settings;
        settings.background = Qt::white;
        settings.multipleWindows = true;
        view->SetSettings(settings);
        view->SetHome(QUrl(ContentBaseUrl()));
        view->SetReference(frame);
        webView = view->RefAs<Platform::WebView>();

        // The four listeners below capture this weak reference instead of the bare pointer,
        // because the view is an object of its own and may report after the screen has gone.
        Platform::WeakRef<GameAnnouncement> self = RefAs<GameAnnouncement>();
        view->onPageStarted.AddListener([self](const QString &url) {
            if (GameAnnouncement *screen = self.Get()) {
                screen->OnPageStarted(url);
            }
        });
        view->onLoadProgress.AddListener([self](int percent) {
            if (GameAnnouncement *screen = self.Get()) {
                screen->OnProgress(percent);
            }
        });
        view->onPageFinished.AddListener([self](int status, const QString &url) {
            if (GameAnnouncement *screen = self.Get()) {
                screen->OnPageFinished(status, url);
            }
        });
        view->onPageError.AddListener([self](int code, const QString &message) {
            if (GameAnnouncement *screen = self.Get()) {
                screen->OnPageError(code, message);
            }
        });
        // This listener and the next touch no member of the screen, so they need no reference to
        // it.
        view->onOpenedOutside.AddListener([](const QString &, bool opened) {
            Toast(opened ? QStringLiteral("已在浏览器中打开链接")
                         : QStringLiteral("无法打开该链接"));
        });
        view->onRefused.AddListener(
            [](const QString &) { Toast(QStringLiteral("该链接无法在游戏中打开")); });
        LogUtils::Log(QStringLiteral("WebView 初始化完成"));
    } catch (const std::exception &e) {
        LogUtils::LogError(QStringLiteral("初始化WebView失败: ") + QString::fromUtf8(e.what()));
    }
}

void GameAnnouncement::CreateTitleToggles()
{
    Platform::ScreenObject *titles = titleContainer.Get();
    if (!titles) {
        return;
    }
    Platform::Engine &engine = Platform::Engine::Current();
    // Clears the container of whatever it holds, not just the tabs listed in _tabs, so children
    // placed there beforehand go as well.
    for (const auto &child : titles->Children()) {
        engine.Destroy(child.get());
    }
    _tabs.clear();
    // Index i is both the entry's place in announcements and the number its tab's listener keeps,
    // so the tabs must be built in list order.
    for (int i = 0; i < int(announcements.size()); ++i) {
        AddTab(i);
    }
}

void GameAnnouncement::AddTab(int index)
{
    Platform::ScreenObject *titles = titleContainer.Get();
    // The entry has to be in announcements before its tab is added, since the title and the
    // starting state are read from there.
    if (!titles || index < 0 || index >= int(announcements.size())) {
        return;
    }
    Platform::ScreenObject *tab = Platform::Templates::Instantiate(togglePrefab, titles);
    if (!tab) {
        LogUtils::LogError(QStringLiteral("GameAnnouncement: 无法创建公告标签 ") + togglePrefab);
        return;
    }
    tab->SetName(QStringLiteral("Tab%1").arg(index));
    _tabs.push_back(tab->Ref());
    const AnnouncementData &entry = announcements[std::size_t(index)];
    if (auto *label = tab->GetComponentInChildren<Platform::RichTextLabel>()) {
        label->SetRichText(false); // the title is the service's text, never markup
        label->SetText(entry.title);
    } else {
        // A tab without a label is logged and still works as a toggle; one without a toggle,
        // below, is left with its title but no listener.
        LogUtils::LogError(QStringLiteral("GameAnnouncement: 公告标签没有文本组件"), tab);
    }
    auto *toggle = tab->GetComponentInChildren<Platform::Toggle>();
    if (!toggle) {
        LogUtils::LogError(QStringLiteral("GameAnnouncement: 公告标签没有 Toggle 组件"), tab);
        return;
    }
    toggle->SetGroup(toggleGroup.Get());
    // Set silently and before the listener is attached, so the starting state does not trigger a
    // load. The explicit call at the end does that once.
    toggle->SetIsOnWithoutNotify(entry.isSelected);
    Platform::WeakRef<GameAnnouncement> self = RefAs<GameAnnouncement>();
    // The index is captured by value. It stays right because entries are only appended while their
    // tabs exist, and clearing the list removes the tabs too.
    toggle->onValueChanged.AddListener([self, index](bool on) {
        // A tap on the tab that is on reports "on" again; its page is already there.
        if (GameAnnouncement *screen = self.Get();
            screen && on && screen->SelectedIndex() != index) {
            screen->OnToggleSelected(index);
        }
    });
    // Asks the toggle instead of the entry, so the state it really ended up in decides whether the
    // page loads.
    if (toggle->isOn()) {
        OnToggleSelected(index);
    }
}

void GameAnnouncement::OnToggleSelected(int index)
{
    Platform::WebView *view = webView.Get();
    // Checked before the flags change: a bad index or a missing view leaves the previous selection
    // standing.
    if (index < 0 || index >= int(announcements.size()) || !view) {
        return;
    }
    // Rewrites all the flags in one pass so that exactly one is true. With three entries and index
    // 1 they become false, true, false.
    for (int i = 0; i < int(announcements.size()); ++i) {
        announcements[std::size_t(i)].isSelected = i == index;
    }
    const QString url = announcements[std::size_t(index)].url;
    LogUtils::Log(QStringLiteral("加载公告内容: ") + url);
    try {
        // Hidden while it loads: its progress shows in the page's place meanwhile, and the page
        // appears when it has finished.
        view->Hide();
        ShowLoading(0);
        // Layout is brought up to date first, so that UpdateFrame works from the current position
        // and size of the page's place.
        Platform::Canvas::ForceUpdateCanvases();
        view->UpdateFrame();
        (void)view->Load(url);
    } catch (const std::exception &e) {
        LogUtils::LogError(QStringLiteral("加载页面失败: ") + QString::fromUtf8(e.what()));
    }
}

void GameAnnouncement::AddAnnouncement(const QString &title, const QString &url)
{
    if (title.isEmpty() || url.isEmpty()) {
        return;
    }
    // Appended unselected, so a late addition does not replace the page being read. As the third
    // entry it gets index 2, the new size less one.
    announcements.push_back({title, url, false});
    AddTab(int(announcements.size()) - 1);
    // Removes a "no announcements" line that an empty list may have left.
    ShowStatus(QString());
}

void GameAnnouncement::ClearAnnouncements()
{
    if (Platform::ScreenObject *titles = titleContainer.Get()) {
        for (const auto &child : titles->Children()) {
            Platform::Engine::Current().Destroy(child.get());
        }
    }
    _tabs.clear();
    // With no entries SelectedIndex is -1, so a retry after this does nothing.
    announcements.clear();
    if (Platform::WebView *view = webView.Get()) {
        // Stopped as well as hidden, as a load still running would otherwise finish and show its
        // page over an empty list.
        view->Stop();
        view->Hide();
    }
    HidePanels();
}

void GameAnnouncement::RefreshCurrentAnnouncement()
{
    // OnToggleSelected loads even if the index is already chosen; the check against repeats sits
    // in the tab's listener. That is what makes a reload possible here.
    const int index = SelectedIndex();
    if (index >= 0) {
        OnToggleSelected(index);
    }
}

int GameAnnouncement::SelectedIndex() const
{
    for (int i = 0; i < int(announcements.size()); ++i) {
        if (announcements[std::size_t(i)].isSelected) {
            return i;
        }
    }
    // Nothing is chosen: the list is empty, or its entries were added by AddAnnouncement and none
    // has been picked.
    return -1;
}

void GameAnnouncement::OnPageStarted(const QString &url)
{
    LogUtils::Log(QStringLiteral("开始加载页面: ") + url);
    // Progress is shown just while the view is hidden. A link followed inside a visible page
    // leaves that page on screen instead of bringing up the loading panel.
    if (Platform::WebView *view = webView.Get(); view && !view->IsShown()) {
        ShowLoading(0);
    }
}

void GameAnnouncement::OnProgress(int percent)
{
    if (Platform::WebView *view = webView.Get(); view && !view->IsShown()) {
        ShowLoading(percent);
    }
}

void GameAnnouncement::OnPageFinished(int statusCode, const QString &url)
{
    LogUtils::Log(LogUtils::Format(QStringLiteral("页面加载完成: {0}, 状态码: {1}"),
                                   {url, QString::number(statusCode)}));
    Platform::WebView *view = webView.Get();
    if (!view) {
        return;
    }
    // The order counts: the panels go first, then the layout settles, then the view takes its
    // frame, and only then does it fade in at the right place.
    HidePanels();
    Platform::Canvas::ForceUpdateCanvases();
    view->UpdateFrame();
    view->Show(SHOW_FADE_SECONDS, [] { LogUtils::Log(QStringLiteral("WebView 显示完成")); });
}

void GameAnnouncement::OnPageError(int code, const QString &message)
{
    LogUtils::LogError(QStringLiteral("页面加载错误: ") + message);
    Platform::WebView *view = webView.Get();
    if (!view) {
        return;
    }
    // Hidden so that the error panel, which lies beneath the view, can be seen.
    view->Hide();
    // The event carries a code and a technical message, so the kind is asked of the view. The
    // message goes to the log and the player gets the readable sentence.
    const Platform::WebErrorKind kind = view->ErrorKind();
    // An address the view may not open, or no browser at all, does not get better by retrying.
    const bool canRetry
        = kind != Platform::WebErrorKind::Refused && kind != Platform::WebErrorKind::NoBrowser;
    ShowError(ReadableError(kind, code), canRetry);
}

void GameAnnouncement::ShowLoading(int percent)
{
    // The loading and error panels exclude each other: this method and ShowError each switch the
    // other's panel off.
    if (Platform::ScreenObject *error = errorPanel.Get()) {
        error->SetActive(false);
    }
    if (Platform::ScreenObject *panel = loadingPanel.Get()) {
        panel->SetActive(true);
    }
    if (Platform::Image *bar = loadingBar.Get()) {
        // The bar takes a fraction: 45 percent fills 0.45. Dividing by 100.0 matters, as
        // whole-number division would give 0 for anything below 100.
        bar->SetFillAmount(percent / 100.0);
    }
    if (Platform::RichTextLabel *text = loadingText.Get()) {
        text->SetText(QStringLiteral("正在加载公告…… %1%").arg(percent));
    }
}

void GameAnnouncement::ShowError(const QString &text, bool canRetry)
{
    if (Platform::ScreenObject *panel = loadingPanel.Get()) {
        panel->SetActive(false);
    }
    if (Platform::ScreenObject *panel = errorPanel.Get()) {
        panel->SetActive(true);
    }
    if (Platform::RichTextLabel *label = errorText.Get()) {
        label->SetText(text);
    }
    if (Platform::Button *retry = retryButton.Get()) {
        // The button's whole object is switched, so it comes back when a later error can be
        // retried.
        retry->gameObject()->SetActive(canRetry);
    }
}

void GameAnnouncement::ShowStatus(const QString &text)
{
    if (Platform::RichTextLabel *label = statusText.Get()) {
        label->SetText(text);
        // The label is active just while it has text, so passing an empty string is how callers
        // hide it.
        label->gameObject()->SetActive(!text.isEmpty());
    }
}

void GameAnnouncement::HidePanels()
{
    // Panels that are not set are skipped. The status line is left alone, as it speaks of the list
    // and not of a page.
    for (const Platform::WeakRef<Platform::ScreenObject> &panel : {loadingPanel, errorPanel}) {
        if (Platform::ScreenObject *object = panel.Get()) {
            object->SetActive(false);
        }
    }
}

void GameAnnouncement::Describe(QJsonObject &out) const
{
    QJsonArray titles;
    for (const AnnouncementData &entry : announcements) {
        titles.append(entry.title);
    }
    out.insert(QStringLiteral("titles"), titles);
    // Gives -1 when no entry is chosen.
    out.insert(QStringLiteral("selected"), SelectedIndex());
}
