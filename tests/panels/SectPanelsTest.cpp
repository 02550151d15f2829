/*
 * Server lines go over a loopback connection into the play screen, and the popups they raise are
 * checked: the sect list with its three categories, the quick dialog about one sect, and the
 * residence with its buildings and people. Small builders make the JSON lines; Serve writes one
 * and runs frames so that the client can apply it. The tests then read labels off the shown
 * buttons, tap them and compare the commands that came back. SetUp loads the home screen first,
 * because the dialog container is built under its root and handed to MainPlay.
 */
#include "logview/LogManager.h"
#include "panels/FamilyLayoutManager.h"
#include "panels/SectSelectionManager.h"
#include "panels/SectTemplates.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/DialogPrefabController.h"
#include "popups/DialogTemplates.h"
#include "platform/ui/Builders.h"
#include "widgets/MainScreenFixture.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Platform::ScreenObject;

// Starts an ANSI colour sequence: kEsc + "[1;33m" switches a colour on and kEsc + "[0m" resets it.
const QString kEsc = QStringLiteral("\x1b");
const QString kDialog = QString::fromUtf8(SectSelectionManager::DIALOG_KEY);

// An empty intro or skill is replaced by a text made from the name, so Sect("明教") carries "明教的简介"
// and "明教的武功". A sect with a truly empty field can't be made here.
QJsonObject Sect(const QString &name, const QString &intro = {}, const QString &skill = {})
{
    return {{"name", name},
            {"intro", intro.isEmpty() ? name + "的简介" : intro},
            {"skill", skill.isEmpty() ? name + "的武功" : skill}};
}

// Numbers the names from 0: SectList("正", 3) gives 正0, 正1 and 正2, so a test can check the order as
// well as the count.
QJsonArray SectList(const QString &prefix, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(Sect(prefix + QString::number(i)));
    }
    return list;
}

// Wraps the data in the code, msg and data envelope. The compact form puts no line breaks between
// the fields, which matters because Serve ends each message with a line break.
QString Line(const char *code, const QJsonValue &data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", code}, {"msg", ""}, {"data", data}})
                                 .toJson(QJsonDocument::Compact));
}

QString SectLine(const QJsonArray &good, const QJsonArray &neutral, const QJsonArray &evil)
{
    return Line("all_family", QJsonObject{{"good", good}, {"neutral", neutral}, {"evil", evil}});
}

QJsonObject Item(const QString &name, const QString &command, const QString &type)
{
    return {{"name", name}, {"command", command}, {"type", type}};
}

QString LayoutLine(const QString &name, const QJsonArray &buildings, const QJsonArray &people)
{
    return Line("family_layout",
                QJsonObject{{"name", name}, {"buildings", buildings}, {"people", people}});
}

QString Plain(ScreenObject *object)
{
    auto *label = object ? object->GetComponentInChildren<Platform::RichTextLabel>(
                      Platform::IncludeInactive::Yes)
                         : nullptr;
    return label ? label->plainText() : QStringLiteral("<none>");
}

// Leaves out inactive children, such as unused pooled buttons, and those already marked for
// destruction, which can still be listed until a later frame removes them. The container must not
// be null.
std::vector<ScreenObject *> Shown(ScreenObject *container)
{
    std::vector<ScreenObject *> shown;
    for (const auto &child : container->Children()) {
        if (child->ActiveSelf() && !child->IsPendingDestroy()) {
            shown.push_back(child.get());
        }
    }
    return shown;
}

QStringList Labels(ScreenObject *container)
{
    QStringList labels;
    for (ScreenObject *child : Shown(container)) {
        labels << Plain(child);
    }
    return labels;
}

