/*
 * Checks how the screen is split below a header, where the play scene puts its parts, and what is
 * finally drawn. The split tests build a small canvas with MakeSplit, while the scene tests load
 * HomeScene through the engine and measure it in canvas units with y up; the last test compares
 * pixels of rendered images, whose rows run down. The header height comes from PreferenceStore,
 * not from the engine, so the parameterised tests clear or write its key before any panel exists.
 */
#include "app/HomeScene.h"
#include "app/TemplateCatalogue.h"
#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "logview/MainPlay.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectUtility.h"
#include "popups/Palette.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "popups/SafeAreaPanelManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

#include <QDir>
#include <QImage>

using Platform::Engine;
using Platform::PreferenceStore;
using Platform::RectUtility;
using Platform::ScreenObject;
using TestSupport::kFrame;
using Utils::SafeAreaPanelManager;

namespace {

// Collects the engine's messages for as long as it lives. The listener holds this object's
// address, so it has to stay where it was built, and it must be declared before the code whose
// messages are counted.
class LogLines
{
public:
    LogLines()
    {
        Platform::Log::SetStderrEnabled(false);
        _handle = Platform::Log::AddListener(
            [this](const Platform::LogEntry &e) { lines << e.message; });
    }
    ~LogLines()
    {
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }
    QStringList lines;

private:
    int _handle = 0;
};

// Called before MakeSplit, so the debug switch is already on when the manager has something to
// log.
void MakeDebugLauncher()
{
    Engine::ConstructionScope scope;
    auto *launcher = ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
    auto config = std::make_shared<GameConfig>();
    config->_isDebugMode = true;
    launcher->_gameConfig = config;
}

// A parent 1080 x 1920 with a header and a body and the split between them.
struct Split
{
    // Plain pointers that the tests never delete and use only while their Engine is alive.
    ScreenObject *parent = nullptr;
    ScreenObject *header = nullptr;
    ScreenObject *body = nullptr;
    SafeAreaPanelManager *manager = nullptr;
};

Split MakeSplit(bool withPanels = true)
{
    Split s;
    // Open until the return, so the panels are assigned while it holds. The tests rely on the
    // manager having laid them out, or logged that they are not set, once MakeSplit is back,
    // without a Step.
    Engine::ConstructionScope scope;
    s.parent = ScreenObject::Create("Canvas");
    s.parent->AddComponent<Platform::Canvas>();
    s.header = ScreenObject::Create("Header", s.parent);
    s.body = ScreenObject::Create("Body", s.parent);
    s.manager = s.parent->AddComponent<SafeAreaPanelManager>();
    if (withPanels) {
        s.manager->topPanel = s.header->Ref();
        s.manager->bottomPanel = s.body->Ref();
    }
    return s;
}

} // namespace

struct HeaderCase
{
    const char *name;
    // No value means the key is deleted, which is a different case from a stored 0 although both
    // give no header.
    std::optional<float> stored;
    double height;
};

class HeaderSplit : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(HeaderSplit, HeaderTakesTheStoredHeightAndTheBodyTheRest)
{
    const HeaderCase &c = GetParam();
    // A height left by an earlier test would otherwise decide the Absent case.
    PreferenceStore::DeleteKey(SafeAreaPanelManager::HEADER_HEIGHT_KEY);
    if (c.stored) {
        PreferenceStore::SetFloat(SafeAreaPanelManager::HEADER_HEIGHT_KEY, *c.stored);
    }
    Engine engine;
    Split s = MakeSplit();
    // Compared without tolerance: the heights in the table, 88.5 included, are exact as floats.
    EXPECT_EQ(s.manager->GetTopPanelHeight(), float(c.height));
    // QRectF calls y its top and y + height its bottom, so with y up bottom() is the upper edge.
    // For a header of 120 it spans 1800 to 1920, and the body starts at 0 and is 1800 high.
    const QRectF header = RectUtility::CanvasRect(s.header);
    const QRectF body = RectUtility::CanvasRect(s.body);
    EXPECT_DOUBLE_EQ(header.height(), c.height);
    EXPECT_DOUBLE_EQ(header.width(), 1080);
    EXPECT_DOUBLE_EQ(header.bottom(), 1920); // y up: hangs from the top edge
    EXPECT_DOUBLE_EQ(body.top(), 0);
    EXPECT_DOUBLE_EQ(body.height(), 1920 - c.height);
    EXPECT_DOUBLE_EQ(body.width(), 1080);
    // The body's top edge is pulled down from the parent's by the header: 120 gives an offset of
    // -120.
    EXPECT_EQ(s.body->rect.offsetMax().y(), -c.height);
}

