/*
 * Builds the object trees of the character popup, one text section and one command button, and
 * registers their builder functions under template names. The popup has a navigation strip and two
 * faces laid over the same area, one with sections, commands and a log, the other with an activity
 * list and its detail text. The panel component is added before its parts are built, because the
 * helpers write handles to those parts into its fields and the navigation clicks call back into
 * it. Sections and command buttons are not built with the popup: the panel gets their template
 * names as strings.
 */
#include "widgets/CharacterInfoTemplates.h"

#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "popups/AutoHeightBackground.h"
#include "popups/ContentPanelController.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"
#include "widgets/CharacterInfoPanel.h"

namespace CharacterInfoTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;

// Used twice in BuildCharacterInfoPanel: as the height of the navigation strip and, with a gap of
// 16, as the top inset of both faces. With 80 the faces start 96 below the top of the content.
constexpr double kNavHeight = 80;
// Must hold two grid rows of 70 with 12 between them: 2 * 70 + 12 = 152, which leaves 8 to spare.
constexpr double kCommandRowHeight = 160; // two rows of command buttons
// The commands and sections stack above the log, so a change here moves both of them up or down.
constexpr double kLogHeight = 320;

// Shared by the activity detail area and the section background, which keeps the two faces alike.
// Alpha 230 of 255 lets a little of the frame show through.
const QColor kSectionFill(22, 24, 28, 230);

// Plain pointers for use while the tree is being built. What the panel keeps afterwards is taken
// from them through Ref() or RefAs().
struct ScrollView
{
    ScreenObject *viewport = nullptr;
    ScreenObject *content = nullptr;
    Platform::ScrollRect *scroll = nullptr;
};

// A vertical scroll view filling `parent` whose content hangs from the top and grows with what
// it holds.
ScrollView AddScrollView(ScreenObject *parent, const QString &name, double spacing)
{
    ScreenObject *viewport = AddRect(parent, name);
    AddImage(viewport, QColor(0, 0, 0, 1), Hits::Catch); // catches drags between entries
    // The mask clips entries to the viewport, and the fitted content height is what gives the view
    // its scroll range.
    Platform::ScrollRect *scroll
        = Platform::Build::AddVerticalScroll(viewport,
                                             QStringLiteral("Content"),
                                             {.mask = true, .fitContentHeight = true});
    ScreenObject *content = scroll->content();
    auto *column = content->AddComponent<Platform::VerticalLayoutGroup>();
    column->spacing = spacing;
    // Widths come from the column and heights from the entries. An entry put in here must
    // therefore size its own height, as BuildSectionPanel and the log label do; otherwise it keeps
    // whatever height it was created with.
    column->childControlWidth = true;
    column->childForceExpandWidth = true;
    column->childControlHeight = false;
    column->childForceExpandHeight = false;
    return {viewport, content, scroll};
}

// The one string `type` is the object's name, its caption and the argument of the click handler,
// so changing a caption also changes what OnNavigationButtonClicked receives.
Platform::Button *NavButton(ScreenObject *row, const QString &type, CharacterInfoPanel *panel)
{
    ScreenObject *object = ScreenObject::Create(type, row);
    Platform::Button *button = PopupTemplates::AddButton(object, type, 28);
    // The listener holds a handle rather than the raw panel pointer and looks it up at each click,
    // so a click after the panel is gone does nothing. `type` is copied because the reference does
    // not outlive this call.
    button->onClick.AddListener([self = panel->RefAs<CharacterInfoPanel>(), type] {
        if (CharacterInfoPanel *target = self.Get()) {
            target->OnNavigationButtonClicked(type);
        }
    });
    return button;
}

