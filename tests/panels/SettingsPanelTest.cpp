/*
 * Drives the settings popup in the real play screen and checks what each control stores, what it
 * changes live and what it sends. The base fixture empties the preferences, builds a header split
 * with a log view, and opens the popup by tapping the status bar's avatar. Tests that need stored
 * values write them before that opening, because the panel takes its starting state from the
 * preferences. Results are then read from the preference store or its file, the log view, the
 * split, the server's received lines, a toast or a rendered picture. Address openers and platform
 * kits are installed globally, so teardown has to remove them again.
 */
#include "panels/SettingsPanel.h"

#include "logview/LogManager.h"
#include "panels/PanelTemplates_Settings.h"
#include "platform/access/Announcer.h"
#include "platform/device/LocalPlatformKit.h"
#include "platform/device/UrlOpener.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "popups/SafeAreaPanelManager.h"
#include "popups/Toast.h"
#include "widgets/MainScreenFixture.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

namespace {

using Platform::PreferenceStore;

const QString kShowKey = QString::fromLatin1(SettingsPanel::SHOW_PLAYER_KEY);
const QString kFontKey = QString::fromLatin1(SettingsPanel::LOG_FONT_SIZE_KEY);
const QString kHeaderKey = QString::fromLatin1(SettingsPanel::HEADER_HEIGHT_KEY);
const QString kMuteKey = QString::fromLatin1(SettingsPanel::MUTE_FIGHT_KEY);

// Records the addresses the panel would hand to the system browser.
class RecordingOpener final : public Platform::UrlOpener
{
public:
    // The list is borrowed, not owned: it must be alive whenever an address is opened.
    explicit RecordingOpener(QStringList *opened) : _opened(opened) {}
    bool OpenUrl(const QUrl &url) override
    {
        *_opened << url.toString();
        // Reporting success keeps the panel from showing its failure toast; RefusingOpener below
        // covers the other answer.
        return true;
    }

private:
    QStringList *_opened;
};

// The settings popup opened from the status bar's avatar in the real play screen, with the
// header split and the log view it adjusts.
class SettingsPanelTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        // The preferences live in a real file, so values left by an earlier test would change what
        // the panel shows on opening. They go before the base SetUp, and the save carries the
        // deletion to the file as well. A test that stores another key must add it here and in
        // TearDown.
        for (const QString &key : {kShowKey, kFontKey, kHeaderKey, kMuteKey}) {
            PreferenceStore::DeleteKey(key);
        }
        (void)PreferenceStore::Save();
        MainScreenFixture::SetUp();
        PanelTemplates_Settings::RegisterAll();
        LogManager::RegisterTemplates();
        LoadHome();
        Platform::Engine::ConstructionScope scope;
        Platform::ScreenObject *split = Place("Split", {0, 0}, {1, 1}, {14, 200}, {-330, -540});
        // Below the cover container, as the log is in the play screen.
        split->SetAsFirstSibling();
        header = Platform::ScreenObject::Create("Header", split);
        Platform::ScreenObject *body = Platform::ScreenObject::Create("Body", split);
        safeArea = split->AddComponent<Utils::SafeAreaPanelManager>();
        safeArea->topPanel = header->Ref();
        safeArea->bottomPanel = body->Ref();
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, body);
        PopupManger::Instance()->AddToCatalogue(PanelTemplates_Settings::PopupNames());
    }

    void TearDown() override
    {
        // A recording opener points at a list local to the test body, which has already ended
        // here, so the opener is taken out first.
        Platform::UrlOpener::Install(nullptr);
        MainScreenFixture::TearDown();
        for (const QString &key : {kShowKey, kFontKey, kHeaderKey, kMuteKey}) {
            PreferenceStore::DeleteKey(key);
        }
        (void)PreferenceStore::Save();
    }

    // Returns a value, so it cannot use the ASSERT macros, which need a void function. It records
    // a failure and returns nullptr instead, and each caller asserts on the result before using
    // it.
    SettingsPanel *Open()
    {
        Step();
        auto *bar = MainStatusBar::Instance();
        if (!bar) {
            ADD_FAILURE() << "no status bar";
            return nullptr;
        }
        Tap(bar->avatarButton->gameObject());
        // Past the opening animation, so taps land where the controls finally are.
        Step(60);
        Platform::ScreenObject *popup
            = PopupManger::Instance()->GetPopupByKey(QString::fromUtf8(SettingsPanel::POPUP_KEY));
        if (!popup) {
            ADD_FAILURE() << "the settings popup did not open: "
                          << log.join(QLatin1Char(10)).toStdString();
            return nullptr;
        }
        EXPECT_EQ(popup->Parent(), cover);
        return popup->GetComponent<SettingsPanel>();
    }

    // Reads the raw file instead of asking the store, to prove that a value reached the disk. A
    // file that cannot be opened gives an empty string, so a search in it fails the expectation.
    [[nodiscard]] static QString PreferenceFile()
    {
        QFile file(PreferenceStore::FilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    Platform::ScreenObject *header = nullptr;
    Utils::SafeAreaPanelManager *safeArea = nullptr;
};

// One row is a stored state before opening and the state expected after it. An empty optional
// leaves the key absent, which differs from a stored 0.
struct OpeningCase
{
    const char *name;
    std::optional<int> storedShow;
    std::optional<float> storedFont;
    bool toggleOn;
    int showAfter;
    // Expected in three places at once: the slider, the stored preference and the log view.
    float fontAfter;
};

// The font rows pin a range of 28 to 40 in whole sizes with 32 as the default: 50 comes back as
// 40, 20 as 28 and 33.4 as 33. The corrected size is also written back, so the out-of-range number
// does not survive the opening.
const OpeningCase kOpenings[] = {
    {"FreshInstall", std::nullopt, std::nullopt, true, 1, 32},
    {"PlayersHidden", 0, std::nullopt, false, 0, 32},
    {"PlayersShown", 1, 36.0f, true, 1, 36},
    {"FontAboveRange", 1, 50.0f, true, 1, 40},
    {"FontBelowRange", 1, 20.0f, true, 1, 28},
    {"FontBetweenWholeSizes", 1, 33.4f, true, 1, 33},
};

class SettingsOpening : public SettingsPanelTest, public ::testing::WithParamInterface<OpeningCase>
{
};

TEST_P(SettingsOpening, ShowsTheStoredValuesAndReappliesTheFontSize)
{
    const OpeningCase &c = GetParam();
    if (c.storedShow) {
        PreferenceStore::SetInt(kShowKey, *c.storedShow);
    }
    if (c.storedFont) {
        PreferenceStore::SetFloat(kFontKey, *c.storedFont);
    }
    SettingsPanel *panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->showPlayerToggle->isOn(), c.toggleOn);
    // The fallback of -1 tells a missing key from a stored 0, which is a valid value here.
    EXPECT_EQ(PreferenceStore::GetInt(kShowKey, -1), c.showAfter);
    EXPECT_EQ(panel->logFontSizeSlider->value(), c.fontAfter);
    EXPECT_EQ(PreferenceStore::GetFloat(kFontKey), c.fontAfter);
    ASSERT_NE(LogManager::Instance(), nullptr);
    EXPECT_EQ(LogManager::Instance()->CurrentFontSize(), c.fontAfter);
    // Opening shows the layout's header height and stores none.
    EXPECT_FALSE(PreferenceStore::HasKey(kHeaderKey));
    EXPECT_EQ(panel->headerHeightSlider->value(), safeArea->currentTopHeight);
    // The notice is due once when the key is absent and not at all otherwise. The PlayersHidden
    // row matters most: a stored 0 must not be taken for a missing setting.
    EXPECT_EQ(Count(QStringLiteral("No saved player visibility setting found, defaulting to show")),
              c.storedShow ? 0 : 1);
    if (!c.storedShow) {
        // Written to the file at once, not only kept in memory.
        EXPECT_TRUE(PreferenceFile().contains(kShowKey));
    }
}

