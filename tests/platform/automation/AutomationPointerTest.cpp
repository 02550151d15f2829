/*
 * Checks the pointer and text commands of AutomationChannel (tap, tap_link, type and drag) against
 * a small UI scene. A command resolves its path to an object, the resulting input travels through
 * the EventSystem, and small handler components on the targets record what arrived. Tests compare
 * those records with the JSON reply, so a reply of ok alone is not taken as proof. The fixture
 * steps one frame after building the scene, which is why frame counts are measured as differences.
 */
#include "platform/automation/AutomationChannel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace Platform;

// Receives what a text input would: composition, committed text and keys.
class TextSink final : public Component, public IKeyInputHandler
{
public:
    QString text;
    bool submitted = false;
    void OnKey(KeyEventData &eventData) override
    {
        // Latches on the first Return, so keys that follow cannot clear it.
        submitted = submitted || eventData.key == Qt::Key_Return;
    }
    // The order is what matters: the preedit check looks at the text before this call's commit is
    // added. A preedit that comes while text is empty sets composedBeforeCommit to true, and one
    // that comes after a commit sets it back to false.
    void OnInputMethod(const QString &preedit, const QString &commit) override
    {
        if (!preedit.isEmpty()) {
            composedBeforeCommit = text.isEmpty();
        }
        text += commit;
    }
    bool composedBeforeCommit = false;
};

// Records the drag it receives, as a scroll view would.
class DragSink final : public Component,
                       public IBeginDragHandler,
                       public IDragHandler,
                       public IEndDragHandler
{
public:
    QPointF moved;
    bool began = false;
    bool ended = false;
    void OnBeginDrag(PointerEventData &) override { began = true; }
    // Sums the deltas, so the total can be compared with the dx and dy of the command however many
    // frames it was spread over.
    void OnDrag(PointerEventData &eventData) override { moved += eventData.delta; }
    void OnEndDrag(PointerEventData &) override { ended = true; }
};

// Reports the link under a tap, as the game's log view does.
class LinkTaps final : public Component, public IPointerClickHandler
{
public:
    QStringList links;
    // Needs a RichTextLabel on the same object, since the lookup result is used directly. A click
    // beside any link adds nothing to the list.
    void OnPointerClick(PointerEventData &eventData) override
    {
        if (auto id
            = gameObject()->GetComponent<RichTextLabel>()->LinkAtScreenPoint(eventData.position)) {
            links.append(*id);
        }
    }
};

// Builds one canvas with its targets at separate heights, except that Hidden and Cover share the
// position (0, 300) to test overlap. The component pointers are kept so that tests can read what
// each target received.
class AutomationPointer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the canvas is created, so that every test lays out from the same screen
        // state whatever ran before it.
        Screen::Reset();
        EventSystem::Ensure();
        canvasObject = ScreenObject::Create(QStringLiteral("Canvas"));
        canvasObject->AddComponent<Canvas>();
        ScreenObject *buttonObject = Make(QStringLiteral("OK"), QPointF(0, 600), QSizeF(300, 120));
        buttonObject->AddComponent<Image>();
        button = buttonObject->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });

        ScreenObject *cover = Make(QStringLiteral("Cover"), QPointF(0, 300), QSizeF(300, 120));
        // Cover has nothing but an Image, and that is enough for it to take the tap meant for
        // Hidden.
        cover->AddComponent<Image>();
        ScreenObject *hidden = Make(QStringLiteral("Hidden"), QPointF(0, 300), QSizeF(100, 50));
        // Needed because Hidden is created after Cover and would otherwise be the later sibling,
        // on top of it.
        hidden->SetSiblingIndex(0); // below the cover
        hidden->AddComponent<Image>();

        ScreenObject *text = Make(QStringLiteral("Log"), QPointF(0, 0), QSizeF(900, 200));
        auto *label = text->AddComponent<RichTextLabel>();
        // The visible text has plain characters before and between the two links, so a tap at the
        // wrong place in the label hits no link or the other one. The order north, south is also
        // the order in which the unknown-link error lists them.
        label->SetText(
            QStringLiteral("去<link=\"north\">北边</link>或者<link=\"south\">南边</link>"));
        linkTaps = text->AddComponent<LinkTaps>();

        ScreenObject *input = Make(QStringLiteral("Name"), QPointF(0, -300), QSizeF(600, 100));
        input->AddComponent<Image>();
        sink = input->AddComponent<TextSink>();

        ScreenObject *list = Make(QStringLiteral("List"), QPointF(0, -600), QSizeF(600, 300));
        list->AddComponent<Image>();
        drag = list->AddComponent<DragSink>();
        // Runs one frame on the finished scene before any command uses it. The frame counter is
        // therefore already past zero when a test body starts.
        engine.Step(1.0 / 60);
    }

    // Parents the object to canvasObject, which must exist by then. Position and size are in
    // canvas units, and siblings stack in the order of the calls.
    ScreenObject *Make(const QString &name, QPointF at, QSizeF size)
    {
        ScreenObject *object = ScreenObject::Create(name, canvasObject);
        object->rect.anchoredPosition = at;
        object->rect.sizeDelta = size;
        return object;
    }

    // Does not check that the reply parses: a broken one becomes an empty object, and the caller's
    // test of "ok" then fails.
    QJsonObject Command(const QByteArray &line)
    {
        return QJsonDocument::fromJson(channel.Execute(line)).object();
    }

    // Must stay above the channel, which is constructed with a reference to it. Members are
    // destroyed in reverse order, so the channel goes first.
    Engine engine;
    AutomationChannel channel{engine};
    ScreenObject *canvasObject = nullptr;
    Button *button = nullptr;
    LinkTaps *linkTaps = nullptr;
    TextSink *sink = nullptr;
    DragSink *drag = nullptr;
    int clicks = 0;
};

