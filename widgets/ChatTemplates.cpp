/*
 * Builds the object trees of the chat strip, its line rows, the chat input bar, the quick-skill
 * button and the two chat popups. RegisterAll files each builder under a template name. A builder
 * receives a root object, hangs rectangles, images, labels and buttons on it, and where the tree
 * needs behaviour adds a component and hands it references to the parts. The lists find their row
 * by template name, so RegisterAll has to run before a list makes its rows. The helpers in the
 * unnamed namespaces hold what the popups and the bar share.
 */
#include "widgets/ChatTemplates.h"

#include "logview/ClickableTextHandler.h"
#include "logview/LogSearchPanel.h"
#include "logview/LongPressCopy.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/Palette.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "widgets/ChatInputComponent.h"
#include "widgets/ChatManager.h"
#include "widgets/HistoryChatManager.h"
#include "widgets/NewChatManager.h"

namespace ChatTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;
using Align = Platform::RichTextLabel::HorizontalAlignment;
using VAlign = Platform::RichTextLabel::VerticalAlignment;

// An alpha of 200 out of 255 lets a little of the background show through behind the lines, while
// the input field's fill below is opaque.
const QColor kListInk(14, 15, 18, 200);
using Palette::kGoldDim;
using Palette::kMuted;
const QColor kFieldFill(10, 11, 13, 255);

// Plain pointers that serve only while a tree is being built; the builders turn them into
// references before they hand them to a component.
struct ScrollList
{
    ScreenObject *content = nullptr;
    Platform::ScrollRect *scroll = nullptr;
};

// A vertical scroll view over `parent` with an empty content hanging from its top.
ScrollList AddScrollList(ScreenObject *parent)
{
    ScreenObject *viewport = AddRect(parent, QStringLiteral("Scroll"));
    // Nearly clear, but it catches the drags between lines.
    AddImage(viewport, QColor(0, 0, 0, 1), Hits::Catch);
    // Lines half scrolled out are cut at the edges instead of drawing over the frame.
    Platform::ScrollRect *scroll
        = Platform::Build::AddVerticalScroll(viewport, QStringLiteral("Content"), {.mask = true});
    // The content's height is not fitted to its children here, because ChatMessageList sets it
    // from the line totals. The skill panel further down has no such list and asks for
    // fitContentHeight instead.
    return {scroll->content(), scroll};
}

// A framed button with its caption, over the given rectangle of `parent`.
Platform::Button *AddCaptionButton(ScreenObject *parent,
                                   const QString &name,
                                   const Platform::Build::Rect &rect,
                                   const QString &caption)
{
    return PopupTemplates::AddButton(AddRect(parent, name, rect), caption, 34);
}

// Works only on buttons that have a child named "Label" with a rich-text label on it, as those
// from PopupTemplates::AddButton are expected to. Neither step is checked for null, so do not pass
// a button built in another way.
Platform::RichTextLabel *CaptionOf(Platform::Button *button)
{
    return button->gameObject()
        ->FindChild(QStringLiteral("Label"))
        ->GetComponent<Platform::RichTextLabel>();
}

// A single-line chat input over `object`, with its placeholder.
Platform::InputField *AddChatInput(ScreenObject *object, const QString &placeholder)
{
    // The dim gold covers the whole field, and the well, inset by 2 on each side, leaves it
    // visible as a thin frame. This outer image catches the hits, and it sits on the same object
    // as the InputField.
    AddImage(object, kGoldDim, Hits::Catch);
    ScreenObject *well = AddRect(object,
                                 QStringLiteral("Well"),
                                 {.offsetMin = QPointF(2, 2), .offsetMax = QPointF(-2, -2)});
    AddImage(well, kFieldFill);
    ScreenObject *textObject = AddRect(object, QStringLiteral("Text"));
    Platform::RichTextLabel *typed = AddLabel(textObject, QString(), 32, Palette::kParchment);
    // The same side margins as the hint below, so typed text starts exactly where the placeholder
    // started.
    typed->SetMargins({18, 0, 18, 0});
    typed->SetEnableWordWrapping(false);
    typed->SetVerticalAlignment(VAlign::Middle);
    // What the player types is shown as typed, never as tags.
    typed->SetRichText(false);
    // BuildChatInputBar looks this child up by its name to hand the hint to the bar, so a new name
    // has to be changed there too.
    ScreenObject *hintObject = AddRect(object, QStringLiteral("Placeholder"));
    Platform::RichTextLabel *hint = AddLabel(hintObject, placeholder, 30, kMuted);
    hint->SetMargins({18, 0, 18, 0});
    hint->SetVerticalAlignment(VAlign::Middle);
    auto *input = object->AddComponent<Platform::InputField>();
    // The field works on the two labels made above, so they have to exist before it is connected.
    input->SetTextComponent(typed);
    input->SetPlaceholder(hint);
    return input;
}