// A gold backing with a face inset by 3 on all sides gives a 3 wide border without a border image.
// The caller stores the toggle in the panel; no listener is attached here.
Platform::Toggle *DayQuestToggle(ScreenObject *row)
{
    ScreenObject *object = ScreenObject::Create(QStringLiteral("DayQuestToggle"), row);
    AddImage(object, Palette::kGold, Hits::Catch);
    AddImage(AddRect(object,
                     QStringLiteral("Face"),
                     {.offsetMin = QPointF(3, 3), .offsetMax = QPointF(-3, -3)}),
             Palette::kPanelLight);
    // Same inset as the face, so the tint covers the face and leaves the border gold. Alpha 170
    // keeps the face visible through it, and the label is added after it to stay readable when the
    // toggle is on.
    Platform::Image *mark
        = AddImage(AddRect(object,
                           QStringLiteral("Checkmark"),
                           {.offsetMin = QPointF(3, 3), .offsetMax = QPointF(-3, -3)}),
                   QColor(162, 48, 38, 170));
    Platform::RichTextLabel *label = AddLabel(AddRect(object, QStringLiteral("Label")),
                                              QString::fromUtf8(kDayQuestLabel),
                                              28,
                                              Palette::kParchment);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    auto *toggle = object->AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
    // Sets the starting state without raising a change event, so building the popup does not count
    // as the player switching the toggle.
    toggle->SetIsOnWithoutNotify(false);
    return toggle;
}

// Stacks three areas measured from the bottom edge: the log from 0 to 320, the commands from 332
// to 492 and the sections from 504 to the top, with gaps of 12. Only the sections stretch when the
// face gets taller.
void BuildAttributeFace(ScreenObject *face, CharacterInfoPanel *panel)
{
    // The 24 is the two gaps of 12, one above the log and one above the commands: 160 + 320 + 24 =
    // 504.
    ScreenObject *sections
        = AddRect(face,
                  QStringLiteral("Sections"),
                  {.offsetMin = QPointF(0, kCommandRowHeight + kLogHeight + 24)});
    ScrollView sectionView = AddScrollView(sections, QStringLiteral("Scroll"), 16);

    // Both anchors lie on the bottom edge, so the two vertical offsets are plain heights above it
    // and their difference is the row's height.
    ScreenObject *commands
        = AddRect(face,
                  QStringLiteral("Commands"),
                  {.anchorMax = QPointF(1, 0),
                   .offsetMin = QPointF(0, kLogHeight + 12),
                   .offsetMax = QPointF(0, kLogHeight + 12 + kCommandRowHeight)});
    auto *grid = commands->AddComponent<Platform::GridLayoutGroup>();
    // The same size BuildButton gives its root. Four columns take 4 * 220 + 3 * 12 = 916; a fifth
    // would need 1148, more than the 1020 wide popup. Two rows thus hold at most eight buttons.
    grid->cellSize = QSizeF(220, 70);
    grid->spacing = QSizeF(12, 12);

    ScreenObject *log = AddRect(face,
                                QStringLiteral("InfoPanel"),
                                {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(0, kLogHeight)});
    AddImage(log, Palette::kInk);
    ScrollView logView = AddScrollView(log, QStringLiteral("Scroll"), 0);
    // The scroll column sets this label's width but not its height, which is why the label carries
    // a size fitter of its own.
    ScreenObject *lines = ScreenObject::Create(QStringLiteral("InfoText"), logView.content);
    Platform::RichTextLabel *infoText = AddLabel(lines, QString(), 26, Palette::kParchment);
    infoText->SetAlignment(Platform::TextAnchor::UpperLeft);
    // The log's one label takes its text's height, so the view scrolls over all of it.
    lines->AddComponent<Platform::ContentSizeFitter>()->verticalFit
        = Platform::ContentSizeFitter::FitMode::PreferredSize;

    // The column inside the scroll view is handed over, not the outer rectangle: sections must be
    // parented to it to be laid out and scrolled.
    panel->contentContainer = sectionView.content->Ref();
    panel->buttonContainer = commands->Ref();
    panel->infoPanel = log->Ref();
    panel->infoText = infoText->RefAs<Platform::RichTextLabel>();
    panel->infoScrollRect = logView.scroll->RefAs<Platform::ScrollRect>();
}