// The sect tab's popups in the real play screen with the real quick dialog, fed over the
// loopback connection through the real handler registry.
class SectPanelsTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        SectTemplates::RegisterAll();
        DialogTemplates::RegisterAll();
        LoadHome();
        PopupManger::Instance()->AddToCatalogue(SectTemplates::PopupNames()
                                                + DialogTemplates::PopupNames());
        // Dialogs go over the panels, in a container of their own, as in the play scene.
        dialogs = Platform::Build::AddRect(playRoot, "DialogPlan");
        // Only MainPlay's reference changes. The fixture's own `cover` still names the earlier
        // container, and the tests expect the sect popups to have that one as their parent.
        MainPlay::Instance()->coverPlan = dialogs->Ref();
    }

    void Serve(const QString &line, int frames = 4)
    {
        peer->write(line.toUtf8() + "\r\n");
        peer->flush();
        // The condition is never true, so the wait uses up its whole limit and gives the line time
        // to cross the socket before the frames run.
        TestSupport::PumpUntil([] { return false; }, 30);
        for (int i = 0; i < frames; ++i) {
            TestSupport::PumpAndStep(*engine);
        }
    }

    // Looks up a popup that exists already and opens nothing. The component has to sit on the
    // popup's root object; otherwise, as with an unknown popup, the result is nullptr.
    template <class Panel> Panel *Open(const char *key) const
    {
        ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(QString::fromUtf8(key));
        return popup ? popup->GetComponent<Panel>() : nullptr;
    }
    SectSelectionManager *Sects() const
    {
        return Open<SectSelectionManager>(SectSelectionManager::POPUP_KEY);
    }
    FamilyLayoutManager *Family() const
    {
        return Open<FamilyLayoutManager>(FamilyLayoutManager::POPUP_KEY);
    }

    // Empties the record after reading it, so the next call reports only commands that arrived
    // later. A test that expects silence therefore isn't disturbed by an earlier command.
    QStringList SentNow()
    {
        QStringList lines = Received();
        received.clear();
        return lines;
    }

    ScreenObject *dialogs = nullptr;
};

// The list opens on "名门正派" with the good sects; each toggle shows its own list.
TEST_F(SectPanelsTest, TheTogglesShowTheirListsStartingWithTheGoodSects)
{
    // The categories get three, one and two sects with different names, so a list shown under the
    // wrong toggle can't pass.
    Serve(SectLine({Sect("少林派"), Sect("武当派"), Sect("峨眉派")},
                   {Sect("星宿派")},
                   {Sect("逍遥派"), Sect("明教")}));
    SectSelectionManager *panel = Sects();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->gameObject()->Parent(), cover) << "the top container";
    EXPECT_TRUE(Logged("Parsing sect data"));
    EXPECT_EQ(Plain(panel->goodToggle->gameObject()), QStringLiteral("名门正派"));
    EXPECT_EQ(Plain(panel->neutralToggle->gameObject()), QStringLiteral("歪门邪道"));
    EXPECT_EQ(Plain(panel->evilToggle->gameObject()), QStringLiteral("中立势力"));
    EXPECT_TRUE(panel->goodToggle->isOn());
    ScreenObject *list = panel->buttonContainer.Get();
    EXPECT_EQ(Labels(list), (QStringList{"少林派", "武当派", "峨眉派"}));
    EXPECT_TRUE(Logged("Showing sect category with 3 sects"));

    // Frames pass before the first tap, so that the popup has settled and the tap lands on the
    // toggle.
    Step(30);
    Tap(panel->neutralToggle->gameObject());
    EXPECT_EQ(Labels(list), QStringList{"星宿派"});
    EXPECT_FALSE(panel->goodToggle->isOn()) << "one group";
    Tap(panel->evilToggle->gameObject());
    EXPECT_EQ(Labels(list), (QStringList{"逍遥派", "明教"}));
    Tap(panel->goodToggle->gameObject());
    EXPECT_EQ(Labels(list), (QStringList{"少林派", "武当派", "峨眉派"}));
    EXPECT_TRUE(SentNow().isEmpty()) << "choosing a category sends nothing";
}