// The popup frame titled `title` with its close button handed to the list, which closes the
// popup by its key.
ScreenObject *PopupWithList(ScreenObject &root,
                            const QString &title,
                            QSizeF size,
                            Platform::WeakRef<Platform::Button> &closeButton)
{
    // The frame builder makes the title bar and the close button, and the lookup below depends on
    // their names. If the button is not found, `closeButton` keeps the value the caller passed in,
    // an empty reference in both popups.
    ScreenObject *content = PopupTemplates::BuildPopupFrame(root, title, size);
    if (ScreenObject *close = root.Find(QStringLiteral("TitleBar/CloseButton"))) {
        auto *button = close->GetComponent<Platform::Button>();
        // Drops the listeners the frame may have attached. Otherwise a tap would run them as well
        // as the one the list adds for itself.
        button->onClick.RemoveAllListeners();
        closeButton = button->RefAs<Platform::Button>();
    }
    return content;
}

} // namespace

// One chat line, used both for the visible rows and for the hidden row that measures heights. The
// label sits on the root itself, because ChatMessageList moves and hides the label's own object as
// the row. No size is set here: the list gives each row its place and height.
void BuildChatMessageItem(ScreenObject &root)
{
    Platform::RichTextLabel *label = AddLabel(&root, QString(), 28, Palette::kParchment);
    // Wrapping makes the height depend on the width, which is why the list measures its lines
    // again when the content width changes. The margins, too, should be changed only here, so that
    // measured and shown rows stay equal.
    label->SetEnableWordWrapping(true);
    label->SetMargins({12, 4, 12, 0});
    label->SetVerticalAlignment(VAlign::Top);
    label->SetOverflowMode(Platform::RichTextLabel::Overflow::Overflow);
    // Command links in chat lines are tappable like those of the log, and a line copies alike.
    label->raycastTarget = true;
    root.AddComponent<ClickableTextHandler>();
    root.AddComponent<LongPressCopy>();
}

// The strip fills whatever parent it is placed in, with the lines inset by 6 at the sides and 4 at
// top and bottom. The component's fields are filled after AddComponent, so its constructor sees
// them still empty.
void BuildChatManager(ScreenObject &root)
{
    root.rect.Stretch();
    AddImage(&root, kListInk);
    ScreenObject *area = AddRect(&root,
                                 QStringLiteral("Lines"),
                                 {.offsetMin = QPointF(6, 4), .offsetMax = QPointF(-6, -4)});
    const ScrollList list = AddScrollList(area);
    auto *chat = root.AddComponent<ChatManager>();
    chat->messageContent = list.content->Ref();
    // A template name and not an object: CreateRows and Measure look it up when they need a row.
    // It has to be the name under which RegisterAll files BuildChatMessageItem, or no line is
    // shown.
    chat->messageItemPrefab = QString::fromLatin1(kChatMessageItem);
    chat->scrollRect = list.scroll->RefAs<Platform::ScrollRect>();
}

