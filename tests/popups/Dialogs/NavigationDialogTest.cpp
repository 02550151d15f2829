/*
 * Exercises NavigationDialog from its bare column arithmetic up to a dialog opened as a popup.
 * Payload and Dialog assemble the JSON text, OpenAndFeed opens the dialog, hands it that text and
 * steps the engine, and the tests then read the live children of its containers, tap them and
 * compare the commands that arrived. Building is deferred, so a test must step after feeding a
 * payload and before looking at the children. After a tap that closes the dialog, the tests read
 * the fixture's records and leave the dialog pointer alone.
 */
#include "popups/NavigationDialog.h"

#include "DialogFixture.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Toggle.h"
#include "popups/ToggleCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One ComputeGrid call: container width and widest label go in; cell, columns and gap come out.
// The name becomes the test's suffix, so gtest needs it unique and free of spaces and punctuation.
struct GridCase
{
    const char *name;
    double width;
    double widest;
    double cell;
    int columns;
    double gap;
};

class NavigationGrid : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(NavigationGrid, CellsFitTheWidestLabelInTheContainer)
{
    const GridCase c = GetParam();
    const NavigationDialog::GridLayout grid = NavigationDialog::ComputeGrid(c.width, c.widest);
    EXPECT_DOUBLE_EQ(grid.cellWidth, c.cell);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_DOUBLE_EQ(grid.horizontalGap, c.gap);
}

