/*
 * Drives the announcements popup through the real main screen: the page tests tap from the avatar
 * to the settings and on to the popup, then step frames until the web view has loaded a page from
 * a content service in this process. What they check is the tabs, the loading and error panels,
 * the log and a rendered picture. The fixture keeps the service, and the shared config carries its
 * port, so SetUp has to finish before a popup opens or an expected address is built. The remaining
 * tests look at the list address, a template with a part removed, and the component that opens the
 * popup on Android.
 */
#include "popups/GameAnnouncement.h"

#include "ContentService.h"
#include "account/ScriptedHttpServer.h"
#include "logview/LogManager.h"
#include "panels/PanelTemplates_Settings.h"
#include "panels/SettingsPanel.h"
#include "platform/device/AndroidBridge.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/web/WebEngineBrowser.h"
#include "platform/web/WebView.h"
#include "popups/AnnouncementTemplates.h"
#include "popups/OpenAnnouncement.h"
#include "popups/Popup.h"
#include "support/WebTestSupport.h"
#include "widgets/MainScreenFixture.h"

#include <set>

#include <QDir>
#include <QImage>

namespace {

using Platform::WebView;

// An unset variable and an empty one both read as an empty string, so both fall back to the test
// data directory. The path is just joined, not created: saving a picture fails if the directory
// does not exist.
QString ShotPath(const QString &file)
{
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    return QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath(file);
}

// The play scene with the settings panel and the announcements popup from their real
// templates; the content service is the world's own, in this process, on a free port.
class Announcements : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        // Set before the base fixture builds the scene. The setting is static and outlives the
        // test, so TearDown puts PageOnly back for whatever runs next.
        Platform::WebEngineBrowser::SetHeadlessPresentation(
            Platform::WebEngineBrowser::Presentation::Pictures);
        MainScreenFixture::SetUp();
        PanelTemplates_Settings::RegisterAll();
        AnnouncementTemplates::RegisterAll();
        LogManager::RegisterTemplates();
        LoadHome();
        PopupManger::Instance()->AddToCatalogue(PanelTemplates_Settings::PopupNames()
                                                + AnnouncementTemplates::PopupNames());
        content = std::make_unique<MudWorld::ContentService>(MudWorld::HttpListener::Limits{});
        // Port 0 lets the system choose, so the return value is how the test learns the port. A
        // zero coming back counts as failure, and a fatal failure in SetUp makes GoogleTest skip
        // the test body, so no page is requested from a service that is not listening.
        const quint16 port = content->Listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
        UseContentPort(port);
    }

    void TearDown() override
    {
        // Removes the bridge that the Android test leaves installed, also when a test ends early
        // on a failed assertion. The content service is a member, so it is destroyed with the
        // fixture object and is still there while the scene is torn down.
        Platform::AndroidBridge::Install(nullptr);
        MainScreenFixture::TearDown();
        Platform::WebEngineBrowser::SetHeadlessPresentation(
            Platform::WebEngineBrowser::Presentation::PageOnly);
    }

    // Writes the address into the shared config. The tests read the port back from the same place
    // when they build expected addresses, so both sides follow whatever port was chosen.
    void UseContentPort(quint16 port)
    {
        config->developmentServer.jeecgBootIP = QStringLiteral("127.0.0.1");
        config->developmentServer.jeecgBootPort = port;
    }

    // The avatar opens the settings, whose 游戏公告 button opens the popup in the cover.
    GameAnnouncement *OpenFromSettings()
    {
        Tap(MainStatusBar::Instance()->avatarButton->gameObject());
        Step(60);
        Platform::ScreenObject *settings
            = PopupManger::Instance()->GetPopupByKey(QString::fromUtf8(SettingsPanel::POPUP_KEY));
        // GoogleTest's fatal assertions need a function returning void, so a failure is recorded
        // by hand and null returned. Callers must assert the result before using it.
        if (!settings) {
            ADD_FAILURE() << "no settings panel";
            return nullptr;
        }
        Tap(settings->GetComponent<SettingsPanel>()->updateAnnouncementButton->gameObject());
        Step(2);
        Platform::ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(
            QString::fromUtf8(GameAnnouncement::POPUP_NAME));
        if (!popup) {
            ADD_FAILURE() << "游戏公告 did not open: " << log.join('\n').toStdString();
            return nullptr;
        }
        EXPECT_EQ(popup->Parent(), cover);
        return popup->GetComponent<GameAnnouncement>();
    }

    // Steps frames until the condition holds and gives false when they run out. Page loads span
    // many frames, hence the default of 900; waits for something already under way pass 60 or 120.
    bool StepUntil(const std::function<bool()> &condition, int frames = 900)
    {
        return TestSupport::StepUntil(*engine, condition, frames, 5);
    }

    // The tabs' toggles, in order.
    static std::vector<Platform::Toggle *> Tabs(GameAnnouncement *screen)
    {
        // Children marked for destruction can still be in the container's list, so they are
        // skipped to keep the indices equal to the tabs in use. The result is a snapshot: fetch it
        // again after adding an announcement.
        std::vector<Platform::Toggle *> out;
        for (const auto &child : screen->titleContainer->Children()) {
            if (!child->IsPendingDestroy()) {
                out.push_back(child->GetComponent<Platform::Toggle>());
            }
        }
        return out;
    }
    static QString TabTitle(Platform::Toggle *tab)
    {
        auto *label = tab->gameObject()->GetComponentInChildren<Platform::RichTextLabel>();
        return label ? label->plainText() : QString();
    }

    // Page titles and finishes as the popup's web view reported them.
    void Watch(WebView *view)
    {
        // Call once per view and before its page finishes: an earlier finish is missed, and a
        // second call would record every finish twice. The status is filled in first, and the
        // address and title together in one call, so a percent sequence inside the address is not
        // mistaken for a place marker. The title is read at the moment of the finish.
        view->onPageFinished.AddListener([this, view](int status, const QString &url) {
            finished << QStringLiteral("%1 %2 %3").arg(status).arg(url, view->Title());
        });
    }

    std::unique_ptr<MudWorld::ContentService> content;
    QStringList finished;
};

