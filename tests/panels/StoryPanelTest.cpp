/*
 * Sends story passages as JSON lines to the play screen and checks the popup that shows them: its
 * text, the background picture chosen by stage, its two buttons and the size of its text box. Most
 * tests go through Serve, which runs a few extra frames, while those that care about the exact
 * frame write to the connection themselves and stop at the first frame that meets their condition.
 * Pictures are real files in the image cache, so the setup removes them before each test.
 */
#include "panels/StoryTemplates.h"
#include "panels/TextPanelController.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/ImageDownloadManager.h"
#include "widgets/MainScreenFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Platform::ScreenObject;

const QString kKey = QString::fromUtf8(TextPanelController::POPUP_KEY);
const QString kEsc = QStringLiteral("\x1b");

// The stage selects the background picture and cmd is what the option button sends. The option
// caption is fixed and wrapped in colour codes, which the panel has to strip to show "继续".
QString
Story(const QString &msg, const QString &stage, const QString &cmd = QStringLiteral("quest next"))
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", "new_player_quest"},
                                  {"msg", msg},
                                  {"option", kEsc + "[1;33m继续" + kEsc + "[0m"},
                                  {"stage", stage},
                                  {"cmd", cmd}})
            .toJson(QJsonDocument::Compact));
}

// A picture in the image cache under `name`, one colour all over.
void CachePicture(const QString &name, const QColor &colour)
{
    // One flat colour means that a single sampled pixel identifies the picture, wherever it is
    // sampled and however it is scaled.
    QImage picture(54, 96, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = ImageDownloadManager::Instance()->GetLocalImagePath(name);
    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // carries on.
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

// The story popup in the real play screen, fed over the loopback connection through the real
// handler registry, with its pictures in the real image cache folder.
class StoryPanelTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        StoryTemplates::RegisterAll();
        LoadHome();
        PopupManger::Instance()->AddToCatalogue(StoryTemplates::PopupNames());
        // Cached files outlive a test. Without this, the "序章4" written by the cached case could
        // still be there when the missing-file case runs, and its expected error would not appear.
        // Removing a file that does not exist does no harm.
        for (int n = 1; n <= 12; ++n) {
            QFile::remove(ImageDownloadManager::Instance()->GetLocalImagePath(
                QStringLiteral("序章%1").arg(n)));
        }
    }

    // The server sends `line`; frames run until the client has read and applied it.
    void Serve(const QString &line, int frames = 3)
    {
        peer->write(line.toUtf8() + "\r\n");
        peer->flush();
        // The condition never comes true, so this handles network events for the whole time limit
        // before any frame is stepped. Nothing here confirms that the line was applied; the checks
        // after the call do that.
        TestSupport::PumpUntil([] { return false; }, 30);
        for (int i = 0; i < frames; ++i) {
            TestSupport::PumpAndStep(*engine);
        }
    }

    // Gives null when the popup is not open, which tests also use to see that it has closed.
    TextPanelController *Panel() const
    {
        ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(kKey);
        return popup ? popup->GetComponent<TextPanelController>() : nullptr;
    }

    // Hands over the commands received so far and empties the list, so each case in a loop sees
    // only its own.
    QStringList SentNow()
    {
        QStringList lines = Received();
        received.clear();
        return lines;
    }
};

// The passage is shown in the very frame its panel opens, with its caption and command.
TEST_F(StoryPanelTest, TheStoryShowsInTheFrameThePanelOpens)
{
    peer->write(Story(kEsc + "[1;37m扬州城外，" + kEsc + "[0m一场大雨刚停。", "task-0").toUtf8()
                + "\r\n");
    peer->flush();
    // Stepping stops at the first frame in which the panel exists. Serve would run more frames and
    // hide a passage that appeared late.
    ASSERT_TRUE(TestSupport::StepUntil(*engine, [&] { return Panel() != nullptr; }));
    TextPanelController *panel = Panel();
    EXPECT_EQ(panel->mainText->plainText(), QStringLiteral("扬州城外，一场大雨刚停。"))
        << "no frame between opening and showing";
    EXPECT_EQ(panel->optionButtonText->plainText(), QStringLiteral("继续"));
    EXPECT_EQ(panel->currentCmd, QStringLiteral("quest next"));
    EXPECT_EQ(panel->gameObject()->Parent(), cover) << "the top container";
    EXPECT_TRUE(Logged("TextPanel initialized"));
    EXPECT_TRUE(Logged("Received story data: Stage task-0, Code new_player_quest"));
}

