/*
 * Feeds oversized, malformed or repeated server messages to the play screen and checks that its
 * controls can still be seen, reached and used. A test usually serves a message, looks up the
 * popup or panel it produced, measures its controls against the safe area, taps or drags them, and
 * then compares the lines the server received. That list grows from the end of the set-up, so an
 * exact match also proves that nothing else was sent. The Reach tests run on two screen shapes;
 * the others use the whole screen.
 */
#include "app/PlayScreenFixture.h"
#include "logview/LogTypeManager.h"
#include "net/handlers/Handler弹窗1.h"
#include "panels/SkillPageManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "popups/DialogPrefabController.h"
#include "popups/NavigationDialog.h"
#include "popups/Popup.h"
#include "widgets/Dialog007Controller.h"
#include "widgets/MainNavigationBar.h"
#include "widgets/MapNavigator.h"
#include "widgets/NPCListItem.h"
#include "widgets/NPCManager.h"

#include <QJsonArray>

namespace {

using Manager::Factories::Handlers::Handler弹窗1;
using Platform::ScreenObject;

// The live children of a container, in order.
std::vector<ScreenObject *> Live(ScreenObject *container)
{
    // A null container gives an empty list. Objects waiting to be destroyed can still be among the
    // children, so they are skipped; otherwise counts taken right after a rebuild would include
    // old controls.
    std::vector<ScreenObject *> out;
    if (container) {
        for (const auto &child : container->Children()) {
            if (!child->IsPendingDestroy() && child->ActiveSelf()) {
                out.push_back(child.get());
            }
        }
    }
    return out;
}

Platform::RichTextLabel *LabelOf(ScreenObject *object)
{
    // Inactive labels are searched too, so the result may be one that is not shown. A null object
    // gives null, which the caller has to check.
    return object ? object->GetComponentInChildren<Platform::RichTextLabel>(
               Platform::IncludeInactive::Yes)
                  : nullptr;
}

// `count` lines of text joined with the server's line break.
QString TallText(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        lines << QStringLiteral("第%1行：说书人拍案道，那一年江湖风雨飘摇。").arg(i);
    }
    // The break stands only between lines: 60 lines are joined by 59 of them.
    return lines.join(QStringLiteral("$br#"));
}

// A one-line caption fits its box at the size it is drawn; a caption too long even at the
// least size is drawn at that size and cut with an ellipsis.
void ExpectCaptionFits(Platform::RichTextLabel *label, double minimum, const char *what)
{
    // A failed assertion leaves only this helper; the calling test goes on with its next
    // statement.
    ASSERT_NE(label, nullptr) << what;
    Platform::Canvas::ForceUpdateCanvases();
    const double shown = label->shownFontSize();
    EXPECT_GE(shown, minimum) << what;
    EXPECT_LE(shown, label->fontSize()) << what;
    // The label itself may be shrunk or cut, so its natural width is measured on a scratch label
    // with the same text and drawn size but no wrapping.
    ScreenObject *scratch = ScreenObject::Create(QStringLiteral("Measure"));
    auto *probe = scratch->AddComponent<Platform::RichTextLabel>();
    probe->SetEnableWordWrapping(false);
    probe->SetFontSize(shown);
    probe->SetText(label->text());
    const double wanted = probe->preferredWidth();
    // Destroyed at once, so the scratch object is gone before the test looks at the scene again.
    Platform::Engine::Current().DestroyImmediate(scratch);
    const Platform::RichTextLabel::Margins margins = label->margins();
    const double box = Platform::RectUtility::Size(label->gameObject()).width() - margins.left
                       - margins.right;
    // One unit of slack absorbs rounding. With a least size of 22, a caption that needs 400 in a
    // box of 300 passes only if it is drawn at 22 with an ellipsis; one that fits may have any
    // size from 22 to its set size.
    if (wanted > box + 1) {
        EXPECT_EQ(shown, minimum) << what << ": cut before it reached the least size";
        EXPECT_EQ(label->overflowMode(), Platform::RichTextLabel::Overflow::Ellipsis) << what;
    }
}

struct Screen
{
    const char *name;
    QRectF safeArea; // screen pixels, y up; empty: the whole screen
};

// The whole phone screen, and one with a notch above and a gesture bar below.
const Screen kScreens[] = {{"full", QRectF()}, {"notched", QRectF(0, 96, 1080, 1720)}};