// The list takes the left 300 over the full height. The detail text starts at 324, a gap of 24,
// and stays 110 above the bottom to leave room for the confirm button.
void BuildActivityFace(ScreenObject *face, CharacterInfoPanel *panel)
{
    ScreenObject *listArea = AddRect(face,
                                     QStringLiteral("ActivityList"),
                                     {.anchorMax = QPointF(0, 1), .offsetMax = QPointF(300, 0)});
    ScrollView list = AddScrollView(listArea, QStringLiteral("Scroll"), 12);

    ScreenObject *detailArea
        = AddRect(face, QStringLiteral("ActivityDetail"), {.offsetMin = QPointF(324, 110)});
    AddImage(detailArea, kSectionFill);
    Platform::RichTextLabel *detail
        = AddLabel(AddRect(detailArea,
                           QStringLiteral("Text"),
                           {.offsetMin = QPointF(24, 24), .offsetMax = QPointF(-24, -24)}),
                   QString(),
                   30,
                   Palette::kParchment);
    detail->SetAlignment(Platform::TextAnchor::UpperLeft);
    detail->SetLineSpacing(6);

    // Anchored to the single point at the lower right, so the offsets alone give the size, 300 by
    // 90. Its top at 90 leaves 20 below the detail area.
    ScreenObject *confirmObject = AddRect(face,
                                          QStringLiteral("ConfirmButton"),
                                          {.anchorMin = QPointF(1, 0),
                                           .anchorMax = QPointF(1, 0),
                                           .offsetMin = QPointF(-300, 0),
                                           .offsetMax = QPointF(0, 90)});
    Platform::Button *confirm = PopupTemplates::AddButton(confirmObject, QString(), 32);

    panel->activityListContainer = list.content->Ref();
    panel->activityDetailText = detail->RefAs<Platform::RichTextLabel>();
    panel->confirmButton = confirm->RefAs<Platform::Button>();
    // The label is the one AddButton made under the button. The result is used without a null
    // check, so AddButton has to create a label even for the empty caption passed above.
    panel->confirmButtonText = confirmObject->GetComponentInChildren<Platform::RichTextLabel>()
                                   ->RefAs<Platform::RichTextLabel>();
}

} // namespace

// Fills an existing root: frame first, then the component, the navigation, the faces and last the
// remaining fields. The helpers need a live `panel`, so the component cannot move below them.
void BuildCharacterInfoPanel(ScreenObject &root)
{
    ScreenObject *content = PopupTemplates::BuildPopupFrame(root,
                                                            QString::fromUtf8(kCharacterInfoPanel),
                                                            QSizeF(1020, 1640));
    auto *panel = root.AddComponent<CharacterInfoPanel>();

    ScreenObject *nav = AddRect(content,
                                QStringLiteral("Navigation"),
                                {.anchorMin = QPointF(0, 1), .offsetMin = QPointF(0, -kNavHeight)});
    auto *row = nav->AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = 8;
    // Five buttons and the toggle share the strip's width with gaps of 8 and take its full height,
    // so another entry narrows the others instead of overflowing.
    row->childControlWidth = true;
    row->childForceExpandWidth = true;
    row->childControlHeight = true;
    row->childForceExpandHeight = true;
    // These literals hold Chinese text and must be read as UTF-8; fromLatin1 would garble both the
    // captions and the strings passed to the click handler.
    for (const char *type : {"人物属性", "江湖阅历", "健康状态", "奇经八脉", "随身功能"}) {
        NavButton(nav, QString::fromUtf8(type), panel);
    }
    Platform::Toggle *toggle = DayQuestToggle(nav);

    // Both faces get the same rectangle, so just one of them should be active at a time.
    ScreenObject *attribute = AddRect(content,
                                      QStringLiteral("AttributePanel"),
                                      {.offsetMax = QPointF(0, -kNavHeight - 16)});
    ScreenObject *activity = AddRect(content,
                                     QStringLiteral("ActivityPanel"),
                                     {.offsetMax = QPointF(0, -kNavHeight - 16)});
    BuildAttributeFace(attribute, panel);
    BuildActivityFace(activity, panel);
    // The popup opens on the attribute face. The activity face is hidden after it has been built
    // and its handles stored.
    activity->SetActive(false);

    // Names, not objects. They have to match the names used in RegisterAll, or the templates
    // cannot be found under them.
    panel->contentPanelPrefab = QString::fromLatin1(kSectionPanel);
    panel->buttonPrefab = QString::fromLatin1(kButton);
    panel->dayQuestToggle = toggle->RefAs<Platform::Toggle>();
    panel->attributePanel = attribute->Ref();
    panel->activityPanel = activity->Ref();
}

