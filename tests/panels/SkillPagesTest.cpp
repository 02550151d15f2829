/*
 * Sends skill pages as JSON lines over a test connection and checks both what the popup shows and
 * which commands come back. Small builders assemble a page, Serve writes it and runs frames until
 * the panel has logged its build, and static helpers flatten the live rows into short strings that
 * compare in one step. The log and the received commands build up during a test, so a test clears
 * the received ones before it checks the next action.
 */
#include "panels/SkillPageManager.h"
#include "panels/SkillTemplates.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "logview/LogManager.h"
#include "widgets/MainNavigationBar.h"
#include "widgets/MainScreenFixture.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Platform::ScreenObject;

const QString kKey = QString::fromUtf8(SkillPageManager::POPUP_KEY);

// Builds one entry of a page's list. Every value travels as a string, even the level and progress,
// and an entry built without actions still carries an empty button array.
QJsonObject Skill(const char *text,
                  const char *level,
                  const char *progress,
                  const char *desc,
                  QJsonArray buttons = {})
{
    return {{"text", QString::fromUtf8(text)},
            {"level_point", QString::fromUtf8(level)},
            {"progress", QString::fromUtf8(progress)},
            {"desc", QString::fromUtf8(desc)},
            {"button", buttons}};
}

QJsonObject Action(const char *name, const char *cmd)
{
    return {{"name", QString::fromUtf8(name)}, {"cmd", QString::fromUtf8(cmd)}};
}

// The first caption carries terminal colour codes while the tests expect plain "基本", so each
// navigation check also proves that the codes are taken out. The cmd values are what a page's
// is_cmd is matched against.
QJsonArray Toggles()
{
    return {QJsonObject{{"text", "\x1b[1;33m基本\x1b[0m"}, {"cmd", "skills base"}},
            QJsonObject{{"text", "特殊"}, {"cmd", "skills special"}},
            QJsonObject{{"text", "知识"}, {"cmd", "skills know"}}};
}

// isCmd picks the toggle that starts switched on: "skills special" marks the second one, and
// "skills none" matches no toggle. Leaving out close gives a page without a command of its own for
// the page button.
QJsonObject Page(const QString &isCmd, const QJsonArray &context, const QString &close = {})
{
    return {{"toggle", Toggles()},
            {"title", "技能"},
            {"is_cmd", isCmd},
            {"close", close},
            {"data", QJsonObject{{"title", "\x1b[1;32m基本武功\x1b[0m"}, {"context", context}}}};
}

// The two entries differ in description and in number of buttons (two against one), so a stale
// description or a leftover button shows up when the choice moves from one to the other.
QJsonArray TwoSkills()
{
    return {Skill("基本拳脚",
                  "\x1b[1;31m80级\x1b[0m",
                  "12/100",
                  "拳脚的根基。",
                  {Action("激发", "enable unarmed"), Action("放弃", "abandon unarmed")}),
            Skill("基本剑法", "40级", "3/50", "剑法的根基。", {Action("练习", "practice sword")})};
}

// Compact output keeps the JSON on a single line, because the line break that Serve appends is
// what ends a message.
QString Line(const QJsonObject &data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", "skills_popup"}, {"data", data}})
                                 .toJson(QJsonDocument::Compact));
}

// The live children of a container, in order.
std::vector<ScreenObject *> Rows(const Platform::WeakRef<ScreenObject> &container)
{
    std::vector<ScreenObject *> rows;
    if (ScreenObject *object = container.Get()) {
        for (const auto &child : object->Children()) {
            // Rows waiting for destruction may still be listed as children. Counting them, or
            // inactive ones, would shift the positions that tests tap, such as Rows(...)[1].
            if (!child->IsPendingDestroy() && child->ActiveSelf()) {
                rows.push_back(child.get());
            }
        }
    }
    return rows;
}

QString Text(ScreenObject *object, const QString &path = {})
{
    ScreenObject *target = path.isEmpty() ? object : object->Find(path);
    auto *label = target ? target->GetComponentInChildren<Platform::RichTextLabel>(
                      Platform::IncludeInactive::Yes)
                         : nullptr;
    return label ? label->plainText() : QStringLiteral("<none>");
}

QString Text(const Platform::WeakRef<Platform::RichTextLabel> &label)
{
    return label.Get() ? label.Get()->plainText() : QStringLiteral("<none>");
}

