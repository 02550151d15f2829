/*
 * Builds the object trees for a card popup, the three kinds of button placed on it, and a bar with
 * two common buttons. BuildCard creates the parts from top to bottom and hands references to them
 * to a Dialog007Controller, along with the template names of the buttons it is to fill in.
 * RegisterAll ties each name to its build function, so it has to run before a template is asked
 * for by name. The sizes depend on each other across functions, above all the button height and
 * the width of the secondary buttons.
 */
#include "widgets/CardTemplates.h"

#include "logview/ClickableTextHandler.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "popups/Palette.h"
#include "popups/Popup.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"
#include "popups/ScrollViewFit.h"
#include "popups/WindowFitter.h"
#include "widgets/CommonButtonController.h"
#include "widgets/Dialog007Controller.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace CardTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;
using Align = Platform::RichTextLabel::HorizontalAlignment;
using VAlign = Platform::RichTextLabel::VerticalAlignment;

// The card's side padding leaves 960 - 2 * 36 = 888 units for its rows. The widths further down
// are chosen within that, so a change here also affects how many buttons fit beside each other.
constexpr double kCardWidth = 960;
constexpr double kCardPadding = 36;
constexpr double kButtonHeight = 84;
constexpr double kButtonFont = 32;

const QColor kRule(168, 138, 84, 150);
const QColor kInset(20, 22, 26, 240);

Platform::LayoutElement *Sized(ScreenObject *object, double preferredHeight)
{
    auto *element = object->AddComponent<Platform::LayoutElement>();
    // Preferred and minimum height are the same, so a layout group short of space has to take it
    // from another row. This adds a LayoutElement of its own; don't combine it with OutOfLayout on
    // one object.
    element->SetPreferredHeight(preferredHeight);
    element->SetMinHeight(preferredHeight);
    return element;
}

// Kept out of the card's column: stretched behind it or pinned to a corner.
void OutOfLayout(ScreenObject *object)
{
    // Without this flag a parent layout group would treat the object as one more row and override
    // the anchors and offsets it was given.
    object->AddComponent<Platform::LayoutElement>()->ignoreLayout = true;
}

// A portrait seal: a dark disc in a gold ring with a brushed figure's head and shoulders.
QImage PaintAvatar(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the fill also keeps the corners outside the disc
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient ground(QPointF(size * 0.4, size * 0.35), size * 0.7);
    ground.setColorAt(0, QColor(70, 60, 50));
    ground.setColorAt(1, QColor(28, 26, 26));
    // The pen is centred on the ellipse's edge, so insetting the ellipse by a full ring width
    // keeps the whole stroke inside the image. At size 300 the ring is about 13.6 wide and its
    // outer edge lies about 6.8 from the border.
    const double ring = size / 22.0;
    p.setPen(QPen(Palette::kGold, ring));
    p.setBrush(ground);
    p.drawEllipse(QRectF(ring, ring, size - 2 * ring, size - 2 * ring));
    // Set after the ring is drawn and two ring widths in, so the figure can't paint over the gold.
    // At size 300 the clip begins at 27, while the ring's inner edge is at about 20.
    p.setClipRegion(
        QRegion(QRect(int(2 * ring), int(2 * ring), int(size - 4 * ring), int(size - 4 * ring)),
                QRegion::Ellipse));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 200, 170, 220));
    p.drawEllipse(QPointF(size * 0.5, size * 0.42), size * 0.17, size * 0.19);
    // The shoulders are an ellipse centred near the lower border. At size 300 it reaches from 204
    // to 384, and the clip cuts it off to follow the disc.
    p.drawEllipse(QPointF(size * 0.5, size * 0.98), size * 0.36, size * 0.3);
    // The painter must be finished with the image before the image is returned.
    p.end();
    return image;
}

