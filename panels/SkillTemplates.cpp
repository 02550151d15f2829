/*
 * Builds the skill popup and the three kinds of row it uses, and registers each builder under its
 * template name. BuildSkillPanel lays bands down a fixed frame, puts a SkillPageManager on the
 * root and gives it references to the parts and the names of the row templates. The row builders
 * make faces with empty labels, to be filled for each page.
 */
#include "panels/SkillTemplates.h"

#include "panels/SkillPageManager.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"

namespace SkillTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddFill;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;

// An alpha of 130 out of 255 leaves the mark about half transparent, so the ground still shows
// through a chosen toggle.
const QColor kSelected(168, 138, 84, 130);
const QColor kEdge(120, 98, 60);

// A band of the content between `top` and `bottom`, measured down from the content's top.
ScreenObject *Band(ScreenObject *content, const QString &name, double top, double bottom)
{
    // The strip takes a height, not a lower edge: a band from 10 to 90 starts at 10 and is 80
    // high.
    return Platform::Build::AddTopStrip(content, name, top, bottom - top);
}

// Serves horizontal and vertical groups alike, as both have these members. With control and
// expansion off, the group only places its children, and each keeps the size its own builder gave
// it, such as 170 by 70 for a navigation toggle.
template <class Group> Group *Row(ScreenObject *object, double spacing)
{
    auto *row = object->AddComponent<Group>();
    row->spacing = spacing;
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    return row;
}

// A toggle face: frame, ground, and the check mark shown while on.
Platform::Toggle *ToggleFace(ScreenObject &root)
{
    // The frame covers the root and takes the clicks. Face and mark are inset by 2, which leaves a
    // thin edge in the frame colour, and the mark is added last so that it draws over the face.
    AddImage(&root, kEdge, Hits::Catch);
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), Palette::kPanelLight);
    Platform::Image *mark = AddImage(AddFill(&root, QStringLiteral("Checkmark"), 2), kSelected);
    auto *toggle = root.AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
    return toggle;
}

} // namespace

void BuildSkillPanel(ScreenObject &root)
{
    // The bands below are measured from the top of this content with gaps of 10 between them, and
    // the lowest ends at 1330. Making one taller means moving those under it.
    ScreenObject *content
        = PopupTemplates::BuildPopupFrame(root, QString::fromUtf8(kSkillPanel), QSizeF(1000, 1500));
    auto *panel = root.AddComponent<SkillPageManager>();
    // The panel knows its rows by name only, so these must be the names that RegisterAll
    // registers.
    panel->navigationTogglePrefab = QString::fromLatin1(kNavigationToggle);
    panel->skillTogglePrefab = QString::fromLatin1(kSkillToggle);
    panel->skillButtonPrefab = QString::fromLatin1(kSkillButton);

    ScreenObject *navigation = Band(content, QStringLiteral("Navigation"), 10, 90);
    Row<Platform::HorizontalLayoutGroup>(navigation, 10)->childAlignment
        = Platform::TextAnchor::MiddleLeft;
    auto *navigationGroup = navigation->AddComponent<Platform::ToggleGroup>();
    // A page may stand for none of the toggles; then all stay off.
    navigationGroup->allowSwitchOff = true;
    panel->navigationPanel = navigation->Ref();
    panel->navigationToggleGroup = navigationGroup->RefAs<Platform::ToggleGroup>();

    ScreenObject *title = Band(content, QStringLiteral("Title"), 100, 160);
    Platform::RichTextLabel *titleLabel = AddLabel(title, QString(), 36, Palette::kGold);
    titleLabel->SetAlignment(Platform::TextAnchor::MiddleCenter);
    panel->titleText = titleLabel->RefAs<Platform::RichTextLabel>();

    ScreenObject *middle = Band(content, QStringLiteral("Middle"), 170, 900);
    // The list takes the left 55 percent of the band and the description the rest, 5 from the
    // split on either side. In a band 1000 wide the list gets 550 - 10 - 5 = 535, enough for the
    // 520 of a skill toggle.
    ScreenObject *list = AddRect(
        middle,
        QStringLiteral("SkillContent"),
        {.anchorMax = QPointF(0.55, 1), .offsetMin = QPointF(10, 0), .offsetMax = QPointF(-5, 0)});
    Row<Platform::VerticalLayoutGroup>(list, 8);
    auto *skillGroup = list->AddComponent<Platform::ToggleGroup>();
    // Unlike the navigation row, a click on the chosen entry leaves it on, so the description and
    // actions keep an entry to belong to.
    skillGroup->allowSwitchOff = false;
    panel->skillContentPanel = list->Ref();
    panel->skillToggleGroup = skillGroup->RefAs<Platform::ToggleGroup>();

    ScreenObject *desc = AddRect(
        middle,
        QStringLiteral("Description"),
        {.anchorMin = QPointF(0.55, 0), .offsetMin = QPointF(5, 0), .offsetMax = QPointF(-10, 0)});
    AddImage(desc, Palette::kPanelLight);
    Platform::RichTextLabel *descLabel
        = AddLabel(AddFill(desc, QStringLiteral("Text"), 12), QString(), 30, Palette::kParchment);
    panel->descText = descLabel->RefAs<Platform::RichTextLabel>();

    ScreenObject *buttons = Band(content, QStringLiteral("ButtonArea"), 910, 990);
    Row<Platform::HorizontalLayoutGroup>(buttons, 12)->childAlignment
        = Platform::TextAnchor::MiddleCenter;
    panel->buttonArea = buttons->Ref();

    ScreenObject *pageRow = Band(content, QStringLiteral("PageButtonRow"), 1000, 1080);
    // Both anchors stand at the middle of the row, so the offsets alone give the width of 260,
    // while the height follows the row.
    ScreenObject *pageButton = AddRect(pageRow,
                                       QStringLiteral("PageButton"),
                                       {.anchorMin = QPointF(0.5, 0),
                                        .anchorMax = QPointF(0.5, 1),
                                        .offsetMin = QPointF(-130, 0),
                                        .offsetMax = QPointF(130, 0)});
    // Despite the field's name this is the live button in the popup, not a template to copy. Its
    // own label stays when a page gives an empty one.
    panel->closeButtonPrefab = PopupTemplates::AddButton(pageButton, QStringLiteral("返回"), 32)
                                   ->RefAs<Platform::Button>();
    // Shown by the first page that offers it.
    pageButton->SetActive(false);

    ScreenObject *log = Band(content, QStringLiteral("InfoLog"), 1090, 1330);
    AddImage(log, Palette::kInk);
    // The text grows with its lines, so scrolling to the bottom shows the newest.
    Platform::ScrollRect *scroll
        = Platform::Build::AddVerticalScroll(log,
                                             QStringLiteral("InfoText"),
                                             {.fitContentHeight = true,
                                              .contentSizeDelta = QSizeF(-24, 0),
                                              .contentPosition = QPointF(0, -8)});
    // The content is 24 narrower than the view and starts 8 below its top, which keeps the text
    // off the edges.
    Platform::RichTextLabel *info = AddLabel(scroll->content(), QString(), 28, Palette::kParchment);
    panel->infoText = info->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = scroll->RefAs<Platform::ScrollRect>();
}