TEST_F(Announcements, FromTheSettingsPanelTwoTabsEachPageFinishesInTheView)
{
    REQUIRE_WEBENGINE();
    GameAnnouncement *screen = OpenFromSettings();
    ASSERT_NE(screen, nullptr);
    // Both parts are needed: the tabs are indexed and the view is dereferenced right after this
    // wait.
    ASSERT_TRUE(StepUntil([&] { return Tabs(screen).size() == 3 && screen->webView; }))
        << log.join('\n').toStdString();
    WebView *view = screen->webView.Get();
    Watch(view);
    // Newest first, as the service orders them; the first is chosen without a tap.
    const std::vector<Platform::Toggle *> tabs = Tabs(screen);
    EXPECT_EQ(TabTitle(tabs[0]), QStringLiteral("冬至活动：雪夜论剑"));
    EXPECT_EQ(TabTitle(tabs[1]), QStringLiteral("版本更新：新增门派与主线剧情"));
    EXPECT_EQ(TabTitle(tabs[2]), QStringLiteral("新手指引：初入江湖"));
    EXPECT_TRUE(tabs[0]->isOn());
    EXPECT_FALSE(tabs[1]->isOn());
    // While it loads the page is hidden and its progress shows in its place.
    EXPECT_FALSE(view->IsShown());
    EXPECT_TRUE(screen->loadingPanel->ActiveSelf());

    // The finish and the showing of the view are separate events, so both are awaited. The exact
    // count also makes a repeated load of the first page fail here.
    ASSERT_TRUE(StepUntil([&] { return finished.size() == 1 && view->IsShown(); }))
        << log.join('\n').toStdString();
    const QString base = QStringLiteral("http://127.0.0.1:%1/jeecg-boot/gonggao/")
                             .arg(config->developmentServer.jeecgBootPort);
    EXPECT_EQ(finished.last(), QStringLiteral("200 ") + base + "3.html 冬至活动：雪夜论剑");
    EXPECT_FALSE(screen->loadingPanel->ActiveSelf());
    EXPECT_TRUE(Logged(QStringLiteral("页面加载完成: ") + base + "3.html, 状态码: 200"));
    ASSERT_TRUE(StepUntil([&] { return Logged(QStringLiteral("WebView 显示完成")); }, 60));

    // Tapping the tab that is on changes nothing; the second loads its page.
    const int started = view->LoadsStarted();
    Tap(tabs[0]->gameObject());
    // A load started by mistake gets five frames to be counted before the numbers are compared.
    Step(5);
    EXPECT_EQ(view->LoadsStarted(), started) << log.join('\n').toStdString();
    EXPECT_TRUE(tabs[0]->isOn());
    Tap(tabs[1]->gameObject());
    EXPECT_FALSE(tabs[0]->isOn());
    EXPECT_TRUE(tabs[1]->isOn());
    EXPECT_EQ(screen->SelectedIndex(), 1);
    // The count goes from 1 to 2, which also confirms that tapping the chosen tab added no finish
    // of its own.
    ASSERT_TRUE(StepUntil([&] { return finished.size() == 2 && view->IsShown(); }));
    EXPECT_EQ(finished.last(),
              QStringLiteral("200 ") + base + "2.html 版本更新：新增门派与主线剧情");
    EXPECT_EQ(view->LoadsFinished(), 2);
    EXPECT_EQ(view->LoadsFailed(), 0);

    // The rendered popup: the page's own ground and its banner inside the popup's frame.
    ASSERT_TRUE(
        StepUntil([&] { return view->Surface()->GetComponent<Platform::Image>()->hasPicture(); },
                  60));
    Step(30);
    Platform::Canvas::ForceUpdateCanvases();
    const QImage shot = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    ASSERT_TRUE(shot.save(ShotPath(QStringLiteral("announcement-popup.png"))));
    const QRectF page = Platform::RectUtility::ScreenRect(view->gameObject());
    std::set<QRgb> colours;
    int ground = 0;
    // The screen rectangle counts y upwards while image rows count down, so the rectangle's larger
    // y gives the first row. A page from y 200 to 1500 is scanned from row 424 to just before
    // 1716. The inset of 4 keeps samples off the frame's edge, and a step of 6 both ways reads one
    // pixel in 36.
    for (int y = int(1920 - page.bottom()) + 4; y < int(1920 - page.top()) - 4; y += 6) {
        for (int x = int(page.left()) + 4; x < int(page.right()) - 4; x += 6) {
            // The mask drops alpha on both sides, so colours are compared by red, green and blue
            // alone.
            const QRgb c = shot.pixel(x, y) & 0xffffff;
            colours.insert(c);
            ground += c == (qRgb(0xfb, 0xf7, 0xef) & 0xffffff) ? 1 : 0;
        }
    }
    EXPECT_GT(colours.size(), 50u) << "a banner, a heading and text, not a flat frame";
    EXPECT_GT(ground, 100);
}

