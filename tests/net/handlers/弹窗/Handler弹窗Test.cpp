/*
 * Sends the dialog codes 弹窗1 and 导航弹窗 through the registry and inspects the dialogs they open in
 * the play scene. The first message for a code finds no dialog under its key, logs that and opens
 * one; a later message refills the open dialog. The tests therefore count the "Cannot find dialog"
 * line as well as the live dialog objects. Steps after a message give the dialog time to open and
 * fill, and longer ones let the opening or closing animation finish.
 */
#include "net/handlers/MessageHandlerFactory.h"
#include "net/handlers/Handler弹窗1.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/InputField.h"
#include "popups/DialogPrefabController.h"
#include "popups/Dialogs/DialogFixture.h"
#include "popups/NavigationDialog.h"
#include "popups/PopupTestScene.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Manager::Factories::MessageHandlerFactory;
using Manager::Factories::Handlers::Handler弹窗1;

QString Json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// "number" stays 2 whatever the array holds. The tests with no buttons and with too many therefore
// also show that the length of the array decides how many rows appear.
QString QuickEnvelope(const QJsonArray &buttons,
                      const QString &title = "\x1b[1;32m客官\x1b[2;37;0m要点什么？")
{
    return Json({{"code", "弹窗1"},
                 {"data", QJsonObject{{"title", title}, {"buttons", buttons}, {"number", 2}}}});
}

const QJsonArray kTwo{QJsonObject{{"command", "buy 1"}, {"name", "买一份"}},
                      QJsonObject{{"command", "buy 2"}, {"name", "买两份"}}};

// Where the dialogs' pictures go: MUD_SCREENSHOT_DIR when set, else the test's data folder.
QString ShotPath(const QString &file)
{
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    return QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath(file);
}

class DialogCodes : public DialogFixture
{
protected:
    static void Receive(const QString &line) { MessageHandlerFactory::Instance().Dispatch(line); }

    // Looks the dialog up by key on each call, so null means that none is open under that key,
    // even if a closing one is still on the screen.
    DialogPrefabController *Quick() const
    {
        Platform::ScreenObject *popup
            = PopupManger::Instance()->GetPopupByKey(QString::fromUtf8(Handler弹窗1::POPUP_KEY));
        return popup ? popup->GetComponent<DialogPrefabController>() : nullptr;
    }
    NavigationDialog *Navigation() const
    {
        Platform::ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(
            QString::fromUtf8(NavigationDialog::POPUP_KEY));
        return popup ? popup->GetComponent<NavigationDialog>() : nullptr;
    }
    // Counts dialog objects under the cover by template name, independent of the popup key. That
    // reveals a stacked second dialog, and also a closed one whose object has not been removed
    // yet.
    int LiveDialogs(const char *name) const
    {
        return PopupTestScene::LiveChildren(cover, QString::fromUtf8(name));
    }
};

struct TapCase
{
    const char *name;
    // Index into the row of buttons: 0 and 1 are the server's, 2 is the added 关闭.
    int button;
    QStringList sent;
};

class QuickDialogCode : public DialogCodes, public ::testing::WithParamInterface<TapCase>
{
};