// Taps the same button twice, the second time with interaction off. That second tap is still
// answered with ok, because ok says that the tap was carried out and not that a control reacted.
TEST_F(AutomationPointer, TapClicksTheObjectThroughTheEventSystem)
{
    const QJsonObject reply = Command(R"({"op":"tap","path":"Canvas/OK"})");
    EXPECT_EQ(reply.value("ok"), QJsonValue(true)) << reply.value("error").toString().toStdString();
    EXPECT_EQ(reply.value("hit").toString(), QStringLiteral("Canvas/OK"));
    EXPECT_EQ(clicks, 1);

    button->SetInteractable(false);
    EXPECT_EQ(Command(R"({"op":"tap","path":"Canvas/OK"})").value("ok"), QJsonValue(true));
    EXPECT_EQ(clicks, 1) << "a control that is not interactable receives nothing";
}

// Hidden is 100 by 50 and lies wholly under the 300 by 120 Cover. The command succeeds all the
// same, so a script has to read "hit" to learn what was really tapped.
TEST_F(AutomationPointer, TapHitsWhatIsOnTopAndSaysSo)
{
    const QJsonObject reply = Command(R"({"op":"tap","path":"Canvas/Hidden"})");
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_EQ(reply.value("hit").toString(), QStringLiteral("Canvas/Cover"));
}

struct PointerError
{
    const char *name;
    const char *line;
    const char *error;
};

// TapInactive depends on the test switching OK off first. DragNoDelta gives dx without dy, and
// both are required. A drag refuses 0 frames, though step accepts it. ScreenshotNoFile reports the
// file although there is no presenter either, so the arguments are checked before the presenter.
const PointerError kPointerErrors[] = {
    {"TapNoPath", R"({"op":"tap"})", "missing path"},
    {"TapNoSuchPath", R"({"op":"tap","path":"Canvas/Nope"})", "no such path: Canvas/Nope"},
    {"TapInactive", R"({"op":"tap","path":"Canvas/OK"})", "object inactive: Canvas/OK"},
    {"LinkNotALabel", R"({"op":"tap_link","path":"Canvas/Name","link":"x"})", "not a label"},
    {"LinkUnknown",
     R"({"op":"tap_link","path":"Canvas/Log","link":"west"})",
     "no such link: west (shown: north, south)"},
    {"LinkMissing", R"({"op":"tap_link","path":"Canvas/Log"})", "missing link"},
    {"TypeIntoAButton", R"({"op":"type","path":"Canvas/Cover","text":"x"})", "not a text input"},
    {"TypeNoText", R"({"op":"type","path":"Canvas/Name"})", "missing text"},
    {"DragNoDelta", R"({"op":"drag","path":"Canvas/List","dx":3})", "bad dx, dy"},
    {"DragNoFrames",
     R"({"op":"drag","path":"Canvas/List","dx":0,"dy":0,"frames":0})",
     "bad frames"},
    {"DragFramesNotWhole",
     R"({"op":"drag","path":"Canvas/List","dx":0,"dy":0,"frames":1.5})",
     "bad frames"},
    {"ScreenshotWithoutPresenter", R"({"op":"screenshot","file":"/tmp/x.png"})", "no presenter"},
    {"ScreenshotNoFile", R"({"op":"screenshot"})", "missing file"},
};

