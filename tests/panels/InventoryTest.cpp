#include "panels/BackpackController.h"
#include "panels/InventoryTemplates.h"
#include "panels/UniqueIdHolder.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "logview/LogManager.h"
#include "widgets/MainScreenFixture.h"

#include <algorithm>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Platform::ScreenObject;

const QString kKey = QString::fromUtf8(BackpackController::POPUP_KEY);

QJsonObject Item(const QString &id,
                 const QString &text,
                 int amount,
                 const QString &invType,
                 const QString &classify,
                 int bind = 0)
{
    return QJsonObject{{"unique_id", id},
                       {"text", text},
                       {"amount", amount},
                       {"inv_type", invType},
                       {"classify", classify},
                       {"bind", bind},
                       {"cmd", "use " + id},
                       {"cmds", QJsonArray{QJsonObject{{"text", "使用"}, {"cmd", "use " + id}}}}};
}

QString Line(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString FullLoad(const QJsonArray &items)
{
    return Line({{"code", "beibao_system"},
                 {"msg", ""},
                 {"data", QJsonObject{{"data", QJsonObject{{"context", items}}}}}});
}

QString Update(const QJsonObject &data)
{
    return Line({{"code", "update_obj_data"}, {"msg", ""}, {"data", data}});
}

// A carried potion, bound sword and clothes, a stored book and an item of an unknown container.
QJsonArray Sample()
{
    return {Item("1", "金创药 x3", 5, "beibao", "药品"),
            Item("2", "[绑]玄铁剑", 1, "beibao", "武器", 1),
            Item("3", "布衣", 2, "beibao", "防具"),
            Item("4", "拳经", 1, "cangku", "书籍"),
            Item("5", "布衣", 1, "cangku", "防具"),
            Item("6", "神秘物", 1, "elsewhere", "杂物")};
}

// The inventory popup in the real play screen, filled over the loopback connection through the
// real handler registry.
class InventoryTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        InventoryTemplates::RegisterAll();
        LoadHome();
        PopupManger::Instance()->AddToCatalogue(InventoryTemplates::PopupNames());
    }

    // The server sends `line`; frames run until the client has read and applied it.
    void Serve(const QString &line, int frames = 4)
    {
        peer->write(line.toUtf8() + "\r\n");
        peer->flush();
        TestSupport::PumpUntil([] { return false; }, 30);
        for (int i = 0; i < frames; ++i) {
            TestSupport::PumpAndStep(*engine);
        }
    }

    BackpackController *Panel() const
    {
        ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(kKey);
        return popup ? popup->GetComponent<BackpackController>() : nullptr;
    }

    BackpackController *Load(const QJsonArray &items = Sample())
    {
        Serve(FullLoad(items));
        BackpackController *panel = Panel();
        EXPECT_NE(panel, nullptr) << "the inventory did not open";
        return panel;
    }

    // What the shown buttons of a grid read, in grid order.
    static QStringList Labels(ScreenObject *container)
    {
        QStringList labels;
        for (int i = 0; i < container->ChildCount(); ++i) {
            ScreenObject *child = container->Child(i);
            if (child->ActiveSelf() && child->GetComponent<UniqueIdHolder>()) {
                labels << child->GetComponentInChildren<Platform::RichTextLabel>()->text();
            }
        }
        return labels;
    }

    static QStringList Ids(const std::vector<BackpackController::ItemPtr> &items)
    {
        QStringList ids;
        for (const auto &item : items) {
            ids << item->uniqueId;
        }
        return ids;
    }

    static QStringList Toggles(const BackpackController &panel)
    {
        QStringList labels;
        for (const auto &ref : panel.activeCategoryToggles) {
            labels << ref->gameObject()->GetComponentInChildren<Platform::RichTextLabel>()->text();
        }
        return labels;
    }

    static ScreenObject *ButtonFor(ScreenObject *container, const QString &id)
    {
        for (int i = 0; i < container->ChildCount(); ++i) {
            ScreenObject *child = container->Child(i);
            auto *holder = child->GetComponent<UniqueIdHolder>();
            if (child->ActiveSelf() && holder && holder->UniqueId == id) {
                return child;
            }
        }
        return nullptr;
    }
};