// The skill popup in the real play screen, fed over the loopback connection through the real
// handler registry; its commands are read back at the server's end.
class SkillPagesTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        SkillTemplates::RegisterAll();
        LoadHome();
        PopupManger::Instance()->AddToCatalogue(SkillTemplates::PopupNames());
    }

    // The server sends a page; frames run until the panel has built it and chosen its first
    // entry.
    SkillPageManager *Serve(const QJsonObject &page)
    {
        // The log keeps the lines of earlier pages, so the wait is for a higher count, not for the
        // mere presence of the message. For a third page the count starts at 2 and has to reach 3.
        const int before = Count(QStringLiteral("Initializing skill page"));
        peer->write(Line(page).toUtf8() + "\r\n");
        peer->flush();
        EXPECT_TRUE(TestSupport::PumpUntil([&] {
            TestSupport::PumpAndStep(*engine);
            return Count(QStringLiteral("Initializing skill page")) > before;
        })) << log.join(QLatin1Char('\n')).toStdString();
        Step(2); // the first entry is chosen a frame after the build
        return Panel();
    }

    // Gives null while the popup is not open, so tests assert on the result before they use it.
    [[nodiscard]] static SkillPageManager *Panel()
    {
        ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(kKey);
        return popup ? popup->GetComponent<SkillPageManager>() : nullptr;
    }

    // Lists the toggle captions in order, with "*" after one that is on, as in "特殊*".
    static QStringList NavigationState(SkillPageManager &panel)
    {
        QStringList out;
        for (ScreenObject *row : Rows(panel.navigationPanel)) {
            out << Text(row) + (row->GetComponent<Platform::Toggle>()->isOn() ? "*" : "");
        }
        return out;
    }

    // Joins name, level and progress with bars and marks the chosen entry, as in
    // "基本拳脚|80级|12/100*".
    static QStringList Entries(SkillPageManager &panel)
    {
        QStringList out;
        for (ScreenObject *row : Rows(panel.skillContentPanel)) {
            out << Text(row, "Texts/Name") + "|" + Text(row, "Texts/Level Point") + "|"
                       + Text(row, "Texts/Progress")
                       + (row->GetComponent<Platform::Toggle>()->isOn() ? "*" : "");
        }
        return out;
    }

    static QStringList Buttons(SkillPageManager &panel)
    {
        QStringList out;
        for (ScreenObject *row : Rows(panel.buttonArea)) {
            out << Text(row);
        }
        return out;
    }
};

struct PageCase
{
    const char *name;
    QJsonObject page;
    QStringList navigation;
    QString title;
    QStringList entries;
    QString desc;
    QStringList buttons;
};

TEST_F(SkillPagesTest, PagesShowAsSentAndBuildingSendsNothing)
{
    // The cases run in turn on one popup, so each also checks that the page before it is gone: the
    // empty page follows a full one and must leave no entries, description or buttons. In the last
    // case the number 7 in the toggle array makes no toggle, the object without text makes a blank
    // one, and the empty entry still appears and is chosen, hence "||*".
    const PageCase cases[] = {
        {"second toggle is the page",
         Page("skills special", TwoSkills()),
         {"基本", "特殊*", "知识"},
         "基本武功",
         {"基本拳脚|80级|12/100*", "基本剑法|40级|3/50"},
         "拳脚的根基。",
         {"激发", "放弃"}},
        {"no toggle is the page",
         Page("skills none", TwoSkills()),
         {"基本", "特殊", "知识"},
         "基本武功",
         {"基本拳脚|80级|12/100*", "基本剑法|40级|3/50"},
         "拳脚的根基。",
         {"激发", "放弃"}},
        {"empty page", Page("skills base", {}), {"基本*", "特殊", "知识"}, "基本武功", {}, "", {}},
        {"fields missing or of the wrong type",
         QJsonObject{{"toggle", QJsonArray{QJsonObject{{"cmd", "a"}}, 7}},
                     {"data", QJsonObject{{"context", QJsonArray{QJsonObject{}}}}}},
         {""},
         "",
         {"||*"},
         "",
         {}},
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.name);
        SkillPageManager *panel = Serve(c.page);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(NavigationState(*panel), c.navigation);
        EXPECT_EQ(Text(panel->titleText), c.title);
        EXPECT_EQ(Entries(*panel), c.entries);
        EXPECT_EQ(Text(panel->descText), c.desc);
        EXPECT_EQ(Buttons(*panel), c.buttons);
        EXPECT_FALSE(panel->isInitializing);
        // Building switches toggles on from code, for example "skills special" in the first case.
        // That must not count as a choice by the player, or each page would ask the server for
        // another.
        EXPECT_TRUE(Received().isEmpty()) << "building a page sends nothing";
    }
    // Every page went to the one popup, opened in the main container.
    ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(kKey);
    EXPECT_EQ(popup->Parent(), cover);
    int popups = 0;
    for (const auto &child : cover->Children()) {
        popups += child->Name() == kKey && !child->IsPendingDestroy();
    }
    EXPECT_EQ(popups, 1);
}

TEST_F(SkillPagesTest, TogglesAndButtonsSendTheirCommands)
{
    SkillPageManager *panel = Serve(Page("skills base", TwoSkills()));
    ASSERT_NE(panel, nullptr);
    Step(30); // past the opening animation, so taps land on the controls

    Tap(Rows(panel->skillContentPanel)[1]);
    EXPECT_EQ(Text(panel->descText), QStringLiteral("剑法的根基。"));
    EXPECT_EQ(Buttons(*panel), QStringList{"练习"});
    EXPECT_TRUE(Received().isEmpty()) << "choosing an entry is local";

    // The button area was rebuilt by the tap on the second entry, so its rows are fetched again
    // here: index 0 is now "练习", not "激发".
    Tap(Rows(panel->buttonArea)[0]);
    EXPECT_EQ(Received(), QStringList{"practice sword"});
    EXPECT_TRUE(Logged(QStringLiteral("Executing command: practice sword")));
    received.clear();

    // The same kind of toggle that stayed silent while the page was built does send its command
    // when tapped.
    Tap(Rows(panel->navigationPanel)[2]);
    EXPECT_EQ(Received(), QStringList{"skills know"});
    EXPECT_TRUE(Logged(QStringLiteral("Navigation selected: skills know")));
}