INSTANTIATE_TEST_SUITE_P(Stored,
                         HeaderSplit,
                         ::testing::Values(HeaderCase{"Absent", std::nullopt, 0},
                                           HeaderCase{"Zero", 0.0f, 0},
                                           HeaderCase{"Notch", 120.0f, 120},
                                           HeaderCase{"Fraction", 88.5f, 88.5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HeaderSplit, SettingsStoreFirstThenApplyWithTheDebugLines)
{
    PreferenceStore::DeleteKey(SafeAreaPanelManager::HEADER_HEIGHT_KEY);
    Engine engine;
    LogLines log;
    MakeDebugLauncher();
    Split s = MakeSplit();
    ASSERT_EQ(SafeAreaPanelManager::Instance(), s.manager);

    // The preference is written before the manager is told, because the layout reads the stored
    // value. That is also why the line about the previous value below says 200 and not 0.
    PreferenceStore::SetFloat(SafeAreaPanelManager::HEADER_HEIGHT_KEY, 200);
    s.manager->SetTopPanelHeight(200);
    EXPECT_EQ(s.manager->GetTopPanelHeight(), 200);
    EXPECT_DOUBLE_EQ(RectUtility::CanvasRect(s.header).height(), 200);
    EXPECT_DOUBLE_EQ(RectUtility::CanvasRect(s.body).height(), 1720);
    for (const char *line : {"Setting header height to: 200",
                             "Previous stored value: 200",
                             "Saved new header height to prefs: 200",
                             "Verified stored value: 200"}) {
        EXPECT_EQ(log.lines.count(line), 1) << line;
    }

    // The layout follows what is stored; the argument is only remembered.
    s.manager->SetTopPanelHeight(50);
    EXPECT_EQ(s.manager->GetTopPanelHeight(), 50);
    EXPECT_DOUBLE_EQ(RectUtility::CanvasRect(s.header).height(), 200);
}

TEST(HeaderSplit, MissingPanelsAndMissingManagerAreErrors)
{
    Engine engine;
    LogLines log;
    // With no manager in the scene the lookup gives null and logs an error; it does not create
    // one.
    EXPECT_EQ(SafeAreaPanelManager::Instance(), nullptr);
    EXPECT_EQ(log.lines.count("场景中没有找到 SafeAreaPanelManager 实例！"), 1);
    Split s = MakeSplit(false);
    EXPECT_EQ(log.lines.count("面板未正确设置！"), 1);
    s.manager->SetTopPanelHeight(100); // nothing to lay out
    // Still 0 and not 100: without panels the argument is not even remembered, unlike the 50 in
    // the test above.
    EXPECT_EQ(s.manager->GetTopPanelHeight(), 0);

    // Held weakly because this second manager is expected to be destroyed, and a plain pointer
    // could not be asked whether it still exists.
    const Platform::WeakRef<SafeAreaPanelManager> second
        = ScreenObject::Create("Second")
              ->AddComponent<SafeAreaPanelManager>()
              ->RefAs<SafeAreaPanelManager>();
    engine.Step(kFrame);
    EXPECT_FALSE(second.IsAlive());
    // The first manager keeps its place; a later one does not take over.
    EXPECT_EQ(SafeAreaPanelManager::Instance(), s.manager);
}

// The play scene as a phone screen, with no header and with the header a notched phone needs:
// every place is there, inside the body below the header, and the places of the main-screen
// widgets do not overlap.
class PlaySceneLayout : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(PlaySceneLayout, PlacesContainersAndDrawingOrder)
{
    const HeaderCase &c = GetParam();
    PreferenceStore::DeleteKey(SafeAreaPanelManager::HEADER_HEIGHT_KEY);
    if (c.stored) {
        PreferenceStore::SetFloat(SafeAreaPanelManager::HEADER_HEIGHT_KEY, *c.stored);
    }
    Engine engine;
    // Templates and scene are registered before LoadScene asks for the scene by name, and one
    // frame runs before anything is measured.
    TemplateCatalogue::RegisterAll();
    HomeScene::Register(engine, nullptr);
    engine.LoadScene(HomeScene::kSceneName);
    engine.Step(kFrame);

    ScreenObject *canvas = engine.FindByName("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(canvas->GetComponent<Platform::Canvas>(), nullptr);
    ASSERT_NE(PopupManger::Instance(), nullptr);
    EXPECT_EQ(PopupManger::Instance()->mainCanvas->gameObject(), canvas);
    MainPlay *play = MainPlay::Instance();
    ASSERT_NE(play, nullptr);
    ScreenObject *root = play->gameObject();
    ASSERT_NE(SafeAreaPanelManager::Instance(), nullptr);
    // The play scene's parent is the panel below the header, so everything under root gives way
    // when the header grows.
    EXPECT_EQ(SafeAreaPanelManager::Instance()->bottomPanel.Get(), root->Parent());

    // With y up the body begins at 0 and loses height only at its upper end: a header of 160
    // leaves 0 to 1760, and a place reaching into the header is not contained.
    const QRectF screen(0, 0, 1080, 1920 - c.height);
    std::vector<std::pair<QString, QRectF>> places;
    for (const char *name : {HomeScene::kStatusBar,
                             HomeScene::kExits,
                             HomeScene::kLogArea,
                             HomeScene::kPeople,
                             HomeScene::kChannelControls,
                             HomeScene::kChatStrip,
                             HomeScene::kInputBar,
                             HomeScene::kTabBar}) {
        ScreenObject *place = root->FindChild(name);
        ASSERT_NE(place, nullptr) << name;
        const QRectF r = RectUtility::CanvasRect(place);
        EXPECT_TRUE(screen.contains(r)) << name;
        // A place squeezed to a sliver could still lie inside the screen and overlap nothing, so a
        // least size is asked for as well.
        EXPECT_GT(r.width(), 250) << name;
        EXPECT_GT(r.height(), 60) << name;
        places.emplace_back(name, r);
    }
    // Starting j after i takes each pair once, 28 for the eight places. Places that merely share
    // an edge do not count as intersecting.
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            EXPECT_FALSE(places[i].second.intersects(places[j].second))
                << places[i].first.toStdString() << " overlaps " << places[j].first.toStdString();
        }
    }
    // A phone screen held in one hand, canvas y up: the status bars along the top, the tabs
    // along the bottom, exits and people in the lower half where a thumb reaches, and the log
    // between them as the largest place.
    std::map<QString, QRectF> at(places.begin(), places.end());
    // The upper edge with y up, the same value as QRectF::bottom() but without the misleading
    // name.
    const auto upper = [](const QRectF &r) { return r.y() + r.height(); };
    // Within 20 units of the body's upper edge: with a header of 160, at least 1740 of 1760.
    EXPECT_GE(upper(at[HomeScene::kStatusBar]), 1900 - c.height);
    EXPECT_LE(at[HomeScene::kTabBar].y(), 0.5);
    for (const char *name : {HomeScene::kExits, HomeScene::kPeople}) {
        // 960 is half of the full 1920. The header is not subtracted, since it takes its space
        // from the top and leaves the lower half where it was.
        EXPECT_LE(upper(at[name]), 960) << name;
        EXPECT_GT(at[name].y(), upper(at[HomeScene::kTabBar])) << name;
        EXPECT_GT(at[name].height(), 380) << name;
    }
    EXPECT_LT(at[HomeScene::kExits].x(), at[HomeScene::kPeople].x());
    // The extra unit lets the two edges meet.
    EXPECT_LT(upper(at[HomeScene::kInputBar]), at[HomeScene::kExits].y() + 1);
    const double logArea = at[HomeScene::kLogArea].width() * at[HomeScene::kLogArea].height();
    for (const auto &[name, r] : places) {
        if (name != HomeScene::kLogArea) {
            EXPECT_LT(r.width() * r.height(), logArea) << name.toStdString();
        }
        EXPECT_LE(upper(r), upper(at[HomeScene::kStatusBar])) << name.toStdString();
    }
    ScreenObject *log = root->FindChild(HomeScene::kLogArea);
    // The header's height may come wholly out of the log: the bound of 700 drops to 540 with a
    // header of 160.
    EXPECT_GT(RectUtility::CanvasRect(log).height(), 700 - c.height);
    EXPECT_GT(at[HomeScene::kLogArea].y(), upper(at[HomeScene::kExits]));
    EXPECT_NE(log->FindChild(HomeScene::kLogViewTemplate), nullptr);

    // Containers draw above every place: main, then top, then cover.
    ASSERT_TRUE(play->mainPlan && play->topPlan && play->coverPlan);
    EXPECT_EQ(play->mainPlan->Parent(), root);
    // A later sibling is drawn over an earlier one, so rising indexes give the drawing order.
    EXPECT_LT(root->FindChild(HomeScene::kTabBar)->SiblingIndex(), play->mainPlan->SiblingIndex());
    EXPECT_LT(play->mainPlan->SiblingIndex(), play->topPlan->SiblingIndex());
    EXPECT_LT(play->topPlan->SiblingIndex(), play->coverPlan->SiblingIndex());
    EXPECT_TRUE(screen.contains(RectUtility::CanvasRect(play->mainPlan.Get())));

    // A toast lands above the whole play screen.
    ScreenObject *toast = PopupManger::Instance()->ShowToastAtCenter("测试");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->Parent(), canvas);
    // Sibling indexes compare only under one parent, so this climbs two levels from root to the
    // ancestor that sits beside the toast under the canvas.
    EXPECT_GT(toast->SiblingIndex(), root->Parent()->Parent()->SiblingIndex());
}