class Reach : public PlayScreenFixture, public ::testing::WithParamInterface<Screen>
{
protected:
    // Replaces the fixture's set-up so that the safe area is in place before the scene loads. The
    // notched one runs from y 96 to 96 + 1720 = 1816, which leaves 96 pixels below and 1920 - 1816
    // = 104 above.
    void SetUp() override { Start(GetParam().safeArea); }
    [[nodiscard]] QString ShotName(const char *what) const
    {
        // The screen's name is part of the file name, so the two runs of a test don't overwrite
        // each other's picture.
        return QStringLiteral("reach-%1-%2.png").arg(QLatin1String(what), GetParam().name);
    }
};

// A card whose text is sixty lines long: the card keeps to the safe area, its two close
// buttons stay in reach, the text scrolls inside its body to the last line, and a tap on a close
// button closes it.
TEST_P(Reach, TallCardScrollsInsideAndKeepsItsCloseButtons)
{
    Serve(Message("007", TallText(60)));
    ScreenObject *popup = Popup("007");
    ASSERT_NE(popup, nullptr);
    auto *card = popup->GetComponent<Dialog007Controller>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(InsideSafeArea(popup));
    ScreenObject *topClose = card->closeButton->gameObject();
    ScreenObject *footClose = card->closeButtonPrefab->gameObject();
    EXPECT_TRUE(Reachable(topClose));
    EXPECT_TRUE(Reachable(footClose));
    Platform::ScrollRect *body = card->bodyScroll.Get();
    ASSERT_NE(body, nullptr);
    // Makes sure there is something to scroll; without it the loop below could end at once and
    // prove nothing.
    EXPECT_GT(Platform::RectUtility::Size(body->content()).height(),
              Platform::RectUtility::Size(body->gameObject()).height())
        << "the text is taller than the card's body";
    Shot(ShotName("tall-card"));

    const QRectF view = Platform::RectUtility::ScreenRect(body->gameObject());
    // Position 0 is the end of the text. With y up, bottom() is the upper edge on screen: each
    // drag starts at 0.8 of the view's height and moves up by 0.6 of it, pulling the text along.
    // Twenty drags are the limit, so text that does not move fails the test instead of hanging it.
    for (int i = 0; i < 20 && body->verticalNormalizedPosition() > 0.001; ++i) {
        Drag(QPointF(view.center().x(), view.bottom() - view.height() * 0.2),
             QPointF(0, view.height() * 0.6));
    }
    EXPECT_LT(body->verticalNormalizedPosition(), 0.001) << "the last line can be reached";
    EXPECT_TRUE(Reachable(footClose));

    Tap(footClose);
    Step(40);
    EXPECT_EQ(Popup("007"), nullptr);
    // Closing is the client's own affair: no command may go to the server.
    EXPECT_TRUE(Received().isEmpty());
}

// The quick dialog of "弹窗1" with a sixty-line title: the panel keeps to the safe area, the
// server's buttons and its "关闭" stay in reach, the title scrolls inside, and "关闭" closes it.
TEST_P(Reach, TallQuickDialogKeepsEveryButtonInReach)
{
    Serve(QJsonObject{
        {"code", "弹窗1"},
        {"data",
         QJsonObject{{"title", TallText(60)},
                     {"buttons",
                      QJsonArray{QJsonObject{{"command", "buy 1"}, {"name", "买一份"}},
                                 QJsonObject{{"command", "buy 2"}, {"name", "买两份"}}}}}}});
    ScreenObject *popup = Popup(Handler弹窗1::POPUP_KEY);
    ASSERT_NE(popup, nullptr);
    auto *dialog = popup->GetComponent<DialogPrefabController>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(InsideSafeArea(dialog->mainPanel.Get()));
    const std::vector<ScreenObject *> buttons = Live(dialog->buttonContainer.Get());
    // Two buttons come from the server and the dialog adds its own "关闭", which makes three.
    ASSERT_EQ(buttons.size(), 3u);
    for (ScreenObject *button : buttons) {
        EXPECT_TRUE(Reachable(button)) << LabelOf(button)->plainText().toStdString();
        ExpectCaptionFits(LabelOf(button), PopupTemplates::kMinCaptionFont, "dialog button");
    }
    ScreenObject *message = dialog->messageView.Get();
    ASSERT_NE(message, nullptr);
    // The text object has to be taller than the view that shows it, or the title would not need to
    // scroll.
    EXPECT_GT(Platform::RectUtility::Size(dialog->contentText->gameObject()).height(),
              Platform::RectUtility::Size(message).height())
        << "the title scrolls inside the dialog";
    Shot(ShotName("tall-dialog"));

    // The added close button follows the server's two in child order, hence index 2.
    Tap(buttons[2]); // "关闭"
    Step(40);
    EXPECT_EQ(Popup(Handler弹窗1::POPUP_KEY), nullptr);
    EXPECT_TRUE(Received().isEmpty());
}