// A button filling `object`, with a label of the given size.
Platform::Button *FramedButton(ScreenObject *object, const QString &label)
{
    Platform::Button *button = PopupTemplates::AddButton(object, label, kButtonFont);
    // The caption is found by its child name, "Label"; if PopupTemplates used another name, the
    // side margins of 10 and the fitting would be skipped without an error.
    if (ScreenObject *caption = object->FindChild(QStringLiteral("Label"))) {
        caption->rect.SetOffsetMin(QPointF(10, 0));
        caption->rect.SetOffsetMax(QPointF(-10, 0));
        PopupTemplates::FitCaption(caption->GetComponent<Platform::RichTextLabel>());
    }
    return button;
}

} // namespace

void BuildCardButton(ScreenObject &root)
{
    root.rect.sizeDelta = QSizeF(220, kButtonHeight);
    FramedButton(&root, QString());
    // Tells the action row how large the button wants to be. The two grid variants below have no
    // such element, because a grid gives its children the size of its cells.
    auto *element = root.AddComponent<Platform::LayoutElement>();
    element->SetPreferredWidth(220);
    element->SetPreferredHeight(kButtonHeight);
}

void BuildCardButton009(ScreenObject &root)
{
    // The grid gives the cell's size.
    root.rect.sizeDelta = QSizeF(100, kButtonHeight);
    FramedButton(&root, QString());
}

void BuildCardButton020(ScreenObject &root)
{
    // The same size as the cells of the secondary grid in BuildCard; keep the two in step.
    root.rect.sizeDelta = QSizeF(400, kButtonHeight);
    FramedButton(&root, QString());
}

