/*
 * Tests the embedded web view from the address rules up to real pages. The policy tests are pure
 * decisions on an address and on who asked for it. The fixture then joins a WebView to a recording
 * opener, standing where the system's browser would be, and to a loopback site, so one test can
 * see what loaded inside, what went outside and what was refused. Browser and page work
 * asynchronously, so tests step the engine or pump events until a condition holds. The opener,
 * presentation, presenter and backend factory are process-wide, so whoever changes one has to put
 * it back.
 */
#include "platform/web/WebView.h"

#include "HttpListener.h"
#include "net/RawHttpServer.h"
#include "platform/device/UrlOpener.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/render/Presenter.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebEngineBrowser.h"
#include "platform/web/WebNavigationPolicy.h"
#include "support/TestSupport.h"
#include "support/WebTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using Platform::WebNavigationPolicy;
using Platform::WebView;
using Decision = WebNavigationPolicy::Decision;
using Trigger = WebNavigationPolicy::Trigger;

namespace {

struct PolicyCase
{
    const char *name;
    const char *url;
    // Who asked for the address: Program is the app, Page is the page on its own, Player is a tap.
    // The same address can end differently for each.
    Trigger trigger;
    Decision decision;
};

const PolicyCase kPolicyCases[] = {
    {"HomePageByTheApp",
     "http://127.0.0.1:8080/jeecg-boot/gonggao/1.html",
     Trigger::Program,
     Decision::Inside},
    {"HomeHostAnyPath", "http://127.0.0.1:8080/other/page", Trigger::Page, Decision::Inside},
    {"HomeHostOverHttps", "https://127.0.0.1:8080/x", Trigger::Player, Decision::Inside},
    {"OtherPortIsNotHome", "http://127.0.0.1:8081/x", Trigger::Program, Decision::Refuse},
    {"OtherHostTappedGoesOutside", "https://example.com/news", Trigger::Player, Decision::Outside},
    {"OtherHostByThePageIsRefused", "https://example.com/news", Trigger::Page, Decision::Refuse},
    {"OtherHostByTheAppIsRefused", "https://example.com/news", Trigger::Program, Decision::Refuse},
    {"FileNever", "file:///etc/passwd", Trigger::Player, Decision::Refuse},
    {"FileOnHomeNameNever", "file://127.0.0.1/etc/passwd", Trigger::Program, Decision::Refuse},
    {"ScriptNever", "javascript:alert(1)", Trigger::Player, Decision::Refuse},
    {"DataNever", "data:text/html,<b>x</b>", Trigger::Player, Decision::Refuse},
    {"FtpNever", "ftp://127.0.0.1:8080/x", Trigger::Player, Decision::Refuse},
    {"NoHostNever", "http:///x", Trigger::Player, Decision::Refuse},
    {"Empty", "", Trigger::Program, Decision::Refuse},
};

class Policy : public ::testing::TestWithParam<PolicyCase>
{
};

TEST_P(Policy, DecidesByHostSchemeAndWhoAsked)
{
    // The home's path, /jeecg-boot, is there to show that it doesn't narrow what counts as inside:
    // /other/page on the same host is still Inside.
    const WebNavigationPolicy policy(QUrl(QStringLiteral("http://127.0.0.1:8080/jeecg-boot")));
    EXPECT_EQ(policy.Decide(QUrl(QString::fromUtf8(GetParam().url)), GetParam().trigger),
              GetParam().decision);
}

INSTANTIATE_TEST_SUITE_P(Addresses,
                         Policy,
                         ::testing::ValuesIn(kPolicyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// With no home there is nothing to match, so the app's own request is refused, while a player's
// tap can still go to the outside browser.
TEST(PolicyHome, WithoutAHomeNothingOpensInside)
{
    const WebNavigationPolicy none;
    EXPECT_EQ(none.Decide(QUrl(QStringLiteral("http://127.0.0.1/x")), Trigger::Program),
              Decision::Refuse);
    EXPECT_EQ(none.Decide(QUrl(QStringLiteral("http://127.0.0.1/x")), Trigger::Player),
              Decision::Outside);
    // A home that is not a web address is no home.
    const WebNavigationPolicy file(QUrl(QStringLiteral("file:///srv")));
    // The file address is dropped at construction, leaving the policy in the same state as one
    // made without a home.
    EXPECT_TRUE(file.Home().isEmpty());
}

// Records what would be handed to the system's browser.
class RecordingOpener final : public Platform::UrlOpener
{
public:
    // The list is borrowed and must outlive the opener. TearDown therefore uninstalls the opener
    // while the fixture, which owns the list, still exists.
    explicit RecordingOpener(QStringList *opened) : _opened(opened) {}
    // Reporting success is what makes onOpenedOutside arrive with ok true, seen in the tests as
    // "outside 1 ...".
    bool OpenUrl(const QUrl &url) override
    {
        *_opened << url.toString();
        return true;
    }

private:
    QStringList *_opened;
};

// A canvas with a frame, a web view following it, and a local site whose pages link inside,
// outside, to a file and to a new window.
class WebViewFixture : public ::testing::Test
{
protected:
    // Screen and opener are set before the engine and its objects exist. The view gets neither a
    // home nor a reference here, so a test that loads pages calls Serve or SetHome first, and one
    // that needs the geometry calls SetReference.
    void SetUp() override
    {
        Platform::Screen::Reset();
        Platform::UrlOpener::Install(std::make_unique<RecordingOpener>(&opened));
        engine = std::make_unique<Platform::Engine>();
        Platform::Engine::ConstructionScope scope;
        Platform::ScreenObject *canvas = Platform::ScreenObject::Create(QStringLiteral("Canvas"));
        canvas->AddComponent<Platform::Canvas>();
        container = Platform::ScreenObject::Create(QStringLiteral("Container"), canvas);
        container->rect.sizeDelta = QSizeF(800, 1000);
        frame = Platform::ScreenObject::Create(QStringLiteral("网页内容"), container);
        frame->rect.anchorMin = QPointF(0, 0);
        frame->rect.anchorMax = QPointF(1, 1);
        // Stretched anchors with -40 leave 20 free on each side of the 800 x 1000 container, so
        // the frame is 760 x 960. The picture test relies on that size.
        frame->rect.sizeDelta = QSizeF(-40, -40);
        Platform::ScreenObject *object
            = Platform::ScreenObject::Create(QStringLiteral("WebView"), container);
        view = object->AddComponent<WebView>();
    }

    // The engine goes first, while the opener is still installed. The presentation is set back
    // because UsePictures changes it for the whole process and the next test would inherit it.
    void TearDown() override
    {
        engine.reset();
        Platform::UrlOpener::Install(nullptr);
        Platform::WebEngineBrowser::SetHeadlessPresentation(
            Platform::WebEngineBrowser::Presentation::PageOnly);
        Platform::Screen::Reset();
    }

    // Serves the pages on a free loopback port; returns the site's base address.
    QString Serve()
    {
        using Reply = MudWorld::HttpListener::Reply;
        site = std::make_unique<MudWorld::HttpListener>(QStringLiteral("site"),
                                                        MudWorld::HttpListener::Limits{});
        // The body colour is the one the picture tests look for, so the two must change together.
        // The tall block links give TapElement large targets. Both placeholders are filled in one
        // call, so a percent sign in the title or body is not taken for another placeholder.
        const auto page = [](const QString &title, const QString &body) {
            Reply reply;
            reply.contentType = "text/html; charset=utf-8";
            reply.body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                        "<title>%1</title><style>body{margin:0;background:#fbf7ef}"
                                        "a{display:block;height:120px;font-size:40px}</style>"
                                        "</head><body>%2</body></html>")
                             .arg(title, body)
                             .toUtf8();
            return reply;
        };
        // The builder is captured by value because the handler runs long after Serve has returned.
        site->Route("GET", QStringLiteral("/a.html"), [page](const auto &) {
            return page(QStringLiteral("甲页"),
                        QStringLiteral("<a id=\"in\" href=\"/b.html\">站内</a>"
                                       "<a id=\"out\" href=\"https://example.com/\">站外</a>"
                                       "<a id=\"file\" href=\"file:///etc/hostname\">文件</a>"
                                       "<a id=\"blank\" target=\"_blank\" "
                                       "href=\"https://example.org/\">新窗口</a>"));
        });
        site->Route("GET", QStringLiteral("/b.html"), [page](const auto &) {
            return page(QStringLiteral("乙页"), QStringLiteral("<h1>乙</h1>"));
        });
        // Sends itself to another host at once with no tap, which makes the request the page's
        // own.
        site->Route("GET", QStringLiteral("/refresh.html"), [](const auto &) {
            Reply reply;
            reply.contentType = "text/html; charset=utf-8";
            reply.body = "<html><head><title>refresh</title><meta http-equiv=\"refresh\" "
                         "content=\"0;url=https://example.com/\"></head><body>x</body></html>";
            return reply;
        });
        // Port 0 lets the system pick a free port, so parallel runs don't collide. The check below
        // is an EXPECT because an ASSERT can't be used in a function that returns a value.
        const quint16 port = site->Listen(QHostAddress::LocalHost, 0);
        EXPECT_NE(port, 0);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // Without this the view has no home and would refuse the site's own pages.
        view->SetHome(QUrl(base));
        return base;
    }

    // A view made again under the Pictures presentation, following the frame.
    void UsePictures()
    {
        // Has to come before the new view is made; the one from SetUp was created under the
        // earlier presentation, which is why it is replaced. Home and listeners go with the old
        // view, so call UsePictures before Serve and Record.
        Platform::WebEngineBrowser::SetHeadlessPresentation(
            Platform::WebEngineBrowser::Presentation::Pictures);
        engine->DestroyImmediate(view->gameObject());
        view = Platform::ScreenObject::Create(QStringLiteral("WebView"), container)
                   ->AddComponent<WebView>();
        view->SetReference(frame);
        TestSupport::StepFrames(*engine, 1);
    }

    bool StepUntil(const std::function<bool()> &condition, int frames = 900)
    {
        return TestSupport::StepUntil(*engine, condition, frames, 5);
    }

    // Events as they reached the game, in order.
    void Record()
    {
        view->onPageStarted.AddListener([this](const QString &url) { events << "started " + url; });
        view->onPageFinished.AddListener([this](int status, const QString &url) {
            events << QStringLiteral("finished %1 ").arg(status) + url;
        });
        view->onPageError.AddListener([this](int code, const QString &message) {
            events << QStringLiteral("error %1 ").arg(code) + message;
        });
        // A set, since how many progress reports come, and at which values, is up to the browser;
        // tests ask just whether a value was seen.
        view->onLoadProgress.AddListener([this](int percent) { progress.insert(percent); });
        view->onOpenedOutside.AddListener([this](const QString &url, bool ok) {
            events << QStringLiteral("outside %1 ").arg(ok) + url;
        });
        view->onRefused.AddListener([this](const QString &url) { events << "refused " + url; });
    }

    // A tap on the page element `id`, as the player's finger would give it.
    void TapElement(const QString &id)
    {
        // A failed ASSERT in here leaves this method, not the calling test, which carries on with
        // its next step.
        QWebEnginePage *page = Platform::WebEngineBrowser::PageOf(view->Backend());
        ASSERT_NE(page, nullptr);
        QRect box;
        bool done = false;
        // The script's answer arrives later through the event loop, and the callback writes to
        // locals by reference, so the method must wait for `done` before it goes on. The
        // application world keeps this script apart from the page's own.
        page->runJavaScript(
            QStringLiteral(
                "(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                "return [r.left,r.top,r.width,r.height];})()")
                .arg(id),
            QWebEngineScript::ApplicationWorld,
            [&](const QVariant &v) {
                const QVariantList l = v.toList();
                // If the element is missing the script throws and no four numbers come back. The
                // box then stays empty, `done` is still set, and the check below fails with the
                // element's id instead of waiting.
                if (l.size() == 4) {
                    box = QRect(l[0].toInt(), l[1].toInt(), l[2].toInt(), l[3].toInt());
                }
                done = true;
            });
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return done; }));
        ASSERT_FALSE(box.isEmpty()) << id.toStdString();
        QWebEngineView *widget = QWebEngineView::forPage(page);
        ASSERT_NE(widget, nullptr);
        // QWebEngineView hands input to an inner widget, its focus proxy; events sent to the outer
        // view may not reach the page.
        QWidget *target = widget->focusProxy() ? widget->focusProxy() : widget;
        // The script reports CSS pixels, while the event wants widget pixels: at zoom 0.5 a centre
        // of (100, 60) is tapped at (50, 30).
        const QPointF at = QPointF(box.center()) * page->zoomFactor();
        // A click needs both halves. On release the button is still named as the cause, but no
        // button is held any more.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type,
                              at,
                              target->mapToGlobal(at),
                              Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
    }

    // The raw pointers below refer to objects living in this engine. They are invalid once
    // TearDown resets it, and `view` also after DestroyImmediate until it is assigned again.
    std::unique_ptr<Platform::Engine> engine;
    std::unique_ptr<MudWorld::HttpListener> site;
    Platform::ScreenObject *container = nullptr;
    Platform::ScreenObject *frame = nullptr;
    WebView *view = nullptr;
    QStringList opened;
    QStringList events;
    std::set<int> progress;
};

