#include "PanelsFixture.h"
#include "panels/BackpackController.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/ScrollRect.h"

#include <QDir>
#include <QImage>

namespace {

using Platform::ScreenObject;

QJsonObject Action(const char *text, const QString &cmd)
{
    return QJsonObject{{"text", QString::fromUtf8(text)}, {"cmd", cmd}};
}

QJsonObject Item(const QString &id,
                 const QString &text,
                 int amount,
                 const QString &invType,
                 const QString &classify,
                 const QString &cmd,
                 const QJsonValue &cmds)
{
    return QJsonObject{{"unique_id", id},
                       {"text", text},
                       {"amount", amount},
                       {"inv_type", invType},
                       {"classify", classify},
                       {"bind", 0},
                       {"cmd", cmd},
                       {"cmds", cmds}};
}

// Stacks and single pieces with every kind of action the panel knows.
QJsonArray Sample()
{
    return {
        // A stack whose use has its own command, with drop and exchange.
        Item("1",
             "金创药",
             5,
             "beibao",
             "药品",
             "look_item 1",
             QJsonArray{Action("使用", "fuyong 1"),
                        Action("丢弃", "drop 1 1"),
                        Action("交换", "store 1")}),
        // A stack whose use has no command: the item's own goes.
        Item("2", "馒头", 5, "beibao", "药品", "eat 2", QJsonArray{Action("使用", "")}),
        Item("3",
             "玄铁剑",
             1,
             "beibao",
             "兵器",
             "look_item 3",
             QJsonArray{Action("使用", "wield 3"),
                        Action("丢弃", "drop 1 3"),
                        Action("交换", "store 3")}),
        Item("4", "拳经", 1, "cangku", "书籍", "read 4", QJsonArray{Action("交换", "fetch 4")}),
        // Only actions that cannot be offered.
        Item("5",
             "石子",
             3,
             "beibao",
             "杂物",
             "look_item 5",
             QJsonArray{Action("丢弃", ""), Action("交换", ""), Action("打磨", "polish 5")}),
        Item("6", "布衣", 2, "beibao", "防具", "look_item 6", QJsonValue::Null),
        Item("7",
             "金疮药",
             2,
             "cangku",
             "药品",
             "look_item 7",
             QJsonArray{Action("交换", "fetch 7")}),
    };
}

QString FullLoad(const QJsonArray &items)
{
    return PanelsFixture::Line({{"code", "beibao_system"},
                                {"msg", ""},
                                {"data", QJsonObject{{"data", QJsonObject{{"context", items}}}}}});
}

class InventoryActions : public PanelsFixture
{
protected:
    void SetUp() override
    {
        PanelsFixture::SetUp();
        LoadPanels();
    }

    BackpackController *Load(const QJsonArray &items = Sample())
    {
        Serve(FullLoad(items));
        panel = Open<BackpackController>(QString::fromUtf8(BackpackController::POPUP_KEY));
        EXPECT_NE(panel, nullptr) << "the inventory did not open";
        Step(40); // past the opening animation
        (void)Sent();
        return panel;
    }

    ScreenObject *ButtonFor(const QString &id) const
    {
        for (ScreenObject *grid :
             {panel->backpackItemContainer.Get(), panel->storageItemContainer.Get()}) {
            for (const auto &child : grid->Children()) {
                auto *holder = child->GetComponent<UniqueIdHolder>();
                if (child->ActiveSelf() && holder && holder->UniqueId == id) {
                    return child.get();
                }
            }
        }
        return nullptr;
    }

    bool Marked(const QString &id) const
    {
        ScreenObject *button = ButtonFor(id);
        return button && button->FindInDescendants("SelectedIcon")->ActiveSelf();
    }

    // The command buttons shown, by caption.
    QStringList Shown() const
    {
        QStringList shown;
        if (!panel->commandButtonsPanel->ActiveInHierarchy()) {
            return shown;
        }
        const std::pair<const char *, Platform::Button *> buttons[]
            = {{"使用", panel->useButton.Get()},
               {"丢弃", panel->dropButton.Get()},
               {"交换", panel->exchangeButton.Get()}};
        for (const auto &[name, button] : buttons) {
            if (button->gameObject()->ActiveInHierarchy()) {
                shown << QString::fromUtf8(name);
            }
        }
        return shown;
    }

    QStringList Ids(const ItemSelection &selection) const
    {
        QStringList ids;
        for (const auto &[id, item] : selection) {
            ids << id;
        }
        return ids;
    }

