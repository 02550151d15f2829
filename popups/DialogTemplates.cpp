/*
 * Assembles the object trees of two popups and of the small templates they are filled from, and
 * registers each builder under its name. The popup builders create containers, then hand their
 * controllers references to these and the names of the templates to fill them with. Those names
 * are resolved through the template registry, so RegisterAll has to run before a dialog is opened.
 * The captions of the two kinds of dialog buttons and of the grid items share one helper for inset
 * and fitting.
 */
#include "popups/DialogTemplates.h"

#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/DialogPrefabController.h"
#include "popups/NavigationDialog.h"
#include "popups/Palette.h"
#include "popups/Popup.h"
#include "popups/PopupTemplates.h"
#include "popups/WindowFitter.h"

namespace DialogTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddFill;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::AddTopStrip;
using Platform::Build::Hits;

// A framing layer that the dialog's own layout leaves alone.
ScreenObject *Backing(ScreenObject *parent, const QString &name, double inset, const QColor &color)
{
    ScreenObject *object = AddFill(parent, name, inset);
    AddImage(object, color);
    // Without this the panel's column would place the layer as one more row and push the message
    // down.
    object->AddComponent<Platform::LayoutElement>()->ignoreLayout = true;
    // As first sibling it is drawn beneath the parts that follow it.
    object->SetAsFirstSibling();
    return object;
}

// A row laying its children side by side at their full height; `widths` says whether it sizes
// them too (between their least and preferred widths, when room is short).
enum class Widths
{
    Own,
    Controlled
};
void Row(ScreenObject *object, double spacing, Platform::TextAnchor alignment, Widths widths)
{
    auto *row = object->AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = spacing;
    row->childAlignment = alignment;
    row->childControlWidth = widths == Widths::Controlled;
    // Spare width is not shared out among the children, so the alignment decides where a short row
    // sits.
    row->childForceExpandWidth = false;
    row->childControlHeight = true;
    row->childForceExpandHeight = true;
}

// A button's caption inset from its frame, shrinking and then cut to fit.
void InsetCaption(ScreenObject &root)
{
    // Looks for the child by name, so it has to come after the button is built; if there is no
    // such child, nothing changes.
    if (ScreenObject *label = root.FindChild(QStringLiteral("Label"))) {
        label->rect.SetOffsetMin(QPointF(10, 0));
        label->rect.SetOffsetMax(QPointF(-10, 0));
        PopupTemplates::FitCaption(label->GetComponent<Platform::RichTextLabel>());
    }
}

} // namespace

void BuildNavigationDialog(ScreenObject &root)
{
    ScreenObject *content = PopupTemplates::BuildPopupFrame(root, QString(), QSizeF(980, 1180));
    // The dialog's own closing row replaces the frame's corner button.
    if (ScreenObject *corner = root.Find(QStringLiteral("TitleBar/CloseButton"))) {
        corner->SetActive(false);
    }
    // Content is 920 x 1020 at most: tabs on top, the grid, the closing row at the foot. The
    // tabs scroll sideways and the grid downwards once they outgrow their places, so the
    // closing row always stays in sight.
    const PopupTemplates::ScrollView tabs = PopupTemplates::AddScrollView(
        content, QStringLiteral("TabStrip"), PopupTemplates::ScrollAxis::Horizontal, "Tabs");
    // Pulls the lower anchors up to the top edge, so that the offsets below describe a strip 80
    // high hanging from the top.
    tabs.viewport->rect.anchorMin = QPointF(0, 1);
    tabs.viewport->rect.SetOffsetMin(QPointF(0, -80));
    tabs.viewport->rect.SetOffsetMax(QPointF(0, 0));
    Row(tabs.content, 12, Platform::TextAnchor::MiddleLeft, Widths::Own);
    // One tab stays on: tapping the current one does not switch it off.
    tabs.content->AddComponent<Platform::ToggleGroup>()->allowSwitchOff = false;
    ScreenObject *rule = AddTopStrip(content, QStringLiteral("TabRule"), 92, 2);
    AddImage(rule, Palette::kGoldDim);
    const PopupTemplates::ScrollView grid = PopupTemplates::AddScrollView(
        content, QStringLiteral("GridView"), PopupTemplates::ScrollAxis::Vertical, "Grid");
    // Leaves 112 at the top for the tabs and their rule, and 120 at the foot, which is 30 more
    // than the closing row's 90. Of a content 1020 high the grid's view gets 1020 - 112 - 120 =
    // 788.
    grid.viewport->rect.SetOffsetMin(QPointF(0, 120));
    grid.viewport->rect.SetOffsetMax(QPointF(0, -112));
    ScreenObject *closers = AddRect(content,
                                    QStringLiteral("CloseButtons"),
                                    {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(0, 90)});
    // Closing buttons share the row, each narrower when many have to fit.
    Row(closers, 24, Platform::TextAnchor::MiddleCenter, Widths::Controlled);

    auto *dialog = root.AddComponent<NavigationDialog>();
    if (ScreenObject *title = root.Find(QStringLiteral("TitleBar/Title"))) {
        dialog->titleText
            = title->GetComponent<Platform::RichTextLabel>()->RefAs<Platform::RichTextLabel>();
    }
    dialog->contentContainer = grid.content->Ref();
    dialog->toggleContainer = tabs.content->Ref();
    dialog->buttonContainer = closers->Ref();
    // These three names must be decoded just as RegisterAll decodes them, or the lookup would miss
    // the templates.
    dialog->togglePrefab = QString::fromLatin1(kNavigationTab);
    dialog->contentItemPrefab = QString::fromLatin1(kNavigationItem);
    dialog->closeButtonPrefab = QString::fromLatin1(kNavigationClose);
}

