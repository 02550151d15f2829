/*
 * Loads the log-in and play scenes in a presenter window and checks what an assistive reader gets
 * from them: the canvas's tree of roles and names, the values and actions of its controls, the
 * keyboard focus and the announced texts. The fixture builds an engine and a presenter per test,
 * and the tests step frames by hand, since scenes, popups and announcements need frames to take
 * effect. Announced texts collect in one global list, which the tests clear just before the step
 * they measure, so a count covers that step alone.
 */
#include "app/HomeScene.h"
#include "app/Scenes.h"
#include "app/TemplateCatalogue.h"
#include "launcher/GameConfig.h"
#include "logview/LogTypeManager.h"
#include "platform/access/AccessibleCanvas.h"
#include "platform/access/Announcer.h"
#include "platform/access/KeyboardFocus.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/render/Presenter.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/EventSystem.h"
#include "popups/PopupManger.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QApplication>

namespace {

using Platform::Announcer;

// Global because the accessibility update handler is a plain function pointer and can carry no
// state. Both that handler and the announcer's sink append here.
std::vector<QString> g_alerts;
int g_focusEvents = 0;

void Capture(QAccessibleEvent *event)
{
    // An event raised for an interface rather than an object has a null object(), so that is
    // checked before the description is read.
    if (event->type() == QAccessible::Alert && event->object()) {
        g_alerts.push_back(static_cast<QWidget *>(event->object())->accessibleDescription());
    }
    if (event->type() == QAccessible::Focus) {
        ++g_focusEvents;
    }
}

// Resets state that outlives a single test, then builds the engine and the presenter on top of it.
// The order in SetUp and TearDown matters, because the presenter is constructed on the engine.
class Access : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stored preferences outlast a test: the play scene test leaves the fight mute set to 1,
        // which would silence battle entries in whatever ran after it.
        Platform::PreferenceStore::DeleteAll();
        Announcer::Reset();
        Platform::KeyboardFocus::Reset();
        g_alerts.clear();
        g_focusEvents = 0;
        QAccessible::installUpdateHandler(Capture);
        // Qt skips accessibility updates while accessibility is inactive, and normally turns it on
        // only when a client asks for it.
        QAccessible::setActive(true);
        Platform::AccessibleCanvas::Install();
        engine = std::make_unique<Platform::Engine>();
        auto config = std::make_shared<GameConfig>();
        // The API address points at this machine, on the port taken from the fixture's own member,
        // so the log-in scene does not depend on an outside server.
        config->developmentServer.apiServerIP = QStringLiteral("127.0.0.1");
        config->developmentServer.apiServerPort = refused.port();
        Scenes::RegisterAll(*engine, config);
        presenter = std::make_unique<Platform::Presenter>(*engine);
        presenter->show();
        // Without a platform bridge (offscreen) Qt drops accessibility events before any
        // handler: the texts are taken where the window hands them to Qt.
        Announcer::SetSink([](const QString &text) { g_alerts.push_back(text); });
    }
    void TearDown() override
    {
        // The presenter goes first because it was constructed with a reference to the engine.
        presenter.reset();
        engine.reset();
        QAccessible::installUpdateHandler(nullptr);
    }

    void Step(int frames = 1) { TestSupport::StepFrames(*engine, frames); }

    [[nodiscard]] QAccessibleInterface *Canvas() const
    {
        return QAccessible::queryAccessibleInterface(presenter.get());
    }
    // The canvas's children by role and name, in reading order.
    [[nodiscard]] std::vector<std::pair<QAccessible::Role, QString>> Tree() const
    {
        // Besides collecting the entries, this checks for each child that its index and parent
        // lead back to where it was found, so a test that calls it also tests the tree's
        // navigation.
        std::vector<std::pair<QAccessible::Role, QString>> out;
        QAccessibleInterface *canvas = Canvas();
        for (int i = 0; i < canvas->childCount(); ++i) {
            QAccessibleInterface *child = canvas->child(i);
            EXPECT_EQ(canvas->indexOfChild(child), i);
            EXPECT_EQ(child->parent(), canvas);
            out.emplace_back(child->role(), child->text(QAccessible::Name));
        }
        return out;
    }
    // Returns the first child in reading order with this role whose name contains the given text,
    // or null. The match is by substring, so a short text can also hit a longer caption; the role
    // narrows it.
    [[nodiscard]] QAccessibleInterface *Find(QAccessible::Role role, const QString &name) const
    {
        QAccessibleInterface *canvas = Canvas();
        for (int i = 0; i < canvas->childCount(); ++i) {
            QAccessibleInterface *child = canvas->child(i);
            if (child->role() == role && child->text(QAccessible::Name).contains(name)) {
                return child;
            }
        }
        return nullptr;
    }

    TestSupport::RefusedPort refused;
    std::unique_ptr<Platform::Engine> engine;
    std::unique_ptr<Platform::Presenter> presenter;
};

} // namespace