// Builds the card with its root as a vertical column. The rows are the scrolling body, the prompt,
// the action buttons and the foot, in the order they are created. The window face, the seal and
// the upper close button are kept out of that column. The avatar row, the secondary panel and the
// prompt start inactive, and the controller holds references through which they can be shown.
void BuildCard(ScreenObject &root)
{
    Platform::RectTransform &r = root.rect;
    r.anchorMin = r.anchorMax = QPointF(0.5, 0.5);
    r.pivot = QPointF(0.5, 0.5);
    // The height of 600 is only a starting value; the WindowFitter added below is set to follow
    // the preferred height.
    r.sizeDelta = QSizeF(kCardWidth, 600);
    r.anchoredPosition = QPointF(0, 80);
    AddImage(&root, Palette::kGold, Hits::Catch);
    auto *column = root.AddComponent<Platform::VerticalLayoutGroup>();
    column->padding = {kCardPadding, kCardPadding, kCardPadding + 40, kCardPadding};
    column->spacing = 22;
    column->childControlWidth = true;
    column->childControlHeight = true;
    column->childForceExpandWidth = true;
    column->childForceExpandHeight = false;
    // As tall as what it shows, but never past its container: then the body scrolls and the
    // close buttons, the prompt and the action row stay in sight.
    root.AddComponent<WindowFitter>()->height = WindowFitter::Height::Preferred;

    // Covers the gold root except for 3 units on each side, which remain visible as the card's
    // frame. It is created before the rows so that it lies behind them.
    ScreenObject *window = AddRect(&root,
                                   QStringLiteral("Window"),
                                   {.offsetMin = QPointF(3, 3), .offsetMax = QPointF(-3, -3)});
    AddImage(window, QColor(30, 32, 37), Hits::Catch);
    OutOfLayout(window);
    ScreenObject *seal = AddRect(&root,
                                 QStringLiteral("Seal"),
                                 {.anchorMin = QPointF(0, 1),
                                  .anchorMax = QPointF(0, 1),
                                  .offsetMin = QPointF(24, -40),
                                  .offsetMax = QPointF(40, -20)});
    AddImage(seal, Palette::kCinnabar);
    OutOfLayout(seal);

    // Added before the parts, so that each can be stored as soon as it exists. The option grid
    // also reads minButtonWidth from it.
    auto *card = root.AddComponent<Dialog007Controller>();

    // Hangs from the top right corner: 108 wide and 88 high, 20 from the right edge and 16 below
    // the top.
    ScreenObject *close = AddRect(&root,
                                  QStringLiteral("CloseButton"),
                                  {.anchorMin = QPointF(1, 1),
                                   .offsetMin = QPointF(-128, -104),
                                   .offsetMax = QPointF(-20, -16)});
    OutOfLayout(close);
    card->closeButton
        = PopupTemplates::AddButton(close, QStringLiteral("关闭"), 28)->RefAs<Platform::Button>();

    // The body scrolls: who it is, the text, the option grid and the secondary panel.
    const PopupTemplates::ScrollView body
        = PopupTemplates::AddScrollView(&root, QStringLiteral("Body"));
    auto *bodyFit = body.viewport->AddComponent<ScrollViewFit>();
    bodyFit->content = body.content->Ref();
    bodyFit->shortestHeight = 160;
    auto *bodyColumn = body.content->AddComponent<Platform::VerticalLayoutGroup>();
    bodyColumn->spacing = 22;
    bodyColumn->childControlWidth = true;
    bodyColumn->childControlHeight = true;
    bodyColumn->childForceExpandWidth = true;
    bodyColumn->childForceExpandHeight = false;
    card->bodyScroll = body.scroll->RefAs<Platform::ScrollRect>();

    // Whose card it is: a portrait and the name line, shown for other characters only.
    ScreenObject *avatarRow = ScreenObject::Create(QStringLiteral("Avatar"), body.content);
    // Matches the portrait, which is 150 high from -75 to 75 around the row's middle. Change both
    // together.
    Sized(avatarRow, 150);
    ScreenObject *portrait = AddRect(avatarRow,
                                     QStringLiteral("Portrait"),
                                     {.anchorMin = QPointF(0, 0.5),
                                      .anchorMax = QPointF(0, 0.5),
                                      .offsetMin = QPointF(0, -75),
                                      .offsetMax = QPointF(150, 75)});
    Platform::Image *picture = AddImage(portrait, Qt::white);
    // Painted at 300 for a place of 150, so there are two picture pixels to each layout unit in
    // both directions.
    picture->SetPicture(PaintAvatar(300));
    // Starts 30 to the right of the portrait and ends 120 short of the row's end. With the card's
    // padding of 36 that is 156 from the card's edge, which clears the upper close button, whose
    // left side is at 128.
    ScreenObject *nameLine = AddRect(avatarRow,
                                     QStringLiteral("Name"),
                                     {.offsetMin = QPointF(180, 0), .offsetMax = QPointF(-120, 0)});
    Platform::RichTextLabel *name = AddLabel(nameLine, QString(), 44, Palette::kParchment);
    name->SetVerticalAlignment(VAlign::Middle);
    // The row has a fixed height, so a long name stays on one line and is cut with an ellipsis.
    name->SetEnableWordWrapping(false);
    name->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
    avatarRow->SetActive(false);
    card->avatarContainer = avatarRow->Ref();
    card->avatarImage = picture->RefAs<Platform::Image>();
    card->titleTMP = name->RefAs<Platform::RichTextLabel>();

    // The card's text: links in it are tappable.
    ScreenObject *title = ScreenObject::Create(QStringLiteral("Title"), body.content);
    Platform::RichTextLabel *titleLabel = AddLabel(title, QString(), 36, Palette::kParchment);
    titleLabel->SetAlignment(Platform::TextAnchor::UpperLeft);
    titleLabel->SetLineSpacing(10);
    titleLabel->raycastTarget = true; // taps on its links
    title->AddComponent<ClickableTextHandler>();
    card->titleText = titleLabel->RefAs<Platform::RichTextLabel>();

    // Option buttons in a grid whose cells share the widest label's width.
    ScreenObject *options = ScreenObject::Create(QStringLiteral("Buttons009"), body.content);
    auto *grid = options->AddComponent<Platform::GridLayoutGroup>();
    // Only the starting width; the controller gets the grid itself below and can widen the cells
    // to suit the labels.
    grid->cellSize = QSizeF(card->minButtonWidth, kButtonHeight);
    grid->spacing = QSizeF(0, 0);
    grid->padding = {20, 20, 0, 0};
    grid->childAlignment = Platform::TextAnchor::UpperLeft;
    card->buttonContainer009 = options->Ref();
    card->gridLayout009 = grid->RefAs<Platform::GridLayoutGroup>();
    // Buttons are named here by template, not built. The name must be one that RegisterAll
    // registers, which is why both places use the same constant.
    card->buttonPrefab009 = QString::fromLatin1(kCardButton009);

    // The secondary panel: a framed inset with its buttons two to a row.
    ScreenObject *panel = ScreenObject::Create(QStringLiteral("Panel020"), body.content);
    auto *panelColumn = panel->AddComponent<Platform::VerticalLayoutGroup>();
    panelColumn->padding = {20, 20, 20, 20};
    panelColumn->childForceExpandHeight = false;
    // Ground and Face together draw the frame: Face is 2 units smaller on each side, so Ground
    // shows as a rim around it. Both come before the buttons to lie behind them, and both are out
    // of the layout, leaving the button grid as the panel's only row.
    ScreenObject *panelGround = AddRect(panel, QStringLiteral("Ground"));
    AddImage(panelGround, kRule);
    OutOfLayout(panelGround);
    ScreenObject *panelFace = AddRect(panel,
                                      QStringLiteral("Face"),
                                      {.offsetMin = QPointF(2, 2), .offsetMax = QPointF(-2, -2)});
    AddImage(panelFace, kInset);
    OutOfLayout(panelFace);
    ScreenObject *secondary = ScreenObject::Create(QStringLiteral("Buttons020"), panel);
    auto *secondaryGrid = secondary->AddComponent<Platform::GridLayoutGroup>();
    // Two cells and the gap take 2 * 400 + 24 = 824. The card offers at most 888, less 20 of panel
    // padding on each side, which is 848. A third cell would need 1248, and cells wider than 412
    // would leave room for just one.
    secondaryGrid->cellSize = QSizeF(400, kButtonHeight);
    secondaryGrid->spacing = QSizeF(24, 18);
    secondaryGrid->childAlignment = Platform::TextAnchor::UpperCenter;
    panel->SetActive(false);
    card->panel020 = panel->Ref();
    card->buttonContainer020 = secondary->Ref();
    card->buttonPrefab020 = QString::fromLatin1(kCardButton020);

    // The prompt: a line to type in and its send button.
    ScreenObject *prompt = ScreenObject::Create(QStringLiteral("Input"), &root);
    Sized(prompt, 96);
    // The field stops 200 before the right end and the send button takes the last 180, which
    // leaves a gap of 20.
    ScreenObject *field = AddRect(prompt, QStringLiteral("Field"), {.offsetMax = QPointF(-200, 0)});
    AddImage(field, Palette::kGold, Hits::Catch);
    ScreenObject *fieldFace = AddRect(field,
                                      QStringLiteral("Face"),
                                      {.offsetMin = QPointF(3, 3), .offsetMax = QPointF(-3, -3)});
    AddImage(fieldFace, kInset);
    ScreenObject *typed = AddRect(field,
                                  QStringLiteral("Text"),
                                  {.offsetMin = QPointF(20, 6), .offsetMax = QPointF(-20, -6)});
    Platform::RichTextLabel *typedLabel = AddLabel(typed, QString(), 34, Palette::kParchment);
    // Typed text is shown as written; with rich text on, something like "<color=red>" would vanish
    // from the line and be applied as markup.
    typedLabel->SetRichText(false);
    typedLabel->SetEnableWordWrapping(false);
    typedLabel->SetVerticalAlignment(VAlign::Middle);
    // Uses the same offsets as the typed text, so the hint stands exactly where typing will
    // appear.
    ScreenObject *hint = AddRect(field,
                                 QStringLiteral("Placeholder"),
                                 {.offsetMin = QPointF(20, 6), .offsetMax = QPointF(-20, -6)});
    Platform::RichTextLabel *hintLabel
        = AddLabel(hint, QStringLiteral("请输入……"), 34, QColor(150, 144, 130));
    hintLabel->SetVerticalAlignment(VAlign::Middle);
    auto *input = field->AddComponent<Platform::InputField>();
    input->SetTextComponent(typedLabel);
    input->SetPlaceholder(hintLabel);
    ScreenObject *send = AddRect(prompt,
                                 QStringLiteral("SendButton"),
                                 {.anchorMin = QPointF(1, 0), .offsetMin = QPointF(-180, 0)});
    card->inputContainer = prompt->Ref();
    card->inputField = input->RefAs<Platform::InputField>();
    card->sendButton
        = PopupTemplates::AddButton(send, QStringLiteral("发送"), 34)->RefAs<Platform::Button>();
    prompt->SetActive(false);

    // Action buttons in one centred row.
    ScreenObject *actions = ScreenObject::Create(QStringLiteral("Buttons"), &root);
    // The row keeps its 84 units even while it holds no buttons.
    Sized(actions, kButtonHeight);
    auto *row = actions->AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = 24;
    row->childAlignment = Platform::TextAnchor::MiddleCenter;
    // Spare width is not shared out, so the centred buttons keep their own size. Three at 220 with
    // gaps of 24 take 708 of the 888 units; four would need 952.
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    card->buttonContainer = actions->Ref();
    card->buttonPrefab = QString::fromLatin1(kCardButton);

    // The foot: a second way to close the card.
    ScreenObject *foot = ScreenObject::Create(QStringLiteral("Foot"), &root);
    Sized(foot, 96);
    // Centred in the foot, 240 by 88, which leaves 4 units of the row's 96 above and below.
    ScreenObject *footClose = AddRect(foot,
                                      QStringLiteral("CloseButton"),
                                      {.anchorMin = QPointF(0.5, 0.5),
                                       .anchorMax = QPointF(0.5, 0.5),
                                       .offsetMin = QPointF(-120, -44),
                                       .offsetMax = QPointF(120, 44)});
    // Unlike the buttonPrefab fields, which hold template names, this one refers to a finished
    // button in this very tree.
    card->closeButtonPrefab = PopupTemplates::AddButton(footClose, QStringLiteral("离开"), 32)
                                  ->RefAs<Platform::Button>();

    root.AddComponent<Platform::Animator>();
    root.AddComponent<Popup>();
}