void BuildNavigationTab(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(200, 80);
    AddImage(&root, QColor(120, 98, 60), Hits::Catch);
    // The inset of 2 lets the image behind show as a thin frame around the tab.
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), Palette::kPanelLight);
    // Created after the face and before the label, so the tint lies over the one and under the
    // other.
    ScreenObject *check = AddFill(&root, QStringLiteral("Checkmark"), 2);
    Platform::Image *mark = AddImage(check, QColor(168, 138, 84, 110));
    ScreenObject *edge = AddRect(check,
                                 QStringLiteral("Edge"),
                                 {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(0, 6)});
    AddImage(edge, Palette::kGold);
    Platform::RichTextLabel *label
        = AddLabel(AddFill(&root, QStringLiteral("Label"), 8), QString(), 32, Palette::kParchment);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    PopupTemplates::FitCaption(label);
    auto *toggle = root.AddComponent<Platform::Toggle>();
    // The toggle shows this image while the tab is on and hides it while it is off.
    toggle->SetGraphic(mark);
    // Tabs start switched on: joining the group switches the one before off, which uses up that
    // tab's silent first change, so every tab the player taps afterwards sends.
    toggle->SetIsOnWithoutNotify(true);
}

void BuildNavigationItem(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(180, 80);
    // The caption stays empty here, as this template serves for many different items.
    PopupTemplates::AddButton(&root, QString(), 28);
    InsetCaption(root);
}

void BuildNavigationClose(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(240, PopupTemplates::kMinCloseHeight);
    PopupTemplates::AddButton(&root, QStringLiteral("关闭"), 32);
    InsetCaption(root);
    // The closing row controls widths, so these limits decide how far a button shrinks. In a row
    // 920 wide with gaps of 24, three buttons keep 240; four would need 1032 and are cut to (920 -
    // 72) / 4 = 212 each.
    auto *size = root.AddComponent<Platform::LayoutElement>();
    size->SetMinWidth(140);
    size->SetPreferredWidth(240);
}