TEST_F(Access, TheLogInScreenIsReadAsNamedControlsAndPressedThroughItsAction)
{
    engine->LoadScene(QString::fromLatin1(Scenes::kStartScene));
    ASSERT_TRUE(TestSupport::StepUntil(*engine, [&] {
        return Find(QAccessible::Button, QStringLiteral("踏 入 江 湖")) != nullptr;
    }));
    Step(90); // the popup's opening animation
    QAccessibleInterface *canvas = Canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->role(), QAccessible::Window);
    EXPECT_EQ(canvas->text(QAccessible::Name), "mudclient");
    // The name is looked up on each query, so a title set later shows through the interface
    // pointer already held.
    presenter->setWindowTitle(QStringLiteral("江湖"));
    EXPECT_EQ(canvas->text(QAccessible::Name), "江湖");

    QAccessibleInterface *account = Find(QAccessible::EditableText, QStringLiteral("账号"));
    QAccessibleInterface *password = Find(QAccessible::EditableText, QStringLiteral("密码"));
    ASSERT_NE(account, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(account->state().focusable);
    EXPECT_TRUE(account->state().editable);
    EXPECT_FALSE(account->rect().isEmpty());
    // The position is held against the window's geometry only while the window is visible.
    EXPECT_TRUE(presenter->geometry().intersects(account->rect()) || !presenter->isVisible());
    // Reading order: the account field comes before the password, both before the button.
    const auto tree = Tree();
    // Gives the position of the first match, or the tree's size when there is none. A missing
    // account or password field therefore fails one of the comparisons below, and the wait above
    // has already found the button.
    auto at = [&](QAccessible::Role role, const QString &name) {
        return std::find_if(tree.begin(), tree.end(), [&](const auto &entry) {
                   return entry.first == role && entry.second.contains(name);
               })
               - tree.begin();
    };
    EXPECT_LT(at(QAccessible::EditableText, "账号"), at(QAccessible::EditableText, "密码"));
    EXPECT_LT(at(QAccessible::EditableText, "密码"), at(QAccessible::Button, "踏 入 江 湖"));
    // A control's caption is its name only, never a text of its own.
    EXPECT_EQ(std::count_if(tree.begin(), tree.end(),
                            [](const auto &e) { return e.second == "踏 入 江 湖"; }),
              1);

    // Typing through the accessible value reaches the input.
    account->setText(QAccessible::Value, QStringLiteral("hero01"));
    EXPECT_EQ(account->text(QAccessible::Value), "hero01");
    // A reader edits and reads an entry as text; a password only as the asterisks shown.
    ASSERT_NE(account->editableTextInterface(), nullptr);
    // Offset 4 lies between "hero" and "01", hence "herox01". An end of -1 means up to the end of
    // the text.
    account->editableTextInterface()->insertText(4, QStringLiteral("x"));
    EXPECT_EQ(account->textInterface()->text(0, -1), "herox01");
    // Replaces the whole content; the seven characters of "secret1" then read as seven asterisks.
    password->editableTextInterface()->replaceText(0, -1, QStringLiteral("secret1"));
    EXPECT_TRUE(password->state().passwordEdit);
    EXPECT_EQ(password->textInterface()->text(0, -1), "*******");
    EXPECT_EQ(password->text(QAccessible::Value), "*******");

    // Pressing "注册账号" through its action opens the registration popup, which says so and
    // takes the keyboard focus.
    QAccessibleInterface *reg = Find(QAccessible::Button, QStringLiteral("注册账号"));
    ASSERT_NE(reg, nullptr);
    QAccessibleActionInterface *action = reg->actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Drops earlier texts, so the caption awaited below can only come from pressing the button.
    g_alerts.clear();
    action->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(TestSupport::StepUntil(
        *engine,
        [&] {
            return std::find(g_alerts.begin(), g_alerts.end(), QStringLiteral("注册账号"))
                   != g_alerts.end();
        },
        120));
    Step(40);
    ASSERT_FALSE(PopupManger::Instance()->activePopups.empty());
    Platform::ScreenObject *popup = PopupManger::Instance()->activePopups.back().Get();
    ASSERT_NE(popup, nullptr);
    Platform::ScreenObject *focused = Platform::EventSystem::current()->currentSelectedGameObject();
    ASSERT_NE(focused, nullptr);
    // An object's path begins with its ancestors' paths, so a shared prefix shows that the focus
    // lies within the popup.
    EXPECT_TRUE(focused->Path().startsWith(popup->Path()));

    // Tab stays within the popup and comes round to where it began.
    const auto inside = Platform::KeyboardFocus::Focusable();
    ASSERT_GE(inside.size(), 2u);
    // One Tab per focusable control makes exactly one lap: with three controls, focus on the first
    // moves to the second, the third and back to the first.
    for (std::size_t i = 0; i < inside.size(); ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(presenter.get(), &tab);
        EXPECT_TRUE(Platform::EventSystem::current()->currentSelectedGameObject()->Path().startsWith(
            popup->Path()));
    }
    EXPECT_EQ(Platform::EventSystem::current()->currentSelectedGameObject(), focused);
    EXPECT_TRUE(Platform::KeyboardFocus::ringShown());
    // The focus is back on the first control here, so a single step backwards has to wrap round to
    // the last one.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(presenter.get(), &back);
    EXPECT_EQ(Platform::EventSystem::current()->currentSelectedGameObject(), inside.back());
}