void BuildCommonButtons(ScreenObject &root)
{
    // The bar has no size of its own and takes that of its parent. Both buttons are made to
    // expand, so they divide the width between them.
    root.rect.Stretch();
    auto *row = root.AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = 12;
    row->childForceExpandWidth = true;
    row->childForceExpandHeight = true;
    auto *controller = root.AddComponent<CommonButtonController>();
    ScreenObject *orders = ScreenObject::Create(QStringLiteral("CommonOrder"), &root);
    controller->button = FramedButton(orders, QStringLiteral("常用"))->RefAs<Platform::Button>();
    ScreenObject *map = ScreenObject::Create(QStringLiteral("Map"), &root);
    FramedButton(map, QStringLiteral("地图"));
    // The map button is passed on as its object, whereas the orders button above is passed as a
    // Button component.
    controller->mapButton = map->Ref();
}

QStringList PopupNames()
{
    // Lists the card alone: it is the one template here that carries a Popup component. The
    // buttons and the bar are parts placed inside other objects.
    return {QString::fromLatin1(kCard)};
}

void RegisterAll()
{
    // A new build function needs a line here, or its name leads to no template. The names the card
    // stores for its three kinds of button are among those registered below.
    Platform::Templates::Register(QString::fromLatin1(kCard), &BuildCard);
    Platform::Templates::Register(QString::fromLatin1(kCardButton), &BuildCardButton);
    Platform::Templates::Register(QString::fromLatin1(kCardButton009), &BuildCardButton009);
    Platform::Templates::Register(QString::fromLatin1(kCardButton020), &BuildCardButton020);
    Platform::Templates::Register(QString::fromLatin1(kCommonButtons), &BuildCommonButtons);
}

} // namespace CardTemplates