// The full load opens the popup in the top container, shows each container's items in its own
// grid with their labels, and lists the categories after "全部" in first-seen order.
TEST_F(InventoryTest, FullLoadFillsBothGridsAndTheCategoryRow)
{
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->gameObject()->Parent(), cover);
    EXPECT_EQ(Toggles(*panel), (QStringList{"全部", "药品", "武器", "防具", "书籍", "杂物"}));
    EXPECT_TRUE(panel->activeCategoryToggles.front()->isOn());
    EXPECT_EQ(Labels(panel->backpackItemContainer.Get()),
              (QStringList{"金创药 x3", "玄铁剑", "布衣 x2"}));
    EXPECT_EQ(Labels(panel->storageItemContainer.Get()), (QStringList{"拳经", "布衣"}));
    EXPECT_EQ(panel->backpackItems.size(), 6u);
    EXPECT_EQ(panel->backpackItems[1]->text, "玄铁剑"); // the record loses the marker too

    ScreenObject *sword = ButtonFor(panel->backpackItemContainer.Get(), "2");
    ScreenObject *potion = ButtonFor(panel->backpackItemContainer.Get(), "1");
    ASSERT_NE(sword, nullptr);
    ASSERT_NE(potion, nullptr);
    EXPECT_TRUE(sword->FindInDescendants("BindIcon")->ActiveSelf());
    EXPECT_FALSE(potion->FindInDescendants("BindIcon")->ActiveSelf());
    EXPECT_FALSE(panel->backpackButton->interactable());
    EXPECT_TRUE(panel->storageButton->interactable());
}

// Thousands of items made a button each and a category each; a load keeps the first ones and
// additions stop at the same cap.
TEST_F(InventoryTest, ItemsStopAtTheCapWithOneWarning)
{
    QJsonArray many;
    for (int i = 0; i < BackpackController::MAX_ITEMS + 100; ++i) {
        many.append(Item(QString::number(1000 + i),
                         QStringLiteral("石子%1").arg(i),
                         1,
                         "beibao",
                         QStringLiteral("类%1").arg(i % 7)));
    }
    // About 100 KB: the connection reads 4096 bytes a frame.
    Serve(FullLoad(many), 40);
    BackpackController *panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(int(panel->backpackItems.size()), BackpackController::MAX_ITEMS);
    EXPECT_EQ(Labels(panel->backpackItemContainer.Get()).size(), BackpackController::MAX_ITEMS);
    const auto warnings = [this] {
        return std::count_if(log.begin(), log.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("[BackpackController] "));
        });
    };
    EXPECT_EQ(warnings(), 1);

    for (const char *id : {"new1", "new2"}) {
        Serve(Update({{"unique_id", id},
                      {"amount", 1},
                      {"inv_type", "beibao"},
                      {"classify", "杂物"},
                      {"text", "多余的"}}));
    }
    EXPECT_EQ(int(panel->backpackItems.size()), BackpackController::MAX_ITEMS);
    EXPECT_EQ(warnings(), 2);
}

// An empty inventory leaves both grids empty and the row holding "全部" only; a reload reuses
// the buttons and toggles it took before instead of making new ones.
TEST_F(InventoryTest, EmptyLoadAndReloadReuseThePooledObjects)
{
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    ScreenObject *grid = panel->backpackItemContainer.Get();
    ScreenObject *row = panel->categoryToggleContainer.Get();
    const int buttons = grid->ChildCount();
    const int toggles = row->ChildCount();

    Serve(FullLoad({}));
    EXPECT_EQ(Panel(), panel);
    EXPECT_TRUE(Labels(grid).isEmpty());
    EXPECT_TRUE(Labels(panel->storageItemContainer.Get()).isEmpty());
    EXPECT_EQ(Toggles(*panel), QStringList{"全部"});
    EXPECT_TRUE(panel->itemCategories.isEmpty());

    Serve(FullLoad(Sample()));
    Serve(FullLoad(Sample()));
    EXPECT_EQ(grid->ChildCount(), buttons);
    EXPECT_EQ(row->ChildCount(), toggles);
    EXPECT_EQ(Labels(grid).size(), 3);
}