// A long category grows the pool, which stays grown; a short one shows its sects in order.
TEST_F(SectPanelsTest, ALongCategoryGrowsThePoolAndAShortOneShowsItsSectsInOrder)
{
    Serve(SectLine(SectList("正", 3), SectList("邪", 25), {}));
    SectSelectionManager *panel = Sects();
    ASSERT_NE(panel, nullptr);
    // Three sects are shown, yet 20 buttons exist: the pool is filled ahead of need.
    EXPECT_EQ(panel->buttonsCreated(), 20);
    Step(30);
    Tap(panel->neutralToggle->gameObject());
    EXPECT_EQ(Labels(panel->buttonContainer.Get()).size(), 25);
    // 25 sects against a pool of 20 make five new buttons; the existing ones are used again.
    EXPECT_EQ(panel->buttonsCreated(), 25) << "five more";
    Tap(panel->goodToggle->gameObject());
    EXPECT_EQ(Labels(panel->buttonContainer.Get()), (QStringList{"正0", "正1", "正2"}));
    EXPECT_EQ(panel->buttonsCreated(), 25);
    // Of the 25 buttons made, 3 show sects, which leaves 22 waiting in the pool.
    EXPECT_EQ(panel->pooledButtons.size(), 22u);
    Tap(panel->evilToggle->gameObject());
    EXPECT_TRUE(Labels(panel->buttonContainer.Get()).isEmpty()) << "an empty category";

    // An unreadable list keeps the one before; a new one shows its good sects again.
    Serve(Line("all_family", QJsonObject{{"good", "not a list"}}));
    // "good" held a string where an array belongs. The parse error must leave the stored data
    // whole, so the 25 neutral sects are still there.
    EXPECT_TRUE(Logged("Error parsing sect data: "));
    EXPECT_EQ(panel->sectData->data.neutral.size(), 25u);
    // The evil toggle is still on from the tap above, so this also checks that new data moves the
    // selection back and doesn't just refill the list.
    Serve(SectLine(SectList("新", 2), {}, {}));
    EXPECT_TRUE(panel->goodToggle->isOn());
    EXPECT_FALSE(panel->evilToggle->isOn()) << "the toggle on matches the list shown";
    EXPECT_EQ(Labels(panel->buttonContainer.Get()), (QStringList{"新0", "新1"}));
}

// A sect's button opens the quick dialog with its details; "加入" sends the request and closes
// it, "我再想想" only closes it.
TEST_F(SectPanelsTest, TheDialogTellsTheSectAndJoinSendsTheRequest)
{
    // The texts mix colour sequences with the marker "$br#", so one dialog covers both
    // conversions: the marker becomes a line break and the sequences become colour tags.
    Serve(SectLine({Sect("峨眉派",
                         kEsc + "[36m峨眉山金顶，佛门清净之地。" + kEsc + "[0m",
                         "峨眉剑法$br#" + kEsc + "[1;33m九阴白骨爪" + kEsc + "[0m")},
                   {},
                   {}));
    SectSelectionManager *panel = Sects();
    ASSERT_NE(panel, nullptr);
    Step(30);
    Tap(Shown(panel->buttonContainer.Get())[0]);
    // This message belongs to the path on which no dialog exists yet. It doesn't mean failure
    // here, since the dialog is found under its key straight afterwards.
    EXPECT_TRUE(Logged("Cannot find dialog with key: 快捷提示"));
    ScreenObject *dialog = PopupManger::Instance()->GetPopupByKey(kDialog);
    ASSERT_NE(dialog, nullptr);
    auto *controller = dialog->GetComponentInChildren<DialogPrefabController>();
    ASSERT_NE(controller, nullptr);
    Step(30);
    EXPECT_EQ(
        controller->contentText->plainText(),
        QStringLiteral(
            "门派：峨眉派\n\n简介：峨眉山金顶，佛门清净之地。\n\n技能：\n峨眉剑法\n九阴白骨爪"));
    // The raw text keeps the colours as tags, while plainText() above shows the same content
    // without them.
    EXPECT_TRUE(controller->contentText->text().contains("<color="));
    EXPECT_EQ(Labels(controller->buttonContainer.Get()), (QStringList{"加入", "我再想想"}));

    // Index 1 is "我再想想" and index 0 is "加入", in the order checked just above.
    Tap(Shown(controller->buttonContainer.Get())[1]);
    // Closing takes some frames, so the popup's state is asked for only after them.
    Step(40);
    EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(kDialog));
    EXPECT_TRUE(SentNow().isEmpty());

    Tap(Shown(panel->buttonContainer.Get())[0]);
    Step(30);
    // The first dialog was closed, so the popup and its controller are looked up again; the old
    // pointers must not be used.
    dialog = PopupManger::Instance()->GetPopupByKey(kDialog);
    ASSERT_NE(dialog, nullptr);
    controller = dialog->GetComponentInChildren<DialogPrefabController>();
    Tap(Shown(controller->buttonContainer.Get())[0]);
    Step(40);
    EXPECT_EQ(SentNow(), QStringList{"join_family 峨眉派"});
    EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(kDialog));
    EXPECT_TRUE(
        PopupManger::Instance()->IsPopupOpen(QString::fromUtf8(SectSelectionManager::POPUP_KEY)))
        << "the list stays";
}