struct StageCase
{
    const char *name;
    // Stage "task-n" goes with picture n + 1: "task-3" shows "序章4" and "task-11" shows "序章12".
    // "task-12" lies past the last entry.
    const char *stage;
    bool cached;       // its picture is in the cache
    const char *shown; // the picture afterwards
    // Whether a load failure must be logged. Only a stage that has an entry but no file counts as
    // one; an unknown or empty stage is passed over quietly.
    bool error;
};

// First "task-11" with "序章12" cached; then each case.
const StageCase kStages[] = {
    {"CachedPictureIsShown", "task-3", true, "序章4", false},
    {"MissingFileKeepsThePicture", "task-3", false, "序章12", true},
    {"StageWithoutEntryKeepsThePicture", "task-12", false, "序章12", false},
    {"EmptyStageKeepsThePicture", "", false, "序章12", false},
};

class StoryStages : public StoryPanelTest, public ::testing::WithParamInterface<StageCase>
{
};

TEST_P(StoryStages, PictureByStage)
{
    const StageCase &c = GetParam();
    // The first picture is set up in red so that "kept" and "replaced" can be told apart later:
    // blue means that the new picture was loaded.
    CachePicture(QStringLiteral("序章12"), QColor(200, 30, 30));
    Serve(Story("第十二章", "task-11"));
    TextPanelController *panel = Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->backgroundImage->hasPicture());
    EXPECT_EQ(QColor(panel->backgroundImage->picture().pixel(5, 5)), QColor(200, 30, 30));

    if (c.cached) {
        CachePicture(QString::fromUtf8(c.shown), QColor(30, 30, 200));
    }
    // Drops the messages of the first story, so the error check at the end concerns the second one
    // alone.
    log.clear();
    Serve(Story("又一章", QString::fromUtf8(c.stage)));
    EXPECT_EQ(Panel(), panel);
    EXPECT_EQ(panel->mainText->plainText(), QStringLiteral("又一章"));
    QJsonObject described;
    panel->Describe(described);
    // The name and the pixel are checked separately, since a panel could record the new name and
    // still show the old picture.
    EXPECT_EQ(described.value("picture").toString(), QString::fromUtf8(c.shown));
    EXPECT_EQ(QColor(panel->backgroundImage->picture().pixel(5, 5)),
              c.cached ? QColor(30, 30, 200) : QColor(200, 30, 30));
    EXPECT_EQ(Logged("Failed to load background image: "), c.error);
}

// Each case's name becomes part of its test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stages, StoryStages, ::testing::ValuesIn(kStages), [](const auto &info) {
    return std::string(info.param.name);
});

// The option sends the passage's command (none when it has none) and closes the panel; the
// close button only closes.
TEST_F(StoryPanelTest, TheOptionSendsItsCommandAndClosesTheCloseButtonOnlyCloses)
{
    const struct
    {
        const char *cmd;
        bool viaOption;
        QStringList sent;
    } cases[] = {
        {"quest next", true, {"quest next"}},
        {"", true, {}},
        {"quest next", false, {}},
    };
    for (const auto &c : cases) {
        // The previous case ended with the popup closed, so each pass opens a new panel and must
        // fetch its pointer again.
        Serve(Story("一段故事", "task-1", QString::fromUtf8(c.cmd)));
        TextPanelController *panel = Panel();
        ASSERT_NE(panel, nullptr);
        Step(30);
        Tap(c.viaOption ? panel->optionButton->gameObject() : panel->closeButton->gameObject());
        Step(40);
        EXPECT_EQ(SentNow(), c.sent) << c.cmd << " " << c.viaOption;
        EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(kKey));
        EXPECT_EQ(Panel(), nullptr);
    }
    EXPECT_TRUE(Logged("Sending command: quest next"));
    EXPECT_TRUE(Logged("Close button clicked"));
}

