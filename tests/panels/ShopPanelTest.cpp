#include "panels/ShopPanel.h"

#include "logview/LogManager.h"
#include "panels/ShopTemplates.h"
#include "platform/render/CanvasRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "widgets/MainScreenFixture.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Platform::ScreenObject;

const QString kKey = QString::fromUtf8(ShopPanel::POPUP_KEY);
const QString kEsc = QStringLiteral("\x1b");

QJsonObject TextCmd(const QString &text, const QString &cmd)
{
    return {{"text", text}, {"cmd", cmd}};
}

QJsonArray Toggles()
{
    return {TextCmd(kEsc + "[1;33m杂货" + kEsc + "[0m", "game_shop 杂货"),
            TextCmd("兵器", "game_shop 兵器"),
            TextCmd("药材", "game_shop 药材")};
}

QJsonArray Goods(int count, const QString &prefix = QStringLiteral("货物"))
{
    QJsonArray goods;
    for (int i = 0; i < count; ++i) {
        goods.append(TextCmd(prefix + QString::number(i) + "$br#" + kEsc + "[33m"
                                 + QString::number(i) + "两银子" + kEsc + "[0m",
                             "buy item" + QString::number(i)));
    }
    return goods;
}

QJsonObject Page(const QString &isCmd, const QJsonArray &goods)
{
    return {
        {"is_cmd", isCmd},
        {"toggle", Toggles()},
        {"data",
         QJsonObject{{"title", kEsc + "[1;33m杂货铺" + kEsc + "[0m$br#童叟无欺"},
                     {"second_classify",
                      QJsonArray{TextCmd("全部", "game_shop 兵器"), TextCmd("出售", "sell_list")}},
                     {"context", goods}}}};
}

QString Line(const QJsonObject &data)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", "game_shop"}, {"msg", ""}, {"data", data}})
            .toJson(QJsonDocument::Compact));
}

QString Plain(ScreenObject *object)
{
    Platform::RichTextLabel *label = object
                                         ? object->GetComponentInChildren<Platform::RichTextLabel>(
                                             Platform::IncludeInactive::Yes)
                                         : nullptr;
    return label ? label->plainText() : QStringLiteral("<none>");
}

// The shown, live children of a container and what they read, in order.
std::vector<ScreenObject *> Shown(ScreenObject *container)
{
    std::vector<ScreenObject *> shown;
    for (const auto &child : container->Children()) {
        if (child->ActiveSelf() && !child->IsPendingDestroy()) {
            shown.push_back(child.get());
        }
    }
    return shown;
}

QStringList Labels(ScreenObject *container)
{
    QStringList labels;
    for (ScreenObject *child : Shown(container)) {
        labels << Plain(child);
    }
    return labels;
}

// The shop popup in the real play screen, fed over the loopback connection through the real
// handler registry; its commands are read back at the server's end.
class ShopPanelTest : public MainScreenFixture
{
protected:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        ShopTemplates::RegisterAll();
        LoadHome();
        PopupManger::Instance()->AddToCatalogue(ShopTemplates::PopupNames());
    }

    // The server sends a page; frames run until the client has read and built it.
    ShopPanel *Serve(const QJsonObject &page, int frames = 4)
    {
        peer->write(Line(page).toUtf8() + "\r\n");
        peer->flush();
        TestSupport::PumpUntil([] { return false; }, 30);
        for (int i = 0; i < frames; ++i) {
            TestSupport::PumpAndStep(*engine);
        }
        return Panel();
    }

    ShopPanel *Panel() const
    {
        ScreenObject *popup = PopupManger::Instance()->GetPopupByKey(kKey);
        return popup ? popup->GetComponent<ShopPanel>() : nullptr;
    }

    static std::vector<Platform::Toggle *> ToggleList(ShopPanel &panel)
    {
        std::vector<Platform::Toggle *> toggles;
        for (ScreenObject *child : Shown(panel.toggleGroup->gameObject())) {
            toggles.push_back(child->GetComponent<Platform::Toggle>());
        }
        return toggles;
    }

    QStringList SentNow()
    {
        QStringList lines = Received();
        received.clear();
        return lines;
    }
};