// Tapping a category shows only its items in both grids; "全部" shows everything again.
TEST_F(InventoryTest, CategoryToggleFiltersBothGrids)
{
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    Tap(panel->activeCategoryToggles[3]->gameObject()); // 防具
    EXPECT_EQ(Labels(panel->backpackItemContainer.Get()), QStringList{"布衣 x2"});
    EXPECT_EQ(Labels(panel->storageItemContainer.Get()), QStringList{"布衣"});
    EXPECT_EQ(Ids(panel->GetCurrentFilteredItems("cangku")), QStringList{"5"});
    EXPECT_EQ(panel->categoryToggleGroup->ActiveToggles().size(), 1u);

    panel->SwitchToCategory("全部");
    EXPECT_EQ(Labels(panel->backpackItemContainer.Get()).size(), 3);
    EXPECT_EQ(Ids(panel->GetCurrentFilteredItems("beibao")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Ids(panel->GetCurrentFilteredItems("elsewhere")), QStringList{"6"});
}

// An element missing a field stops the load there: what came before stays, nothing is redrawn.
TEST_F(InventoryTest, BrokenElementStopsTheLoad)
{
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    QJsonObject broken = Item("9", "坏", 1, "beibao", "新类");
    broken.remove("bind");
    Serve(FullLoad(
        {Item("7", "馒头", 2, "beibao", "食物"), broken, Item("8", "水", 1, "beibao", "食物")}));
    EXPECT_TRUE(Logged("Error parsing backpack data: "));
    EXPECT_EQ(Ids(panel->backpackItems), QStringList{"7"});
    EXPECT_EQ(panel->itemCategories, QStringList{"食物"});
    EXPECT_EQ(Toggles(*panel).size(), 6); // the row of the previous load
}

struct UpdateCase
{
    const char *name;
    QJsonObject data;
    QStringList ids;      // the records afterwards
    QStringList backpack; // the backpack grid's labels afterwards
    QStringList storage;
    QStringList categories;
    const char *current;
    const char *error; // a logged error, or empty
};

const UpdateCase kUpdates[] = {
    {"ZeroForUnknownIdChangesNothing",
     {{"unique_id", "99"}, {"amount", 0}, {"inv_type", "beibao"}, {"classify", "药品"}},
     {"1", "2", "3", "4", "5", "6"},
     {"金创药 x3", "玄铁剑", "布衣 x2"},
     {"拳经", "布衣"},
     {"药品", "武器", "防具", "书籍", "杂物"},
     "beibao",
     ""},
    {"MissingAmountRemovesTheItem",
     {{"unique_id", "3"}, {"inv_type", "beibao"}, {"classify", "防具"}},
     {"1", "2", "4", "5", "6"},
     {"金创药 x3", "玄铁剑"},
     {"拳经", "布衣"},
     {"药品", "武器", "防具", "书籍", "杂物"},
     "beibao",
     ""},
    {"NewAmountKeepsWhatIsAbsent",
     {{"unique_id", "3"}, {"amount", 4}, {"inv_type", "beibao"}, {"classify", "防具"}},
     {"1", "2", "3", "4", "5", "6"},
     {"金创药 x3", "玄铁剑", "布衣 x4"},
     {"拳经", "布衣"},
     {"药品", "武器", "防具", "书籍", "杂物"},
     "beibao",
     ""},
    {"NumericIdAndNewCategoryAppended",
     {{"unique_id", 42}, {"amount", 2}, {"inv_type", "beibao"}, {"classify", "暗器"}},
     {"1", "2", "3", "4", "5", "6", "42"},
     {"金创药 x3", "玄铁剑", "布衣 x2", "Unknown Item x2"},
     {"拳经", "布衣"},
     {"药品", "武器", "防具", "书籍", "杂物", "暗器"},
     "beibao",
     ""},
    {"StorageItemMakesStorageCurrent",
     {{"unique_id", "4"},
      {"amount", 3},
      {"inv_type", "cangku"},
      {"classify", "书籍"},
      {"text", "太极拳经"}},
     {"1", "2", "3", "4", "5", "6"},
     {"金创药 x3", "玄铁剑", "布衣 x2"},
     {"太极拳经 x3", "布衣"},
     {"药品", "武器", "防具", "书籍", "杂物"},
     "cangku",
     ""},
    {"MovedToStorageLeavesTheBackpack",
     {{"unique_id", "1"}, {"amount", 5}, {"inv_type", "cangku"}, {"classify", "药品"}},
     {"1", "2", "3", "4", "5", "6"},
     {"玄铁剑", "布衣 x2"},
     {"金创药 x3", "拳经", "布衣"},
     {"药品", "武器", "防具", "书籍", "杂物"},
     "cangku",
     ""},
    {"MissingCategoryRefused",
     {{"unique_id", "1"}, {"amount", 0}, {"inv_type", "beibao"}, {"classify", ""}},
     {"1", "2", "3", "4", "5", "6"},
     {"金创药 x3", "玄铁剑", "布衣 x2"},
     {"拳经", "布衣"},
     {"药品", "武器", "防具", "书籍", "杂物"},
     "beibao",
     "UpdateItemAmount: Missing required fields"},
};

class InventoryUpdate : public InventoryTest, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(InventoryUpdate, ChangesOneItemInPlace)
{
    const UpdateCase &c = GetParam();
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    Serve(Update(c.data));
    EXPECT_EQ(Ids(panel->backpackItems), c.ids);
    EXPECT_EQ(Labels(panel->backpackItemContainer.Get()), c.backpack);
    EXPECT_EQ(Labels(panel->storageItemContainer.Get()), c.storage);
    EXPECT_EQ(panel->itemCategories, c.categories);
    EXPECT_EQ(Toggles(*panel), QStringList{"全部"} + c.categories);
    EXPECT_EQ(panel->currentInvType, QString::fromLatin1(c.current));
    const bool backpackCurrent = panel->currentInvType == "beibao";
    EXPECT_EQ(panel->backpackButton->interactable(), !backpackCurrent);
    EXPECT_EQ(panel->storageButton->interactable(), backpackCurrent);
    if (*c.error) {
        EXPECT_TRUE(Logged(QString::fromUtf8(c.error)));
    }
}

INSTANTIATE_TEST_SUITE_P(Updates,
                         InventoryUpdate,
                         ::testing::ValuesIn(kUpdates),
                         [](const auto &info) { return std::string(info.param.name); });

// A selected item removed by an update leaves the selection and hides the command panel; an
// update while the popup is closed never opens it.
TEST_F(InventoryTest, RemovalClearsTheSelectionAndClosedPopupStaysClosed)
{
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    panel->selectedBackpackItems["2"] = panel->backpackItems[1];
    Platform::Engine::ConstructionScope scope;
    ScreenObject *commands = ScreenObject::Create("CommandPanel", panel->gameObject());
    panel->commandButtonsPanel = commands->Ref();
    Serve(
        Update({{"unique_id", "2"}, {"amount", 0}, {"inv_type", "beibao"}, {"classify", "武器"}}));
    EXPECT_TRUE(panel->selectedBackpackItems.empty());
    EXPECT_FALSE(commands->ActiveSelf());

    PopupManger::Instance()->ClosePopupByKey(kKey);
    Step(2);
    Serve(
        Update({{"unique_id", "3"}, {"amount", 9}, {"inv_type", "beibao"}, {"classify", "防具"}}));
    EXPECT_FALSE(PopupManger::Instance()->IsPopupOpen(kKey));
}

// A grid narrower than one button still shows one column; a wide one fits as many as it can.
TEST_F(InventoryTest, LayoutKeepsAtLeastOneColumn)
{
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    std::vector<BackpackController::ItemPtr> shortNames{panel->backpackItems[2]}; // 布衣 x2
    const auto narrow = panel->CalculateOptimalLayout(shortNames, 100);
    EXPECT_EQ(narrow.columns, 1);
    EXPECT_GE(narrow.buttonWidth, panel->minButtonWidth);
    const auto wide = panel->CalculateOptimalLayout(shortNames, 2000);
    EXPECT_EQ(wide.columns, int((2000 - 2 * panel->containerPadding) / wide.buttonWidth));
    EXPECT_EQ(panel->CalculateOptimalLayout({}, 500).buttonWidth, panel->minButtonWidth);
    EXPECT_EQ(panel->gameObject()->FindInDescendants("TempText"), nullptr);
}

// Plain game text while the popup is open reaches its log, which keeps the newest 100 lines.
TEST_F(InventoryTest, MessageLogKeepsTheNewestHundredLines)
{
    LogManager::RegisterTemplates();
    {
        Platform::Engine::ConstructionScope scope;
        ScreenObject *logPlace = Place("Log", {0, 0}, {1, 0.5}, {0, 0}, {0, 0});
        Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, logPlace);
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, logPlace);
    }
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    Serve(QStringLiteral("你打开了背包。"));
    ASSERT_EQ(panel->log.lines().size(), 1u);
    EXPECT_TRUE(panel->infoText->text().contains("你打开了背包。"));
    // A short log stays in sight at the top of its view, however far it scrolled down.
    const auto viewAndContent = [&] {
        Step(60);
        Platform::Canvas::ForceUpdateCanvases();
        return std::pair{Platform::RectUtility::ScreenRect(panel->infoScrollRect->gameObject()),
                         Platform::RectUtility::ScreenRect(panel->infoText->gameObject())};
    };
    const auto [shortView, shortContent] = viewAndContent();
    EXPECT_NEAR(shortContent.bottom(), shortView.bottom(), 2); // screen rectangles count upwards
    EXPECT_GT(shortContent.height(), 20);
    for (int i = 1; i <= 100; ++i) {
        panel->AddInfoText(QStringLiteral("第%1行").arg(i));
    }
    panel->AddInfoText(QString());
    EXPECT_EQ(panel->log.lines().size(), 100u);
    EXPECT_EQ(panel->log.lines().front(), "第1行");
    Step(10);
    EXPECT_FALSE(panel->log.pending());
    EXPECT_FALSE(panel->infoText->text().contains("你打开了背包。"));
    EXPECT_TRUE(panel->infoText->text().contains("第100行"));

    // A long one is scrolled so its newest line sits at the bottom of the view.
    const auto [view, content] = viewAndContent();
    EXPECT_NEAR(panel->infoScrollRect->verticalNormalizedPosition(), 0, 1e-6);
    EXPECT_GT(content.height(), view.height());
    EXPECT_NEAR(content.top(), view.top(), 2);
}

