#include "LogFixture.h"
#include "logview/MultiLinkTextHandler.h"
#include "logview/NewMultipleLinkButton.h"
#include "net/DebugLog.h"
#include "net/SocketManager.h"
#include "net/handlers/Handler0.h"
#include "net/handlers/MessageHandlerFactory.h"
#include "platform/device/Clipboard.h"
#include "platform/engine/Log.h"
#include "platform/ui/RectUtility.h"
#include "popups/Popup.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "popups/Toast.h"

#include <optional>

#include <QTcpServer>
#include <QTcpSocket>

using Manager::SocketManager;
using Manager::Factories::Handlers::Handler0;
using Platform::EventSystem;

namespace {

const QString kEsc = QString(QChar(0x1B));

// Builds a link as the server writes it: the command "north" with the text "北边" becomes
// ESC[u:cmds:north]北边ESC[2;37;0m, where the last code ends the link.
QString ServerLink(const QString &command, const QString &text)
{
    return kEsc + "[u:cmds:" + command + "]" + text + kEsc + "[2;37;0m";
}

// The log view, the popup registry with a card dialog "007", and a connection to a loopback
// game server written for the test.
class CommandLinks : public LogFixture
{
protected:
    void SetUp() override
    {
        // Comes first because it creates the engine in which the objects below are made.
        LogFixture::SetUp();
        debug = std::make_unique<DebugLog>();
        PopupTemplates::RegisterAll();
        Platform::Templates::Register("CardForTest", [](Platform::ScreenObject &root) {
            root.rect.sizeDelta = QSizeF(600, 400);
            root.AddComponent<Popup>();
        });
        {
            Platform::Engine::ConstructionScope scope;
            popups = Platform::Templates::Instantiate(PopupTemplates::kPopupManager)
                         ->GetComponent<PopupManger>();
            // Maps the popup's id to the template registered above, so opening "007" instantiates
            // the test card.
            popups->popupPrefabsList.push_back(
                {QStringLiteral("007"), QStringLiteral("CardForTest")});
            socket = Platform::ScreenObject::Create("SocketManager")->AddComponent<SocketManager>();

            socket->dispatch = Manager::Factories::MessageHandlerFactory::Instance().LineDispatch();
        }
        // No port is given, so the system picks a free one, which serverPort() reports to the
        // connecting side.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // Three states are needed: no answer yet, connected, or failed. The callback writes here
        // by reference, so the variable must outlive the wait below.
        std::optional<bool> connected;
        Platform::ScreenObject::Create("Caller")->StartTask(
            socket->ConnectToServerCoroutine("127.0.0.1", server.serverPort(), [&](bool ok) {
                connected = ok;
            }));
        // The connection is a coroutine, so the engine has to be stepped for it to get anywhere.
        ASSERT_TRUE(TestSupport::StepUntil(
            *engine,
            [&] { return connected.has_value(); },
            600,
            1));
        ASSERT_TRUE(*connected);
        // The client may learn of its success before the server lists the connection, so this side
        // is awaited on its own.
        ASSERT_TRUE(TestSupport::PumpUntil([&] { return server.hasPendingConnections(); }));
        // The returned socket is a child of the server and is deleted with it.
        peer = server.nextPendingConnection();
    }

    void TearDown() override
    {
        // Goes before the engine, in the reverse order of SetUp.
        debug.reset();
        LogFixture::TearDown();
    }

    // What the server has received once `count` bytes are there, or after a short wait.
    QByteArray Received(qsizetype count)
    {
        TestSupport::PumpUntil([&] { return peer->bytesAvailable() >= count; }, 2000);
        // Reading empties the buffer, so a Stray call after this one sees just what came in
        // addition.
        return peer->readAll();
    }

    // Bytes that arrived without waiting for any (after letting Qt deliver what is under way).
    QByteArray Stray()
    {
        // The condition is never true, so the whole waiting time passes while events are
        // delivered.
        TestSupport::PumpUntil([] { return false; }, 50);
        return peer->readAll();
    }