INSTANTIATE_TEST_SUITE_P(Header,
                         PlaySceneLayout,
                         ::testing::Values(HeaderCase{"None", std::nullopt, 0},
                                           HeaderCase{"Notch", 160.0f, 160}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// Saves a frame for a person to look at when MUD_SCREENSHOT_DIR names a folder.
void Keep(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        image.save(QDir(dir).filePath(name));
    }
}

// The largest difference in a single channel, not their sum, with alpha ignored: (10, 200, 30) and
// (14, 198, 30) are 4 apart.
int Distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()),
                     std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

} // namespace

// What a player sees: a toast over the play screen that goes again, and a full-screen popup
// that dims everything around its window.
TEST(PlaySceneAsDrawn, ToastAndFullScreenPopup)
{
    Engine engine;
    TemplateCatalogue::RegisterAll();
    HomeScene::Register(engine, nullptr);
    engine.LoadScene(HomeScene::kSceneName);
    TestSupport::StepFrames(engine, 2);
    // Taken before anything is opened; the later images are compared with this one.
    const QImage plain = Platform::CanvasRenderer::RenderToImage();
    ASSERT_EQ(plain.size(), QSize(1080, 1920));
    Keep(plain, "home.png");

    // The toast's default place: 780 x 120, its centre 360 below the middle of the screen.
    const QPoint onToast(900, 1300); // over the people list
    // Image rows run down, so the toast's centre is at row 960 + 360 = 1320 and it covers rows
    // 1260 to 1380 and columns 150 to 930. The sampled point (900, 1300) lies inside, near the
    // right end.
    PopupManger::Instance()->ShowToast(QStringLiteral("内力不足，无法施展此招！"));
    TestSupport::StepFrames(engine, 40);
    const QImage toast = Platform::CanvasRenderer::RenderToImage();
    Keep(toast, "home-toast.png");
    EXPECT_LE(Distance(toast.pixelColor(onToast), QColor(14, 15, 18)), 8);
    // The screen below may be nearly as dark as the toast, so closeness to the toast's colour
    // alone would not prove that one is drawn; the pixel must also have changed.
    EXPECT_GT(Distance(toast.pixelColor(onToast), plain.pixelColor(onToast)), 4);
    // 200 frames after it was shown the toast must have left no trace, hence the exact comparison
    // that follows.
    TestSupport::StepFrames(engine, 160);
    EXPECT_EQ(Platform::CanvasRenderer::RenderToImage().pixelColor(onToast),
              plain.pixelColor(onToast));

    // Outside the window the background (10, 10, 10) at 0.6 lies over the screen.
    ScreenObject *popup = PopupManger::Instance()->OpenPopup(PopupTemplates::kPopupFrame,
                                                             PopupTemplates::kPopupFrame);
    ASSERT_NE(popup, nullptr);
    // Gives the popup time to finish opening before its pixels are read.
    TestSupport::StepFrames(engine, 30);
    const QImage dimmed = Platform::CanvasRenderer::RenderToImage();
    Keep(dimmed, "home-popup.png");
    const QPoint outside(40, 200);
    const QColor before = plain.pixelColor(outside);
    // Each channel keeps 0.4 of the screen and takes 0.6 of the background's 10, so 100 becomes 40
    // + 6 = 46. The conversion to int drops the fraction, which the tolerance of 3 allows for.
    const QColor expected(int(before.red() * 0.4 + 10 * 0.6),
                          int(before.green() * 0.4 + 10 * 0.6),
                          int(before.blue() * 0.4 + 10 * 0.6));
    EXPECT_LE(Distance(dimmed.pixelColor(outside), expected), 3);
    // The window itself is drawn at full size over the dimming.
    EXPECT_LE(Distance(dimmed.pixelColor(QPoint(540, 1500)), Palette::kPanel), 12);
}