namespace {

// A popup body of a line list over an input row: the input and its button at the foot.
struct ListAndInputRow
{
    // The parts that the two popups connect differently: the chat panel passes input and button to
    // its component, while the history attaches its own listeners to them.
    ScrollList list;
    Platform::InputField *input = nullptr;
    Platform::Button *button = nullptr;
};
// The input row stands on the foot of `content` with a height of 96, and the list takes the rest
// above a gap of 20, so it starts at 116. In a content 900 wide the input runs from 0 to 710 and
// the button from 728 to 900, which leaves 18 between them. When the button's width of 172
// changes, the input's 190 has to follow.
ListAndInputRow AddListAndInputRow(ScreenObject *content,
                                   const QString &inputName,
                                   const QString &placeholder,
                                   const QString &buttonName,
                                   const QString &caption)
{
    constexpr double kInputRow = 96;
    ScreenObject *lines
        = AddRect(content, QStringLiteral("Lines"), {.offsetMin = QPointF(0, kInputRow + 20)});
    AddImage(lines, kListInk);
    ListAndInputRow parts;
    parts.list = AddScrollList(lines);
    ScreenObject *inputObject
        = AddRect(content,
                  inputName,
                  {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(-190, kInputRow)});
    parts.input = AddChatInput(inputObject, placeholder);
    parts.button = AddCaptionButton(content,
                                    buttonName,
                                    {.anchorMin = QPointF(1, 0),
                                     .anchorMax = QPointF(1, 0),
                                     .offsetMin = QPointF(-172, 0),
                                     .offsetMax = QPointF(0, kInputRow)},
                                    caption);
    return parts;
}

} // namespace

void BuildChatPanel(ScreenObject &root)
{
    // Filled by PopupWithList through its reference parameter and passed on to the component at
    // the end.
    Platform::WeakRef<Platform::Button> close;
    ScreenObject *content = PopupWithList(root, QStringLiteral("聊天"), QSizeF(1000, 1460), close);
    const ListAndInputRow parts = AddListAndInputRow(content,
                                                     QStringLiteral("ChatInput"),
                                                     QStringLiteral("说点什么……"),
                                                     QStringLiteral("SendButton"),
                                                     QStringLiteral("发送"));
    const ScrollList &list = parts.list;
    Platform::InputField *input = parts.input;
    Platform::Button *send = parts.button;
    // Added when the whole tree stands, since it needs the list as well as the input, send and
    // close buttons. No listener is attached here: sending and closing are left to the component.
    auto *panel = root.AddComponent<NewChatManager>();
    panel->messageContent = list.content->Ref();
    panel->messageItemPrefab = QString::fromLatin1(kChatMessageItem);
    panel->scrollRect = list.scroll->RefAs<Platform::ScrollRect>();
    panel->closeButton = close;
    panel->chatInput = input->RefAs<Platform::InputField>();
    panel->sendButton = send->RefAs<Platform::Button>();
}

void BuildChatHistory(ScreenObject &root)
{
    Platform::WeakRef<Platform::Button> close;
    ScreenObject *content
        = PopupWithList(root, QStringLiteral("历史聊天记录"), QSizeF(1000, 1600), close);
    // Beyond this snapshot: the query goes to the search over every day file.
    const ListAndInputRow parts = AddListAndInputRow(content,
                                                     QStringLiteral("SearchInput"),
                                                     QStringLiteral("搜索全部记录"),
                                                     QStringLiteral("SearchButton"),
                                                     QStringLiteral("搜索"));
    const ScrollList &list = parts.list;
    Platform::InputField *query = parts.input;
    Platform::Button *search = parts.button;
    // The listeners hold a weak reference and not the bare pointer. If one runs after the field is
    // gone, Get returns nullptr and the search is not opened.
    const Platform::WeakRef<Platform::InputField> queryRef = query->RefAs<Platform::InputField>();
    const auto run = [queryRef] {
        if (Platform::InputField *field = queryRef.Get()) {
            (void)LogSearchPanel::Open(field->text());
        }
    };
    // Button and Enter share one function, so both search for the same thing: the text in the
    // field at that moment, an empty one included. The text passed by onSubmit is ignored for that
    // reason.
    search->onClick.AddListener(run);
    query->onSubmit.AddListener([run](const QString &) { run(); });
    // Gets the list and the close button only. The search row is already connected above and needs
    // nothing from this component.
    auto *history = root.AddComponent<HistoryChatManager>();
    history->messageContent = list.content->Ref();
    history->messageItemPrefab = QString::fromLatin1(kChatMessageItem);
    history->scrollRect = list.scroll->RefAs<Platform::ScrollRect>();
    history->closeButton = close;
}