// Eighty navigation entries: the dialog keeps to the safe area and its close button stays in
// reach above the grid, which scrolls until the last entry can be tapped; the tap sends it.
TEST_P(Reach, EightyNavigationEntriesScrollBelowTheCloseButton)
{
    QJsonArray entries;
    for (int i = 1; i <= 80; ++i) {
        // Entry i is labelled and numbered from 1, so items[79] further down is the eightieth and
        // sends "goto 80".
        entries.append(QJsonObject{{"text", QStringLiteral("第%1处").arg(i)},
                                   {"cmd", QStringLiteral("goto %1").arg(i)}});
    }
    // The dialog's title and entries sit in a second "data" object inside the first; the
    // unreadable payloads below leave out or replace just these levels.
    Serve(QJsonObject{
        {"code", "导航弹窗"},
        {"data",
         QJsonObject{{"data", QJsonObject{{"title", "扬州城"}, {"context", entries}}}}}});
    ScreenObject *popup = Popup(NavigationDialog::POPUP_KEY);
    ASSERT_NE(popup, nullptr);
    auto *dialog = popup->GetComponent<NavigationDialog>();
    EXPECT_TRUE(InsideSafeArea(popup));
    const std::vector<ScreenObject *> items = Live(dialog->contentContainer.Get());
    ASSERT_EQ(items.size(), 80u);
    const std::vector<ScreenObject *> closers = Live(dialog->buttonContainer.Get());
    ASSERT_EQ(closers.size(), 1u);
    EXPECT_TRUE(Reachable(closers[0]));
    EXPECT_TRUE(Reachable(items[0]));
    EXPECT_FALSE(Reachable(items[79])) << "the last entry lies below the fold at first";
    Shot(ShotName("navigation-80"));

    // The container holds all the entries and moves when scrolled; its parent is the fixed view
    // over which the finger has to drag.
    ScreenObject *view = dialog->contentContainer->Parent();
    // The result must be above 0: 0 would mean that the entry was in reach without scrolling, and
    // -1 that 40 drags did not bring it there.
    EXPECT_GT(DragUntilReachable(view, items[79]), 0);
    EXPECT_TRUE(Reachable(closers[0])) << "scrolling the grid never hides the close button";
    Tap(items[79]);
    // Exactly one line: the drags that began on other entries have sent nothing.
    EXPECT_EQ(Received(), QStringList{"goto 80"});
    // Unlike a tab, an entry also closes the dialog once it is tapped.
    Step(40);
    EXPECT_EQ(Popup(NavigationDialog::POPUP_KEY), nullptr);
}