// A page: the toggles, title, second-level buttons and goods as the server wrote them, the
// toggle of "is_cmd" on one frame later without a command, and each control sending its own.
TEST_F(ShopPanelTest, APageShowsItsRowsAndGoodsAndEachControlSendsItsCommand)
{
    const QString line = Line(Page("game_shop 兵器", Goods(3)));
    peer->write(line.toUtf8() + "\r\n");
    peer->flush();
    ASSERT_TRUE(TestSupport::StepUntil(*engine, [&] { return Panel() != nullptr; }));
    ShopPanel *panel = Panel();
    EXPECT_EQ(panel->gameObject()->Parent(), cover) << "the top container";
    ASSERT_TRUE(TestSupport::StepUntil(*engine, [&] { return Logged("Updating shop data: "); }));
    EXPECT_TRUE(Logged(QStringLiteral("Updating shop data: ") + line));
    // The current toggle is on one frame after the build, not before.
    std::vector<Platform::Toggle *> toggles = ToggleList(*panel);
    ASSERT_EQ(toggles.size(), 3u);
    EXPECT_FALSE(toggles[1]->isOn());
    Step();
    EXPECT_TRUE(toggles[1]->isOn());
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_EQ(panel->currentCmd, QStringLiteral("game_shop 兵器"));

    EXPECT_EQ(Labels(panel->toggleGroup->gameObject()), (QStringList{"杂货", "兵器", "药材"}));
    EXPECT_EQ(panel->titleText->plainText(), QStringLiteral("杂货铺\n童叟无欺"));
    EXPECT_EQ(panel->titleText->LineCount(), 2);
    EXPECT_EQ(Labels(panel->secondClassifyContainer.Get()), (QStringList{"全部", "出售"}));
    EXPECT_EQ(Labels(panel->contentContainer.Get()),
              (QStringList{"货物0\n0两银子", "货物1\n1两银子", "货物2\n2两银子"}));
    EXPECT_TRUE(SentNow().isEmpty()) << "showing the page sends nothing";

    Step(30); // the opening animation ends, so taps land where drawn
    Tap(toggles[1]->gameObject());
    EXPECT_TRUE(SentNow().isEmpty()) << "the current toggle sends nothing";
    Tap(toggles[0]->gameObject());
    EXPECT_EQ(SentNow(), QStringList{"game_shop 杂货"});
    Tap(Shown(panel->secondClassifyContainer.Get())[1]);
    Tap(Shown(panel->contentContainer.Get())[2]);
    Tap(panel->backButton->gameObject());
    EXPECT_EQ(SentNow(), (QStringList{"sell_list", "buy item2", "new_inventory_beibao"}));
    EXPECT_TRUE(Logged("Sending toggle command: game_shop 杂货"));
    EXPECT_TRUE(Logged("Sending classify command: sell_list"));
    EXPECT_TRUE(Logged("Sending content command: buy item2"));
}

// Paging: every page replaces the rows and goods of the one before; the goods buttons are
// taken from the pool, so a warm pool makes none, and they stand in the page's order.
TEST_F(ShopPanelTest, PagesReplaceEachOtherAndReuseTheGoodsButtons)
{
    ShopPanel *panel = Serve(Page("game_shop 杂货", Goods(30)));
    ASSERT_NE(panel, nullptr);
    const int warm = panel->contentButtonsCreated();
    EXPECT_GE(warm, 30);
    Serve(Page("game_shop 兵器", Goods(5, "兵器")));
    EXPECT_EQ(Labels(panel->contentContainer.Get()).size(), 5);
    EXPECT_EQ(Labels(panel->contentContainer.Get()).front(), QStringLiteral("兵器0\n0两银子"));
    Serve(Page("game_shop 药材", Goods(30, "药材")));
    Serve(Page("game_shop 杂货", Goods(12)));
    EXPECT_EQ(panel->contentButtonsCreated(), warm) << "no new goods button once warm";
    EXPECT_EQ(Labels(panel->toggleGroup->gameObject()).size(), 3) << "old toggles gone";
    EXPECT_EQ(Labels(panel->secondClassifyContainer.Get()).size(), 2);
    EXPECT_EQ(int(panel->activeContentButtons.size()), 12);
    const QStringList goods = Labels(panel->contentContainer.Get());
    ASSERT_EQ(goods.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(goods[i], QStringLiteral("货物%1\n%1两银子").arg(i));
        EXPECT_EQ(panel->activeContentButtons.at(i)->SiblingIndex(), i);
    }
    EXPECT_EQ(ToggleList(*panel)[0]->group(), panel->toggleGroup.Get());
    EXPECT_EQ(panel->toggleGroup->ActiveToggles().size(), 1u);
    EXPECT_TRUE(ToggleList(*panel)[0]->isOn());
    EXPECT_TRUE(SentNow().isEmpty());
}