// The picture: item buttons laid out from the grid's upper left inside its padding, at least the
// narrowest width, and the bound seal drawn on the bound sword only.
TEST_F(InventoryTest, ThePictureShowsTheGridAndTheBoundSeal)
{
    BackpackController *panel = Load();
    ASSERT_NE(panel, nullptr);
    Step(60); // past the opening animation
    Platform::Canvas::ForceUpdateCanvases();
    const QImage picture = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    ASSERT_FALSE(picture.isNull());
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    EXPECT_TRUE(picture.save(
        QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath("inventory_loaded.png")));

    ScreenObject *grid = panel->backpackItemContainer.Get();
    const QRectF area = Platform::RectUtility::ScreenRect(grid);
    const QRectF first = Platform::RectUtility::ScreenRect(ButtonFor(grid, "1"));
    const QRectF second = Platform::RectUtility::ScreenRect(ButtonFor(grid, "2"));
    const double scale = Platform::RectUtility::ScaleFactor(grid);
    EXPECT_NEAR(first.left() - area.left(), panel->containerPadding * scale, 1);
    EXPECT_NEAR(area.bottom() - first.bottom(), panel->containerPadding * scale, 1);
    EXPECT_GE(first.width(), panel->minButtonWidth * scale - 1);
    EXPECT_NEAR(second.left() - first.right(), panel->spacing * scale, 1);

    // Screen rectangles count from the bottom, pictures from the top.
    const auto reddish = [&](ScreenObject *button) {
        const QRectF seal
            = Platform::RectUtility::ScreenRect(button->FindInDescendants("BindIcon"));
        // A corner of the seal, clear of its glyph.
        const QColor c(
            picture.pixel(int(seal.left() + 3), int(picture.height() - seal.bottom() + 3)));
        return c.red() > 120 && c.green() < 80;
    };
    EXPECT_TRUE(reddish(ButtonFor(grid, "2")));
    EXPECT_FALSE(reddish(ButtonFor(grid, "1")));
}