    // Presses a dialog button after typing `input` into the dialog's field.
    void Answer(const QString &button, const QString &input)
    {
        DialogPrefabController *dialog = QuickDialog();
        ASSERT_NE(dialog, nullptr);
        if (!input.isNull()) {
            dialog->inputField->SetText(input);
        }
        ScreenObject *target = Labelled(dialog->buttonContainer.Get(), button);
        ASSERT_NE(target, nullptr) << button.toStdString();
        Tap(target);
        Step(30); // past the closing animation, which still takes the taps
    }

    QPointF Centre(ScreenObject *object) const
    {
        Platform::Canvas::ForceUpdateCanvases();
        return Platform::RectUtility::ScreenRect(object).center();
    }

    BackpackController *panel = nullptr;
};

struct ShownCase
{
    const char *name;
    const char *id;
    QStringList buttons; // empty: the command panel stays hidden
};

class TapShowsTheActions : public InventoryActions, public ::testing::WithParamInterface<ShownCase>
{
};

// A tap selects the item and shows exactly the buttons of its usable actions; a second tap
// deselects it and hides the command panel again.
TEST_P(TapShowsTheActions, AndASecondTapHidesThem)
{
    const ShownCase &c = GetParam();
    ASSERT_NE(Load(), nullptr);
    const QString id = QString::fromLatin1(c.id);
    EXPECT_FALSE(panel->commandButtonsPanel->ActiveSelf());
    Tap(ButtonFor(id));
    EXPECT_TRUE(Marked(id));
    EXPECT_EQ(panel->TotalSelected(), 1);
    EXPECT_EQ(Shown(), c.buttons);
    Tap(ButtonFor(id));
    EXPECT_FALSE(Marked(id));
    EXPECT_EQ(panel->TotalSelected(), 0);
    EXPECT_FALSE(panel->commandButtonsPanel->ActiveSelf());
    EXPECT_TRUE(Sent().isEmpty()) << "selecting sends nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Items,
    TapShowsTheActions,
    ::testing::Values(ShownCase{"UseDropExchange", "1", {"使用", "丢弃", "交换"}},
                      ShownCase{"UseWithoutCommand", "2", {"使用"}},
                      ShownCase{"StoredExchangeOnly", "4", {"交换"}},
                      ShownCase{"ActionsWithoutCommands", "5", {}},
                      ShownCase{"NoActionList", "6", {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct CountCase
{
    const char *name;
    const char *button;
    const char *input; // typed before the tap; nullptr: nothing typed
    QStringList sent;  // what the server receives
    bool closes;       // the dialog closes
};

class UseDialog : public InventoryActions, public ::testing::WithParamInterface<CountCase>
{
};

// Using a stack of five whose use has its own command asks how many; a count above the stack
// is lowered to it, and one that is no positive whole number leaves the dialog waiting.
TEST_P(UseDialog, SendsTheCountOrWaits)
{
    const CountCase &c = GetParam();
    ASSERT_NE(Load(), nullptr);
    Tap(ButtonFor("1"));
    Tap(panel->useButton->gameObject());
    Step(2);
    DialogPrefabController *dialog = QuickDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QuickDialogPopup()->Parent(), cover);
    EXPECT_EQ(dialog->contentText->plainText(),
              QStringLiteral("请输入要使用的金创药数量（1-5）："));
    EXPECT_EQ(Labels(dialog->buttonContainer.Get()), (QStringList{"使用一个", "批量使用", "取消"}));
    EXPECT_TRUE(dialog->inputField->gameObject()->ActiveSelf());
    EXPECT_TRUE(Sent().isEmpty());

    Answer(QString::fromUtf8(c.button), c.input ? QString::fromUtf8(c.input) : QString());
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(QuickDialog() == nullptr, c.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Counts,
    UseDialog,
    ::testing::Values(CountCase{"UseOne", "使用一个", nullptr, {"use 1 1"}, true},
                      CountCase{"Three", "批量使用", "3", {"use 3 1"}, true},
                      CountCase{"NineIsLoweredToFive", "批量使用", " 9 ", {"use 5 1"}, true},
                      CountCase{"Zero", "批量使用", "0", {}, false},
                      CountCase{"Negative", "批量使用", "-3", {}, false},
                      CountCase{"Text", "批量使用", "三", {}, false},
                      CountCase{"Empty", "批量使用", "", {}, false},
                      CountCase{"Cancel", "取消", "4", {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct DirectCase
{
    const char *name;
    const char *id;
    const char *action; // "使用", "丢弃" or "交换"
    QStringList sent;   // sent at once, without a dialog
};

class DirectAction : public InventoryActions, public ::testing::WithParamInterface<DirectCase>
{
};

// Single pieces, and a use without its own command, go at once.
TEST_P(DirectAction, SendsWithoutADialog)
{
    const DirectCase &c = GetParam();
    ASSERT_NE(Load(), nullptr);
    Tap(ButtonFor(QString::fromLatin1(c.id)));
    const QString action = QString::fromUtf8(c.action);
    Platform::Button *button = action == "使用"   ? panel->useButton.Get()
                               : action == "丢弃" ? panel->dropButton.Get()
                                                  : panel->exchangeButton.Get();
    Tap(button->gameObject());
    Step(2);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(QuickDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Items,
    DirectAction,
    ::testing::Values(DirectCase{"UseWithoutCommandSendsTheItems", "2", "使用", {"eat 2"}},
                      DirectCase{"UseOfOnePiece", "3", "使用", {"wield 3"}},
                      DirectCase{"DropOfOnePiece", "3", "丢弃", {"drop 1 3"}},
                      DirectCase{"ExchangeOfOnePiece", "4", "交换", {"fetch 4"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A stack's drop and exchange ask for the count and send it in their own forms.
TEST_F(InventoryActions, DropAndExchangeOfAStackAskForTheCount)
{
    ASSERT_NE(Load(), nullptr);
    Tap(ButtonFor("1"));
    Tap(panel->dropButton->gameObject());
    Step(2);
    ASSERT_NE(QuickDialog(), nullptr);
    EXPECT_EQ(QuickDialog()->contentText->plainText(),
              QStringLiteral("请输入要丢弃的金创药数量（1-5）："));
    EXPECT_EQ(Labels(QuickDialog()->buttonContainer.Get()), (QStringList{"批量丢弃", "取消"}));
    Answer("批量丢弃", "2");
    EXPECT_EQ(Sent(), QStringList{"drop 2 1"});

    // The item stays selected: nothing in between refreshed the grid.
    Tap(panel->exchangeButton->gameObject());
    Step(2);
    ASSERT_NE(QuickDialog(), nullptr);
    EXPECT_EQ(QuickDialog()->contentText->plainText(),
              QStringLiteral("请输入要交换的金创药数量（1-5）："));
    EXPECT_EQ(Labels(QuickDialog()->buttonContainer.Get()), (QStringList{"批量交换", "取消"}));
    Answer("批量交换", "7");
    EXPECT_EQ(Sent(), QStringList{"store 1 5"});
    EXPECT_EQ(QuickDialog(), nullptr);
}

// With several items selected only the exchange is offered; it sends every item's exchange,
// backpack first, whatever order they were tapped in, and empties both selections.
TEST_F(InventoryActions, ExchangeOfSeveralSendsEachBackpackFirst)
{
    ASSERT_NE(Load(), nullptr);
    Tap(ButtonFor("4"));
    Tap(ButtonFor("3"));
    Tap(ButtonFor("7"));
    EXPECT_EQ(Ids(panel->selectedBackpackItems), QStringList{"3"});
    EXPECT_EQ(Ids(panel->selectedStorageItems), (QStringList{"4", "7"}));
    EXPECT_EQ(Shown(), QStringList{"交换"});
    Tap(panel->exchangeButton->gameObject());
    Step(2);
    // Several items: no count is asked for, not even for the stack of two.
    EXPECT_EQ(Sent(), (QStringList{"store 3", "fetch 4", "fetch 7"}));
    EXPECT_EQ(QuickDialog(), nullptr);
    EXPECT_EQ(panel->TotalSelected(), 0);
    EXPECT_FALSE(Marked("3"));
    EXPECT_FALSE(Marked("4"));
    EXPECT_FALSE(panel->commandButtonsPanel->ActiveSelf());

    // Deselecting the newest of two leaves the first as the focus with all its actions.
    Tap(ButtonFor("1"));
    Tap(ButtonFor("3"));
    Tap(ButtonFor("3"));
    EXPECT_EQ(Shown(), (QStringList{"使用", "丢弃", "交换"}));
}

// Select-all picks every backpack item of the active category and nothing stored; switched
// off it empties the backpack's selection. The exchange is offered only when all can do it.
TEST_F(InventoryActions, SelectAllTakesTheActiveCategoryOfItsContainer)
{
    ASSERT_NE(Load(), nullptr);
    Tap(ButtonFor("3"));
    Platform::Toggle *all = panel->backpackSelectAllToggle.Get();
    ASSERT_NE(all, nullptr);
    Tap(all->gameObject());
    EXPECT_TRUE(all->isOn());
    EXPECT_EQ(Ids(panel->selectedBackpackItems), (QStringList{"1", "2", "3", "5", "6"}));
    EXPECT_TRUE(panel->selectedStorageItems.empty());
    EXPECT_TRUE(Marked("6"));
    EXPECT_FALSE(Marked("4"));
    EXPECT_EQ(Shown(), QStringList{}); // 石子 and 馒头 cannot be exchanged
    EXPECT_TRUE(panel->commandButtonsPanel->ActiveSelf());
    Tap(all->gameObject());
    EXPECT_TRUE(panel->selectedBackpackItems.empty());
    EXPECT_FALSE(Marked("3"));
    EXPECT_FALSE(panel->commandButtonsPanel->ActiveSelf());

    // The category "药品": its backpack items only; storage's select-all, its stored ones.
    Tap(panel->activeCategoryToggles[1]->gameObject());
    Tap(all->gameObject());
    EXPECT_EQ(Ids(panel->selectedBackpackItems), (QStringList{"1", "2"}));
    Tap(panel->storageSelectAllToggle->gameObject());
    EXPECT_EQ(Ids(panel->selectedStorageItems), QStringList{"7"});
    EXPECT_EQ(Ids(panel->selectedBackpackItems), (QStringList{"1", "2"}));
    EXPECT_EQ(Shown(), QStringList{});

    // Only exchangeable items selected: the one button left is the exchange of them all.
    Tap(all->gameObject());
    Tap(ButtonFor("1"));
    EXPECT_EQ(Shown(), QStringList{"交换"});
    Tap(panel->exchangeButton->gameObject());
    EXPECT_EQ(Sent(), (QStringList{"store 1", "fetch 7"}));
}

// Holding an item for a second sends its own command once and does not toggle it; a press
// let go early and pressed again does not fire on the first press's time.
TEST_F(InventoryActions, LongPressSendsTheItemsCommandOnce)
{
    ASSERT_NE(Load(), nullptr);
    Platform::EventSystem *events = Platform::EventSystem::current();
    const QPointF at = Centre(ButtonFor("3"));
    events->PointerDown(at);
    Step(30);
    EXPECT_TRUE(Sent(10).isEmpty());
    Step(35);
    EXPECT_EQ(Sent(), QStringList{"look_item 3"});
    Step(60);
    events->PointerUp(at);
    Step();
    EXPECT_FALSE(Marked("3"));
    EXPECT_TRUE(Sent().isEmpty());

    // Under a second is a tap.
    events->PointerDown(at);
    Step(40);
    events->PointerUp(at);
    Step();
    EXPECT_TRUE(Marked("3"));
    events->PointerDown(at);
    Step(40); // the first press is over a second old now
    EXPECT_TRUE(Sent(10).isEmpty());
    events->PointerUp(at);
    Step();
    EXPECT_FALSE(Marked("3"));
    EXPECT_TRUE(Sent().isEmpty());
}

// Drags that start on an item scroll its grid and are not taps; neither is a tap right after
// a drag or while the player scrolls the message log. A moment later taps count again.
TEST_F(InventoryActions, TapsAfterADragOrDuringLogScrollingDoNothing)
{
    QJsonArray items;
    for (int i = 0; i < 40; ++i) {
        items.append(Item(QString::number(i),
                          QStringLiteral("石子%1").arg(i),
                          1,
                          "beibao",
                          "杂物",
                          "look_item",
                          QJsonArray{Action("丢弃", "drop 1")}));
    }
    ASSERT_NE(Load(items), nullptr);
    Platform::EventSystem *events = Platform::EventSystem::current();
    auto *gridScroll = panel->backpackItemContainer->Parent()->GetComponent<Platform::ScrollRect>();
    ASSERT_NE(gridScroll, nullptr);
    EXPECT_NEAR(gridScroll->verticalNormalizedPosition(), 1, 1e-6);

    const QPointF from = Centre(ButtonFor("12"));
    events->PointerDown(from);
    for (int i = 1; i <= 6; ++i) {
        Step();
        events->PointerMove(from + QPointF(0, 30 * i)); // upwards: the content follows
    }
    events->PointerUp(from + QPointF(0, 180));
    EXPECT_TRUE(panel->isDragging);
    EXPECT_LT(gridScroll->verticalNormalizedPosition(), 0.999) << "the grid did not scroll";
    EXPECT_EQ(panel->TotalSelected(), 0);
    Platform::Canvas::ForceUpdateCanvases();
    Tap(ButtonFor("8")); // within 0.1 s of the drag's end
    EXPECT_EQ(panel->TotalSelected(), 0);
    Step(8);
    EXPECT_FALSE(panel->isDragging);
    Tap(ButtonFor("8"));
    EXPECT_EQ(Ids(panel->selectedBackpackItems), QStringList{"8"});

    // The player holds and moves the message log: taps wait until it rests.
    for (int i = 0; i < 30; ++i) {
        panel->AddInfoText(QStringLiteral("第%1行").arg(i));
    }
    Step(10);
    // A second finger, so that the tap below is a pointer of its own.
    const QPointF log = Centre(panel->infoScrollRect->gameObject());
    const auto screen = Platform::EventSystem::Space::Screen;
    events->PointerDown(log, screen, 1);
    for (int i = 1; i <= 4; ++i) {
        Step();
        events->PointerMove(log - QPointF(0, 25 * i), screen, 1);
    }
    EXPECT_TRUE(panel->isScrolling);
    Tap(ButtonFor("9"));
    EXPECT_EQ(Ids(panel->selectedBackpackItems), QStringList{"8"});
    events->PointerUp(log - QPointF(0, 100), screen, 1);
    Step(8);
    EXPECT_FALSE(panel->isScrolling);
    Tap(ButtonFor("9"));
    EXPECT_EQ(Ids(panel->selectedBackpackItems), (QStringList{"8", "9"}));

    // The log's own move to its newest line is no scrolling by the player.
    panel->AddInfoText(QStringLiteral("新的一行"));
    Step(3);
    EXPECT_FALSE(panel->isScrolling);
}

// The two extra buttons ask for the shop and for the equipment screen.
TEST_F(InventoryActions, ShopAndEquipmentButtonsAskTheServer)
{
    ASSERT_NE(Load(), nullptr);
    Tap(panel->shopButton->gameObject());
    Tap(panel->epButton->gameObject());
    EXPECT_EQ(Sent(), (QStringList{"game_shop", "equip_ui"}));
}

// A quantity dialog for a record that left the selection in between keeps its item, and is
// opened in the cover container (with the error line) when it was not open.
TEST_F(InventoryActions, TheDialogIsOpenedWhenMissingAndKeepsItsItem)
{
    ASSERT_NE(Load(), nullptr);
    const BackpackController::ItemPtr potion = panel->backpackItems[0];
    panel->ShowBatchUseDialog(potion);
    EXPECT_TRUE(Logged("Cannot find dialog with key: QuickTip"));
    Step(2);
    ASSERT_NE(QuickDialog(), nullptr);
    EXPECT_EQ(QuickDialogPopup()->Parent(), cover);
    panel->ClearSelection();
    Answer("批量使用", "2");
    EXPECT_EQ(Sent(), QStringList{"use 2 1"});
}

// The picture: the inventory with an item selected and its actions shown, and the use dialog
// over it, within the screen and the panel's frame.
TEST_F(InventoryActions, ThePictureShowsTheActionsAndTheDialog)
{
    ASSERT_NE(Load(), nullptr);
    Tap(ButtonFor("1"));
    Step(2);
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    const QDir out(dir.isEmpty() ? TestSupport::DataDir() : dir);
    Platform::Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920))
                    .save(out.filePath("inventory_selected.png")));
    const QRectF screen(0, 0, 1080, 1920);
    const QRectF frame = Platform::RectUtility::ScreenRect(panel->gameObject());
    EXPECT_TRUE(screen.contains(frame));
    for (Platform::Button *button : {panel->useButton.Get(),
                                     panel->dropButton.Get(),
                                     panel->exchangeButton.Get(),
                                     panel->shopButton.Get(),
                                     panel->epButton.Get()}) {
        EXPECT_TRUE(frame.contains(Platform::RectUtility::ScreenRect(button->gameObject())))
            << button->gameObject()->Name().toStdString();
    }
    Tap(panel->useButton->gameObject());
    Step(40);
    ASSERT_NE(QuickDialog(), nullptr);
    Platform::Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(screen.contains(Platform::RectUtility::ScreenRect(QuickDialog()->gameObject())));
    EXPECT_TRUE(Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920))
                    .save(out.filePath("inventory_use_dialog.png")));
}

} // namespace