TEST_F(Announcements, AFailedPageSaysWhyAndRetriesAndABadAddressIsNotOpened)
{
    REQUIRE_WEBENGINE();
    GameAnnouncement *screen = OpenFromSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(StepUntil([&] { return Tabs(screen).size() == 3; }));
    WebView *view = screen->webView.Get();
    ASSERT_NE(view, nullptr);
    const QString home = QStringLiteral("http://127.0.0.1:%1/jeecg-boot")
                             .arg(config->developmentServer.jeecgBootPort);

    // One announcement added to the open popup. The retry flag says whether the error panel offers
    // its button, and also whether the address was loaded at all: a 404 may be asked for again,
    // while a refused address would be refused each time.
    struct Case
    {
        QString title;
        QString url;
        QString shown;
        bool retry;
    };
    // The first address belongs to the service and fails there; the others must be turned down
    // beforehand. The last one is loopback too, so being local is not enough when the host and
    // port differ from the configured ones.
    const Case cases[] = {
        {QStringLiteral("不存在"),
         home + "/gonggao/99.html",
         QStringLiteral("公告页面不存在（404）"),
         true},
        {QStringLiteral("本地文件"),
         QStringLiteral("file:///etc/passwd"),
         QStringLiteral("该公告的地址无法在游戏内打开"),
         false},
        {QStringLiteral("脚本"),
         QStringLiteral("javascript:alert(1)"),
         QStringLiteral("该公告的地址无法在游戏内打开"),
         false},
        {QStringLiteral("别处"),
         QStringLiteral("http://127.0.0.2:9/x.html"),
         QStringLiteral("该公告的地址无法在游戏内打开"),
         false},
    };
    // The cases pile up in one popup after the service's three tabs, so the 404 is tab 3 and the
    // refused ones are 4 to 6. The part after the loop relies on that order.
    for (const Case &c : cases) {
        screen->AddAnnouncement(c.title, c.url);
        Step();
        const std::vector<Platform::Toggle *> tabs = Tabs(screen);
        Tap(tabs.back()->gameObject());
        ASSERT_TRUE(StepUntil([&] { return screen->errorPanel->ActiveSelf(); }))
            << c.url.toStdString();
        EXPECT_EQ(screen->errorText->plainText(), c.shown) << c.url.toStdString();
        EXPECT_EQ(screen->retryButton->gameObject()->ActiveSelf(), c.retry);
        EXPECT_FALSE(view->IsShown());
        if (!c.retry) {
            EXPECT_NE(view->Url(), c.url) << "a refused address never reaches the browser";
        }
    }

    // The retry asks again; a page that then exists shows.
    const int started = view->LoadsStarted();
    Tap(Tabs(screen)[3]->gameObject());
    ASSERT_TRUE(StepUntil([&] { return screen->errorPanel->ActiveSelf(); }));
    // The tap on the tab accounts for one load and the retry for another. If the count stood at 5,
    // the tap makes it 6 and the retry 7, and the wait below accepts nothing under 7.
    Tap(screen->retryButton->gameObject());
    ASSERT_TRUE(StepUntil([&] { return view->LoadsStarted() > started + 1; }));
    EXPECT_TRUE(Logged(QStringLiteral("页面加载错误: HTTP 404")));
}

