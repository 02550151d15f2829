#include "ChatFixture.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "text/AnsiToRichTextConverter.h"
#include "text/CustomTagProcessor.h"

#include <QDir>
#include <QImage>

namespace {

using Platform::EventSystem;

QString Line(int i)
{
    return QStringLiteral("<color=#FFD700>【闲聊】</color>张三：第%1句").arg(i);
}

Platform::ScrollRect &ScrollOf(ChatMessageList &list)
{
    return *list.scrollRect.Get();
}

// The strip keeps the newest 1000 lines: the 1001st drops the first, the content shrinks by the
// first line's height, and a view at the bottom still shows the newest line.
TEST_F(ChatFixture, StripKeepsTheNewestThousandLinesAndShowsTheNewest)
{
    LoadChatHome();
    // A long first line, so that its height differs from the others.
    strip->AddMessage(QStringLiteral("江湖风雨多，").repeated(40));
    for (int i = 1; i < 1000; ++i) {
        strip->AddMessage(Line(i));
    }
    Step();
    ASSERT_EQ(strip->GetInMemoryMessages().size(), 1000u);
    const float firstHeight = strip->GetInMemoryMessages().front().height;
    const float before = strip->ContentHeight();
    ASSERT_GT(firstHeight, strip->GetInMemoryMessages().back().height);

    strip->AddMessage(Line(1000));
    Step();
    ASSERT_EQ(strip->GetInMemoryMessages().size(), 1000u);
    EXPECT_EQ(strip->GetInMemoryMessages().front().message, Line(1));
    const float added = strip->GetInMemoryMessages().back().height;
    EXPECT_NEAR(strip->ContentHeight(), before - firstHeight + added, 0.01);
    EXPECT_NEAR(strip->messageContent->rect.sizeDelta.height(), strip->ContentHeight(), 0.01);
    EXPECT_EQ(strip->cumulativeHeights.size(), 1000u);
    EXPECT_NEAR(strip->cumulativeHeights.front(),
                strip->GetInMemoryMessages().front().height,
                0.01);
    EXPECT_NEAR(ScrollOf(*strip).verticalNormalizedPosition(), 0, 0.001);
    EXPECT_EQ(strip->LastShown(), 999);
    EXPECT_EQ(ShownTexts(*strip).back(), Line(1000));
    EXPECT_EQ(strip->RowCount(), ChatManager::MAX_DISPLAY_COUNT);
}

// Rows show consecutive lines, each at the foot of the one before it.
TEST_F(ChatFixture, RowsHangAtTheCumulativeHeights)
{
    LoadChatHome();
    for (int i = 0; i < 40; ++i) {
        strip->AddMessage(i % 7 == 0 ? QStringLiteral("长句").repeated(60) : Line(i));
    }
    Step();
    const int first = strip->FirstShown();
    const int last = strip->LastShown();
    ASSERT_LE(first, last);
    ASSERT_EQ(last, 39);
    int shown = 0;
    for (const auto &row : strip->reusableMessageItems) {
        if (!row->gameObject()->ActiveSelf()) {
            continue;
        }
        const int index = first + shown;
        const double top = index == 0 ? 0 : strip->cumulativeHeights[std::size_t(index - 1)];
        EXPECT_EQ(row->text(), strip->GetInMemoryMessages()[std::size_t(index)].message);
        EXPECT_NEAR(row->gameObject()->rect.anchoredPosition.y(), -top, 0.01);
        EXPECT_NEAR(row->gameObject()->rect.sizeDelta.height(),
                    strip->GetInMemoryMessages()[std::size_t(index)].height,
                    0.01);
        ++shown;
    }
    EXPECT_EQ(shown, last - first + 1);
    // Each height is the label's own height plus the gap.
    EXPECT_GT(strip->GetInMemoryMessages()[0].height,
              strip->GetInMemoryMessages()[1].height + ChatMessageList::MESSAGE_ITEM_SPACING);
}

// While the player drags the strip new lines do not move the view; after the drag ends at the
// bottom the rows show the newest line again.
TEST_F(ChatFixture, DraggingHoldsTheStripAndReleasingAtTheBottomRefreshes)
{
    LoadChatHome();
    for (int i = 0; i < 30; ++i) {
        strip->AddMessage(Line(i));
    }
    Step();
    EventSystem *events = EventSystem::current();
    // From the strip's top edge to its foot (screen y grows upwards): a pointer outside its
    // viewport does not drag it.
    const QRectF area = Platform::RectUtility::ScreenRect(strip->scrollRect->gameObject());
    const QPointF top(area.center().x(), area.bottom() - 4);
    const QPointF foot(area.center().x(), area.top() + 4);
    events->PointerDown(top);
    events->PointerMove(top - QPointF(0, 12));
    events->PointerMove(foot);
    Step();
    ASSERT_TRUE(strip->isUserScrolling);
    const QPointF held = strip->messageContent->rect.anchoredPosition;
    const int firstHeld = strip->FirstShown();
    ASSERT_LT(strip->LastShown(), 29);
    for (int i = 30; i < 35; ++i) {
        strip->AddMessage(Line(i));
        Step();
    }
    EXPECT_EQ(strip->messageContent->rect.anchoredPosition, held);
    EXPECT_EQ(strip->FirstShown(), firstHeld);

    // Back to the bottom (further than the strip's own height lets a pointer pull), then let go.
    events->PointerMove(top);
    ScrollOf(*strip).SetVerticalNormalizedPosition(0);
    Step();
    events->PointerUp(top);
    Step();
    EXPECT_FALSE(strip->isUserScrolling);
    EXPECT_LE(ScrollOf(*strip).verticalNormalizedPosition(), 0.01);
    EXPECT_EQ(strip->LastShown(), 34);
    EXPECT_EQ(ShownTexts(*strip).back(), Line(34));
    strip->AddMessage(Line(35));
    EXPECT_EQ(ShownTexts(*strip).back(), Line(35));
}

struct SendCase
{
    const char *name;
    bool panel; // typed in the chat panel instead of the bar
    const char *typed;
    QStringList sent;
    const char *debugLine; // a debug line expected, or nullptr
};

class ChatSend : public ChatFixture, public ::testing::WithParamInterface<SendCase>
{
};

// The bar trims and refuses blank text; the panel sends what was typed, spaces included.
TEST_P(ChatSend, SendsChatAndTheText)
{
    const SendCase &c = GetParam();
    LoadChatHome();
    const QString typed = QString::fromUtf8(c.typed);
    if (c.panel) {
        Tap(bar->chatButton->gameObject());
        Step(40); // the panel has grown to its size
        NewChatManager *panel = NewChatManager::Instance();
        ASSERT_NE(panel, nullptr);
        Type(panel->chatInput, typed);
        Tap(panel->sendButton->gameObject());
        EXPECT_EQ(panel->chatInput->text(), c.sent.isEmpty() ? typed : QString());
    } else {
        bar->SetInputGroupVisible(true);
        Step();
        Type(bar->chatInput, typed);
        Tap(bar->sendButton->gameObject());
        EXPECT_EQ(bar->chatInput->text(), c.sent.isEmpty() ? typed : QString());
        if (!c.sent.isEmpty()) {
            EXPECT_TRUE(bar->chatInput->isFocused());
        }
    }
    EXPECT_EQ(Received(), c.sent);
    if (c.debugLine) {
        EXPECT_TRUE(Logged(QString::fromUtf8(c.debugLine)));
    }
}

const SendCase kSends[] = {
    {"bar trims", false, "  你好 ", {"chat 你好"}, "发送聊天消息: 你好"},
    {"bar spaces only", false, "   ", {}, "聊天内容不能为空"},
    {"bar empty", false, "", {}, "聊天内容不能为空"},
    {"panel keeps spaces", true, "  ", {"chat   "}, nullptr},
    {"panel as typed", true, " 在吗 ", {"chat  在吗 "}, nullptr},
    {"panel empty", true, "", {}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Inputs, ChatSend, ::testing::ValuesIn(kSends), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

// Submitting the bar's input sends like its button; the caption follows the input group.
TEST_F(ChatFixture, BarSubmitSendsAndTheCaptionFollowsTheInputGroup)
{
    LoadChatHome();
    EXPECT_FALSE(bar->IsInputGroupVisible());
    EXPECT_EQ(bar->chatButtonText->text(), QStringLiteral("聊天"));
    bar->SetInputGroupVisible(true);
    EXPECT_TRUE(bar->IsInputGroupVisible());
    EXPECT_EQ(bar->chatButtonText->text(), QStringLiteral("收起"));
    EXPECT_TRUE(bar->chatInput->isFocused());
    Type(bar->chatInput, QStringLiteral("客官里边请"));
    Platform::EventSystem::current()->SendKey(Qt::Key_Return);
    Step();
    EXPECT_EQ(Received(), QStringList{QStringLiteral("chat 客官里边请")});
    bar->SetInputGroupVisible(false);
    EXPECT_EQ(bar->chatButtonText->text(), QStringLiteral("聊天"));
}

// The chat button opens the chat panel with the strip's lines; the two skill buttons send
// "zhaoshi" and open the automatic-casting screen.
TEST_F(ChatFixture, BarButtonsOpenThePanelsAndSendTheSkillCommand)
{
    LoadChatHome();
    strip->AddMessage(Line(1));
    strip->AddMessage(Line(2));
    Tap(bar->chatButton->gameObject());
    PopupManger *popups = PopupManger::Instance();
    ASSERT_TRUE(popups->IsPopupOpen(QString::fromUtf8(NewChatManager::POPUP_KEY)));
    NewChatManager *panel = NewChatManager::Instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->gameObject()->Parent(), mainPlan);
    EXPECT_EQ(Messages(*panel), (QStringList{Line(1), Line(2)}));
    Step(40);
    EXPECT_EQ(ShownTexts(*panel), (QStringList{Line(1), Line(2)}));

    Tap(bar->assembleSkillButton->gameObject());
    EXPECT_EQ(Received(), QStringList{QStringLiteral("zhaoshi")});
    Tap(bar->assembleAutoSkillButton->gameObject());
    EXPECT_TRUE(popups->IsPopupOpen(QString::fromUtf8(ChatInputComponent::AUTO_SKILL_PANEL)));

    // The panel's own close button closes it by its key.
    Tap(bar->chatButton->gameObject());
    Step(40);
    panel = NewChatManager::Instance();
    ASSERT_NE(panel, nullptr);
    Tap(panel->closeButton->gameObject());
    EXPECT_FALSE(popups->IsPopupOpen(QString::fromUtf8(NewChatManager::POPUP_KEY)));
}

// Opening the chat panel again while it is open replaces it: the newer panel is the one that
// stays, with the lines, after the container closes the older one.
TEST_F(ChatFixture, ReopeningThePanelKeepsTheNewOne)
{
    LoadChatHome();
    strip->AddMessage(Line(1));
    Tap(bar->chatButton->gameObject());
    NewChatManager *first = NewChatManager::Instance();
    Tap(bar->chatButton->gameObject());
    NewChatManager *second = NewChatManager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    Step(60);
    ASSERT_EQ(NewChatManager::Instance(), second);
    PopupManger *popups = PopupManger::Instance();
    EXPECT_EQ(popups->GetPopupByKey(QString::fromUtf8(NewChatManager::POPUP_KEY)),
              second->gameObject());
    EXPECT_EQ(Messages(*second), QStringList{Line(1)});
}

struct SkillCase
{
    const char *name;
    const char *previous; // "SelectedSkills" at the first fold-out, nullptr: absent
    const char *stored;   // at the second fold-out
    QStringList labels;   // labels shown after the second fold-out
    const char *error;    // a debug error expected, or nullptr
};

class QuickSkills : public ChatFixture, public ::testing::WithParamInterface<SkillCase>
{
};

const char *const kTwoSkills
    = R"([{"command":"perform sword.chan","path":"a","name":"\u001b[1;31m缠字诀\u001b[0m"},)"
      R"({"command":"exert recover","path":"b","name":"吐纳"}])";

// Folding out reloads the stored quick skills, an empty list (the player chose none) included;
// when nothing readable is stored, the buttons of the previous fold-out stay.
TEST_P(QuickSkills, FoldingOutLoadsTheStoredSkills)
{
    const SkillCase &c = GetParam();
    LoadChatHome();
    const QString key = QString::fromLatin1(ChatInputComponent::SELECTED_SKILLS_KEY);
    if (c.previous) {
        Platform::PreferenceStore::SetString(key, QString::fromUtf8(c.previous));
    }
    Tap(bar->skillButton->gameObject());
    EXPECT_TRUE(bar->skillPanel->ActiveSelf());
    EXPECT_EQ(bar->skillButtonText->text(), QStringLiteral("收起"));
    Tap(bar->skillButton->gameObject());
    EXPECT_FALSE(bar->skillPanel->ActiveSelf());
    EXPECT_EQ(bar->skillButtonText->text(), QStringLiteral("招式"));

    Platform::PreferenceStore::SetString(key, QString::fromUtf8(c.stored));
    Tap(bar->skillButton->gameObject());
    Step();
    QStringList labels;
    for (Platform::ScreenObject *button : bar->SkillButtons()) {
        EXPECT_EQ(button->Parent(), bar->skillContainer.Get());
        labels << button->GetComponentInChildren<Platform::RichTextLabel>()->text();
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(int(bar->skillContainer->ChildCount()), c.labels.size());
    if (c.error) {
        EXPECT_TRUE(Logged(QString::fromUtf8(c.error)));
    }
}

const QStringList kTwoLabels
    = {AnsiToRichTextConverter::Convert(QStringLiteral("\x1b[1;31m缠字诀\x1b[0m")),
       QStringLiteral("吐纳")};

const SkillCase kSkills[] = {
    {"empty shows no buttons", nullptr, "", {}, nullptr},
    {"two skills", nullptr, kTwoSkills, kTwoLabels, "从本地缓存加载招式完成"},
    {"empty keeps the previous buttons", kTwoSkills, "", kTwoLabels, nullptr},
    {"empty array clears the buttons", kTwoSkills, "[]", {}, "从本地缓存加载招式完成"},
    {"broken text keeps the previous buttons",
     kTwoSkills,
     "[{\"command\":",
     kTwoLabels,
     "加载本地缓存招式数据时发生错误: "},
    {"not an array", nullptr, "{\"command\":\"x\"}", {}, "加载本地缓存招式数据时发生错误: "},
    {"replaced by one",
     kTwoSkills,
     R"([{"command":"kill wolf","path":"","name":"搏狼"}])",
     {QStringLiteral("搏狼")},
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Stored, QuickSkills, ::testing::ValuesIn(kSkills), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

// A quick-skill button sends its skill's command.
TEST_F(ChatFixture, QuickSkillButtonSendsItsCommand)
{
    LoadChatHome();
    Platform::PreferenceStore::SetString(
        QString::fromLatin1(ChatInputComponent::SELECTED_SKILLS_KEY),
        QString::fromUtf8(kTwoSkills));
    Tap(bar->skillButton->gameObject());
    Step();
    const std::vector<Platform::ScreenObject *> buttons = bar->SkillButtons();
    ASSERT_EQ(buttons.size(), 2u);
    Tap(buttons[1]);
    Tap(buttons[0]);
    EXPECT_EQ(Received(),
              (QStringList{QStringLiteral("exert recover"), QStringLiteral("perform sword.chan")}));
    EXPECT_TRUE(Logged(QStringLiteral("发送招式命令: exert recover")));
}

// A second input bar removes itself and leaves the first in charge.
TEST_F(ChatFixture, SecondInputBarRemovesItself)
{
    LoadChatHome();
    const Platform::WeakRef<Platform::ScreenObject> second
        = Platform::Templates::Instantiate(ChatTemplates::kChatInputBar, barPlace)->Ref();
    Step();
    EXPECT_FALSE(second.IsAlive());
    EXPECT_EQ(ChatInputComponent::Instance(), bar);
    EXPECT_TRUE(Logged(QStringLiteral("发现重复的ChatInputComponent实例，销毁当前实例")));
}

// The history is a snapshot: a line that arrives after it opened shows in the strip and in an
// open chat panel, not in the history.
TEST_F(ChatFixture, HistoryIsASnapshotWhileStripAndPanelTakeNewLines)
{
    LoadChatHome();
    const QString raw = QStringLiteral("\x1b[1;33m李四\x1b[0m：早");
    Dispatch(QStringLiteral("100"), raw);
    Tap(bar->chatButton->gameObject());
    MainPlay::Instance()->OpenPopupInCoverPlan(QString::fromUtf8(HistoryChatManager::POPUP_KEY));
    Step();
    HistoryChatManager *history = HistoryChatManager::Instance();
    NewChatManager *panel = NewChatManager::Instance();
    ASSERT_NE(history, nullptr);
    ASSERT_NE(panel, nullptr);
    const QString first = strip->GetInMemoryMessages().front().message;
    EXPECT_EQ(first, CustomTagProcessor::PreprocessCustomTags(raw));
    EXPECT_NE(first, raw);
    EXPECT_EQ(Messages(*history), QStringList{first});

    Dispatch(QStringLiteral("100"), QStringLiteral("王五：晚"));
    Step();
    EXPECT_EQ(Messages(*history), QStringList{first});
    EXPECT_EQ(Messages(*strip), (QStringList{first, QStringLiteral("王五：晚")}));
    EXPECT_EQ(Messages(*panel), (QStringList{first, QStringLiteral("王五：晚")}));
    EXPECT_EQ(ShownTexts(*strip).back(), QStringLiteral("王五：晚"));
    EXPECT_EQ(ShownTexts(*panel).back(), QStringLiteral("王五：晚"));
    EXPECT_EQ(ShownTexts(*history), QStringList{first});
}

} // namespace

namespace {

// A picture of the strip with coloured lines, the bar, and the quick skills folded out over the
// panels above it: the lines are drawn inside the strip and the fold-out covers what lies below.
TEST_F(ChatFixture, PictureOfTheStripAndTheQuickSkills)
{
    LoadChatHome();
    Platform::PreferenceStore::SetString(
        QString::fromLatin1(ChatInputComponent::SELECTED_SKILLS_KEY),
        QString::fromUtf8(kTwoSkills));
    Dispatch(QStringLiteral("100"), QStringLiteral("\x1b[1;33m【闲聊】\x1b[0m李四：今晚客栈见"));
    Dispatch(QStringLiteral("100"),
             QStringLiteral("\x1b[1;36m【门派】\x1b[0m王五：师兄，后山有狼"));
    Step(2);
    const auto save = [](const QImage &picture, const char *name) {
        if (qEnvironmentVariableIsSet("MUD_KEEP_SCREENSHOT")) {
            picture.save(QDir(qEnvironmentVariable("MUD_KEEP_SCREENSHOT")).filePath(name));
        }
    };
    // Screen rectangles grow upwards; image rows grow downwards.
    const auto imageRect = [](const QRectF &screen, int imageHeight) {
        return QRect(int(screen.left()),
                     imageHeight - int(screen.bottom()),
                     int(screen.width()),
                     int(screen.height()));
    };
    const auto count = [](const QImage &picture, const QRect &area, auto &&wanted) {
        int n = 0;
        for (int y = area.top(); y < area.bottom(); y += 2) {
            for (int x = area.left(); x < area.right(); x += 2) {
                n += wanted(QColor(picture.pixel(x, y))) ? 1 : 0;
            }
        }
        return n;
    };
    const QImage lines = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    ASSERT_FALSE(lines.isNull());
    save(lines, "chat.png");
    // The channel names' colours and the parchment text show inside the strip.
    const QRect stripArea
        = imageRect(Platform::RectUtility::ScreenRect(stripPlace), lines.height());
    EXPECT_GT(count(lines, stripArea, [](const QColor &c) { return c.lightness() > 140; }), 50);
    EXPECT_GT(
        count(lines, stripArea, [](const QColor &c) { return c.blue() < 80 && c.red() > 160; }),
        5);

    Tap(bar->skillButton->gameObject());
    Step(2);
    const QImage folded = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    save(folded, "chat-skills.png");
    // The red skill name shows on the fold-out.
    const QRect panelArea
        = imageRect(Platform::RectUtility::ScreenRect(bar->skillPanel.Get()), folded.height());
    EXPECT_GT(
        count(folded, panelArea, [](const QColor &c) { return c.red() > 180 && c.green() < 90; }),
        10);
}

} // namespace