// A wide payload: twelve tabs and an entry whose label is longer than the dialog is wide. The
// entry keeps to the dialog with its label shrunk and cut, and the tabs scroll sideways until
// the last can be tapped; switching to it sends its command and leaves the dialog open.
TEST_P(Reach, WideNavigationPayloadKeepsToTheDialog)
{
    QJsonArray tabs;
    for (int i = 1; i <= 12; ++i) {
        tabs.append(QJsonObject{{"text", QStringLiteral("区域%1").arg(i)},
                                {"cmd", QStringLiteral("area %1").arg(i)}});
    }
    const QString wide = QStringLiteral("自扬州西门出城沿官道一路向西直抵长安城东门外的灞桥驿站再往前便是");
    // The same long text serves as title and as first entry, so both have to shrink or be cut; the
    // second entry is short and checks the ordinary case beside it.
    Serve(QJsonObject{
        {"code", "导航弹窗"},
        {"data",
         QJsonObject{{"toggle", tabs},
                     {"is_cmd", "area 1"},
                     {"data",
                      QJsonObject{{"title", wide},
                                  {"context",
                                   QJsonArray{QJsonObject{{"text", wide}, {"cmd", "go far"}},
                                              QJsonObject{{"text", "客栈"},
                                                          {"cmd", "go inn"}}}}}}}}});
    ScreenObject *popup = Popup(NavigationDialog::POPUP_KEY);
    ASSERT_NE(popup, nullptr);
    auto *dialog = popup->GetComponent<NavigationDialog>();
    const std::vector<ScreenObject *> items = Live(dialog->contentContainer.Get());
    ASSERT_EQ(items.size(), 2u);
    for (ScreenObject *item : items) {
        EXPECT_TRUE(Reachable(item));
        ExpectCaptionFits(LabelOf(item), PopupTemplates::kMinCaptionFont, "entry");
    }
    // The title has its own least size, 28, apart from the one used for captions.
    ExpectCaptionFits(dialog->titleText.Get(), 28, "title");
    const std::vector<ScreenObject *> tabObjects = Live(dialog->toggleContainer.Get());
    ASSERT_EQ(tabObjects.size(), 12u);
    EXPECT_TRUE(Reachable(tabObjects[0]));
    EXPECT_FALSE(Reachable(tabObjects[11]));
    Shot(ShotName("navigation-wide"));

    ScreenObject *strip = dialog->toggleContainer->Parent();
    int drags = 0;
    // DragUntilReachable only drags upwards, so the sideways drags are made here. Each starts a
    // fifth of the width from the right edge and ends a fifth from the left, and the loop gives up
    // after 20.
    for (; drags < 20 && !Reachable(tabObjects[11]); ++drags) {
        const QRectF rect = Platform::RectUtility::ScreenRect(strip);
        Drag(QPointF(rect.right() - rect.width() * 0.2, rect.center().y()),
             QPointF(-rect.width() * 0.6, 0));
    }
    EXPECT_TRUE(Reachable(tabObjects[11]));
    EXPECT_TRUE(Received().isEmpty()) << "dragging the strip switches no tab";
    Tap(tabObjects[11]);
    // Tab 1 was the current one and sent nothing; only the tap on the twelfth sends a command.
    EXPECT_EQ(Received(), QStringList{"area 12"});
    EXPECT_NE(Popup(NavigationDialog::POPUP_KEY), nullptr);
}

// Eight exits that are no compass direction: the extra column shows the first ones, and the
// sixth to the eighth are reached by dragging the column; each label fits its button.
TEST_P(Reach, EightExtraExitsAreReachedByDraggingTheirColumn)
{
    QStringList exits;
    const QStringList labels = {"通往北方官道的大路", "小巷", "客栈后院的柴房", "钱庄",
                                "当铺", "城隍庙前的石阶", "码头", "渡口边的芦苇荡"};
    for (int i = 0; i < labels.size(); ++i) {
        // Each name is wrapped in terminal colour codes, so the first exit is sent as "path1:", a
        // colour code, the name and a reset. The codes must not end up in the caption's measured
        // width.
        exits << QStringLiteral("path%1:\x1b[1;32m%2\x1b[0m").arg(i + 1).arg(labels[i]);
    }
    exits << QStringLiteral("north:通往北方官道的大路");
    Serve(Message("003", exits.join(QStringLiteral("$zj#"))));
    MapNavigator *nav = MapNavigator::Instance();
    ASSERT_NE(nav, nullptr);
    // Nine exits are sent, but "north" goes to its compass button, which leaves eight for the
    // column.
    ASSERT_EQ(nav->activeSpecialExits.size(), 8u);
    std::vector<ScreenObject *> buttons;
    for (const auto &exit : nav->activeSpecialExits) {
        buttons.push_back(exit->root.Get());
        ExpectCaptionFits(exit->nameText.Get(), PopupTemplates::kMinCaptionFont, "extra exit");
    }
    // The compass button gets the same long name as the first extra exit, so the fitting is
    // checked there as well.
    ExpectCaptionFits(nav->northButton.nameText.Get(), PopupTemplates::kMinCaptionFont, "north");
    EXPECT_TRUE(Reachable(buttons[0]));
    EXPECT_FALSE(Reachable(buttons[7])) << "the column is shorter than eight exits";
    Shot(ShotName("extra-exits"));

    // As with the grid, the finger drags over the container's parent, which stays in place.
    ScreenObject *column = nav->specialExitsContainer->Parent();
    for (int i = 5; i < 8; ++i) {
        // Indices 5 to 7 are the sixth to the eighth exit. Each search goes on from where the last
        // one stopped, so 0 drags is a valid answer here and only -1 fails.
        EXPECT_GE(DragUntilReachable(column, buttons[std::size_t(i)]), 0) << i + 1;
    }
    Tap(buttons[7]);
    // What goes to the server is the part before the colon; the coloured name is for display only.
    EXPECT_EQ(Received(), QStringList{"path8"});
}