void BuildSectionPanel(ScreenObject &root)
{
    // Spans the parent's width and hangs from its top edge; with the pivot at the top, a change of
    // height moves the lower edge only. The 120 is a starting height.
    root.rect.anchorMin = QPointF(0, 1);
    root.rect.anchorMax = QPointF(1, 1);
    root.rect.pivot = QPointF(0.5, 1);
    root.rect.sizeDelta = QSizeF(0, 120);
    // The background is the section itself: it takes the body's height, the title sits in its
    // upper padding.
    AddImage(&root, kSectionFill);
    ScreenObject *rule = AddRect(&root,
                                 QStringLiteral("Rule"),
                                 {.anchorMin = QPointF(0, 1), .offsetMin = QPointF(0, -3)});
    AddImage(rule, Palette::kGold);
    // Occupies the band from 6 to 60 below the top. Keep its lower edge in step with
    // verticalPadding below, or the title and the body can overlap.
    ScreenObject *titleObject = AddRect(
        &root,
        QStringLiteral("Title"),
        {.anchorMin = QPointF(0, 1), .offsetMin = QPointF(24, -60), .offsetMax = QPointF(-24, -6)});
    Platform::RichTextLabel *title = AddLabel(titleObject, QString(), 32, Palette::kGold);
    title->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    ScreenObject *bodyObject = ScreenObject::Create(QStringLiteral("Body"), &root);
    Platform::RichTextLabel *body = AddLabel(bodyObject, QString(), 28, Palette::kParchment);
    body->SetAlignment(Platform::TextAnchor::UpperLeft);
    body->SetLineSpacing(4);

    auto *fit = root.AddComponent<Utils::AutoHeightBackground>();
    fit->verticalPadding = 64;
    fit->horizontalPadding = 24;
    // The fitter and the controller get the same body label, so the text the controller holds is
    // the text whose height sizes the background.
    fit->textComponent = body->RefAs<Platform::RichTextLabel>();
    auto *controller = root.AddComponent<Utils::ContentPanelController>();
    controller->titleText = title->RefAs<Platform::RichTextLabel>();
    controller->contentText = body->RefAs<Platform::RichTextLabel>();
    controller->contentBackground = root.Ref();
}

// The caption is left empty, so the code that creates an instance has to set it. The size equals
// the command grid's cell.
void BuildButton(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(220, 70);
    PopupTemplates::AddButton(&root, QString(), 28);
}

// The section and the button are left out because they are parts of the popup rather than popups.
// A name added here also needs an entry in RegisterAll.
QStringList PopupNames()
{
    return {QString::fromUtf8(kCharacterInfoPanel)};
}

// Has to run before any of the three names is instantiated. The Latin-1 names are plain ASCII.
void RegisterAll()
{
    Platform::Templates::Register(QString::fromUtf8(kCharacterInfoPanel), &BuildCharacterInfoPanel);
    Platform::Templates::Register(QString::fromLatin1(kSectionPanel), &BuildSectionPanel);
    Platform::Templates::Register(QString::fromLatin1(kButton), &BuildButton);
}

} // namespace CharacterInfoTemplates