void BuildQuickDialog(ScreenObject &root)
{
    root.rect.anchorMin = QPointF(0, 0);
    root.rect.anchorMax = QPointF(1, 1);
    root.rect.sizeDelta = QSizeF(0, 0);
    // The shade keeps taps from reaching the game beneath while the question is open.
    AddImage(&root, QColor(8, 9, 11, 150), Hits::Catch);

    ScreenObject *panel = ScreenObject::Create(QStringLiteral("Panel"), &root);
    // Anchored and pivoted at the centre, the panel grows evenly up and down when its height is
    // set later.
    panel->rect.anchorMin = panel->rect.anchorMax = QPointF(0.5, 0.5);
    panel->rect.pivot = QPointF(0.5, 0.5);
    // The width is lasting input for the button cells, while 300 is only a starting height that
    // the controller replaces after the first fill.
    panel->rect.sizeDelta = QSizeF(860, 300);
    // Shows as a frame 3 wide around the inset face.
    AddImage(panel, Palette::kGold, Hits::Catch);
    Backing(panel, QStringLiteral("Face"), 3, QColor(30, 32, 37));

    // The message and the buttons each scroll in their own view once the panel has grown to
    // the height of the screen.
    const PopupTemplates::ScrollView messageView = PopupTemplates::AddScrollView(
        panel, QStringLiteral("MessageView"), PopupTemplates::ScrollAxis::Vertical, "ContentText");
    ScreenObject *text = messageView.content;
    Platform::RichTextLabel *message = AddLabel(text, QString(), 34, Palette::kParchment);
    message->SetAlignment(Platform::TextAnchor::UpperLeft);
    message->SetLineSpacing(6);

    // Created between the message view and the button view because the column places its children
    // in sibling order.
    ScreenObject *inputObject = ScreenObject::Create(QStringLiteral("InputField"), panel);
    AddImage(inputObject, Palette::kInk, Hits::Catch);
    ScreenObject *area = AddFill(inputObject, QStringLiteral("TextArea"), 14);
    Platform::RichTextLabel *typed = AddLabel(area, QString(), 30, Palette::kParchment);
    typed->SetRichText(false);
    typed->SetAlignment(Platform::TextAnchor::MiddleLeft);
    ScreenObject *hint = AddFill(inputObject, QStringLiteral("Placeholder"), 14);
    Platform::RichTextLabel *placeholder
        = AddLabel(hint, QString(), 30, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f));
    placeholder->SetAlignment(Platform::TextAnchor::MiddleLeft);
    auto *input = inputObject->AddComponent<Platform::InputField>();
    input->SetTextComponent(typed);
    input->SetPlaceholder(placeholder);

    const PopupTemplates::ScrollView buttonView = PopupTemplates::AddScrollView(
        panel, QStringLiteral("ButtonView"), PopupTemplates::ScrollAxis::Vertical, "ButtonContainer");
    ScreenObject *buttons = buttonView.content;

    root.AddComponent<Platform::Animator>();
    root.AddComponent<Popup>();
    auto *dialog = root.AddComponent<DialogPrefabController>();
    // These references have to be in place before the controller's Awake runs, since it creates
    // its own text, input and container for those it finds unset.
    dialog->mainPanel = panel->Ref();
    dialog->contentText = message->RefAs<Platform::RichTextLabel>();
    dialog->inputField = input->RefAs<Platform::InputField>();
    dialog->buttonContainer = buttons->Ref();
    dialog->buttonPrefab = QString::fromLatin1(kDialogButton);
    dialog->messageView = messageView.viewport->Ref();
    dialog->buttonView = buttonView.viewport->Ref();
    panel->AddComponent<WindowFitter>()->height = WindowFitter::Height::Keep;
}

void BuildDialogButton(ScreenObject &root)
{
    // The height must match the constant that the dialog's height formula counts with. The width
    // is provisional, as the grid's cell size decides it in the dialog.
    root.rect.sizeDelta = QSizeF(300, DialogPrefabController::BUTTON_HEIGHT);
    PopupTemplates::AddButton(&root, QString(), 32);
    InsetCaption(root);
}

QStringList PopupNames()
{
    // Lists the popups alone; the tab, item and button templates are registered as well but are
    // not popups to be opened by themselves.
    return {QString::fromUtf8(kNavigationDialog), QString::fromUtf8(kQuickDialog)};
}

void RegisterAll()
{
    // Popup names are read as UTF-8 and the names of the smaller templates as Latin-1, so a name
    // outside Latin-1 would be garbled if given to one of the latter.
    Platform::Templates::Register(QString::fromUtf8(kNavigationDialog), &BuildNavigationDialog);
    Platform::Templates::Register(QString::fromLatin1(kNavigationTab), &BuildNavigationTab);
    Platform::Templates::Register(QString::fromLatin1(kNavigationItem), &BuildNavigationItem);
    Platform::Templates::Register(QString::fromLatin1(kNavigationClose), &BuildNavigationClose);
    Platform::Templates::Register(QString::fromUtf8(kQuickDialog), &BuildQuickDialog);
    Platform::Templates::Register(QString::fromLatin1(kDialogButton), &BuildDialogButton);
}

} // namespace DialogTemplates