// The caption starts empty, and whoever places the button fills it in. It stays on one line and
// ends in an ellipsis when it is too long for the width of 196, which is also the cell width of
// the skill grid.
void BuildQuickSkillButton(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(196, 80);
    Platform::Button *button = PopupTemplates::AddButton(&root, QString(), 30);
    Platform::RichTextLabel *label = CaptionOf(button);
    label->SetEnableWordWrapping(false);
    label->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
}

// Lays the bar out from both ends: the chat button at the left, three side buttons at the right,
// and the command line in what remains. The two panels that fold out are children of the same root
// but stand above its top edge. The widths below feed several offsets at once, so change the
// constants and not single offsets.
void BuildChatInputBar(ScreenObject &root)
{
    constexpr double kPad = 8;
    constexpr double kChatWidth = 116;
    constexpr double kSideWidth = 108;
    constexpr double kModeWidth = 96;
    constexpr double kHistoryWidth = 76;
    constexpr double kSendWidth = 100;
    constexpr double kSkillPanelHeight = 232;
    constexpr double kHistoryRowHeight = 88;
    root.rect.Stretch();

    Platform::Button *chat = AddCaptionButton(&root,
                                              QStringLiteral("ChatButton"),
                                              {.anchorMax = QPointF(0, 1),
                                               .offsetMin = QPointF(kPad, kPad),
                                               .offsetMax = QPointF(kPad + kChatWidth, -kPad)},
                                              QStringLiteral("聊天"));
    // From the right edge: automatic casting, skill selection, the quick-skill fold-out.
    const auto side = [&](int slot, const QString &name, const QString &caption) {
        // Slot 0 ends 8 from the right edge and spans -116 to -8, slot 1 spans -232 to -124 and
        // slot 2 spans -348 to -240. Each slot is one width and one pad further left.
        const double right = -(kPad + slot * (kSideWidth + kPad));
        return AddCaptionButton(&root,
                                name,
                                {.anchorMin = QPointF(1, 0),
                                 .offsetMin = QPointF(right - kSideWidth, kPad),
                                 .offsetMax = QPointF(right, -kPad)},
                                caption);
    };
    Platform::Button *autoSkills
        = side(0, QStringLiteral("AutoSkillButton"), QStringLiteral("自动"));
    Platform::Button *assemble = side(1, QStringLiteral("AssembleButton"), QStringLiteral("选招"));
    Platform::Button *skills = side(2,
                                    QStringLiteral("SkillButton"),
                                    QString::fromUtf8(ChatInputComponent::SKILL_CAPTION));

    // The command line: the mode switch, the input, the history list and the send button.
    const double middleLeft = 2 * kPad + kChatWidth;
    // Three side buttons with their pads end at -348, and one more pad gives -356. The left edge
    // is 132, one pad beyond the chat button's right side at 124. In a bar 1080 wide the group
    // runs from 132 to 724. A fourth side button needs a 4 here.
    const double middleRight = -(kPad + 3 * (kSideWidth + kPad));
    ScreenObject *group = AddRect(
        &root,
        QStringLiteral("InputGroup"),
        {.offsetMin = QPointF(middleLeft, kPad), .offsetMax = QPointF(middleRight, -kPad)});
    Platform::Button *mode
        = AddCaptionButton(group,
                           QStringLiteral("ModeButton"),
                           {.anchorMax = QPointF(0, 1), .offsetMax = QPointF(kModeWidth, 0)},
                           QString::fromUtf8(ChatInputComponent::COMMAND_MODE_CAPTION));
    // Takes what the three buttons of the group leave: 104 at the left for the mode switch and its
    // pad, 192 at the right for history, send and two pads. In a group 592 wide the input gets
    // 296, so it is the part that shrinks on a narrow screen.
    ScreenObject *inputObject
        = AddRect(group,
                  QStringLiteral("ChatInput"),
                  {.offsetMin = QPointF(kModeWidth + kPad, 0),
                   .offsetMax = QPointF(-(kSendWidth + kHistoryWidth + 2 * kPad), 0)});
    Platform::InputField *input
        = AddChatInput(inputObject, QString::fromUtf8(ChatInputComponent::COMMAND_PLACEHOLDER));
    input->keepFocusOnSubmit = true; // Enter sends, and the next command can follow at once
    Platform::Button *history
        = AddCaptionButton(group,
                           QStringLiteral("HistoryButton"),
                           {.anchorMin = QPointF(1, 0),
                            .offsetMin = QPointF(-(kSendWidth + kPad + kHistoryWidth), 0),
                            .offsetMax = QPointF(-(kSendWidth + kPad), 0)},
                           QStringLiteral("历史"));
    Platform::Button *send
        = AddCaptionButton(group,
                           QStringLiteral("SendButton"),
                           {.anchorMin = QPointF(1, 0), .offsetMin = QPointF(-kSendWidth, 0)},
                           QStringLiteral("发送"));

    // The history folds out upwards over the lower panels, newest first at the foot.
    const double historyHeight = ChatInputComponent::HISTORY_ROWS * kHistoryRowHeight + 24;
    // Both vertical anchors lie on the bar's top edge, so the offsets count upwards from there:
    // the panel begins 4 above the bar and is as wide as the command line. The 24 in its height is
    // the margin of 12 at the foot and at the top.
    ScreenObject *historyPanel = AddRect(&root,
                                         QStringLiteral("HistoryPanel"),
                                         {.anchorMin = QPointF(0, 1),
                                          .offsetMin = QPointF(middleLeft, 4),
                                          .offsetMax = QPointF(middleRight, 4 + historyHeight)});
    AddImage(historyPanel, Palette::kGold, Hits::Catch);
    AddImage(AddRect(historyPanel,
                     QStringLiteral("Face"),
                     {.offsetMin = QPointF(2, 2), .offsetMax = QPointF(-2, -2)}),
             QColor(22, 23, 28, 248));
    std::vector<Platform::WeakRef<Platform::Button>> rows;
    for (int k = 0; k < ChatInputComponent::HISTORY_ROWS; ++k) {
        // Each row gets a band of 88 and leaves 4 free at both ends: row 0 spans 16 to 96 and row
        // 1 spans 104 to 184, so 8 lie between them. Row 0 is the lowest.
        const double bottom = 12 + k * kHistoryRowHeight;
        Platform::Button *row
            = AddCaptionButton(historyPanel,
                               QStringLiteral("HistoryRow%1").arg(k),
                               {.anchorMax = QPointF(1, 0),
                                .offsetMin = QPointF(12, bottom + 4),
                                .offsetMax = QPointF(-12, bottom + kHistoryRowHeight - 4)},
                               QString());
        Platform::RichTextLabel *label = CaptionOf(row);
        label->SetRichText(false); // a typed command is shown as typed
        label->SetEnableWordWrapping(false);
        label->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
        // The position in this vector equals the number in the row's name and counts from the foot
        // upwards; code that fills the rows depends on this order.
        rows.push_back(row->RefAs<Platform::Button>());
    }
    // Hidden only after its rows are built. The references to them are passed on all the same, so
    // the component can fill and show the panel later.
    historyPanel->SetActive(false);

    // The quick skills fold out upwards over the lower panels.
    ScreenObject *panel = AddRect(&root,
                                  QStringLiteral("SkillPanel"),
                                  {.anchorMin = QPointF(0, 1),
                                   .offsetMin = QPointF(0, 4),
                                   .offsetMax = QPointF(0, 4 + kSkillPanelHeight)});
    // Gold panel with a dark face inset by 2, the same frame as the history panel. It catches
    // hits, so a tap on its border does not reach what lies beneath.
    AddImage(panel, Palette::kGold, Hits::Catch);
    ScreenObject *face = AddRect(panel,
                                 QStringLiteral("Face"),
                                 {.offsetMin = QPointF(2, 2), .offsetMax = QPointF(-2, -2)});
    AddImage(face, QColor(22, 23, 28, 248));
    // The inset of 14 leaves 204 of the panel's 232 in height. Two grid rows need 86 + 14 + 86 =
    // 186 and fit, while a third brings it to 286 and makes the content scroll.
    ScreenObject *view = AddRect(panel,
                                 QStringLiteral("Skills"),
                                 {.offsetMin = QPointF(14, 14), .offsetMax = QPointF(-14, -14)});
    AddImage(view, QColor(0, 0, 0, 1), Hits::Catch); // catches the drags between buttons
    // More quick skills than two rows scroll up and down.
    ScreenObject *container
        = Platform::Build::AddVerticalScroll(view,
                                             QStringLiteral("Content"),
                                             {.mask = true, .fitContentHeight = true})
              ->content();
    auto *grid = container->AddComponent<Platform::GridLayoutGroup>();
    grid->cellSize = QSizeF(196, 86);
    grid->spacing = QSizeF(12, 14);
    panel->SetActive(false);

    // Added last, when every part it refers to exists. Both panels are handed over hidden, and the
    // captions go along with their buttons where the component needs to change the text.
    auto *bar = root.AddComponent<ChatInputComponent>();
    bar->chatButton = chat->RefAs<Platform::Button>();
    bar->chatButtonText = CaptionOf(chat)->RefAs<Platform::RichTextLabel>();
    bar->inputGroup = group->Ref();
    bar->chatInput = input->RefAs<Platform::InputField>();
    bar->sendButton = send->RefAs<Platform::Button>();
    bar->skillButton = skills->RefAs<Platform::Button>();
    bar->skillButtonText = CaptionOf(skills)->RefAs<Platform::RichTextLabel>();
    bar->skillPanel = panel->Ref();
    bar->skillContainer = container->Ref();
    // The skill buttons are not built here. The component gets the template's name and the
    // container whose grid arranges them.
    bar->skillButtonPrefab = QString::fromLatin1(kQuickSkillButton);
    bar->assembleSkillButton = assemble->RefAs<Platform::Button>();
    bar->assembleAutoSkillButton = autoSkills->RefAs<Platform::Button>();
    bar->modeButton = mode->RefAs<Platform::Button>();
    bar->modeButtonText = CaptionOf(mode)->RefAs<Platform::RichTextLabel>();
    bar->historyButton = history->RefAs<Platform::Button>();
    bar->historyPanel = historyPanel->Ref();
    // `rows` is given away here and must not be read afterwards.
    bar->historyRows = std::move(rows);
    // AddChatInput returns only the InputField, so the hint is fetched by name from the input's
    // object. Without such a child the reference stays empty.
    if (ScreenObject *hint = inputObject->FindChild(QStringLiteral("Placeholder"))) {
        bar->inputPlaceholder
            = hint->GetComponent<Platform::RichTextLabel>()->RefAs<Platform::RichTextLabel>();
    }
}

// Only files the builders; no object is made here. It has to run before the first list is set up:
// without the row template CreateRows logs an error and makes no row, and Measure falls back to
// the bare spacing.
void RegisterAll()
{
    Platform::Templates::Register(kChatManager, BuildChatManager);
    Platform::Templates::Register(kChatMessageItem, BuildChatMessageItem);
    Platform::Templates::Register(kChatInputBar, BuildChatInputBar);
    Platform::Templates::Register(kQuickSkillButton, BuildQuickSkillButton);
    Platform::Templates::Register(QString::fromUtf8(kChatPanel), BuildChatPanel);
    Platform::Templates::Register(QString::fromUtf8(kChatHistory), BuildChatHistory);
}

// Only the two templates that open as popups; the strip, the row, the bar and the skill button are
// parts of other screens. The names are decoded as in RegisterAll, so they match the registered
// ones, and a new chat popup has to be entered in both places.
QStringList PopupNames()
{
    return {QString::fromUtf8(kChatPanel), QString::fromUtf8(kChatHistory)};
}

} // namespace ChatTemplates
