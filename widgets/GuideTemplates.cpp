/*
 * Builds the guide's pages from one table and registers a template for each row. A page's buttons,
 * successor and final action are handed to a Guide1Popup on the same root, which drives the guide
 * from then on. The last page ends in a spotlight on the avatar, shown through TutorialHelper,
 * whose templates are registered here as well.
 */
#include "widgets/GuideTemplates.h"

#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"
#include "popups/TutorialHelper.h"
#include "popups/TutorialTemplates.h"
#include "widgets/Guide1Popup.h"
#include "widgets/MainStatusBar.h"

namespace GuideTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;

// Holds plain pointers to UTF-8 literals, which live as long as the program, so the table needs no
// ownership and builders may read it at any time.
struct Page
{
    const char *name;
    const char *heading;
    const char *body;
    const char *next; // the following page, or nullptr on the last
};

// Two orders must agree: a row's position gives the page number shown, while its last field
// decides which page "下一步" opens. A page inserted in the middle needs the row before it pointed at
// it, and exactly the final row carries nullptr.
const Page kPages[] = {
    {kPage1,
     "欢迎来到江湖",
     "屏幕中央是江湖见闻：所在之处、眼前的人物与发生的一切，都写在这里。\n"
     "带<color=#e8c878><u>下划线</u></color>的文字可以直接点击，点一下便会发出对应的指令。",
     kPage2},
    {kPage2,
     "行走江湖",
     "下方左侧是出口罗盘，点一个方向便往那里走；右侧列出此处的人物与物品，点击他们可以查看、"
     "交谈或动手。\n下方的输入栏可以直接输入指令，也可以在频道里与其他玩家说话。",
     kPage3},
    {kPage3,
     "行囊与武学",
     "最下方的标签打开人物、技能、江湖、背包与门派。\n左上角的头像打开设置：字体大小、"
     "游戏公告与退出游戏都在那里。",
     nullptr},
};

constexpr int kPageCount = int(std::size(kPages));

void BuildPage(ScreenObject &root, int index)
{
    const Page &page = kPages[index];
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QStringLiteral("新手引导"), QSizeF(900, 1000));
    Platform::RichTextLabel *heading
        = AddLabel(Platform::Build::AddTopStrip(content, QStringLiteral("Heading"), 10, 80),
                   QString::fromUtf8(page.heading),
                   46,
                   Palette::kGold);
    heading->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    // The offsets at the bottom stack up: the buttons take 0 to 110, the page number 130 to 180,
    // and the body begins at 200, which leaves 20 between neighbours. A taller button row means
    // moving the other two.
    Platform::RichTextLabel *body
        = AddLabel(AddRect(content,
                           QStringLiteral("Body"),
                           {.offsetMin = QPointF(0, 200), .offsetMax = QPointF(0, -120)}),
                   QString::fromUtf8(page.body),
                   36,
                   Palette::kParchment);
    body->SetLineSpacing(10);
    body->SetParagraphSpacing(24);
    // Index 0 reads "1 / 3"; the total follows the table's size.
    Platform::RichTextLabel *count
        = AddLabel(AddRect(content,
                           QStringLiteral("PageNumber"),
                           {.anchorMax = QPointF(1, 0),
                            .offsetMin = QPointF(0, 130),
                            .offsetMax = QPointF(0, 180)}),
                   QStringLiteral("%1 / %2").arg(index + 1).arg(kPageCount),
                   30,
                   Palette::kMuted);
    count->SetHorizontalAlignment(Platform::RichTextLabel::HorizontalAlignment::Center);

    // Both buttons meet at the middle anchor 0.5: this one ends 20 before it and the next one
    // starts 20 after it, a gap of 40.
    ScreenObject *skip = AddRect(
        content,
        QStringLiteral("SkipButton"),
        {.anchorMax = QPointF(0.5, 0), .offsetMin = QPointF(0, 0), .offsetMax = QPointF(-20, 110)});
    ScreenObject *next = AddRect(content,
                                 QStringLiteral("NextButton"),
                                 {.anchorMin = QPointF(0.5, 0),
                                  .anchorMax = QPointF(1, 0),
                                  .offsetMin = QPointF(20, 0),
                                  .offsetMax = QPointF(0, 110)});
    auto *guide = root.AddComponent<Guide1Popup>();
    guide->skipButton = PopupTemplates::AddButton(skip, QStringLiteral("跳过引导"), 36)
                            ->RefAs<Platform::Button>();
    guide->nextButton = PopupTemplates::AddButton(next,
                                                  page.next ? QStringLiteral("下一步")
                                                            : QStringLiteral("开始江湖之旅"),
                                                  36)
                            ->RefAs<Platform::Button>();
    // An empty name is how Guide1Popup recognises the last page, so nullptr must become an empty
    // string here.
    guide->nextPage = page.next ? QString::fromUtf8(page.next) : QString();
    if (!page.next) {
        // Set on the last page alone, because Guide1Popup calls it only when nextPage is empty.
        guide->afterFinish = &ShowAvatarSpotlight;
    }
}

} // namespace

void ShowAvatarSpotlight()
{
    MainStatusBar *bar = MainStatusBar::Instance();
    // The guide has been marked as seen before this runs from the last page, so a spotlight
    // skipped here is not made up for at the next start.
    if (!bar || !bar->avatarButton) {
        return;
    }
    // Below the avatar, which sits in the top corner.
    TutorialHelper::ShowGuide(bar->avatarButton->gameObject(),
                              QStringLiteral("点这里的头像打开设置：调整字体大小、查看游戏公告、"
                                             "退出游戏。"),
                              QPointF(0, -260));
}

void RegisterAll()
{
    for (int i = 0; i < kPageCount; ++i) {
        // The index is captured by value because the builder can run long after the loop has
        // ended.
        Platform::Templates::Register(QString::fromUtf8(kPages[i].name),
                                      [i](ScreenObject &root) { BuildPage(root, i); });
    }
    TutorialTemplates::RegisterAll();
}

QStringList PopupNames()
{
    QStringList names;
    // Reads the same table as RegisterAll, so a new row reaches both the templates and the
    // catalogue.
    for (const Page &page : kPages) {
        names << QString::fromUtf8(page.name);
    }
    return names;
}

} // namespace GuideTemplates