// The name field becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stored,
                         SettingsOpening,
                         ::testing::ValuesIn(kOpenings),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsPanelTest, EachControlStoresAtOnceAndAppliesLive)
{
    // Starting from hidden makes the first tap store 1 and the second 0, so both directions are
    // seen to write.
    PreferenceStore::SetInt(kShowKey, 0);
    SettingsPanel *panel = Open();
    ASSERT_NE(panel, nullptr);

    Tap(panel->showPlayerToggle->gameObject());
    EXPECT_TRUE(panel->showPlayerToggle->isOn());
    EXPECT_EQ(PreferenceStore::GetInt(kShowKey, -1), 1);
    EXPECT_EQ(Count(QStringLiteral("Show player changed to: True")), 1);
    Tap(panel->showPlayerToggle->gameObject());
    EXPECT_EQ(PreferenceStore::GetInt(kShowKey, -1), 0);

    // One change has to arrive in three places: the preference, the manager's current height and
    // the header's own rectangle.
    panel->headerHeightSlider->SetValue(120);
    EXPECT_EQ(PreferenceStore::GetFloat(kHeaderKey, -1), 120.0f);
    EXPECT_EQ(safeArea->currentTopHeight, 120.0f);
    EXPECT_EQ(header->rect.sizeDelta.height(), 120.0);
    EXPECT_EQ(Count(QStringLiteral("Header height changed to: 120")), 1);

    // A fractional size is rounded to the nearest, not cut off: 38.6 gives 39, while 33.4 in the
    // table above gives 33. The store and the log view must both get the rounded value.
    panel->logFontSizeSlider->SetValue(38.6);
    EXPECT_EQ(PreferenceStore::GetFloat(kFontKey), 39.0f);
    EXPECT_EQ(LogManager::Instance()->CurrentFontSize(), 39.0f);
    EXPECT_EQ(Count(QStringLiteral("Log font size changed to: 39")), 1);
    // Nothing of this goes to the server.
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(SettingsPanelTest, TheFightMuteSwitchIsKeptInThePreferenceFileAcrossReopening)
{
    // The integer as the file on disk holds it, read past the store's memory.
    const auto inFile = [] {
        // An INI file holds its values as text, which is why the expectations below compare with
        // "1" and "0" as strings.
        return QSettings(PreferenceStore::FilePath(), QSettings::IniFormat)
            .value(QStringLiteral("int/") + kMuteKey);
    };
    // Whether the fight's text still reaches the screen reader.
    const auto fightIsRead = [] {
        // Cleared before, so that only this announcement is counted, and after, so that it does
        // not stay queued for later checks. One pending entry means the text got through; a muted
        // fight leaves none.
        Platform::Announcer::Reset();
        Platform::Announcer::Announce(QStringLiteral("你被打中了"),
                                      Platform::Announcer::Kind::Fight);
        const bool read = Platform::Announcer::pendingCount() == 1;
        Platform::Announcer::Reset();
        return read;
    };
    // Closing destroys the panel, so callers must replace their old pointer with the one returned
    // here.
    const auto closeAndReopen = [&] {
        Tap(PopupManger::Instance()
                ->GetPopupByKey(QString::fromUtf8(SettingsPanel::POPUP_KEY))
                ->GetComponent<SettingsPanel>()
                ->closeButton->gameObject());
        // Open finds the popup by its key, so the old one has to be gone first, or it could be
        // returned in place of a fresh panel.
        EXPECT_TRUE(TestSupport::StepUntil(
            *engine,
            [] {
                return !PopupManger::Instance()->GetPopupByKey(
                    QString::fromUtf8(SettingsPanel::POPUP_KEY));
            },
            120,
            1));
        PreferenceStore::Reopen(); // what the next panel shows comes from the file
        return Open();
    };

    SettingsPanel *panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->muteFightToggle.Get(), nullptr);
    EXPECT_FALSE(panel->muteFightToggle->isOn());
    EXPECT_FALSE(PreferenceStore::HasKey(kMuteKey)); // opening stores nothing
    EXPECT_TRUE(fightIsRead());

    Tap(panel->muteFightToggle->gameObject());
    // Checked straight after the tap, with the panel still open, so the switch cannot rely on
    // closing to be saved.
    EXPECT_EQ(inFile(), QVariant(QStringLiteral("1")));
    EXPECT_FALSE(fightIsRead());

    panel = closeAndReopen();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->muteFightToggle->isOn());
    Tap(panel->muteFightToggle->gameObject());
    // Switching off stores an explicit 0; the key is not removed.
    EXPECT_EQ(inFile(), QVariant(QStringLiteral("0")));
    EXPECT_TRUE(fightIsRead());

    panel = closeAndReopen();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->muteFightToggle->isOn());
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(SettingsPanelTest, TheCloseButtonClosesThePopupAndItsControls)
{
    SettingsPanel *panel = Open();
    ASSERT_NE(panel, nullptr);
    // A weak reference turns empty when its slider is destroyed, which a plain pointer could not
    // show. The popup's key and its controls are awaited separately, since the key's disappearance
    // alone does not prove that the objects are gone.
    Platform::WeakRef<Platform::Slider> slider = panel->headerHeightSlider;
    Tap(panel->closeButton->gameObject());
    EXPECT_TRUE(TestSupport::StepUntil(
        *engine,
        [] {
            return !PopupManger::Instance()->GetPopupByKey(
                QString::fromUtf8(SettingsPanel::POPUP_KEY));
        },
        120,
        1));
    EXPECT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] { return !slider; },
        120,
        1));
}