INSTANTIATE_TEST_SUITE_P(Screens,
                         Reach,
                         ::testing::ValuesIn(kScreens),
                         [](const auto &info) { return std::string(info.param.name); });

// Keeps the fixture's own set-up, with the whole screen as safe area, for the tests that need no
// notched variant.
class PlayScreen : public PlayScreenFixture
{
};

struct BadPayload
{
    const char *name;
    // The raw line as the server would send it, without the line end, which Serve adds.
    const char *line;
};

class UnreadablePayload : public PlayScreen, public ::testing::WithParamInterface<BadPayload>
{
};

// A dialog payload that cannot be read opens nothing and logs one error.
TEST_P(UnreadablePayload, OpensNothingAndLogsOneError)
{
    // Counted before and after, because the log collects messages from the whole test, set-up
    // included.
    const int before = Count(QStringLiteral("Error parsing dialog data: "));
    Serve(QString::fromUtf8(GetParam().line));
    EXPECT_EQ(Count(QStringLiteral("Error parsing dialog data: ")), before + 1);
    EXPECT_EQ(Popup(Handler弹窗1::POPUP_KEY), nullptr);
    EXPECT_EQ(Popup(NavigationDialog::POPUP_KEY), nullptr);
    // Also catches a popup that might have been opened under a key other than the two above.
    EXPECT_TRUE(PopupManger::Instance()->activePopups.empty());
}

// The cases go inwards level by level: "data" missing, "data" being text, the inner "data"
// missing, and the inner "data" being text.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    UnreadablePayload,
    ::testing::Values(BadPayload{"quick_no_data", R"({"code":"弹窗1","msg":"x"})"},
                      BadPayload{"quick_data_text", R"({"code":"弹窗1","data":"x"})"},
                      BadPayload{"navigation_no_data", R"({"code":"导航弹窗","msg":"x"})"},
                      BadPayload{"navigation_no_inner", R"({"code":"导航弹窗","data":{}})"},
                      BadPayload{"navigation_inner_text",
                                 R"({"code":"导航弹窗","data":{"data":"x"}})"}),
    [](const auto &info) { return std::string(info.param.name); });

// Back closes the window drawn on top first (the card in the cover container over the
// navigation dialog in the top one), then the next; with nothing open it does nothing. A focused
// input takes Escape for itself.
TEST_F(PlayScreen, BackClosesTheTopmostPopupAndThenNothing)
{
    Serve(QJsonObject{{"code", "导航弹窗"},
                      {"data",
                       QJsonObject{{"data",
                                    QJsonObject{{"title", "城内"},
                                                {"context",
                                                 QJsonArray{QJsonObject{{"text", "客栈"},
                                                                        {"cmd", "go inn"}}}}}}}}});
    // The "$txt#" in the command asks for typed text, which gives the card an input. The card
    // opened by "001" is kept under the key "007".
    Serve(Message("001", QStringLiteral("给他起个名字$zj#name $txt#")));
    ASSERT_NE(Popup(NavigationDialog::POPUP_KEY), nullptr);
    ScreenObject *card = Popup("007");
    ASSERT_NE(card, nullptr);
    Platform::EventSystem *events = Platform::EventSystem::current();

    auto *input = card->GetComponent<Dialog007Controller>()->inputField.Get();
    Tap(input->gameObject());
    // Without focus the first Escape would close the card, and the check after it would test
    // something else.
    ASSERT_TRUE(input->isFocused());
    events->SendKey(Qt::Key_Escape);
    Step(2);
    EXPECT_NE(Popup("007"), nullptr) << "Escape in a focused input only ends the typing";

    // The input has given up its focus, so this second Escape reaches the card and leaves the
    // navigation dialog below it open.
    events->SendKey(Qt::Key_Escape);
    Step(2);
    EXPECT_EQ(Popup("007"), nullptr);
    EXPECT_NE(Popup(NavigationDialog::POPUP_KEY), nullptr);

    events->SendKey(Qt::Key_Back); // Android's back key
    Step(2);
    EXPECT_EQ(Popup(NavigationDialog::POPUP_KEY), nullptr);
    // The popups can no longer be found by key at this point; the extra frames give their objects
    // time to leave the two containers.
    Step(40);
    EXPECT_TRUE(Live(Find(QStringLiteral("Canvas/SafeArea/Body/MainPlay/CoverPlan"))).empty());
    EXPECT_TRUE(Live(Find(QStringLiteral("Canvas/SafeArea/Body/MainPlay/TopPlan"))).empty());

    events->SendKey(Qt::Key_Escape);
    Step(2);
    // With no window left, Escape must not leave the scene, send a command or take the map panel
    // down.
    EXPECT_EQ(engine->ActiveSceneName(), QString::fromLatin1(HomeScene::kSceneName));
    EXPECT_TRUE(Received().isEmpty());
    EXPECT_NE(MapNavigator::Instance(), nullptr);
}