// A change sent right behind the full load, in the same read, lands on the loaded items.
TEST_F(InventoryTest, ChangeRightBehindTheLoadKeepsItsOrder)
{
    Serve(FullLoad(Sample()) + "\r\n"
          + Update(
              {{"unique_id", "3"}, {"amount", 6}, {"inv_type", "beibao"}, {"classify", "防具"}}));
    BackpackController *panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Labels(panel->backpackItemContainer.Get()),
              (QStringList{"金创药 x3", "玄铁剑", "布衣 x6"}));
}

// More categories than the panel is wide: the row scrolls sideways to the last one.
TEST_F(InventoryTest, LongCategoryRowScrollsSideways)
{
    QJsonArray items;
    for (int i = 0; i < 12; ++i) {
        items.append(
            Item(QString::number(i), "物品", 1, "beibao", QStringLiteral("类别%1").arg(i)));
    }
    BackpackController *panel = Load(items);
    ASSERT_NE(panel, nullptr);
    Step(60);
    Platform::Canvas::ForceUpdateCanvases();
    ScreenObject *row = panel->categoryToggleContainer.Get();
    auto *scroll = row->Parent()->GetComponent<Platform::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    const QRectF view = Platform::RectUtility::ScreenRect(row->Parent());
    ScreenObject *last = panel->activeCategoryToggles.back()->gameObject();
    EXPECT_GT(Platform::RectUtility::ScreenRect(last).left(), view.right());

    scroll->SetHorizontalNormalizedPosition(1);
    Platform::Canvas::ForceUpdateCanvases();
    const QRectF shown = Platform::RectUtility::ScreenRect(last);
    EXPECT_LE(shown.right(), view.right() + 1);
    EXPECT_GE(shown.left(), view.left());
    Tap(last);
    EXPECT_TRUE(panel->activeCategoryToggles.back()->isOn());
    EXPECT_EQ(Labels(panel->backpackItemContainer.Get()), QStringList{"物品"});
}