TEST_F(Access, ThePlaySceneShowsItsTabsAndEveryNewEntryIsAnnouncedWithoutFlooding)
{
    TemplateCatalogue::RegisterAll();
    HomeScene::Register(*engine, nullptr);
    engine->LoadScene(QString::fromLatin1(HomeScene::kSceneName));
    Step(90);
    QAccessibleInterface *tab = Find(QAccessible::PageTab, QStringLiteral("背包"));
    // On failure, lists the role numbers and names that were present, since a null result alone
    // would not show what the scene offered.
    if (!tab) {
        for (const auto &[role, name] : Tree()) {
            ADD_FAILURE() << int(role) << " " << name.toStdString();
        }
    }
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->state().checkable);
    ASSERT_NE(Find(QAccessible::ComboBox, QStringLiteral("全部")), nullptr);
    ASSERT_NE(Find(QAccessible::Button, QStringLiteral("搜索")), nullptr);
    // Picture buttons and captions still empty are called by their words, not object names.
    EXPECT_NE(Find(QAccessible::Button, QStringLiteral("人物头像")), nullptr);
    EXPECT_NE(Find(QAccessible::Button, QStringLiteral("当前位置")), nullptr);
    EXPECT_EQ(Find(QAccessible::Button, QStringLiteral("Avatar")), nullptr);

    LogTypeManager *channels = LogTypeManager::Instance();
    ASSERT_NE(channels, nullptr);
    // Lets texts from the scene's own start run out before the list is cleared, so that the count
    // of three below belongs to the entries.
    Step(60);
    g_alerts.clear();
    // One entry at a time: each is read out once, as plain text, links as their words.
    const QStringList spaced{"<color=yellow>店小二</color>笑道：客官里面请。",
                             "你可以去<link=\"north\"><u>北边</u></link>看看。", "天色暗了下来。"};
    for (const QString &entry : spaced) {
        // Each entry is logged through both calls, yet must be read once: six calls, three alerts.
        channels->AddNormalLog(entry);
        channels->AddTypeLog(entry, LogTypeManager::LogType::System);
        // The frames between entries give each its own reading; without them the entries would
        // queue up as a burst, which is the case tested next.
        Step(40);
    }
    ASSERT_EQ(g_alerts.size(), 3u);
    EXPECT_EQ(g_alerts[0], "店小二笑道：客官里面请。");
    EXPECT_EQ(g_alerts[1], "你可以去北边看看。");

    // A burst of fifty: only a few are read, the newest last, none after the queue drains.
    g_alerts.clear();
    // No frame runs inside the loop, so all hundred calls are made before the announcer's queue
    // can drain.
    for (int i = 0; i < 50; ++i) {
        channels->AddNormalLog(QStringLiteral("第%1击").arg(i));
        channels->AddTypeLog(QStringLiteral("第%1击").arg(i), LogTypeManager::LogType::Battle);
    }
    Step(120);
    // The limit bounds what is read out of the burst, while the last text must still be entry 49,
    // so it is older entries that give way.
    EXPECT_LE(g_alerts.size(), std::size_t(Announcer::PENDING_LIMIT));
    ASSERT_FALSE(g_alerts.empty());
    EXPECT_EQ(g_alerts.back(), "第49击");
    EXPECT_EQ(Announcer::pendingCount(), 0);

    // The fight's text can be muted.
    Platform::PreferenceStore::SetInt(QString::fromLatin1(Announcer::MUTE_FIGHT_KEY), 1);
    g_alerts.clear();
    // The preference was changed while the scene was running and applies to the next entry. Of the
    // two entries, only the system one is read, which shows that muting goes by log type.
    channels->AddTypeLog(QStringLiteral("你被打中了"), LogTypeManager::LogType::Battle);
    channels->AddTypeLog(QStringLiteral("你走进客栈"), LogTypeManager::LogType::System);
    Step(60);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0], "你走进客栈");
}