// A page that lacks a part is built up to that part; what was built stays.
TEST_F(ShopPanelTest, APageMissingAPartStopsThereAndKeepsWhatWasBuilt)
{
    ShopPanel *panel = Serve(Page("game_shop 杂货", Goods(4)));
    ASSERT_NE(panel, nullptr);
    QJsonObject page = Page("game_shop 药材", Goods(2));
    QJsonObject inner = page.value("data").toObject();
    inner.remove("second_classify");
    page.insert("data", inner);
    Serve(page);
    EXPECT_TRUE(Logged("Error updating shop data: the page has no list \"second_classify\""));
    EXPECT_EQ(panel->currentCmd, QStringLiteral("game_shop 药材")) << "the toggles were built";
    EXPECT_TRUE(Labels(panel->secondClassifyContainer.Get()).isEmpty());
    EXPECT_EQ(Labels(panel->contentContainer.Get()).size(), 4) << "the goods stay as they were";

    Serve(QJsonObject{{"is_cmd", "x"}}); // no toggles at all: nothing is built
    EXPECT_TRUE(Logged("Error updating shop data: the page has no list \"toggle\""));
}

struct GridCase
{
    const char *name;
    float textWidth; // measured width plus the 40 of margin
    float usableWidth;
    int columns;
    float buttonWidth;
    float spacing;
};

const GridCase kGrids[] = {
    {"NarrowTextsGetTheLeastWidth", 140, 600, 3, 180, 30},
    {"AWideGapGoesToTheButtons", 140, 740, 3, 233.333f, 20},
    {"TooNarrowForOneButton", 140, 150, 1, 180, 0},
    {"WideTextsAreCapped", 500, 960, 3, 300, 30},
    {"NoGoods", 0, 600, 3, 180, 30},
};