TEST_F(WebViewFixture, WithoutABrowserEveryLoadFailsInTheNextFrame)
{
    // This suite's main installs the browser; a build without one has no factory.
    struct NoFactory
    {
        // Tied to scope, so the browser is installed again however the test ends. It must be in
        // place before `bare` is created; the fixture's own view was made earlier, with the
        // factory still there.
        NoFactory() { Platform::WebViewBackend::SetFactory(nullptr); }
        ~NoFactory() { Platform::WebEngineBrowser::Install(); }
    } none;
    Platform::ScreenObject *object
        = Platform::ScreenObject::Create(QStringLiteral("Bare"), container);
    WebView *bare = object->AddComponent<WebView>();
    // A matching home rules out a policy refusal, so the failure can come from the absent browser
    // alone.
    bare->SetHome(QUrl(QStringLiteral("http://127.0.0.1:9")));
    int errors = 0;
    bare->onPageError.AddListener([&](int, const QString &) { ++errors; });
    EXPECT_FALSE(bare->HasBrowser());
    // The false return is immediate, but the error signal waits for the next frame, so a caller
    // can still attach its listeners or finish its own work after Load.
    EXPECT_FALSE(bare->Load(QStringLiteral("http://127.0.0.1:9/a.html")));
    EXPECT_EQ(errors, 0) << "delivered in the frame loop, not from inside Load";
    TestSupport::StepFrames(*engine, 1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(bare->State(), WebView::LoadState::Failed);
    EXPECT_EQ(bare->ErrorKind(), Platform::WebErrorKind::NoBrowser);
}

TEST_F(WebViewFixture, FollowsItsReferenceAndFadesInAndOut)
{
    view->SetReference(frame);
    TestSupport::StepFrames(*engine, 1);
    EXPECT_EQ(view->gameObject()->rect, frame->rect);
    frame->rect.sizeDelta = QSizeF(-100, -300);
    // Copies the reference's rectangle at once; no frame has been stepped since the change.
    view->UpdateFrame();
    EXPECT_EQ(view->gameObject()->rect, frame->rect);

    EXPECT_FALSE(view->IsShown());
    ASSERT_NE(view->Surface(), nullptr);
    EXPECT_FALSE(view->Surface()->ActiveSelf());
    int completions = 0;
    view->Show(0.3, [&] { ++completions; });
    EXPECT_TRUE(view->Surface()->ActiveSelf());
    auto *group = view->Surface()->GetComponent<Platform::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    // Nine frames are half of the 0.3 s fade. The wide range of 0.3 to 0.7 leaves room for an
    // eased curve.
    TestSupport::StepFrames(*engine, 9); // 0.15 s
    EXPECT_GT(group->alpha(), 0.3);
    EXPECT_LT(group->alpha(), 0.7);
    EXPECT_EQ(completions, 0);
    // Brings the total to 21 frames, or 0.35 s, just past the end, where the callback must have
    // run exactly once.
    TestSupport::StepFrames(*engine, 12);
    EXPECT_EQ(group->alpha(), 1.0);
    EXPECT_EQ(completions, 1);
    // Called without a duration, hiding takes effect immediately and needs no frame.
    view->Hide();
    EXPECT_FALSE(view->Surface()->ActiveSelf());
    EXPECT_FALSE(view->IsShown());
}

TEST_F(WebViewFixture, RefusesAddressesOutsideItsHomeBeforeTheBrowserSeesThem)
{
    Serve();
    Record();
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "https://example.com/"}) {
        EXPECT_FALSE(view->Load(QString::fromUtf8(url))) << url;
        TestSupport::StepFrames(*engine, 1);
        EXPECT_EQ(view->ErrorKind(), Platform::WebErrorKind::Refused) << url;
    }
    // One entry per address, and no load begun. The foreign web address doesn't reach the opener
    // either, because no player tapped it.
    EXPECT_EQ(events.size(), 3);
    EXPECT_EQ(view->LoadsStarted(), 0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebViewFixture, LoadsAPageAndReportsStartProgressStatusAndTitle)
{
    REQUIRE_WEBENGINE();
    const QString base = Serve();
    Record();
    ASSERT_TRUE(view->Load(base + "/a.html"));
    EXPECT_EQ(view->State(), WebView::LoadState::Loading);
    ASSERT_TRUE(StepUntil([&] { return view->State() == WebView::LoadState::Loaded; }))
        << events.join('\n').toStdString();
    // Comparing the full list also proves that nothing was reported twice and that no error
    // slipped in between.
    EXPECT_EQ(events,
              (QStringList{"started " + base + "/a.html", "finished 200 " + base + "/a.html"}));
    EXPECT_EQ(view->Title(), QStringLiteral("甲页"));
    EXPECT_EQ(view->StatusCode(), 200);
    EXPECT_TRUE(progress.contains(100));
    EXPECT_EQ(view->Progress(), 100);

    // No route answers this path. The server does reply, so the failure is of kind Http with a
    // status code, unlike the Network kind of an unreachable server.
    ASSERT_TRUE(view->Load(base + "/missing.html"));
    ASSERT_TRUE(StepUntil([&] { return view->State() == WebView::LoadState::Failed; }));
    EXPECT_EQ(view->ErrorKind(), Platform::WebErrorKind::Http);
    EXPECT_EQ(view->StatusCode(), 404);
    EXPECT_EQ(view->ErrorText(), QStringLiteral("HTTP 404"));

    // Reload asks for the same address again.
    const int before = view->LoadsStarted();
    ASSERT_TRUE(view->Reload());
    // The state is still Failed from the load before, so checking for "not Loading" alone could
    // pass before the reload has begun. The higher count shows that a new load is meant.
    ASSERT_TRUE(StepUntil([&] {
        return view->LoadsStarted() > before && view->State() != WebView::LoadState::Loading;
    }));
    EXPECT_EQ(view->RequestedUrl(), base + "/missing.html");
}