void BuildNavigationToggle(ScreenObject &root)
{
    // The navigation row does not size its children, so the size is fixed here; 70 fits the band's
    // height of 80.
    root.rect.sizeDelta = QSizeF(170, 70);
    ToggleFace(root);
    // Added after the face and the mark, so the text draws over both.
    AddLabel(AddFill(&root, QStringLiteral("Label")), QString(), 30, Palette::kParchment)
        ->SetAlignment(Platform::TextAnchor::MiddleCenter);
}

void BuildSkillToggle(ScreenObject &root)
{
    // The list band is 730 high: eight entries of 76 with gaps of 8 take 664, and a ninth would
    // need 748.
    root.rect.sizeDelta = QSizeF(520, 76);
    AddImage(&root, kEdge, Hits::Catch);
    // The first child holds the entry's three texts, over its ground and check mark.
    ScreenObject *texts = AddFill(&root, QStringLiteral("Texts"), 2);
    AddImage(texts, Palette::kPanelLight);
    Platform::Image *mark = AddImage(AddFill(texts, QStringLiteral("Checkmark")), kSelected);
    struct Column
    {
        const char *name;
        double from, to;
    };
    // The shares fill the whole width. On a ground 516 wide the columns span 258, 129 and 129,
    // each less 14 for its margins. The cells follow the mark, so their text draws over it.
    for (const Column &c :
         {Column{"Name", 0, 0.5}, Column{"Level Point", 0.5, 0.75}, Column{"Progress", 0.75, 1}}) {
        ScreenObject *cell = AddRect(texts,
                                     QString::fromLatin1(c.name),
                                     {.anchorMin = QPointF(c.from, 0),
                                      .anchorMax = QPointF(c.to, 1),
                                      .offsetMin = QPointF(10, 0),
                                      .offsetMax = QPointF(-4, 0)});
        AddLabel(cell, QString(), 28, Palette::kParchment)
            ->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    }
    // The toggle sits on the root, whose frame takes the clicks, while the mark it switches lies
    // two levels down inside Texts.
    auto *toggle = root.AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
}

void BuildSkillButton(ScreenObject &root)
{
    // With the button area's spacing of 12, five of these in a row take 5 * 180 + 4 * 12 = 948.
    root.rect.sizeDelta = QSizeF(180, 72);
    PopupTemplates::AddButton(&root, QString(), 30);
}

void RegisterAll()
{
    // PopupNames converts the popup key in the same way, so the catalogue and the template agree
    // on the name.
    Platform::Templates::Register(QString::fromUtf8(kSkillPanel), BuildSkillPanel);
    Platform::Templates::Register(QString::fromLatin1(kNavigationToggle), BuildNavigationToggle);
    Platform::Templates::Register(QString::fromLatin1(kSkillToggle), BuildSkillToggle);
    Platform::Templates::Register(QString::fromLatin1(kSkillButton), BuildSkillButton);
}

QStringList PopupNames()
{
    return {QString::fromUtf8(kSkillPanel)};
}

} // namespace SkillTemplates