    // The pool item that shows the entry ending with `text`.
    Platform::RichTextLabel *ItemShowing(const QString &text)
    {
        // The first match in pool order wins. The end of the text is compared, because an entry
        // can have other text in front of the part a test looks for.
        for (Platform::RichTextLabel *item : ShownItems()) {
            if (item->plainText().endsWith(text)) {
                return item;
            }
        }
        return nullptr;
    }

    // Taps in screen space, the space in which ScreenRect and LinkCenterOnScreen give their
    // points.
    void TapCanvasPoint(QPointF screen) { events->Tap(screen, EventSystem::Space::Screen); }

    std::unique_ptr<DebugLog> debug;
    PopupManger *popups = nullptr;
    SocketManager *socket = nullptr;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
};

TEST_F(CommandLinks, TapOnALinkInTheLogSendsExactlyItsCommandAndClosesTheCard)
{
    Handler0::ApplyText(QStringLiteral("[1;33m小贩[2;37;0m向你招手：")
                        + ServerLink("buy 包子", "买包子"));
    Step();
    Platform::RichTextLabel *item = ItemShowing(QStringLiteral("买包子"));
    ASSERT_NE(item, nullptr);
    // In the log the link's id is the bare command; the "cmds:" that ServerLink writes is gone.
    EXPECT_EQ(item->LinkIds(), QStringList{"buy 包子"});
    // The card leaves the log reachable (no dimming background over it).
    ASSERT_NE(popups->OpenPopupWithoutBackground("007", "007"), nullptr);
    Step();
    ASSERT_TRUE(popups->IsPopupOpen("007"));

    // Plain text next to the link sends nothing and leaves the card open.
    const QRectF rect = Platform::RectUtility::ScreenRect(item->gameObject());
    TapCanvasPoint(QPointF(rect.left() + 40, rect.top() - 30));
    Step();
    EXPECT_TRUE(Stray().isEmpty());
    EXPECT_TRUE(popups->IsPopupOpen("007"));

    const std::optional<QPointF> link = item->LinkCenterOnScreen("buy 包子");
    ASSERT_TRUE(link.has_value());
    // The card lies over the middle of the screen; the link is below it, in the last line.
    ASSERT_EQ(events->RaycastObject(*link), item->gameObject());
    TapCanvasPoint(*link);
    Step();
    // The wait counts bytes, not characters: "buy " takes 4, the two Chinese characters 3 each in
    // UTF-8, and the line end 2, which makes 12.
    const QByteArray expected = QStringLiteral("buy 包子\r\n").toUtf8();
    EXPECT_EQ(Received(expected.size()), expected);
    // Shows that one tap doesn't send the command twice.
    EXPECT_TRUE(Stray().isEmpty());
    EXPECT_FALSE(popups->IsPopupOpen("007"));
    EXPECT_EQ(debug->Count(QStringLiteral("Clicked underlined command: buy 包子")), 1);
}

TEST_F(CommandLinks, LinkWithAnEmptyCommandSendsALineEndOnly)
{
    Handler0::ApplyText(QStringLiteral("请按") + ServerLink("", "这里"));
    Step();
    Platform::RichTextLabel *item = ItemShowing(QStringLiteral("这里"));
    ASSERT_NE(item, nullptr);
    const std::optional<QPointF> link = item->LinkCenterOnScreen("");
    ASSERT_TRUE(link.has_value());
    TapCanvasPoint(*link);
    EXPECT_EQ(Received(2), QByteArray("\r\n"));
}

// A finger on a link of an entry with colour codes: held still it copies the entry as the player
// reads it and sends nothing; a tap sends the link's command; a drag only scrolls.
struct GestureCase
{
    const char *name;
    int frames;     // frames of 1/60 s between press and release
    QPointF moveBy; // screen pixels the finger travels meanwhile, evenly
    bool copies;
    bool sends;
};

const GestureCase kGestures[] = {
    {"LongPressCopies", 40, QPointF(0, 0), true, false},
    {"TapSendsAndDoesNotCopy", 6, QPointF(0, 0), false, true},
    {"DragDoesNotCopy", 40, QPointF(0, -160), false, false}, // down: towards older text
};

void PrintTo(const GestureCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogGestures : public CommandLinks, public ::testing::WithParamInterface<GestureCase>
{
};

TEST_P(LogGestures, OnlyAPressHeldStillCopiesThePlainText)
{
    const GestureCase &c = GetParam();
    for (int i = 0; i < 40; ++i) { // more than a screen, so a drag scrolls
        Handler0::ApplyText(QStringLiteral("第%1行").arg(i));
    }
    Handler0::ApplyText(kEsc + "[1;33m小贩" + kEsc + "[2;37;0m向你招手："
                        + ServerLink("buy 包子", "买包子"));
    Step();
    Platform::RichTextLabel *item = ItemShowing(QStringLiteral("买包子"));
    ASSERT_NE(item, nullptr);
    const std::optional<QPointF> link = item->LinkCenterOnScreen("buy 包子");
    ASSERT_TRUE(link.has_value());
    const QString before = QStringLiteral("剪贴板原有的字");
    Platform::Clipboard::SetText(before);

    events->PointerDown(*link);
    for (int i = 1; i <= c.frames; ++i) {
        Step();
        if (!c.moveBy.isNull()) {
            events->PointerMove(*link + c.moveBy * (double(i) / c.frames));
        }
    }
    events->PointerUp(*link + c.moveBy);
    Step(2);

    EXPECT_EQ(Platform::Clipboard::Text(),
              c.copies ? QStringLiteral("[20:15:07] 小贩向你招手：买包子") : before);
    const Toast *toast = engine->FindComponent<Toast>();
    EXPECT_EQ(toast && toast->messageText ? toast->messageText->text() : QString(),
              c.copies ? QStringLiteral("已复制") : QString());
    const QByteArray command = QStringLiteral("buy 包子\r\n").toUtf8();
    EXPECT_EQ(c.sends ? Received(command.size()) : Stray(), c.sends ? command : QByteArray());
    if (!c.moveBy.isNull()) {
        EXPECT_FALSE(view->IsFollowing()); // the drag scrolled the log instead
    }
}

INSTANTIATE_TEST_SUITE_P(Gestures,
                         LogGestures,
                         ::testing::ValuesIn(kGestures),
                         [](const auto &info) { return std::string(info.param.name); });

// A command holding what the tag language uses (quotes, angle brackets, ampersands, apostrophes)
// goes out whole when its link is tapped, and the link shows only its own text.
class LinkCommandRoundTrip : public CommandLinks, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(LinkCommandRoundTrip, TapSendsTheWholeCommand)
{
    const QString command = QString::fromUtf8(GetParam());
    Handler0::ApplyText(QStringLiteral("小二说：") + ServerLink(command, "回话") + "。");
    Step();
    // The match covers the whole sentence, so a piece of the command or of a tag left before or
    // inside the visible text would make it fail.
    Platform::RichTextLabel *item = ItemShowing(QStringLiteral("小二说：回话。"));
    ASSERT_NE(item, nullptr);
    // Quotes or brackets in the command must not break the link up or add a second one.
    ASSERT_EQ(item->LinkIds().size(), 1);
    // The lookup uses the id as the label holds it, so the test doesn't depend on how special
    // characters are stored there.
    const std::optional<QPointF> link = item->LinkCenterOnScreen(item->LinkIds().front());
    ASSERT_TRUE(link.has_value());
    TapCanvasPoint(*link);
    Step();
    // The bytes must equal the command as given, with nothing escaped on the way in and left that
    // way on the way out.
    const QByteArray expected = (command + QStringLiteral("\r\n")).toUtf8();
    EXPECT_EQ(Received(expected.size()), expected);
    EXPECT_TRUE(Stray().isEmpty());
    EXPECT_EQ(debug->Count(QStringLiteral("Clicked underlined command: ") + command), 1);
}

// The fifth value already looks escaped. It must arrive as typed, with its &quot; and &gt;, and
// not as the quote and bracket that one decoding too many would make of them.
INSTANTIATE_TEST_SUITE_P(Commands,
                         LinkCommandRoundTrip,
                         ::testing::Values("say \">hi",
                                           "say <b>hi</b>",
                                           "tell xiao it's me",
                                           "buy fish & chips",
                                           "say &quot;&gt;",
                                           "say \"'<>&\"'"));

// A text item with one of the reporting link components, as a screen template would hold it.
template <class Handler>
Platform::RichTextLabel *ReportingItem(Platform::ScreenObject *parent, const QString &text)
{
    // The text is set and the link component added while the scope is open, so the component finds
    // the text when it starts; the tests read its lists without asking for an update first.
    Platform::Engine::ConstructionScope scope;
    Platform::ScreenObject *object = Platform::ScreenObject::Create("Links", parent);
    object->rect.sizeDelta = QSizeF(1000, 200);
    auto *label = object->AddComponent<Platform::RichTextLabel>();
    label->SetText(text);
    object->AddComponent<Handler>();
    return label;
}

TEST_F(CommandLinks, MultiLinkTextListsIdentifiersInOrderAndOnlyReportsATap)
{
    Platform::RichTextLabel *label = ReportingItem<MultiLinkTextHandler>(
        canvas,
        QStringLiteral("[32m去") + ServerLink("north", "北边") + QStringLiteral("或")
            + ServerLink("south", "南边") + kEsc + QStringLiteral("[s:12]"));
    Step();
    auto *handler = label->gameObject()->GetComponent<MultiLinkTextHandler>();
    // This component keeps the "cmds:" prefix in its list and in the link ids, unlike the log
    // view.
    EXPECT_EQ(handler->commands, (QStringList{"cmds:north", "cmds:south"}));
    EXPECT_EQ(label->LinkIds(), (QStringList{"cmds:north", "cmds:south"}));
    // The colour code at the front and the trailing [s:12] leave no trace in the visible text.
    EXPECT_EQ(label->plainText(), QStringLiteral("去北边或南边"));

    const std::optional<QPointF> south = label->LinkCenterOnScreen("cmds:south");
    ASSERT_TRUE(south.has_value());
    events->Tap(*south);
    Step();
    EXPECT_EQ(debug->Count(QStringLiteral("执行指令：cmds:south")), 1);
    EXPECT_TRUE(Stray().isEmpty());

    label->SetText(ServerLink("west", "西边"));
    // Called after the label's text changed, this replaces the list: "cmds:west" stands alone and
    // the two earlier commands are gone.
    handler->UpdateText();
    EXPECT_EQ(handler->commands, QStringList{"cmds:west"});
}

TEST_F(CommandLinks, MultipleLinkButtonKeepsCommandsAndTextsAndOnlyReportsATap)
{
    const QString raw = ServerLink("ask 掌柜 about 客房", "客房") + QStringLiteral("、")
                        + ServerLink("ask 掌柜 about 酒", "酒");
    Platform::RichTextLabel *label = ReportingItem<NewMultipleLinkButton>(canvas, raw);
    Step();
    auto *button = label->gameObject()->GetComponent<NewMultipleLinkButton>();
    // The raw message is kept with its escape codes, while the label shows the cleaned text.
    EXPECT_EQ(button->formattedMessage, raw);
    // The two lists run in parallel: index 0 holds the command and the text of the first link,
    // index 1 those of the second.
    EXPECT_EQ(button->commands, (QStringList{"ask 掌柜 about 客房", "ask 掌柜 about 酒"}));
    EXPECT_EQ(button->clickableTexts, (QStringList{"客房", "酒"}));
    EXPECT_EQ(label->plainText(), QStringLiteral("客房、酒"));

    // The id is the bare command here, and its spaces belong to it.
    const std::optional<QPointF> wine = label->LinkCenterOnScreen("ask 掌柜 about 酒");
    ASSERT_TRUE(wine.has_value());
    events->Tap(*wine);
    Step();
    EXPECT_EQ(debug->Count(QStringLiteral("执行指令：ask 掌柜 about 酒")), 1);
    EXPECT_TRUE(Stray().isEmpty());
}

} // namespace