// Notices that come together stack, newest at the bottom, each whole and apart from the others.
TEST_F(PlayScreen, ToastsStackNewestAtTheBottom)
{
    const QStringList notices = {QStringLiteral("你的内力不足！"),
                                 QStringLiteral("这里不准打架。"),
                                 QStringLiteral("你身上带的东西太多了，再也拿不动了，先放下"
                                                "一些再来吧，行走江湖，轻装为上。")};
    for (const QString &notice : notices) {
        // Two frames instead of the usual 40 bring the notices close together, so the first is
        // still on screen when the third arrives.
        Serve(Message("405", notice), 2);
    }
    std::vector<ScreenObject *> toasts;
    // Toasts hang directly under the canvas beside other objects, so they are picked by name.
    // Child order puts the oldest first, on which the index comparisons below rely.
    for (ScreenObject *child : Live(Find(QStringLiteral("Canvas")))) {
        if (child->Name() == QLatin1String(PopupTemplates::kToast)) {
            toasts.push_back(child);
        }
    }
    ASSERT_EQ(toasts.size(), 3u);
    Platform::Canvas::ForceUpdateCanvases();
    for (std::size_t i = 0; i < toasts.size(); ++i) {
        const QRectF rect = Platform::RectUtility::ScreenRect(toasts[i]);
        EXPECT_TRUE(SafeArea().contains(rect)) << i;
        auto *label = LabelOf(toasts[i]);
        // The third notice is long enough to need wrapping: the height its text asks for must not
        // exceed the label's box by more than one unit of rounding.
        EXPECT_LE(label->preferredHeight(),
                  Platform::RectUtility::Size(label->gameObject()).height() + 1)
            << "every line of toast " << i << " shows";
        // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2 and 1 with 2.
        for (std::size_t j = i + 1; j < toasts.size(); ++j) {
            const QRectF newer = Platform::RectUtility::ScreenRect(toasts[j]);
            EXPECT_FALSE(rect.intersects(newer)) << i << " and " << j;
            // With y up, top() holds the smaller y, so the lower toast has the smaller value.
            EXPECT_LT(newer.top(), rect.top()) << "toast " << j << " is newer, so lower";
        }
    }
    Shot(QStringLiteral("toasts.png"));
}

