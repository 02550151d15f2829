/*
 * Feeds codes 001, 007, 008 and 020 to the card fixture and checks the single Dialog007Controller
 * card that they open, refill or leave closed. A test pushes payloads in with Send, reads the
 * card's state through Card(), and compares what a tap sends with Received(). Tests that tap call
 * Settle() first, after the card has been opened.
 */
#include "CardFixture.h"
#include "platform/ui/InputField.h"

namespace {

// The prompt ("001") and the plain card ("007") open the card or reuse the open one.
class PromptAndTextCodes : public CardFixture
{
};

TEST_F(PromptAndTextCodes, PromptOpensTheCardWithItsTitleInputAndCommand)
{
    // "$zj#" parts the title from the command. On sending, the typed text takes the place of
    // "$txt#", so "chat $txt#" goes out as "chat 诸位好". The colour codes vanish from plainText()
    // and turn into tags in text().
    Send("001", QStringLiteral("\x1b[1;33m请输入\x1b[0m你想说的话$zj#chat $txt#"));
    Dialog007Controller *card = Card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->titleText->plainText(), QStringLiteral("请输入你想说的话"));
    EXPECT_TRUE(card->titleText->text().contains(QStringLiteral("<color=")));
    EXPECT_EQ(card->sendCmd, QStringLiteral("chat $txt#"));
    EXPECT_TRUE(card->inputContainer->ActiveSelf());
    Settle();
    card->inputField->SetText(QStringLiteral("诸位好"));
    Tap(card->sendButton->gameObject());
    EXPECT_EQ(Received(), QStringList{"chat 诸位好"});
}

TEST_F(PromptAndTextCodes, TextCardHidesButtonsAndInputOnTheOpenCard)
{
    // The prompt fills the input and 008 adds a button, so the checks below show that 007 hid both
    // on a card that had them.
    Send("001", QStringLiteral("名字$zj#rename $txt#"));
    Send("008", QStringLiteral("交谈:ask jiaotou"));
    Dialog007Controller *first = Card();
    ASSERT_NE(first, nullptr);
    Send("007", QStringLiteral("\x1b[1;36m武馆教头\x1b[2;37;0m$br#一位精壮的汉子。"));
    EXPECT_EQ(Card(), first); // reused, not a second card
    EXPECT_EQ(first->titleText->plainText(), QStringLiteral("武馆教头\n一位精壮的汉子。"));
    EXPECT_FALSE(first->inputContainer->ActiveSelf());
    EXPECT_FALSE(first->buttonContainer->ActiveSelf());
    // Hiding is checked in the same frame, but the buttons are counted only after a further frame.
    Step();
    EXPECT_EQ(Labels(first->buttonContainer), QStringList());
    EXPECT_EQ(first->sendCmd, QStringLiteral("rename $txt#")); // kept until a prompt replaces it
}

struct DroppedCase
{
    const char *name;
    const char *code;
    const char *msg;
};

class DroppedCardCodes : public CardFixture, public ::testing::WithParamInterface<DroppedCase>
{
};

TEST_P(DroppedCardCodes, LeaveNoCard)
{
    Send(GetParam().code, QString::fromUtf8(GetParam().msg));
    // Two frames give a card that opens late the chance to show up before both lookups must find
    // nothing.
    Step(2);
    EXPECT_EQ(Card(), nullptr);
    EXPECT_EQ(CardObject(), nullptr);
}

// "只有标题" has no "$zj#" and therefore no command, which is enough to drop the prompt.
const DroppedCase kDropped[] = {
    {"prompt without command", "001", "只有标题"},
    {"empty prompt", "001", ""},
    {"empty text", "007", ""},
    {"empty menu", "020", ""},
};

INSTANTIATE_TEST_SUITE_P(Payloads,
                         DroppedCardCodes,
                         ::testing::ValuesIn(kDropped),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &ch : n) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "empty prompt" becomes "empty_prompt". The cast matters because
                                 // isalnum is undefined for negative char values.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });

TEST_F(PromptAndTextCodes, CardCodesOutsideThePlaySceneAreDroppedForGood)
{
    engine->LoadScene(QStringLiteral("LoginScene"));
    Step();
    Send("007", QStringLiteral("不该出现"));
    Send("001", QStringLiteral("标题$zj#cmd"));
    engine->LoadScene(QStringLiteral("HomeScene"));
    // Five frames in the play scene show that the two messages were not held back for it.
    Step(5);
    EXPECT_EQ(Card(), nullptr);
}

TEST_F(PromptAndTextCodes, TappedLinkInTheCardSendsItsCommandAndClosesIt)
{
    Send("007", QStringLiteral("去\x1b[u:cmds:goto wuguan]武馆\x1b[2;37;0m看看"));
    Dialog007Controller *card = Card();
    ASSERT_NE(card, nullptr);
    Settle();
    // The link's screen position depends on finished layout, so layout is forced before asking for
    // it. The tap then goes to that point, not to an object.
    Platform::Canvas::ForceUpdateCanvases();
    const std::optional<QPointF> link
        = card->titleText->LinkCenterOnScreen(QStringLiteral("goto wuguan"));
    ASSERT_TRUE(link.has_value());
    Platform::EventSystem::current()->Tap(*link);
    Step();
    EXPECT_EQ(Received(), QStringList{"goto wuguan"});
    EXPECT_EQ(Card(), nullptr);
}

} // namespace