TEST_F(SettingsPanelTest, ShortcutsOpenTheHistoryAndTheChatGroup)
{
    QStringList opened;
    Platform::UrlOpener::Install(std::make_unique<RecordingOpener>(&opened));
    // A bare frame under the history's key is enough, because only its opening and its parent are
    // checked. The template is unregistered at the end so that it does not stay for other tests.
    Platform::Templates::Register(
        QStringLiteral("HistoryForTest"),
        [](Platform::ScreenObject &root) {
            (void)PopupTemplates::BuildPopupFrame(root, QStringLiteral("历史聊天记录"));
        });
    PopupManger::Instance()->RegisterPopup(QStringLiteral("历史聊天记录"),
                                           QStringLiteral("HistoryForTest"));
    SettingsPanel *panel = Open();
    ASSERT_NE(panel, nullptr);

    // Tapped before the history button, which puts a second popup into the same container as this
    // panel.
    Tap(panel->joinQQGroupButton->gameObject());
    EXPECT_EQ(opened, QStringList{QString::fromUtf8(PanelTemplates_Settings::kQQGroupUrl)});

    Tap(panel->historyChatButton->gameObject());
    Step(2);
    Platform::ScreenObject *history
        = PopupManger::Instance()->GetPopupByKey(QStringLiteral("历史聊天记录"));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->Parent(), cover);
    Platform::Templates::Unregister(QStringLiteral("HistoryForTest"));
}