// The log's "地图描述" switch hides the map text at the top of the exits, whose compass takes
// the room, and shows it again.
TEST_F(PlayScreen, MapDescriptionSwitchHidesAndShowsTheMapText)
{
    // The literal is split after the escape character because a hex escape takes in every hex
    // digit that follows: written in one piece, "\x1b004" would be read as a single number.
    Serve(QStringLiteral("\x1b") + QStringLiteral("004【扬州】北：北大街  南：南大街"), 4);
    MapNavigator *nav = MapNavigator::Instance();
    ASSERT_NE(nav, nullptr);
    ScreenObject *mapText = nav->mapinfoText->gameObject();
    // The compass has no field of its own here; it is reached as the parent of the north button.
    ScreenObject *compass = nav->northButton.root->Parent();
    ScreenObject *button = LogTypeManager::Instance()->showMapDescriptionBtn->gameObject();
    ASSERT_TRUE(Reachable(button));
    ASSERT_TRUE(mapText->ActiveInHierarchy());
    Platform::Canvas::ForceUpdateCanvases();
    // Kept for two comparisons: the compass must be taller while the text is hidden and exactly
    // this tall again afterwards.
    const double shownHeight = Platform::RectUtility::Size(compass).height();

    Tap(button);
    EXPECT_FALSE(mapText->ActiveInHierarchy());
    // The switch's own caption has to follow its state, or a player could not tell which way it is
    // set.
    EXPECT_EQ(LabelOf(button)->text(), QString::fromUtf8(LogTypeManager::MAP_DESCRIPTION_HIDDEN));
    Platform::Canvas::ForceUpdateCanvases();
    EXPECT_GT(Platform::RectUtility::Size(compass).height(), shownHeight);
    EXPECT_TRUE(InsideSafeArea(compass));

    Tap(button);
    EXPECT_TRUE(mapText->ActiveInHierarchy());
    EXPECT_EQ(LabelOf(button)->text(), QString::fromUtf8(LogTypeManager::MAP_DESCRIPTION_SHOWN));
    Platform::Canvas::ForceUpdateCanvases();
    // Compared as equal and not merely close: a switch there and back must not leave the layout
    // shifted.
    EXPECT_DOUBLE_EQ(Platform::RectUtility::Size(compass).height(), shownHeight);
}

// Long names of people and the tab captions fit their rows and tabs.
TEST_F(PlayScreen, PeopleNamesAndTabCaptionsFit)
{
    Serve(QJsonObject{{"code", "world_object_button"},
                      {"data",
                       QJsonArray{QJsonObject{{"name", "铁掌帮帮主座下第一护法长老"},
                                              {"cmd", "look elder"},
                                              {"type", "npc"}},
                                  QJsonObject{{"name", "店小二"},
                                              {"cmd", "look waiter"},
                                              {"type", "npc"}}}}},
          4);
    NPCManager *people = NPCManager::Instance();
    ASSERT_EQ(people->activeNpcItems.size(), 2u);
    for (const auto &row : people->activeNpcItems) {
        // People's names may shrink to 22 and tab captions only to 26, so the two loops use
        // different limits.
        ExpectCaptionFits(row->nameText.Get(), 22, "person");
        EXPECT_TRUE(Reachable(row->gameObject()));
    }
    for (const auto &tab : MainNavigationBar::Instance()->GetTabItems()) {
        ExpectCaptionFits(tab.text.Get(), 26, "tab");
        EXPECT_TRUE(Reachable(tab.toggle->gameObject()));
    }
}

// A health bar shown by "022" stays when another arrival re-lays the rows, for the person
// still there; the room change drops it.
TEST_F(PlayScreen, HealthBarsSurviveAnArrival)
{
    Serve(QJsonObject{{"code", "world_object_button"},
                      {"data",
                       QJsonArray{QJsonObject{{"name", "木人"}, {"cmd", "look muren"},
                                              {"type", "npc"}}}}},
          2);
    // The part before "$zj#" is the person's command, which picks out the row; the three numbers
    // after it are the health values.
    Serve(Message("022", QStringLiteral("look muren$zj#500:800:1000")), 2);
    Serve(QJsonObject{{"code", "world_object_button"},
                      {"data",
                       QJsonArray{QJsonObject{{"name", "石破天"}, {"cmd", "look_player 石破天"},
                                              {"type", "player"}}}}},
          2);
    NPCManager *people = NPCManager::Instance();
    // The second message adds a row to the first instead of replacing it, so both people are
    // listed.
    ASSERT_EQ(people->activeNpcItems.size(), 2u);
    NPCListItem *muren = people->activeNpcItems[0].Get();
    ASSERT_EQ(muren->currentData->cmd, QStringLiteral("look muren"));
    EXPECT_TRUE(muren->hpBar->ActiveInHierarchy());
    // The first bar is measured against the last number: 500 / 1000 gives half of the full width,
    // where 500 / 800 would give 0.625.
    EXPECT_NEAR(Platform::RectUtility::Size(muren->hpBarFirst->gameObject()).width(),
                0.5 * muren->maxHpWidth,
                0.5);
    // Only the value that reaches a thousand is shortened: 500 and 800 stay as they are and 1000
    // becomes 1.00k.
    EXPECT_EQ(muren->hpText->plainText(), QStringLiteral("500/800/1.00k"));
    // The newcomer was never given any health, so the first person's bar must not show up on this
    // row.
    EXPECT_FALSE(people->activeNpcItems[1]->hpBar->ActiveInHierarchy());

    Serve(Message("002", QStringLiteral("北大街")), 2);
    Serve(QJsonObject{{"code", "world_object_button"},
                      {"data",
                       QJsonArray{QJsonObject{{"name", "木人"}, {"cmd", "look muren"},
                                              {"type", "npc"}}}}},
          2);
    // The same person with the same command comes back, so a health record kept by command would
    // show the bar again if the room change had not dropped it.
    ASSERT_EQ(people->activeNpcItems.size(), 1u);
    EXPECT_FALSE(people->activeNpcItems[0]->hpBar->ActiveInHierarchy())
        << "a new room starts without old health";
}

