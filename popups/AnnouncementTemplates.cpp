/*
 * Builds the announcement popup and its tab as trees of screen objects, and registers both
 * builders by name. BuildAnnouncement sets a column of tabs beside the page's area inside the
 * popup frame, then stores references to the parts in the GameAnnouncement component it adds, so
 * the screen has them at hand. The tab list starts empty: the screen is given the name of the tab
 * template instead. RegisterAll has to run before either template can be made by its name.
 */
#include "popups/AnnouncementTemplates.h"

#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "popups/GameAnnouncement.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace AnnouncementTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddFill;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;
using Align = Platform::RichTextLabel::HorizontalAlignment;
using VAlign = Platform::RichTextLabel::VerticalAlignment;

// The popup is 1000 x 1500; its content 940 x 1340: the tabs' column on the left, the page's
// place on the right.
constexpr QSizeF kPopupSize(1000, 1500);
// The tabs take 270 and the gap 20, so the page starts at 290 and keeps 650 of the content's 940.
constexpr double kTabsWidth = 270;
constexpr double kGap = 20;
constexpr double kTabHeight = 132;
const QColor kPagePlace(236, 229, 212, 255); // the page's ground until it shows

Platform::RichTextLabel *
CentredLabel(ScreenObject *object, const QString &text, double size, const QColor &colour)
{
    Platform::RichTextLabel *label = AddLabel(object, text, size, colour);
    label->SetHorizontalAlignment(Align::Center);
    label->SetVerticalAlignment(VAlign::Middle);
    return label;
}

} // namespace

void BuildAnnouncementTab(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(kTabsWidth, kTabHeight);
    auto *element = root.AddComponent<Platform::LayoutElement>();
    // The list's layout group controls its children's heights, so the tab's height has to come
    // from this element. A minimum equal to the preferred height keeps a long list from squeezing
    // the tabs.
    element->SetPreferredHeight(kTabHeight);
    element->SetMinHeight(kTabHeight);
    // The root catches taps for the toggle and, with the face inset by 2, shows as a thin gold
    // rim.
    AddImage(&root, Palette::kGoldDeep, Hits::Catch);
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), Palette::kPanelLight);
    // Added after the face and before the label, so the mark covers the one and stays behind the
    // other.
    ScreenObject *check = AddFill(&root, QStringLiteral("Checkmark"), 2);
    Platform::Image *mark = AddImage(check, Palette::kGoldDim);
    Platform::RichTextLabel *label
        = CentredLabel(AddFill(&root, QStringLiteral("Label")), QString(), 30, Palette::kParchment);
    label->SetMargins({18, 8, 22, 8});
    label->SetLineSpacing(4);
    auto *toggle = root.AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
}