TEST_F(SettingsPanelTest, QuitSendsQuitAndEndsOneSecondLaterEvenWhenThePanelIsGone)
{
    SettingsPanel *panel = Open();
    ASSERT_NE(panel, nullptr);
    Tap(panel->quitGameButton->gameObject());
    EXPECT_EQ(Count(QStringLiteral("Quitting game...")), 1);
    EXPECT_EQ(Received(), QStringList{QStringLiteral("quit")});
    // The command goes out at once but the program must keep running for now, which leaves time
    // for it to reach the server.
    EXPECT_FALSE(engine->QuitRequested());
    // The server's answer may take the player off the play scene before the second is over.
    engine->LoadScene(QStringLiteral("LoginScene"));
    // The scene holding the panel has been replaced by now, so a countdown that lived and died
    // with the panel would never finish and the wait below would fail. These frames also show that
    // leaving the scene does not bring the end forward.
    Step(30);
    EXPECT_FALSE(engine->QuitRequested());
    ASSERT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] { return engine->QuitRequested(); },
        60,
        1));
    EXPECT_EQ(engine->ExitCode(), 0);
}

TEST_F(SettingsPanelTest, MissingReferencesDisableThePanel)
{
    Platform::Templates::Register(QStringLiteral("BrokenSettings"),
                                  [](Platform::ScreenObject &root) {
                                      // Builds the complete panel and then clears a single
                                      // reference, so one gap is enough to disable everything,
                                      // including controls whose own references are intact.
                                      PanelTemplates_Settings::BuildSettingsPanel(root);
                                      root.GetComponent<SettingsPanel>()->showPlayerToggle = {};
                                  });
    PopupManger::Instance()->RegisterPopup(QStringLiteral("BrokenSettings"),
                                           QStringLiteral("BrokenSettings"));
    // Opened directly because the avatar leads to the regular settings key, not to this one.
    Platform::ScreenObject *popup
        = MainPlay::Instance()->OpenPopupInCoverPlan(QStringLiteral("BrokenSettings"));
    ASSERT_NE(popup, nullptr);
    Step(60);
    SettingsPanel *panel = popup->GetComponent<SettingsPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Count(QStringLiteral("References not set in SettingsPanel!")), 1);
    // A working panel would have stored defaults for both keys on opening, as the FreshInstall row
    // shows.
    EXPECT_FALSE(PreferenceStore::HasKey(kShowKey));
    EXPECT_FALSE(PreferenceStore::HasKey(kFontKey));
    // The slider itself still moves, but nothing may be stored from it; likewise the quit button
    // below must send nothing.
    panel->headerHeightSlider->SetValue(120);
    EXPECT_FALSE(PreferenceStore::HasKey(kHeaderKey));
    Tap(panel->quitGameButton->gameObject());
    EXPECT_TRUE(Received().isEmpty());
    Platform::Templates::Unregister(QStringLiteral("BrokenSettings"));
}