// An option that opens a sub-menu shows it once however often it is tapped.
TEST_F(PlayScreen, SubMenuIsReplacedOnEveryTap)
{
    Serve(Message("007", QStringLiteral("说书人")));
    // The "009" message adds one option to the open card, and the escape followed by 020 marks its
    // sub-menu: name and command pairs parted by "$z2#". This literal too is split so that the
    // digits stay out of the hex escape.
    Serve(Message("009",
                  QStringLiteral("打听:\x1b"
                                 "020打听身世|ask about yupei$z2#打听武馆|ask about wuguan")),
          4);
    auto *card = Popup("007")->GetComponent<Dialog007Controller>();
    ScreenObject *option = Live(card->buttonContainer009.Get()).at(0);
    for (int tap = 0; tap < 3; ++tap) {
        Tap(option);
        const std::vector<ScreenObject *> shown = Live(card->buttonContainer020.Get());
        // Two entries and the added "返回" make three. If a tap added to the old sub-menu, the
        // second one would show six.
        ASSERT_EQ(shown.size(), 3u) << "tap " << tap + 1;
        EXPECT_EQ(LabelOf(shown[2])->plainText(), QStringLiteral("返回"));
        for (ScreenObject *button : shown) {
            EXPECT_TRUE(Reachable(button));
        }
    }
    // Opening a sub-menu happens wholly in the client; only its entries carry commands.
    EXPECT_TRUE(Received().isEmpty());
}

// A tap on the skill page already shown keeps it chosen; another page's tab asks for that page.
TEST_F(PlayScreen, ASkillPageStaysChosen)
{
    const QJsonArray toggles{QJsonObject{{"text", "基本"}, {"cmd", "skills base"}},
                             QJsonObject{{"text", "特殊"}, {"cmd", "skills special"}}};
    Serve(QJsonObject{{"code", "skills_popup"},
                      {"data",
                       QJsonObject{{"toggle", toggles},
                                   {"is_cmd", "skills base"},
                                   {"data", QJsonObject{{"title", "基本武功"},
                                                        {"context", QJsonArray{}}}}}}});
    ScreenObject *popup = Popup(SkillPageManager::POPUP_KEY);
    ASSERT_NE(popup, nullptr);
    auto *panel = popup->GetComponent<SkillPageManager>();
    const std::vector<ScreenObject *> tabs = Live(panel->navigationPanel.Get());
    ASSERT_EQ(tabs.size(), 2u);
    // Reads the toggles anew on each call, so the states before and after a tap can be compared as
    // whole lists: exactly one may be on.
    auto on = [&] {
        QList<bool> states;
        for (ScreenObject *tab : tabs) {
            states << tab->GetComponent<Platform::Toggle>()->isOn();
        }
        return states;
    };
    ASSERT_EQ(on(), (QList<bool>{true, false}));
    Tap(tabs[0]);
    EXPECT_EQ(on(), (QList<bool>{true, false})) << "the page shown stays chosen";
    EXPECT_TRUE(Received().isEmpty());
    Tap(tabs[1]);
    // The choice moves at once: the test server has sent no answer to the request.
    EXPECT_EQ(on(), (QList<bool>{false, true}));
    EXPECT_EQ(Received(), QStringList{"skills special"});
}

} // namespace
