#include "PanelsFixture.h"
#include "panels/EquipGroupButtonData.h"
#include "panels/EquipmentUIController.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/RectUtility.h"

#include <QDir>
#include <QImage>

namespace {

using Platform::ScreenObject;

const QString kKey = QString::fromUtf8(EquipmentUIController::POPUP_KEY);

QJsonObject TextCmd(const QString &text, const QString &cmd)
{
    return QJsonObject{{"text", text}, {"cmd", cmd}};
}

// The equipment screen of one group, as the world sends it.
QString Screen(const QString &isTitle,
               const QString &title = QStringLiteral("\x1b[1;33m装备\x1b[0m"))
{
    return PanelsFixture::Line(
        {{"code", "equip_ui"},
         {"data",
          QJsonObject{
              {"title", title},
              {"info", QStringLiteral("攻击：12$br#防御：3")},
              {"contronl_equip_actions",
               QJsonArray{TextCmd("全部卸下", "unwield all"),
                          TextCmd("背包", "new_inventory_beibao")}},
              {"choose_equip_buttons",
               QJsonArray{QJsonObject{{"unique_id", "u1"},
                                      {"text", "\x1b[1;36m玄铁剑\x1b[0m"},
                                      {"cmd", "wield u1"}},
                          QJsonObject{{"unique_id", "u2"}, {"text", "木剑"}, {"cmd", "wield u2"}}}},
              {"equip_group",
               QJsonArray{TextCmd("兵器", "equip_ui weapon"), TextCmd("防具", "equip_ui armor")}},
              {"is_title", isTitle},
          }}});
}

class EquipmentPanel : public PanelsFixture
{
protected:
    void SetUp() override
    {
        PanelsFixture::SetUp();
        LoadPanels();
    }

    EquipmentUIController *Show(const QString &line)
    {
        Serve(line);
        return Open<EquipmentUIController>(kKey);
    }