void BuildAnnouncement(ScreenObject &root)
{
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QStringLiteral("游戏公告"), kPopupSize);
    // Added before the parts are built, because the steps below write into its fields.
    auto *screen = root.AddComponent<GameAnnouncement>();
    // The frame's close button closes through the screen.
    if (ScreenObject *close = root.Find(QStringLiteral("TitleBar/CloseButton"))) {
        auto *button = close->GetComponent<Platform::Button>();
        // Without this, a handler the frame had attached would run as well as the screen's.
        button->onClick.RemoveAllListeners();
        screen->closeButton = button->RefAs<Platform::Button>();
    }

    ScreenObject *tabs = AddRect(content,
                                 QStringLiteral("Titles"),
                                 {.anchorMax = QPointF(0, 1), .offsetMax = QPointF(kTabsWidth, 0)});
    AddImage(tabs, Palette::kInk, Hits::Catch); // a drag between the tabs still scrolls
    Platform::ScrollRect *scroll
        = Platform::Build::AddVerticalScroll(tabs,
                                             QStringLiteral("TitleList"),
                                             {.mask = true, .fitContentHeight = true});
    ScreenObject *list = scroll->content();
    auto *layout = list->AddComponent<Platform::VerticalLayoutGroup>();
    // Before any padding, nine tabs take 9 x 132 + 8 x 14 = 1300 units and fit the column's 1340;
    // a tenth makes it 1446, and the list has to scroll.
    layout->spacing = 14;
    layout->childControlHeight = true;
    layout->childControlWidth = true;
    // A few tabs keep their own height instead of being stretched to fill the column.
    layout->childForceExpandHeight = false;
    layout->childForceExpandWidth = true;
    // Tapping the selected tab does not switch it off, so a selection remains.
    list->AddComponent<Platform::ToggleGroup>()->allowSwitchOff = false;
    screen->titleContainer = list->Ref();
    // Has to be the name under which RegisterAll registers the tab, so both use the same constant.
    screen->togglePrefab = QString::fromUtf8(kAnnouncementTab);

    ScreenObject *page
        = AddRect(content, QStringLiteral("Page"), {.offsetMin = QPointF(kTabsWidth + kGap, 0)});
    AddImage(page, Palette::kGoldDeep);
    // The inset of 3 leaves the gold ground visible as a border around the page.
    ScreenObject *place = AddFill(page, QStringLiteral("Place"), 3);
    AddImage(place, kPagePlace);
    // The page's frame: the web view follows this rectangle.
    AddFill(page, QString::fromUtf8(GameAnnouncement::PAGE_FRAME_NAME), 3);
    // WebView copies a reference rectangle only from a sibling, so the view has to be a child of
    // Page, beside the frame; hence the container is Page and not the frame.
    screen->webviewContainer = page->Ref();

    // Loading and Error cover the same area and neither is hidden here; the screen can switch them
    // through the references stored below.
    ScreenObject *loading = AddFill(page, QStringLiteral("Loading"), 3);
    // Both vertical anchors are at the middle, so the offsets set the height: 80 - 10 = 70. The
    // track runs from -30 to -14, which leaves 24 units between the two.
    Platform::RichTextLabel *loadingText = CentredLabel(AddRect(loading,
                                                                QStringLiteral("Text"),
                                                                {.anchorMin = QPointF(0, 0.5),
                                                                 .anchorMax = QPointF(1, 0.5),
                                                                 .offsetMin = QPointF(30, 10),
                                                                 .offsetMax = QPointF(-30, 80)}),
                                                        QStringLiteral("正在加载公告……"),
                                                        32,
                                                        Palette::kInk);
    ScreenObject *track = AddRect(loading,
                                  QStringLiteral("Track"),
                                  {.anchorMin = QPointF(0, 0.5),
                                   .anchorMax = QPointF(1, 0.5),
                                   .offsetMin = QPointF(60, -30),
                                   .offsetMax = QPointF(-60, -14)});
    AddImage(track, QColor(200, 190, 170));
    Platform::Image *bar = AddImage(AddFill(track, QStringLiteral("Bar")), Palette::kCinnabar);
    // The bar keeps its full size and shows only its filled part, so progress needs a new fill
    // amount and no new layout.
    bar->type = Platform::Image::Type::Filled;
    bar->fillMethod = Platform::Image::FillMethod::Horizontal;
    bar->SetFillAmount(0);
    screen->loadingPanel = loading->Ref();
    screen->loadingBar = bar->RefAs<Platform::Image>();
    screen->loadingText = loadingText->RefAs<Platform::RichTextLabel>();

    ScreenObject *error = AddFill(page, QStringLiteral("Error"), 3);
    Platform::RichTextLabel *errorText = CentredLabel(AddRect(error,
                                                              QStringLiteral("Text"),
                                                              {.anchorMin = QPointF(0, 0.5),
                                                               .anchorMax = QPointF(1, 0.5),
                                                               .offsetMin = QPointF(40, 20),
                                                               .offsetMax = QPointF(-40, 200)}),
                                                      QString(),
                                                      32,
                                                      Palette::kCinnabar);
    // With all anchors at the centre, the offsets give the size, 260 by 100. The button's edge at
    // -10 and the text's at 20 leave 30 units between them.
    ScreenObject *retryObject = AddRect(error,
                                        QStringLiteral("RetryButton"),
                                        {.anchorMin = QPointF(0.5, 0.5),
                                         .anchorMax = QPointF(0.5, 0.5),
                                         .offsetMin = QPointF(-130, -110),
                                         .offsetMax = QPointF(130, -10)});
    Platform::Button *retry = PopupTemplates::AddButton(retryObject, QStringLiteral("重试"), 34);
    screen->errorPanel = error->Ref();
    screen->errorText = errorText->RefAs<Platform::RichTextLabel>();
    screen->retryButton = retry->RefAs<Platform::Button>();

    // A child of Page itself, so a message can show while Loading and Error are both hidden. It
    // spans -40 to 40 about the middle, where Loading has its text and track.
    Platform::RichTextLabel *status = CentredLabel(AddRect(page,
                                                           QStringLiteral("Status"),
                                                           {.anchorMin = QPointF(0, 0.5),
                                                            .anchorMax = QPointF(1, 0.5),
                                                            .offsetMin = QPointF(30, -40),
                                                            .offsetMax = QPointF(-30, 40)}),
                                                   QString(),
                                                   32,
                                                   Palette::kMuted);
    screen->statusText = status->RefAs<Platform::RichTextLabel>();
}

void RegisterAll()
{
    Platform::Templates::Register(QString::fromUtf8(kAnnouncement), BuildAnnouncement);
    // The popup refers to its tab by this name, so the two registrations belong together.
    Platform::Templates::Register(QString::fromUtf8(kAnnouncementTab), BuildAnnouncementTab);
}

QStringList PopupNames()
{
    // The tab is left out because it is a part of the popup, not a popup of its own.
    return {QString::fromUtf8(kAnnouncement)};
}

} // namespace AnnouncementTemplates