// Where the panel's pictures go: MUD_SCREENSHOT_DIR when set, else the test's data folder.
QString ShotPath(const QString &file)
{
    // An unset variable and one set to nothing both read as empty and fall back to the data
    // folder.
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    return QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath(file);
}

TEST_F(SettingsPanelTest, ThePictureShowsTheCheckMarkOnlyWhilePlayersAreShown)
{
    SettingsPanel *panel = Open();
    ASSERT_NE(panel, nullptr);
    // Renders the screen, saves the picture and counts gold pixels in a small square inside the
    // toggle, starting 20 pixels in from its upper left corner.
    const auto goldInToggle = [&](const char *file) {
        Platform::Canvas::ForceUpdateCanvases();
        const QImage picture = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(ShotPath(QString::fromLatin1(file))));
        // Screen rectangles count from the bottom, pictures from the top.
        const QRectF r = Platform::RectUtility::ScreenRect(panel->showPlayerToggle->gameObject());
        // With y counting upwards, bottom() is the upper edge on screen. In a picture 1920 high,
        // an edge at 1500 lies in row 420, so the square starts at row 440.
        const QRect inner(int(r.x() + 20), int(picture.height() - r.bottom() + 20), 32, 32);
        int n = 0;
        for (int y = inner.top(); y < inner.bottom(); ++y) {
            for (int x = inner.left(); x < inner.right(); ++x) {
                const QColor c(picture.pixel(x, y));
                // Gold is taken as strong red with little blue; green is not looked at.
                n += c.red() > 140 && c.blue() < 110 ? 1 : 0;
            }
        }
        return n;
    };
    // The mark must fill more than 512 pixels when shown and leave none when hidden, so the
    // toggle's background may not contain a colour that passes the gold test.
    EXPECT_GT(goldInToggle("settings_players_shown.png"), 32 * 32 / 2);
    Tap(panel->showPlayerToggle->gameObject());
    EXPECT_EQ(goldInToggle("settings_players_hidden.png"), 0);
}

} // namespace