    // The group toggles that are on, by command.
    static QStringList On(const EquipmentUIController &panel)
    {
        QStringList on;
        for (const auto &child : panel.equipGroupContainer->Children()) {
            auto *toggle = child->GetComponent<Platform::Toggle>();
            if (!child->IsPendingDestroy() && toggle && toggle->isOn()) {
                on << child->GetComponent<EquipGroupButtonData>()->cmd();
            }
        }
        return on;
    }
};

// "equip_ui" opens the popup in the top container and builds its title, information, operation
// buttons, equipment buttons and group toggles; every button sends its command. After the frame
// the group the screen stands for is on, and nothing was asked for again.
TEST_F(EquipmentPanel, ScreenIsBuiltAndItsButtonsSendTheirCommands)
{
    EquipmentUIController *panel = Show(Screen("equip_ui armor"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PopupManger::Instance()->GetPopupByKey(kKey)->Parent(), topPlan);
    EXPECT_EQ(panel->titleText->plainText(), QStringLiteral("装备"));
    EXPECT_TRUE(panel->infoText->plainText().contains(QStringLiteral("防御：3")));
    EXPECT_EQ(Labels(panel->operationButtonContainer.Get()), (QStringList{"全部卸下", "背包"}));
    EXPECT_EQ(Labels(panel->equipmentButtonContainer.Get()), (QStringList{"玄铁剑", "木剑"}));
    EXPECT_EQ(Labels(panel->equipGroupContainer.Get()), (QStringList{"兵器", "防具"}));
    EXPECT_EQ(On(*panel), QStringList{"equip_ui armor"});
    EXPECT_TRUE(Sent().isEmpty()) << "the build asked for its own screen again";

    Step(40); // past the opening animation
    Tap(Labelled(panel->equipmentButtonContainer.Get(), "木剑"));
    Tap(Labelled(panel->operationButtonContainer.Get(), "全部卸下"));
    Tap(Labelled(panel->equipGroupContainer.Get(), "兵器"));
    EXPECT_EQ(Sent(), (QStringList{"wield u2", "unwield all", "equip_ui weapon"}));
    EXPECT_EQ(On(*panel), QStringList{"equip_ui weapon"});
}

struct GroupCase
{
    const char *name;
    const char *isTitle;
    QStringList on;
};

class DefaultGroup : public EquipmentPanel, public ::testing::WithParamInterface<GroupCase>
{
};

// Each screen replaces the last in place: the rows are rebuilt, not added to, and the group
// shown is the one named by the screen, or none.
TEST_P(DefaultGroup, IsSwitchedOnSilentlyAfterTheFrame)
{
    const GroupCase &c = GetParam();
    EquipmentUIController *panel = Show(Screen("equip_ui weapon"));
    ASSERT_NE(panel, nullptr);
    Serve(Screen(QString::fromLatin1(c.isTitle)));
    EXPECT_EQ(Open<EquipmentUIController>(kKey), panel);
    EXPECT_EQ(Labels(panel->equipmentButtonContainer.Get()).size(), 2);
    EXPECT_EQ(Labels(panel->equipGroupContainer.Get()).size(), 2);
    EXPECT_EQ(On(*panel), c.on);
    EXPECT_TRUE(Sent().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Groups,
    DefaultGroup,
    ::testing::Values(GroupCase{"FirstGroup", "equip_ui weapon", {"equip_ui weapon"}},
                      GroupCase{"SecondGroup", "equip_ui armor", {"equip_ui armor"}},
                      GroupCase{"NoSuchGroup", "equip_ui ring", {}},
                      GroupCase{"NoneNamed", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Field names are read without regard to case; a line of another code, or one that is no JSON,
// leaves the screen as it was.
TEST_F(EquipmentPanel, OtherCodesAndBrokenLinesLeaveTheScreen)
{
    EquipmentUIController *panel = Show(Screen("equip_ui weapon"));
    ASSERT_NE(panel, nullptr);
    panel->ParseEquipmentData(
        Line({{"CODE", "equip_ui"},
              {"Data",
               QJsonObject{{"TITLE", "换装"},
                           {"Choose_Equip_Buttons", QJsonArray{TextCmd("铁甲", "wear 9")}}}}}));
    Step(2);
    EXPECT_EQ(panel->titleText->plainText(), QStringLiteral("换装"));
    EXPECT_EQ(Labels(panel->equipmentButtonContainer.Get()), QStringList{"铁甲"});
    EXPECT_TRUE(Labels(panel->equipGroupContainer.Get()).isEmpty());

    panel->ParseEquipmentData(
        Line({{"code", "game_shop"}, {"data", QJsonObject{{"title", "商城"}}}}));
    panel->ParseEquipmentData(QStringLiteral("{\"code\":\"equip_ui\",\"data\":"));
    Step(2);
    EXPECT_TRUE(Logged("Error parsing equipment data: "));
    EXPECT_EQ(panel->titleText->plainText(), QStringLiteral("换装"));
    EXPECT_EQ(Labels(panel->equipmentButtonContainer.Get()), QStringList{"铁甲"});
}

struct CloseCase
{
    const char *name;
    int tab;
    QStringList sent;
};

class CloseButton : public EquipmentPanel, public ::testing::WithParamInterface<CloseCase>
{
};

// The close button closes the popup at once; from the bag tab it asks for the bag again.
TEST_P(CloseButton, ClosesAndRefreshesTheBagOnItsTab)
{
    const CloseCase &c = GetParam();
    MainNavigationBar::Instance()->SelectTab(c.tab);
    Step(2);
    (void)Sent();
    EquipmentUIController *panel = Show(Screen("equip_ui weapon"));
    ASSERT_NE(panel, nullptr);
    Step(40);
    Tap(panel->closeButton->gameObject());
    EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(kKey));
    EXPECT_EQ(Sent(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Tabs,
                         CloseButton,
                         ::testing::Values(CloseCase{"BagTab", 3, {"new_inventory_beibao"}},
                                           CloseCase{"WorldTab", 2, {}},
                                           CloseCase{"SkillTab", 1, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Game text that arrives while the popup is open is appended to its log; the inventory's button
// and the entry point other screens use both ask for this screen.
TEST_F(EquipmentPanel, GameTextIsAppendedAndTheScreenIsAskedFor)
{
    EquipmentUIController *panel = Show(Screen("equip_ui weapon"));
    ASSERT_NE(panel, nullptr);
    Serve(QStringLiteral("你装备了玄铁剑。"));
    Serve(QStringLiteral("你卸下了玄铁剑。"));
    EXPECT_EQ(panel->infoText1->plainText(),
              QStringLiteral("你装备了玄铁剑。\n你卸下了玄铁剑。\n"));

    EquipmentUIController::RequestEquipmentScreen();
    EXPECT_EQ(Sent(), QStringList{"equip_ui"});

    Step(40);
    Platform::Canvas::ForceUpdateCanvases();
    const QRectF screen(0, 0, 1080, 1920);
    EXPECT_TRUE(screen.contains(Platform::RectUtility::ScreenRect(panel->gameObject())));
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    EXPECT_TRUE(
        Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920))
            .save(QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath("equipment.png")));
}

} // namespace
