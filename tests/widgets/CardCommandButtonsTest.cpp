/*
 * Taps the two command buttons of a template placed in the play scene and checks what reaches the
 * loopback server. The set-up builds the scene first, then instantiates the buttons and steps one
 * frame. A table of cases covers the command each button sends, and a separate test carries the
 * exchange further: tap, command, server reply, open card.
 */
#include "CardFixture.h"
#include "widgets/CommonButtonController.h"

namespace {

// The two fixed command buttons from their template in a place of the play scene.
class CommandButtons : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        Platform::ScreenObject *place
            = Place(QStringLiteral("CommandButtons"), {1, 1}, {1, 1}, {-300, -700}, {-20, -620});
        // The base set-up has to run before this, since it registers the card templates that the
        // name is looked up in.
        buttons = Platform::Templates::Instantiate(CardTemplates::kCommonButtons, place);
        ASSERT_NE(buttons, nullptr);
        controller = buttons->GetComponent<CommonButtonController>();
        ASSERT_NE(controller, nullptr);
        Step();
    }
    Platform::ScreenObject *buttons = nullptr;
    CommonButtonController *controller = nullptr;
};

struct ButtonCase
{
    const char *name;
    const char *button;     // child of the template
    const char *orderValue; // as the designer set it
    QStringList sent;
};

class CommandButtonTaps : public CommandButtons, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(CommandButtonTaps, SendTheirCommand)
{
    const ButtonCase &c = GetParam();
    controller->orderValue = QString::fromUtf8(c.orderValue);
    Tap(buttons->FindChild(QString::fromLatin1(c.button)));
    EXPECT_EQ(Received(), c.sent);
    // The log line is expected just for the gated button: the map row with an empty value still
    // sends big_map.
    if (QByteArray(c.orderValue).isEmpty() && QByteArray(c.button) == "CommonOrder") {
        EXPECT_TRUE(Logged(QStringLiteral(
            "[CommonButtonController] Order value is empty for button CommonButtons")));
    }
}

const ButtonCase kButtons[] = {
    {"common orders", "CommonOrder", "common_order", {"common_order"}},
    // The order value only gates the tap; the command is always the common orders.
    {"another order value", "CommonOrder", "daily", {"common_order"}},
    {"empty order value sends nothing", "CommonOrder", "", {}},
    {"map", "Map", "common_order", {"big_map"}},
    {"map ignores the order value", "Map", "", {"big_map"}},
};

INSTANTIATE_TEST_SUITE_P(Buttons,
                         CommandButtonTaps,
                         ::testing::ValuesIn(kButtons),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "another order value" becomes another_order_value.
                             std::string n = info.param.name;
                             for (char &ch : n) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });

TEST_F(CommandButtons, CommonOrdersOpenTheMenuCardFromTheServersReply)
{
    Tap(buttons->FindChild(QStringLiteral("CommonOrder")));
    ASSERT_EQ(Received(), QStringList{"common_order"});
    received.clear();
    peer->write(QByteArray(R"({"code":"020","msg":"$1#状态|score$zj#地图|big_map"})") + "\r\n");
    ASSERT_TRUE(TestSupport::StepUntil(
        *engine,
        [] { return Dialog007Controller::Open() != nullptr; },
        120,
        1));
    // The reply names two entries; the third label, 关闭, is added by the card itself.
    EXPECT_EQ(Labels(Card()->buttonContainer020), (QStringList{"状态", "地图", "关闭"}));
}

} // namespace