namespace {

// Refuses every address, as a machine without a browser does.
class RefusingOpener final : public Platform::UrlOpener
{
public:
    bool OpenUrl(const QUrl &) override { return false; }
};

struct LinkCase
{
    const char *name;
    const char *button; // "group" or "community"
    // Decides both the opener and the kit, although each row taps only one of the two buttons.
    bool opens;         // the system opens addresses / the kit is the simulated one
    bool configured;    // the template gave the link
    const char *toast;  // what the player reads; nullptr when the link opened
};

// The rows without a link keep opens at true, so their toast can come only from the missing link
// and not from a failed opening. The texts differ for the two causes.
const LinkCase kLinks[] = {
    {"GroupOpens", "group", true, true, nullptr},
    {"GroupCannotOpen", "group", false, true, "无法打开交流群链接，请稍后重试"},
    {"NoGroup", "group", true, false, "本服暂未开放玩家交流群"},
    {"CommunityOpens", "community", true, true, nullptr},
    {"CommunityWithoutTheKit",
     "community",
     false,
     true,
     "无法打开 TapTap 社区：此版本未接入 TapTap 平台组件"},
    {"NoCommunity", "community", true, false, "本服暂未开放 TapTap 社区"},
};

class SettingsLinks : public SettingsPanelTest, public ::testing::WithParamInterface<LinkCase>
{
protected:
    void TearDown() override
    {
        // The simulated kit is installed globally, so it is removed before the next test.
        Platform::PlatformKit::Install(nullptr);
        SettingsPanelTest::TearDown();
    }
};

TEST_P(SettingsLinks, ALinkThatCannotOpenSaysSoInAToast)
{
    const LinkCase &c = GetParam();
    // QByteArray compares the characters; comparing the two char pointers would compare addresses.
    const bool group = QByteArray(c.button) == "group";
    QStringList opened;
    if (c.opens) {
        Platform::UrlOpener::Install(std::make_unique<RecordingOpener>(&opened));
    } else {
        Platform::UrlOpener::Install(std::make_unique<RefusingOpener>());
    }
    // Install takes over ownership, so this plain pointer is kept to question the kit later. It
    // stays null when no kit is installed.
    Platform::LocalPlatformKit *kit = nullptr;
    if (c.opens) {
        auto owned = std::make_unique<Platform::LocalPlatformKit>();
        kit = owned.get();
        Platform::PlatformKit::Install(std::move(owned));
    } // else the build's own stand-in: no platform kit
    SettingsPanel *panel = Open();
    ASSERT_NE(panel, nullptr);
    // Cleared after the panel has opened, so the tap has to look at the link's current value, not
    // at one remembered from opening.
    if (!c.configured) {
        (group ? panel->qqGroupUrl : panel->tapCommunityId).clear();
    }
    Tap(group ? panel->joinQQGroupButton->gameObject() : panel->tapForumButton->gameObject());
    Step(2);
    const Toast *toast = engine->FindComponent<Toast>();
    // No toast reads as an empty string, so the same comparison also proves that a link which
    // opened shows no message.
    const QString shown = toast && toast->messageText ? toast->messageText->text() : QString();
    EXPECT_EQ(shown, c.toast ? QString::fromUtf8(c.toast) : QString());
    if (!c.toast && group) {
        EXPECT_EQ(opened, QStringList{QString::fromUtf8(PanelTemplates_Settings::kQQGroupUrl)});
    }
    if (!c.toast && !group) {
        // Success for the community means exactly one opening with the template's id; it goes
        // through the kit, not the address opener.
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(kit->CommunityOpenings(), 1);
        EXPECT_EQ(kit->LastCommunityScene(),
                  QString::fromUtf8(PanelTemplates_Settings::kTapCommunityId));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsLinks, ::testing::ValuesIn(kLinks), [](const auto &info) {
    return std::string(info.param.name);
});

} // namespace