TEST_F(SkillPagesTest, PageButtonSendsOnceAfterManyPages)
{
    SkillPageManager *panel = nullptr;
    for (int i = 0; i < 3; ++i) {
        // The same popup takes all three pages. If each page added another click handler to the
        // button without removing the last, one press would send "skills close" three times.
        panel = Serve(Page("skills base", TwoSkills(), QStringLiteral("skills close")));
    }
    ASSERT_NE(panel, nullptr);
    Platform::Button *button = panel->closeButtonPrefab.Get();
    ASSERT_TRUE(button->gameObject()->ActiveSelf());
    EXPECT_EQ(panel->cmd, QStringLiteral("skills close"));
    button->Press();
    Step(60);
    EXPECT_EQ(Received(), QStringList{"skills close"});
    EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(kKey)) << "the page's command closes it";
}

TEST_F(SkillPagesTest, WithoutPageCommandTheSkillTabDecidesTheButton)
{
    // The real tab bar puts "技能" second: the button offers the move equipping screen.
    SkillPageManager *panel = Serve(Page("skills base", TwoSkills()));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetSkillTabIndex(), 1);
    Platform::Button *button = panel->closeButtonPrefab.Get();
    EXPECT_TRUE(button->gameObject()->ActiveSelf());
    EXPECT_EQ(Text(button->gameObject()), QStringLiteral("招式装配"));
    button->Press();
    Step(60);
    EXPECT_EQ(Received(), QStringList{"zhaoshi"});
    EXPECT_TRUE(PopupManger::Instance()->IsPopupOpen(kKey));
    received.clear();

    // Elsewhere in the bar, a page without its own command leaves the button as it was.
    auto &tabs = MainNavigationBar::Live()->tabItems;
    // Swapping the two items moves the skill tab from index 1 to 0, so the panel no longer offers
    // the equipping screen. The first page below then sets the command and the second, which has
    // none, must leave it alone. The button pointer fetched earlier stays usable because the popup
    // is still open and is reused.
    std::swap(tabs[0], tabs[1]);
    panel = Serve(Page("skills base", TwoSkills(), QStringLiteral("skills close")));
    panel = Serve(Page("skills base", TwoSkills()));
    EXPECT_EQ(panel->GetSkillTabIndex(), 0);
    EXPECT_EQ(panel->cmd, QStringLiteral("skills close"));
    EXPECT_EQ(Text(button->gameObject()), QStringLiteral("招式装配"));
    button->Press();
    Step(60);
    EXPECT_EQ(Received(), QStringList{"skills close"});
}

TEST_F(SkillPagesTest, GameTextFillsTheBoundedLog)
{
    // General text waits for the play screen's log view before it reaches open panels.
    LogManager::RegisterTemplates();
    {
        Platform::Engine::ConstructionScope scope;
        ScreenObject *logPlace = Place("Log", {0, 0}, {1, 1}, {14, 200}, {-330, -540});
        logPlace->SetAsFirstSibling();
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, logPlace);
    }
    SkillPageManager *panel = Serve(Page("skills base", {}));
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 105; ++i) {
        peer->write(QByteArray("line ") + QByteArray::number(i) + "\r\n");
    }
    peer->flush();
    ASSERT_TRUE(TestSupport::PumpUntil([&] {
        TestSupport::PumpAndStep(*engine);
        return Text(panel->infoText).contains(QStringLiteral("line 104"));
    })) << Text(panel->infoText).toStdString();
    EXPECT_EQ(int(panel->log.lines().size()), 100);
    EXPECT_FALSE(Text(panel->infoText).contains(QStringLiteral("line 4\n")));
    EXPECT_TRUE(Text(panel->infoText).startsWith(QStringLiteral("line 5\n")));
    // The log follows its newest line: its text outgrows the view and rests at the bottom.
    Step(2);
    Platform::ScrollRect *scroll = panel->infoScrollRect.Get();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->content()->rect.sizeDelta.height(), 100 * 28.0);
    // Position 0 is the bottom of the scroll range and 1 the top.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0, 1e-3);

    // Runs only when the variable names a folder; the empty page is first replaced by a full one
    // so that the picture has something to show.
    if (const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR"); !dir.isEmpty()) {
        Serve(Page("skills special", TwoSkills()));
        Step(60);
        EXPECT_TRUE(Platform::CanvasRenderer::SaveScreenshot(
            QDir(dir).filePath(QStringLiteral("skill_pages.png")),
            QSize(1080, 1920)));
    }
}

} // namespace