TEST_F(WebViewFixture, AnUnreachableServerAndASilentOneEndInErrors)
{
    REQUIRE_WEBENGINE();
    TestSupport::RefusedPort refused;
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1").arg(refused.port());
    // The home has to move to the address under test; otherwise the policy would refuse it and no
    // connection would be tried.
    view->SetHome(QUrl(unreachable));
    Record();
    ASSERT_TRUE(view->Load(unreachable + "/a.html"));
    ASSERT_TRUE(StepUntil([&] { return view->State() == WebView::LoadState::Failed; }));
    EXPECT_EQ(view->ErrorKind(), Platform::WebErrorKind::Network);
    EXPECT_TRUE(view->ErrorText().startsWith(QStringLiteral("net::")))
        << view->ErrorText().toStdString();

    // A server that takes the request and never answers: the view's deadline ends it.
    RawHttpServer silent([](QTcpSocket *) {});
    view->SetHome(QUrl(silent.Url()));
    ASSERT_TRUE(view->Load(silent.Url(QStringLiteral("/slow.html"))));
    // Waits for the connection first, so the deadline runs out on a server that has accepted and
    // stays silent, not on connecting.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return silent.Accepted() > 0; }));
    // The deadline counts frame time, so big steps reach it without waiting for real seconds. It
    // has to fall within 25 s of frame time, or the loop ends with the view still Loading.
    for (int i = 0; i < 25 && view->State() == WebView::LoadState::Loading; ++i) {
        engine->Step(1.0); // a second of frame time per frame
    }
    EXPECT_EQ(view->State(), WebView::LoadState::Failed);
    EXPECT_EQ(view->ErrorKind(), Platform::WebErrorKind::Timeout);
}