// More items than the grid's view holds: the grid grows and scrolls down to the last one.
TEST_F(InventoryTest, LongGridScrollsDown)
{
    QJsonArray items;
    for (int i = 0; i < 40; ++i) {
        items.append(
            Item(QString::number(i), QStringLiteral("石子%1").arg(i), 1, "beibao", "杂物"));
    }
    BackpackController *panel = Load(items);
    ASSERT_NE(panel, nullptr);
    Step(60);
    Platform::Canvas::ForceUpdateCanvases();
    ScreenObject *grid = panel->backpackItemContainer.Get();
    auto *scroll = grid->Parent()->GetComponent<Platform::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    const QRectF view = Platform::RectUtility::ScreenRect(grid->Parent());
    ScreenObject *last = ButtonFor(grid, "39");
    ASSERT_NE(last, nullptr);
    EXPECT_LT(Platform::RectUtility::ScreenRect(last).top(), view.top()); // below the view
    EXPECT_EQ(Labels(grid).size(), 40);

    scroll->SetVerticalNormalizedPosition(0);
    Platform::Canvas::ForceUpdateCanvases();
    const QRectF shown = Platform::RectUtility::ScreenRect(last);
    EXPECT_GE(shown.top(), view.top());
    EXPECT_LE(shown.bottom(), view.bottom());
}

struct LabelCase
{
    const char *name;
    const char *text;
    int amount;
    const char *label;
};

const LabelCase kLabels[] = {
    {"CountInTextKeptWhateverTheAmount", "金创药 x3", 7, "金创药 x3"},
    {"AmountAppendedAboveOne", "布衣", 2, "布衣 x2"},
    {"NothingAppendedForOne", "布衣", 1, "布衣"},
    {"NothingAppendedForZero", "布衣", 0, "布衣"},
    {"SignedCountAfterLastX", "药 x -2", 4, "药 x -2"},
    {"XWithoutNumberGetsTheAmount", "xx宝箱", 3, "xx宝箱 x3"},
    {"BoundMarkerRemovedEverywhere", "[绑]长[绑]剑", 1, "长剑"},
};

class InventoryLabel : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(InventoryLabel, FormsTheButtonLabel)
{
    BackpackItem item;
    item.text = QString::fromUtf8(GetParam().text);
    item.amount = GetParam().amount;
    EXPECT_EQ(BackpackController::ItemLabel(item), QString::fromUtf8(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Texts, InventoryLabel, ::testing::ValuesIn(kLabels), [](const auto &info) {
    return std::string(info.param.name);
});

} // namespace
