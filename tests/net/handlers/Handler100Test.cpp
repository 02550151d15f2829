#include "text/CustomTagProcessor.h"
#include "widgets/ChatFixture.h"

namespace {

QString Rich(const QString &raw)
{
    return CustomTagProcessor::PreprocessCustomTags(raw);
}

// A chat line goes to the strip; to the chat panel as well only while it is open.
TEST_F(ChatFixture, ChatLineGoesToTheStripAndToAnOpenPanel)
{
    LoadChatHome();
    const QString closed = QStringLiteral("\x1b[1;32m王五\x1b[0m：面板关着");
    Dispatch(QStringLiteral("100"), closed);
    EXPECT_EQ(Messages(*strip), QStringList{Rich(closed)});
    EXPECT_EQ(NewChatManager::Instance(), nullptr);

    MainPlay::Instance()->OpenPopupInMainPlan(QString::fromUtf8(NewChatManager::POPUP_KEY));
    Step();
    NewChatManager *panel = NewChatManager::Instance();
    ASSERT_NE(panel, nullptr);
    const QString open = QStringLiteral("赵六：$br#面板开着");
    Dispatch(QStringLiteral("100"), open);
    EXPECT_EQ(Messages(*strip), (QStringList{Rich(closed), Rich(open)}));
    EXPECT_EQ(Messages(*panel), (QStringList{Rich(closed), Rich(open)}));

    PopupManger::Instance()->ClosePopupByKey(QString::fromUtf8(NewChatManager::POPUP_KEY));
    Dispatch(QStringLiteral("100"), QStringLiteral("又关了"));
    EXPECT_EQ(Messages(*strip).size(), 3);
    EXPECT_EQ(Messages(*panel).size(), 2);
}

// Outside the play scene a chat line is dropped for good; an empty one is dropped anywhere.
TEST_F(ChatFixture, ChatLineOutsideThePlaySceneOrEmptyIsDropped)
{
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step();
    Dispatch(QStringLiteral("100"), QStringLiteral("登录界面上的话"));
    LoadChatHome();
    Step(10);
    EXPECT_TRUE(Messages(*strip).isEmpty());
    Dispatch(QStringLiteral("100"), QString());
    Step();
    EXPECT_TRUE(Messages(*strip).isEmpty());
}

struct WaitCase
{
    const char *name;
    int framesBeforeStrip; // at 60 frames per second
    bool delivered;
};

class ChatWait : public ChatFixture, public ::testing::WithParamInterface<WaitCase>
{
};

// The handler waits up to 5 seconds of frame time for the strip.
TEST_P(ChatWait, WaitsFiveSecondsForTheStrip)
{
    const WaitCase &c = GetParam();
    LoadChatHome(ChatWidgets::WithoutStrip);
    Dispatch(QStringLiteral("100"), QStringLiteral("等一等"));
    Step(c.framesBeforeStrip);
    MakeStrip();
    Step(2);
    EXPECT_EQ(Messages(*strip),
              c.delivered ? QStringList{QStringLiteral("等一等")} : QStringList());
    EXPECT_EQ(Logged(QStringLiteral("ChatManager not found after waiting 5 seconds!")),
              !c.delivered);
}

const WaitCase kWaits[] = {
    {"at once", 0, true},
    {"after four seconds", 240, true},
    {"after six seconds", 360, false},
};

INSTANTIATE_TEST_SUITE_P(Delays, ChatWait, ::testing::ValuesIn(kWaits), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

} // namespace