TEST_F(WebViewFixture, TappedLinksStayHomeOrGoOutsideAndFilesNeverOpen)
{
    REQUIRE_WEBENGINE();
    UsePictures();
    const QString base = Serve();
    Record();
    ASSERT_TRUE(view->Load(base + "/a.html"));
    ASSERT_TRUE(StepUntil([&] { return view->State() == WebView::LoadState::Loaded; }));
    view->Show();

    // Another host, asked for by a tap: the address goes to the opener and page a.html stays
    // loaded, so no new "started" entry appears.
    TapElement(QStringLiteral("out"));
    ASSERT_TRUE(StepUntil([&] { return !opened.isEmpty(); }, 300))
        << events.join('\n').toStdString();
    EXPECT_EQ(opened, QStringList{"https://example.com/"});

    // A link that wants a new window takes the same route as a plain foreign link and opens no
    // second view.
    TapElement(QStringLiteral("blank"));
    ASSERT_TRUE(StepUntil([&] { return opened.size() == 2; }, 300))
        << events.join('\n').toStdString();
    EXPECT_EQ(opened.last(), QStringLiteral("https://example.org/"));

    // The browser itself keeps a page off local files; then a link home loads inside.
    TapElement(QStringLiteral("file"));
    TapElement(QStringLiteral("in"));
    // The state is still Loaded from a.html, so the title is needed to tell that the second page
    // has arrived.
    ASSERT_TRUE(StepUntil([&] {
        return view->Title() == QStringLiteral("乙页")
               && view->State() == WebView::LoadState::Loaded;
    }));
    EXPECT_EQ(view->Url(), base + "/b.html");
    // The tap on the file link leaves no trace: "started" for b.html follows straight after the
    // two outside entries.
    EXPECT_EQ(events,
              (QStringList{"started " + base + "/a.html",
                           "finished 200 " + base + "/a.html",
                           "outside 1 https://example.com/",
                           "outside 1 https://example.org/",
                           "started " + base + "/b.html",
                           "finished 200 " + base + "/b.html"}));
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(WebViewFixture, APageThatSendsItselfElsewhereIsStopped)
{
    REQUIRE_WEBENGINE();
    const QString base = Serve();
    Record();
    ASSERT_TRUE(view->Load(base + "/refresh.html"));
    // Looks for the one entry instead of comparing the list, since the refusal and the end of the
    // page's own load may come in either order.
    ASSERT_TRUE(StepUntil([&] { return events.contains("refused https://example.com/"); }))
        << events.join('\n').toStdString();
    EXPECT_EQ(view->Url(), base + "/refresh.html");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebViewFixture, PicturesPresentationDrawsThePageIntoTheSurface)
{
    REQUIRE_WEBENGINE();
    UsePictures();
    const QString base = Serve();
    ASSERT_TRUE(view->Load(base + "/b.html"));
    ASSERT_TRUE(StepUntil([&] { return view->State() == WebView::LoadState::Loaded; }));
    auto *image = view->Surface()->GetComponent<Platform::Image>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(StepUntil([&] { return image->hasPicture(); }, 300));
    // The frame's size in pixels, and the page's own colours in it: ground and heading.
    EXPECT_EQ(image->picture().size(), QSize(760, 960));
    std::set<QRgb> colours;
    // A sample every 7 pixels is enough to meet both ground and heading. The smoothed edges of the
    // glyphs bring shades in between, so more than three colours means that text was really drawn.
    for (int y = 0; y < image->picture().height(); y += 7) {
        for (int x = 0; x < image->picture().width(); x += 7) {
            colours.insert(image->picture().pixel(x, y));
        }
    }
    EXPECT_TRUE(colours.contains(qRgb(0xfb, 0xf7, 0xef)));
    EXPECT_GT(colours.size(), 3u);

    // What the canvas shows in the frame once the view is shown: the page's ground.
    view->Show();
    TestSupport::StepFrames(*engine, 1);
    const QImage screen = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    // The frame covers x 160 to 920 and y 480 to 1440 on this screen, so the point is inside it
    // and far below the heading. The mask drops alpha, leaving the colour to compare.
    EXPECT_EQ(screen.pixel(540, 1300) & 0xffffff, qRgb(0xfb, 0xf7, 0xef) & 0xffffff);
}

} // namespace