// A long passage grows the box upward one frame after it arrives; its bottom stays where the
// close button puts it.
TEST_F(StoryPanelTest, ALongPassageGrowsTheBoxUpwardFromItsFixedBottom)
{
    Serve(Story("短。", "task-0"));
    TextPanelController *panel = Panel();
    ASSERT_NE(panel, nullptr);
    Step(40);
    ScreenObject *box = panel->textPanel.Get();
    ScreenObject *close = panel->closeButton->gameObject();
    // The box rests on the close button: the button's bottom edge plus its height gives its top,
    // and the offset is the gap above that. This value stays the same however long the passage is.
    const double bottom = close->rect.anchoredPosition.y() + close->rect.sizeDelta.height()
                          + panel->textPanelBottomOffset;
    EXPECT_NEAR(box->rect.anchoredPosition.y(), bottom, 1e-9);
    const double shortHeight = box->rect.sizeDelta.height();

    QString passage;
    for (int i = 0; i < 12; ++i) {
        passage += QStringLiteral("江湖路远，侠客行走四方，一剑一酒一人生。");
    }
    peer->write(Story(passage, "task-0").toUtf8() + "\r\n");
    peer->flush();
    // Stops in the frame where the text changes, so the next check can still see the old height.
    // The single step after it is the frame in which the box is resized.
    ASSERT_TRUE(
        TestSupport::StepUntil(*engine, [&] { return panel->mainText->plainText() == passage; }));
    EXPECT_NEAR(box->rect.sizeDelta.height(), shortHeight, 1e-9) << "not in the same frame";
    Step();
    const double longHeight = box->rect.sizeDelta.height();
    EXPECT_GT(longHeight, shortHeight + 3 * 36);
    EXPECT_NEAR(box->rect.anchoredPosition.y(), bottom, 1e-9) << "the bottom stays";
    // The expected height is measured at the label's present width, because the width decides
    // where lines wrap and so how tall the text is.
    EXPECT_NEAR(longHeight,
                panel->mainText
                        ->GetPreferredValues(
                            Platform::RectUtility::Size(panel->mainText->gameObject()).width())
                        .height()
                    + 72,
                1.0)
        << "the text's height and the box's padding";
    EXPECT_TRUE(Logged("Final Panel Position: "));

    // The box never grows past the top of the panel.
    QString huge;
    // Forty copies of twelve sentences make 480, far more than the panel can hold, so the limit
    // sets the height and not the text.
    for (int i = 0; i < 40; ++i) {
        huge += passage;
    }
    peer->write(Story(huge, "task-0").toUtf8() + "\r\n");
    peer->flush();
    ASSERT_TRUE(
        TestSupport::StepUntil(*engine, [&] { return panel->mainText->plainText() == huge; }));
    Step();
    // The room is what lies between the fixed bottom of the box and the top of the content panel.
    const double room = Platform::RectUtility::Size(panel->contentPanel.Get()).height() - bottom;
    EXPECT_NEAR(box->rect.sizeDelta.height(), room, 1e-6);
}

// The picture: the stage picture behind the passage, the option and the close button.
TEST_F(StoryPanelTest, ThePictureShowsTheStagePictureBehindThePassage)
{
    CachePicture(QStringLiteral("序章1"), QColor(40, 90, 60));
    Serve(Story(kEsc + "[1;37m序章 · 扬州" + kEsc + "[0m$br#你从昏睡中醒来，只记得自己姓名。",
                "task-0"));
    ASSERT_NE(Panel(), nullptr);
    Step(40);
    const QImage picture = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    // The picture goes to the test data folder unless the variable names another one.
    EXPECT_TRUE(
        picture.save(QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath("story.png")));
    // Above the passage box the stage picture shows.
    EXPECT_EQ(QColor(picture.pixel(540, 400)), QColor(40, 90, 60));
}

} // namespace