// The expected cell is the label plus 20, at least 180 and otherwise no wider than the container,
// and the space left over is shared between the columns. Label 150 in 700 gives 170, raised to
// 180; three cells use 540, and the remaining 160 makes two gaps of 80. The least cell outranks
// the container, so width 100 still expects 180, while a label of 1200 in 700 is held to 700.
INSTANTIATE_TEST_SUITE_P(
    Widths,
    NavigationGrid,
    ::testing::Values(GridCase{"ShortLabelsThreeColumns", 700, 150, 180, 3, 80},
                      GridCase{"WideLabelOneColumn", 700, 600, 620, 1, 0},
                      GridCase{"TinyLabelsKeepTheLeastCell", 700, 20, 180, 3, 80},
                      GridCase{"WideContainerFiveColumns", 1000, 150, 180, 5, 25},
                      GridCase{"NarrowContainerStillOneColumn", 100, 150, 180, 1, 0},
                      GridCase{"ExactFitTwoColumns", 370, 160, 180, 2, 10},
                      GridCase{"LabelWiderThanTheGridKeepsItsWidth", 700, 1200, 700, 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

QString Payload(const QJsonObject &data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", "导航弹窗"}, {"data", data}})
                                 .toJson(QJsonDocument::Compact));
}

// The payload has two nested data objects, both with a title, and the inner title is the one
// shown. Optional keys are inserted just when given: the default Undefined leaves close out, while
// an empty QJsonArray passed for it is still written, so a test can tell the two apart. An empty
// toggles list is left out.
QJsonObject Dialog(const QJsonArray &context,
                   const QJsonArray &toggles = {},
                   const QString &isCmd = {},
                   const QJsonValue &close = QJsonValue::Undefined)
{
    QJsonObject data{{"title", "unused"},
                     {"h", "10"},
                     {"w", "10"},
                     {"data", QJsonObject{{"title", "驿站"}, {"context", context}}}};
    if (!toggles.isEmpty()) {
        data.insert("toggle", toggles);
    }
    if (!isCmd.isEmpty()) {
        data.insert("is_cmd", isCmd);
    }
    if (!close.isUndefined()) {
        data.insert("close", close);
    }
    return data;
}

// The null at index 1 makes no button, so these four elements give three. The first text carries
// terminal colour escapes, which brings in both label conversion and width measuring.
const QJsonArray kPlaces{
    QJsonObject{{"text", "\x1b[1;33m扬州\x1b[2;37;0m"}, {"cmd", "goto yangzhou"}},
    QJsonValue(QJsonValue::Null),
    QJsonObject{{"text", "洛阳"}, {"cmd", "goto luoyang"}},
    QJsonObject{{"text", "长安"}, {"cmd", "goto changan"}}};
const QJsonArray kTabs{QJsonObject{{"text", "中原"}, {"cmd", "nav zhongyuan"}},
                       QJsonObject{{"text", "江南"}, {"cmd", "nav jiangnan"}},
                       QJsonValue(QJsonValue::Null)};

class NavigationBuild : public DialogFixture
{
protected:
    // Returns null when the popup or its component could not be had, so callers assert on the
    // result first. The steps let the deferred build finish.
    NavigationDialog *OpenAndFeed(const QString &payload)
    {
        Platform::ScreenObject *popup = MainPlay::Instance()->OpenPopupInTopPlan(
            QString::fromUtf8(DialogTemplates::kNavigationDialog));
        auto *dialog = popup ? popup->GetComponent<NavigationDialog>() : nullptr;
        if (dialog) {
            dialog->ParseNavigationData(payload);
            Step(4);
        }
        return dialog;
    }
    static Platform::Toggle *TabAt(NavigationDialog *dialog, int i)
    {
        return Live(dialog->toggleContainer.Get()).at(i)->GetComponent<Platform::Toggle>();
    }
};

TEST_F(NavigationBuild, SelectedTabStaysSilentAndLaterSwitchesSend)
{
    // is_cmd names the second tab's command, so that tab starts switched on. Switching it on
    // during the build must not count as a tap, hence nothing has been received yet.
    NavigationDialog *dialog = OpenAndFeed(Payload(Dialog(kPlaces, kTabs, "nav jiangnan")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText->plainText(), QStringLiteral("驿站"));
    ASSERT_EQ(Live(dialog->toggleContainer.Get()).size(), 2u);
    EXPECT_FALSE(TabAt(dialog, 0)->isOn());
    EXPECT_TRUE(TabAt(dialog, 1)->isOn());
    EXPECT_EQ(LabelOf(Live(dialog->toggleContainer.Get())[1]), QStringLiteral("江南"));
    EXPECT_TRUE(Received().isEmpty());

    // Tapping one tab also turns the other off; the exact list shows that the tab going off sends
    // nothing.
    Tap(Live(dialog->toggleContainer.Get())[0]);
    EXPECT_EQ(Received(), QStringList{"nav zhongyuan"});
    Tap(Live(dialog->toggleContainer.Get())[1]);
    EXPECT_EQ(Received(), (QStringList{"nav zhongyuan", "nav jiangnan"}));
    // A tab switch leaves the dialog open.
    EXPECT_TRUE(Open(DialogTemplates::kNavigationDialog));
}

TEST_F(NavigationBuild, WithoutSelectionEveryTappedTabSends)
{
    NavigationDialog *dialog = OpenAndFeed(Payload(Dialog(kPlaces, kTabs)));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(TabAt(dialog, 1)->isOn()); // the last to join the group
    Tap(Live(dialog->toggleContainer.Get())[0]);
    EXPECT_EQ(Received(), QStringList{"nav zhongyuan"});
}

TEST_F(NavigationBuild, GridButtonsSkipNullsShowConvertedLabelsAndCloseThenSend)
{
    NavigationDialog *dialog = OpenAndFeed(Payload(Dialog(kPlaces)));
    ASSERT_NE(dialog, nullptr);
    const auto items = Live(dialog->contentContainer.Get());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(LabelOf(items[0]), QStringLiteral("扬州"));
    EXPECT_TRUE(
        items[0]->GetComponentInChildren<Platform::RichTextLabel>()->text().contains("<color="));
    // Labels are measured as shown, so the escapes do not widen the cells: the 920 wide grid
    // takes short labels in the least cell, four to a row.
    auto *grid = dialog->contentContainer->GetComponent<Platform::GridLayoutGroup>();
    EXPECT_DOUBLE_EQ(Platform::RectUtility::Size(dialog->contentContainer.Get()).width(), 920);
    EXPECT_DOUBLE_EQ(grid->cellSize.width(), 180);
    EXPECT_EQ(grid->constraintCount, 4);
    // Five cells would take 900 and leave gaps of 5, yet four are expected: 200 spare over three
    // gaps, about 66.7 each.
    EXPECT_DOUBLE_EQ(grid->spacing.width(), (920 - 4 * 180) / 3.0);
    EXPECT_DOUBLE_EQ(grid->cellSize.height(), 80);
    EXPECT_DOUBLE_EQ(grid->spacing.height(), 10);
    EXPECT_TRUE(Logged(QStringLiteral("布局计算: 容器宽度=")));

    const auto closers = Live(dialog->buttonContainer.Get());
    ASSERT_EQ(closers.size(), 1u);
    EXPECT_EQ(LabelOf(closers[0]), QStringLiteral("关闭"));

    // Index 1 is the third array element, because the null was skipped.
    Tap(items[1]);
    EXPECT_EQ(Received(), QStringList{"goto luoyang"});
    EXPECT_FALSE(Open(DialogTemplates::kNavigationDialog));
    EXPECT_EQ(Count(QStringLiteral("Sending command: goto luoyang")), 1);
}

TEST_F(NavigationBuild, DefaultCloseButtonClosesWithoutSendingAndNamedOnesAreOneEach)
{
    NavigationDialog *dialog
        = OpenAndFeed(Payload(Dialog(kPlaces, {}, {}, QJsonArray{"离开", "算了"})));
    ASSERT_NE(dialog, nullptr);
    const auto named = Live(dialog->buttonContainer.Get());
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(LabelOf(named[0]), QStringLiteral("离开"));

    // Feeds the dialog that is already open. The close key is present but empty here, and must
    // give the single default button just as a missing key does.
    dialog->ParseNavigationData(Payload(Dialog(kPlaces, {}, {}, QJsonArray{})));
    Step(4);
    const auto closers = Live(dialog->buttonContainer.Get());
    ASSERT_EQ(closers.size(), 1u);
    EXPECT_EQ(Live(dialog->contentContainer.Get()).size(), 3u); // rebuilt, not added to
    Tap(closers[0]);
    EXPECT_FALSE(Open(DialogTemplates::kNavigationDialog));
    EXPECT_TRUE(Received().isEmpty());
}

TEST_F(NavigationBuild, ALaterPayloadBeforeTheFirstIsBuiltWins)
{
    Platform::ScreenObject *popup = MainPlay::Instance()->OpenPopupInTopPlan(
        QString::fromUtf8(DialogTemplates::kNavigationDialog));
    auto *dialog = popup->GetComponent<NavigationDialog>();
    // No step comes between the two payloads. The first alone would give three places and two
    // tabs, so one place and no tabs show that nothing of it was built or merged in.
    dialog->ParseNavigationData(Payload(Dialog(kPlaces, kTabs)));
    dialog->ParseNavigationData(
        Payload(Dialog(QJsonArray{QJsonObject{{"text", "独"}, {"cmd", "x"}}})));
    Step(4);
    EXPECT_EQ(Live(dialog->contentContainer.Get()).size(), 1u);
    EXPECT_TRUE(Live(dialog->toggleContainer.Get()).empty());
    EXPECT_EQ(Live(dialog->buttonContainer.Get()).size(), 1u);
}

// A payload of thousands of places made a button each, and measured each label.
TEST_F(NavigationBuild, ListsAreCutAtTheirCapsWithOneWarningEach)
{
    QJsonArray places;
    for (int i = 0; i < NavigationDialog::MAX_ENTRIES + 50; ++i) {
        places.append(QJsonObject{{"text", QStringLiteral("驿站%1").arg(i)},
                                  {"cmd", QStringLiteral("goto %1").arg(i)}});
    }
    QJsonArray tabs;
    for (int i = 0; i < NavigationDialog::MAX_TABS + 1; ++i) {
        tabs.append(QJsonObject{{"text", QStringLiteral("区%1").arg(i)},
                                {"cmd", QStringLiteral("nav %1").arg(i)}});
    }
    QJsonArray closers;
    for (int i = 0; i < NavigationDialog::MAX_CLOSE_BUTTONS + 3; ++i) {
        closers.append(QStringLiteral("离开%1").arg(i));
    }
    NavigationDialog *dialog = OpenAndFeed(Payload(Dialog(places, tabs, {}, closers)));
    ASSERT_NE(dialog, nullptr);
    const auto items = Live(dialog->contentContainer.Get());
    ASSERT_EQ(int(items.size()), NavigationDialog::MAX_ENTRIES);
    // The last label carries the number MAX_ENTRIES - 1, so the head of the list is kept and the
    // tail dropped.
    EXPECT_EQ(LabelOf(items.back()),
              QStringLiteral("驿站%1").arg(NavigationDialog::MAX_ENTRIES - 1));
    EXPECT_EQ(int(Live(dialog->toggleContainer.Get()).size()), NavigationDialog::MAX_TABS);
    EXPECT_EQ(int(Live(dialog->buttonContainer.Get()).size()), NavigationDialog::MAX_CLOSE_BUTTONS);
    for (const char *what : {"entries", "tabs", "close buttons"}) {
        // Counts lines holding both the common prefix and the list's own word, so 50 surplus
        // entries must share one warning.
        int warnings = 0;
        for (const QString &line : log) {
            warnings += line.startsWith(QStringLiteral("[NavigationDialog] The server sent"))
                                && line.contains(QLatin1String(what))
                            ? 1
                            : 0;
        }
        EXPECT_EQ(warnings, 1) << what;
    }
}

struct BadCase
{
    const char *name;
    QString payload;
    QString error;
};

class NavigationBadPayload : public NavigationBuild, public ::testing::WithParamInterface<BadCase>
{
};

// The dialog still opens, but stays without even the default close button that a valid payload
// lacking a close key would get.
TEST_P(NavigationBadPayload, LogsAndLeavesTheDialogEmpty)
{
    const BadCase c = GetParam();
    NavigationDialog *dialog = OpenAndFeed(c.payload);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Count(c.error), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(Live(dialog->contentContainer.Get()).empty());
    EXPECT_TRUE(Live(dialog->toggleContainer.Get()).empty());
    EXPECT_TRUE(Live(dialog->buttonContainer.Get()).empty());
    EXPECT_TRUE(Received().isEmpty());
}

// A missing data field and one that is a string end in the same message; a data object without its
// inner data gets a separate one.
INSTANTIATE_TEST_SUITE_P(
    Payloads,
    NavigationBadPayload,
    ::testing::Values(
        BadCase{"Empty", "", "导航数据为空"},
        BadCase{"NotJson", "{not json", "JSON解析失败，返回null"},
        BadCase{"NoData", R"({"code":"导航弹窗"})", "data字段为空"},
        BadCase{"DataNotObject", R"({"code":"导航弹窗","data":"x"})", "data字段为空"},
        BadCase{"NoInnerData", R"({"code":"导航弹窗","data":{"title":"t"}})", "内部data字段为空"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