TEST_P(QuickDialogCode, ShowsServerButtonsAndCloseAndEveryTapCloses)
{
    const TapCase c = GetParam();
    Receive(QuickEnvelope(kTwo));
    Step(4);
    DialogPrefabController *dialog = Quick();
    ASSERT_NE(dialog, nullptr);
    // Logged by the lookup that comes before opening, so one line means the dialog was opened
    // once.
    EXPECT_EQ(Count(QStringLiteral("Cannot find dialog with key: 快捷提示")), 1);
    // Two buttons from the server plus 关闭.
    EXPECT_EQ(Count(QStringLiteral("Dialog shown with 3 buttons")), 1);
    EXPECT_EQ(dialog->contentText->plainText(), QStringLiteral("客官要点什么？"));
    // The colour escapes of the title turn into tags, which text() keeps and plainText() leaves
    // out.
    EXPECT_TRUE(dialog->contentText->text().contains(QStringLiteral("<color=")));
    EXPECT_FALSE(dialog->inputField->gameObject()->ActiveInHierarchy());
    const auto buttons = Live(dialog->buttonContainer.Get());
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(LabelOf(buttons[0]), QStringLiteral("买一份"));
    EXPECT_EQ(LabelOf(buttons[1]), QStringLiteral("买两份"));
    EXPECT_EQ(LabelOf(buttons[2]), QStringLiteral("关闭"));

    Tap(buttons[c.button]);
    // The key is released at once, while the object stays until its closing animation ends; hence
    // the separate check after 40 frames.
    EXPECT_FALSE(Open(Handler弹窗1::POPUP_KEY));
    EXPECT_EQ(Received(), c.sent);
    Step(40); // the closing animation's time
    EXPECT_EQ(LiveDialogs(DialogTemplates::kQuickDialog), 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons,
                         QuickDialogCode,
                         ::testing::Values(TapCase{"First", 0, {"buy 1"}},
                                           TapCase{"Second", 1, {"buy 2"}},
                                           TapCase{"Close", 2, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DialogCodes, ASecondQuickDialogRefillsTheOpenOne)
{
    Receive(QuickEnvelope(kTwo));
    Step(40); // past the opening animation
    ASSERT_TRUE(
        Platform::CanvasRenderer::SaveScreenshot(ShotPath("quick-dialog.png"), QSize(540, 960)));
    Receive(QuickEnvelope({}, QStringLiteral("无事")));
    Step(4);
    // Still one line from the first message: the second one found the open dialog.
    EXPECT_EQ(Count(QStringLiteral("Cannot find dialog with key: 快捷提示")), 1);
    EXPECT_EQ(LiveDialogs(DialogTemplates::kQuickDialog), 1);
    const auto buttons = Live(Quick()->buttonContainer.Get());
    // An empty list must also remove the two old buttons, leaving 关闭 alone.
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(LabelOf(buttons[0]), QStringLiteral("关闭"));
    EXPECT_EQ(Quick()->contentText->plainText(), QStringLiteral("无事"));
}

TEST_F(DialogCodes, QuickDialogButtonsStopAtTheCapAndKeepTheCloseButton)
{
    QJsonArray many;
    for (int i = 0; i < Handler弹窗1::MAX_BUTTONS + 30; ++i) {
        many.append(QJsonObject{{"command", QStringLiteral("buy %1").arg(i)},
                                {"name", QStringLiteral("买%1").arg(i)}});
    }
    Receive(QuickEnvelope(many));
    Step(4);
    ASSERT_NE(Quick(), nullptr);
    const auto buttons = Live(Quick()->buttonContainer.Get());
    // The close button comes on top of the cap, so MAX_BUTTONS + 30 entries give MAX_BUTTONS + 1
    // buttons, and a full dialog can still be dismissed without sending a command.
    ASSERT_EQ(int(buttons.size()), Handler弹窗1::MAX_BUTTONS + 1);
    EXPECT_EQ(LabelOf(buttons.back()), QStringLiteral("关闭"));
    EXPECT_EQ(Count(QStringLiteral("弹窗1 Handler: %1 buttons sent; only the first %2 are shown")
                        .arg(Handler弹窗1::MAX_BUTTONS + 30)
                        .arg(Handler弹窗1::MAX_BUTTONS)),
              1);
}

struct BadCase
{
    const char *name;
    QString envelope;
};

class QuickDialogBadPayload : public DialogCodes, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(QuickDialogBadPayload, LogsAndLeavesTheDialogAsItWas)
{
    Receive(QuickEnvelope(kTwo));
    Step(4);
    // Forgets what opening the good dialog logged, so the error found below must come from the bad
    // payload.
    log.clear();
    Receive(GetParam().envelope);
    Step(4);
    EXPECT_TRUE(Logged(QStringLiteral("Error parsing dialog data: ")))
        << log.join('\n').toStdString();
    ASSERT_NE(Quick(), nullptr);
    // Still the two buttons of kTwo and 关闭: the payload is rejected before the old buttons are
    // touched.
    EXPECT_EQ(Live(Quick()->buttonContainer.Get()).size(), 3u);
}

// One payload has no data at all, the other has a string where an object is needed.
INSTANTIATE_TEST_SUITE_P(Payloads,
                         QuickDialogBadPayload,
                         ::testing::Values(BadCase{"NoData", R"({"code":"弹窗1","msg":"x"})"},
                                           BadCase{"DataIsText", R"({"code":"弹窗1","data":"x"})"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DialogCodes, NavigationCodeFeedsTheOpenDialogAndOpensNoSecond)
{
    // The outer data holds the toggles and is_cmd, which equals the first toggle's command; the
    // inner data holds the title and the six places that become rows.
    const QString envelope
        = Json({{"code", "导航弹窗"},
                {"data",
                 QJsonObject{
                     {"toggle",
                      QJsonArray{QJsonObject{{"text", "城内"}, {"cmd", "nav in"}},
                                 QJsonObject{{"text", "城外"}, {"cmd", "nav out"}}}},
                     {"is_cmd", "nav in"},
                     {"data",
                      QJsonObject{
                          {"title", "\x1b[1;33m扬州城\x1b[2;37;0m"},
                          {"context",
                           QJsonArray{QJsonObject{{"text", "客栈"}, {"cmd", "go inn"}},
                                      QJsonObject{{"text", "\x1b[1;31m当铺\x1b[2;37;0m"},
                                                  {"cmd", "go pawn"}},
                                      QJsonObject{{"text", "钱庄"}, {"cmd", "go bank"}},
                                      QJsonObject{{"text", "武庙"}, {"cmd", "go temple"}},
                                      QJsonObject{{"text", "醉仙楼"}, {"cmd", "go tavern"}},
                                      QJsonObject{{"text", "扬州西门"}, {"cmd", "go west"}}}}}}}}});
    Receive(envelope);
    Step(6);
    NavigationDialog *dialog = Navigation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Count(QStringLiteral("Cannot find dialog with key: 导航弹窗")), 1);
    EXPECT_EQ(Live(dialog->contentContainer.Get()).size(), 6u);
    // Opening and filling the dialog must not send a command by itself, even though is_cmd names
    // one.
    EXPECT_TRUE(Received().isEmpty());
    EXPECT_EQ(dialog->titleText->plainText(), QStringLiteral("扬州城"));

    Step(40);
    ASSERT_TRUE(Platform::CanvasRenderer::SaveScreenshot(ShotPath("navigation-dialog.png"),
                                                         QSize(540, 960)));

    Receive(envelope);
    Step(6);
    // The same object must be reused, and its rows replaced rather than added to: six again, not
    // twelve.
    EXPECT_EQ(Navigation(), dialog);
    EXPECT_EQ(LiveDialogs(DialogTemplates::kNavigationDialog), 1);
    EXPECT_EQ(Count(QStringLiteral("Cannot find dialog with key: 导航弹窗")), 1);
    EXPECT_EQ(Live(dialog->contentContainer.Get()).size(), 6u);
}

TEST_F(DialogCodes, DialogCodesOutsideThePlaySceneAreDropped)
{
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step();
    Receive(QuickEnvelope(kTwo));
    Receive(Json({{"code", "导航弹窗"}, {"data", QJsonObject{}}}));
    Step(4);
    EXPECT_FALSE(Open(Handler弹窗1::POPUP_KEY));
    EXPECT_FALSE(Open(NavigationDialog::POPUP_KEY));
    // Neither message got far enough for its handler to write its "Handler: " line, so the drop
    // comes before any work on the payload.
    EXPECT_FALSE(Logged(QStringLiteral("Handler: ")));
}

} // namespace