namespace {

TEST_F(WebViewFixture, InAWindowTheBrowserSitsOverTheSurfaceWhileShown)
{
    REQUIRE_WEBENGINE();
    Platform::Presenter presenter(*engine);
    presenter.resize(540, 960);
    presenter.show();
    // Must precede the new view: the one from SetUp was made with no window, so it is destroyed
    // and replaced to pick up the Window presentation.
    Platform::WebEngineBrowser::SetPresenter(&presenter);
    engine->DestroyImmediate(view->gameObject());
    view = Platform::ScreenObject::Create(QStringLiteral("WebView"), container)
               ->AddComponent<WebView>();
    view->SetReference(frame);
    EXPECT_EQ(Platform::WebEngineBrowser::CurrentPresentation(),
              Platform::WebEngineBrowser::Presentation::Window);
    const QString base = Serve();
    ASSERT_TRUE(view->Load(base + "/b.html"));
    ASSERT_TRUE(StepUntil([&] { return view->State() == WebView::LoadState::Loaded; }));
    QWebEngineView *widget
        = QWebEngineView::forPage(Platform::WebEngineBrowser::PageOf(view->Backend()));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &presenter);
    EXPECT_FALSE(widget->isVisible()) << "hidden until shown";
    view->Show();
    TestSupport::StepFrames(*engine, 2);
    EXPECT_TRUE(widget->isVisible());
    // The surface's rectangle in the window's pixels (the screen is y up, widgets y down).
    const QRectF r = Platform::RectUtility::ScreenRect(view->Surface());
    // bottom() is the upper edge on the y-up screen, so the window's height minus it gives the
    // widget's top. For example, an upper edge at 900 in a 960 high window puts the widget at y
    // 60. toAlignedRect then rounds outward to whole pixels.
    EXPECT_EQ(
        widget->geometry(),
        QRectF(r.left(), presenter.height() - r.bottom(), r.width(), r.height()).toAlignedRect());
    EXPECT_GT(widget->width(), 300);
    view->Hide();
    TestSupport::StepFrames(*engine, 2);
    EXPECT_FALSE(widget->isVisible());
    // The presenter is a local and is gone before TearDown resets the engine. Both the
    // registration and the view, whose widget is the presenter's child, therefore have to end
    // here.
    Platform::WebEngineBrowser::SetPresenter(nullptr);
    engine->DestroyImmediate(view->gameObject());
}

} // namespace