// The residence: its name, a button per building and per person, each sending its command;
// every layout replaces all of the last one's buttons.
TEST_F(SectPanelsTest, TheResidenceShowsItsBuildingsAndPeopleAndEachLayoutReplacesTheLast)
{
    // This layout has two buildings and nobody in it, the next one building and two people. One
    // list shrinks while the other grows, so leftovers in either would show.
    Serve(LayoutLine("峨眉派驻地",
                     {Item(kEsc + "[1;33m金顶" + kEsc + "[0m", "family_go 金顶", "building"),
                      Item("藏经阁", "family_go 藏经阁", "building")},
                     {}));
    FamilyLayoutManager *panel = Family();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->gameObject()->Parent(), cover) << "the top container";
    EXPECT_TRUE(Logged("Parsing family layout: "));
    EXPECT_EQ(panel->titleText->plainText(), QStringLiteral("峨眉派驻地"));
    EXPECT_EQ(Labels(panel->buildingsContainer.Get()), (QStringList{"金顶", "藏经阁"}));
    EXPECT_TRUE(Labels(panel->peopleContainer.Get()).isEmpty());

    Serve(LayoutLine("峨眉派驻地",
                     {Item("大殿", "family_go 大殿", "building")},
                     {Item(kEsc + "[1;36m灭绝师太" + kEsc + "[0m", "family_ask 灭绝师太", "npc"),
                      Item("周芷若", "family_ask 周芷若", "npc")}));
    // The second layout goes into the popup that is already open; no second one is made.
    EXPECT_EQ(Family(), panel);
    EXPECT_EQ(Labels(panel->buildingsContainer.Get()), QStringList{"大殿"});
    EXPECT_EQ(Labels(panel->peopleContainer.Get()), (QStringList{"灭绝师太", "周芷若"}));
    // Labels() skips buttons marked for destruction, so it can't tell whether they are gone. After
    // two frames ChildCount() counts the real children, and only the new button may be left.
    Step(2);
    EXPECT_EQ(panel->buildingsContainer->ChildCount(), 1) << "the old buttons are gone";

    Step(30);
    Tap(Shown(panel->peopleContainer.Get())[0]);
    Tap(Shown(panel->buildingsContainer.Get())[0]);
    // The order matters: the commands must arrive in the order of the taps, each exactly as the
    // layout gave it.
    EXPECT_EQ(SentNow(), (QStringList{"family_ask 灭绝师太", "family_go 大殿"}));
    EXPECT_TRUE(Logged("Sending command: family_ask 灭绝师太"));

    // An array stands where the layout object belongs. The two people from the previous layout
    // must survive the error.
    Serve(Line("family_layout", QJsonArray{}));
    EXPECT_TRUE(Logged("Error parsing family layout: "));
    EXPECT_EQ(Labels(panel->peopleContainer.Get()).size(), 2)
        << "an unreadable layout keeps the last";

    // Pictures go to MUD_SCREENSHOT_DIR when it is set, else to the test's data folder.
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    EXPECT_TRUE(Platform::CanvasRenderer::SaveScreenshot(
        QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath("family_layout.png"),
        QSize(1080, 1920)));
}

// Game text while a sect popup is open reaches its log.
TEST_F(SectPanelsTest, GameTextReachesTheOpenSectPopupsLog)
{
    Serve(SectLine(SectList("正", 4), {}, {}));
    SectSelectionManager *panel = Sects();
    ASSERT_NE(panel, nullptr);
    LogManager::RegisterTemplates();
    {
        // The braces end the construction scope before Serve runs any frames.
        Platform::Engine::ConstructionScope scope;
        // First siblings lie beneath the others, so the popup stays on top. The log view is moved
        // to the front of the order last and so ends up below the channel controls.
        Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, playRoot)
            ->SetAsFirstSibling();
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, playRoot)
            ->SetAsFirstSibling();
    }
    // Plain game text, without the JSON envelope. The popup's log shows it with the colour
    // sequences gone from the plain text and a line break at its end.
    Serve(kEsc + "[33m一位峨眉弟子向你合十行礼。" + kEsc + "[0m");
    EXPECT_EQ(panel->infoText->plainText(), QStringLiteral("一位峨眉弟子向你合十行礼。\n"));
    Step(40);
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    EXPECT_TRUE(Platform::CanvasRenderer::SaveScreenshot(
        QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath("sect_list.png"),
        QSize(1080, 1920)));
}

} // namespace