class ShopGrid : public ShopPanelTest, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(ShopGrid, SizesAndColumnsFollowTheRule)
{
    const GridCase &c = GetParam();
    ShopPanel *panel = Serve(Page("game_shop 杂货", Goods(1)));
    ASSERT_NE(panel, nullptr);
    const ShopPanel::GridLayout layout = panel->CalculateGridLayout(c.textWidth, c.usableWidth);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_NEAR(layout.buttonWidth, c.buttonWidth, 0.01);
    EXPECT_NEAR(layout.spacing, c.spacing, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rule, ShopGrid, ::testing::ValuesIn(kGrids), [](const auto &info) {
    return std::string(info.param.name);
});

// The rule applied: the grid gets the columns, cell and gaps, its whole-unit padding, and the
// goods stand in the grid as laid out.
TEST_F(ShopPanelTest, TheGridIsLaidOutAsSized)
{
    ShopPanel *panel = Serve(Page("game_shop 杂货", Goods(7)));
    ASSERT_NE(panel, nullptr);
    Step(40); // past the opening animation, at full scale
    ScreenObject *container = panel->contentContainer.Get();
    auto *grid = container->GetComponent<Platform::GridLayoutGroup>();
    const float usable = float(Platform::RectUtility::Size(container).width()) - 2 * panel->padding;
    ASSERT_GT(usable, 0);
    EXPECT_EQ(grid->constraint, Platform::GridLayoutGroup::Constraint::FixedColumnCount);
    EXPECT_GE(grid->constraintCount, 2);
    EXPECT_NEAR(grid->padding.left, 20, 1e-9);
    EXPECT_NEAR(grid->cellSize.height(), panel->buttonHeight, 1e-9);
    EXPECT_NEAR(grid->spacing.height(), panel->minSpacing, 1e-9);
    const int columns = grid->constraintCount;
    EXPECT_NEAR(grid->cellSize.width() * columns + grid->spacing.width() * (columns - 1),
                usable,
                0.5)
        << "the row spans the usable width";
    EXPECT_TRUE(Logged(QStringLiteral("Grid Layout Updated - Columns: %1, ").arg(columns)));
    const std::vector<ScreenObject *> goods = Shown(container);
    ASSERT_EQ(goods.size(), 7u);
    const QRectF first = Platform::RectUtility::ScreenRect(goods[0]);
    const QRectF second = Platform::RectUtility::ScreenRect(goods[1]);
    const QRectF nextRow = Platform::RectUtility::ScreenRect(goods[std::size_t(columns)]);
    const double scale = Platform::RectUtility::ScaleFactor(container);
    EXPECT_NEAR(second.left() - first.right(), grid->spacing.width() * scale, 1);
    // Screen rectangles count upward: a rectangle's top edge is its bottom().
    EXPECT_NEAR(first.top() - nextRow.bottom(), panel->minSpacing * scale, 1);
}

// Game text while the shop is open reaches its log, which keeps the newest lines; a picture of
// the page.
TEST_F(ShopPanelTest, GameTextGoesToTheShopLogAndThePictureShowsThePage)
{
    ShopPanel *panel = Serve(Page("game_shop 兵器", Goods(8)));
    ASSERT_NE(panel, nullptr);
    LogManager::RegisterTemplates();
    {
        Platform::Engine::ConstructionScope scope;
        // Beneath the containers, as in the play scene.
        Platform::Templates::Instantiate(LogManager::CHANNEL_CONTROLS_TEMPLATE, playRoot)
            ->SetAsFirstSibling();
        Platform::Templates::Instantiate(LogManager::LOG_VIEW_TEMPLATE, playRoot)
            ->SetAsFirstSibling();
    }
    QByteArray text;
    for (int i = 0; i < 150; ++i) {
        text += kEsc.toUtf8() + "[32m店小二：客官要点什么？（" + QByteArray::number(i) + "）"
                + kEsc.toUtf8() + "[0m\r\n";
    }
    peer->write(text);
    peer->flush();
    ASSERT_TRUE(TestSupport::StepUntil(*engine, [&] {
        return panel->infoText->plainText().contains(QStringLiteral("（149）"));
    }));
    EXPECT_EQ(int(panel->log.lines().size()), 100);
    EXPECT_TRUE(
        panel->infoText->plainText().startsWith(QStringLiteral("店小二：客官要点什么？（50）")));
    EXPECT_LT(panel->log.redraws(), 150) << "not one layout per line";
    Step(40);
    EXPECT_NEAR(panel->infoScrollRect->verticalNormalizedPosition(), 0.0, 1e-3);

    const QImage picture = Platform::CanvasRenderer::RenderToImage(QSize(1080, 1920));
    ASSERT_FALSE(picture.isNull());
    const QString dir = qEnvironmentVariable("MUD_SCREENSHOT_DIR");
    EXPECT_TRUE(
        picture.save(QDir(dir.isEmpty() ? TestSupport::DataDir() : dir).filePath("shop.png")));
    // The current toggle's check mark is drawn, the others' not (a point clear of the label).
    const auto redAt = [&](Platform::Toggle *toggle) {
        const QRectF box = Platform::RectUtility::ScreenRect(toggle->gameObject());
        return QColor(picture.pixel(int(box.left() + 8), int(picture.height() - box.center().y())))
            .red();
    };
    const std::vector<Platform::Toggle *> toggles = ToggleList(*panel);
    EXPECT_GT(redAt(toggles[1]), redAt(toggles[0]) + 30);
    EXPECT_EQ(redAt(toggles[0]), redAt(toggles[2]));
}

} // namespace