TEST_F(Announcements, ClosingThePopupTakesTheViewAndItsPageWithIt)
{
    REQUIRE_WEBENGINE();
    GameAnnouncement *screen = OpenFromSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(StepUntil([&] { return screen->webView && screen->webView->IsShown(); }));
    // A weak reference becomes empty when the view is destroyed, where a plain pointer would
    // dangle. For the same reason the old screen pointer is not touched after the tap on close.
    Platform::WeakRef<WebView> view = screen->webView;
    Tap(screen->closeButton->gameObject());
    ASSERT_TRUE(StepUntil([&] { return !view; }, 120));
    EXPECT_EQ(GameAnnouncement::Instance(), nullptr);
    // The play screen goes on: the avatar opens the settings again, and 游戏公告 once more.
    Step(30);
    GameAnnouncement *again = OpenFromSettings();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(StepUntil([&] { return again->webView && again->webView->IsShown(); }));
}

TEST_F(Announcements, TheRequestAsksForTheTenNewest)
{
    // The address comes from a static method that reads the config, so no popup is opened.
    // Descending creation time with a page size of 10 is what makes the result the ten newest.
    EXPECT_EQ(GameAnnouncement::ListUrl(),
              QStringLiteral("http://127.0.0.1:%1/jeecg-boot/demo/mudGonggao/list?column=createTime"
                             "&order=desc&pageNo=1&pageSize=10")
                  .arg(config->developmentServer.jeecgBootPort));
}

TEST_F(Announcements, MissingSettingsAreReportedAndNothingIsBuilt)
{
    // Builds the real template and then empties one reference, so everything but the tab container
    // is in place when the component checks its parts.
    Platform::Templates::Register(QStringLiteral("BrokenAnnouncement"),
                                  [](Platform::ScreenObject &root) {
                                      AnnouncementTemplates::BuildAnnouncement(root);
                                      root.GetComponent<GameAnnouncement>()->titleContainer = {};
                                  });
    PopupManger::Instance()->RegisterPopup(QStringLiteral("BrokenAnnouncement"),
                                           QStringLiteral("BrokenAnnouncement"));
    Platform::ScreenObject *popup
        = MainPlay::Instance()->OpenPopupInCoverPlan(QStringLiteral("BrokenAnnouncement"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(
        StepUntil([&] { return Logged(QStringLiteral("GameAnnouncement: 必要组件未设置!")); }));
    EXPECT_FALSE(popup->GetComponent<GameAnnouncement>()->webView);
    // The template registry outlives the test, so the broken entry is taken out again.
    Platform::Templates::Unregister(QStringLiteral("BrokenAnnouncement"));
}

// Says it runs on Android; nothing else is needed of it here.
class AndroidHere final : public Platform::AndroidBridge
{
public:
    [[nodiscard]] bool IsAndroid() const override { return true; }
    bool CallStaticWithActivity(const QString &, const QString &, QString *) override
    {
        return false;
    }
    bool
    CallOnBoundService(const QString &, const QString &, const QStringList &, QString *) override
    {
        return false;
    }
};

TEST_F(Announcements, TheOpenerOpensThePopupOnAndroidOnly)
{
    // The order matters: once installed, the bridge stays until TearDown, so the round without
    // Android has to come first.
    for (const bool android : {false, true}) {
        if (android) {
            Platform::AndroidBridge::Install(std::make_unique<AndroidHere>());
        }
        Platform::ScreenObject *opener = Platform::ScreenObject::Create(QStringLiteral("Opener"));
        opener->AddComponent<OpenAnnouncement>();
        Step(2);
        Platform::ScreenObject *popup = nullptr;
        // The popup is found by its component because a lookup by key would miss it. The list
        // holds weak references, so each is tested before use.
        for (const Platform::WeakRef<Platform::ScreenObject> &open :
             PopupManger::Instance()->activePopups) {
            if (open && open->GetComponent<GameAnnouncement>()) {
                popup = open.Get();
            }
        }
        EXPECT_EQ(popup != nullptr, android);
        if (popup) {
            // Without a key and without the dimming background.
            EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(
                QString::fromUtf8(GameAnnouncement::POPUP_NAME)));
            EXPECT_FALSE(popup->GetComponent<Popup>()->m_background);
        }
        // Each round starts with a new opener; the one from the round without Android must not
        // linger into the next.
        engine->Destroy(opener);
    }
}

} // namespace