// Adds the parameter through WithParamInterface, because AutomationPointer already derives from
// Test and TestWithParam would bring in a second Test base.
class AutomationPointerErrors : public AutomationPointer,
                                public ::testing::WithParamInterface<PointerError>
{
};

TEST_P(AutomationPointerErrors, NameWhatIsWrong)
{
    // Done for every row, though only TapInactive taps this button.
    canvasObject->Find(QStringLiteral("OK"))->SetActive(false);
    const QJsonObject reply = Command(GetParam().line);
    EXPECT_EQ(reply.value("ok"), QJsonValue(false));
    // Compares just the start of the message. strlen counts bytes while left() counts characters,
    // so the texts in the table must stay ASCII: a Chinese character is three bytes and would make
    // left() take too much.
    EXPECT_EQ(reply.value("error").toString().left(int(strlen(GetParam().error))),
              QString::fromUtf8(GetParam().error));
    EXPECT_EQ(clicks, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands,
                         AutomationPointerErrors,
                         ::testing::ValuesIn(kPointerErrors),
                         [](const auto &info) { return std::string(info.param.name); });

// Asks for the second link first. An implementation that always tapped the middle of the label, or
// its first link, could not produce this order.
TEST_F(AutomationPointer, TapLinkTapsTheLinksOwnCharacters)
{
    EXPECT_EQ(Command(R"({"op":"tap_link","path":"Canvas/Log","link":"south"})").value("ok"),
              QJsonValue(true));
    EXPECT_EQ(Command(R"({"op":"tap_link","path":"Canvas/Log","link":"north"})").value("ok"),
              QJsonValue(true));
    EXPECT_EQ(linkTaps->links, (QStringList{QStringLiteral("south"), QStringLiteral("north")}));
}

// The command does more than set text: it selects the input, sends a composition, commits the text
// and presses Return. The selection is still in place afterwards.
TEST_F(AutomationPointer, TypeSelectsTheInputCommitsTheTextAndSubmits)
{
    const QJsonObject reply = Command(R"({"op":"type","path":"Canvas/Name","text":"张三丰"})");
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_EQ(sink->text, QStringLiteral("张三丰"));
    EXPECT_TRUE(sink->composedBeforeCommit) << "composition first, as an input method does";
    EXPECT_TRUE(sink->submitted);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), sink->gameObject());
}

// Gives no frame count, so the drag must take exactly DRAG_FRAMES frames. The sideways check is
// strict because no part of the movement is horizontal.
TEST_F(AutomationPointer, DragMovesThePointerByCanvasUnitsOverFrames)
{
    const std::uint64_t before = engine.frameCount();
    const QJsonObject reply = Command(R"({"op":"drag","path":"Canvas/List","dx":0,"dy":200})");
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_TRUE(drag->began);
    EXPECT_TRUE(drag->ended);
    EXPECT_NEAR(drag->moved.y(), 200, 25) << "the drag threshold may take the first step";
    EXPECT_NEAR(drag->moved.x(), 0, 1e-9);
    EXPECT_EQ(engine.frameCount() - before, std::uint64_t(AutomationChannel::DRAG_FRAMES));
}

// A drag by nothing over many frames is a press held that long: no drag, and a click at the end
// because the pointer never left the control.
TEST_F(AutomationPointer, DragOfNothingHoldsThePressForItsFrames)
{
    const std::uint64_t before = engine.frameCount();
    // An explicit frame count replaces DRAG_FRAMES, and the 75 shows up both in the reply and in
    // the engine's counter.
    const QJsonObject reply
        = Command(R"({"op":"drag","path":"Canvas/OK","dx":0,"dy":0,"frames":75})");
    EXPECT_EQ(reply.value("ok"), QJsonValue(true));
    EXPECT_EQ(reply.value("frames").toInt(), 75);
    EXPECT_EQ(engine.frameCount() - before, 75u);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(drag->began);
}

} // namespace
