/*
 * Builds the play screen's widgets out of plain screen objects and registers each builder under
 * the name by which the widgets ask for it. A builder lays out rectangles, adds images and labels,
 * then attaches the behaviour component and hands it weak references to the parts it drives.
 * Siblings created later are drawn over earlier ones, so the order of creation is also the order
 * of layers. Sizes are in canvas units while the painting helpers work in pixels, some at twice
 * the size shown. Anchors and offsets count upwards from the bottom, painted pictures downwards
 * from the top.
 */
#include "widgets/WidgetTemplates.h"

#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/AccessibleName.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/ContainerResizer.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"
#include "widgets/MainNavigationBar.h"
#include "widgets/MainStatusBar.h"
#include "widgets/MapNavigator.h"
#include "widgets/NPCListItem.h"
#include "widgets/NPCManager.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace WidgetTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;
using Align = Platform::RichTextLabel::HorizontalAlignment;
using VAlign = Platform::RichTextLabel::VerticalAlignment;

using Palette::kCinnabar;
using Palette::kGold;
using Palette::kGoldDim;
using Palette::kInk;
using Palette::kMuted;
using Palette::kPanelFace;
using Palette::kParchment;

// A fixed-size rectangle hanging from the parent's top-left corner.
ScreenObject *
TopLeft(ScreenObject *parent, const QString &name, double x, double top, double w, double h)
{
    ScreenObject *object = ScreenObject::Create(name, parent);
    Platform::RectTransform &r = object->rect;
    // Layout y grows upwards, so (0, 1) is the top-left corner and a distance from the top is
    // negated: top 46 becomes -46. With the pivot in the same corner, a later change of width or
    // height leaves that corner in place.
    r.anchorMin = r.anchorMax = QPointF(0, 1);
    r.pivot = QPointF(0, 1);
    r.anchoredPosition = QPointF(x, -top);
    r.sizeDelta = QSizeF(w, h);
    return object;
}

// A frame of `width` hairlines around the parent's edges.
void Frame(ScreenObject *parent, const QColor &color, double width)
{
    // Each strip is anchored to one edge and reaches inwards by its width: for width 2 the top
    // strip covers the uppermost 2 units, so the frame stays inside the parent.
    AddImage(AddRect(parent,
                     QStringLiteral("FrameTop"),
                     {.anchorMin = QPointF(0, 1), .offsetMin = QPointF(0, -width)}),
             color);
    AddImage(AddRect(parent,
                     QStringLiteral("FrameBottom"),
                     {.anchorMax = QPointF(1, 0), .offsetMax = QPointF(0, width)}),
             color);
    AddImage(AddRect(parent,
                     QStringLiteral("FrameLeft"),
                     {.anchorMax = QPointF(0, 1), .offsetMax = QPointF(width, 0)}),
             color);
    AddImage(AddRect(parent,
                     QStringLiteral("FrameRight"),
                     {.anchorMin = QPointF(1, 0), .offsetMin = QPointF(-width, 0)}),
             color);
}

Platform::RichTextLabel *
Label(ScreenObject *object, const QString &text, double size, const QColor &color, Align align)
{
    Platform::RichTextLabel *label = AddLabel(object, text, size, color);
    label->SetHorizontalAlignment(align);
    label->SetVerticalAlignment(VAlign::Middle);
    label->SetEnableWordWrapping(false);
    return label;
}

// A round seal with one character, for avatars and sex icons.
QImage PaintSeal(int size, const QColor &ground, const QColor &ring, const QString &character)
{
    // A new QImage holds undefined pixels, so it is cleared before painting; the corners outside
    // the circle stay transparent.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QRadialGradient fill(QPointF(size * 0.4, size * 0.35), size * 0.7);
    fill.setColorAt(0, ground.lighter(140));
    fill.setColorAt(1, ground);
    p.setBrush(fill);
    p.setPen(QPen(ring, qMax(2.0, size / 24.0)));
    // Equal to the pen's width. At size 72 both are 3, and as the pen straddles the outline the
    // ring's outer edge is 1.5 pixels inside the picture, so it isn't cut off.
    const double inset = qMax(2.0, size / 24.0);
    p.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    QFont font;
    font.setPixelSize(int(size * 0.52));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kParchment);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, character);
    p.end();
    return image;
}

// The compass's cell at (column, row), row 0 on top: a third of the compass each way, less a
// small gap, so the compass fits whatever place it is given.
ScreenObject *CompassRect(ScreenObject *parent, const QString &name, int column, int row)
{
    // Kept on each side of a cell, so neighbours stand 8 apart.
    constexpr double kHalfGap = 4;
    // Rows count downwards but anchors upwards, hence 2 - row and 3 - row: column 1, row 0 spans
    // 1/3 to 2/3 across and 2/3 to 1 upwards. The anchors are fractions of the parent, so the
    // cells follow the compass when it is resized.
    return AddRect(parent,
                   name,
                   {.anchorMin = QPointF(column / 3.0, (2 - row) / 3.0),
                    .anchorMax = QPointF((column + 1) / 3.0, (3 - row) / 3.0),
                    .offsetMin = QPointF(kHalfGap, kHalfGap),
                    .offsetMax = QPointF(-kHalfGap, -kHalfGap)});
}

// The room's tile: a dark ink ground with a faint compass rose, framed in gold, so that it reads
// as the centre of the compass even before the room's name arrives.
QImage PaintRoomTile()
{
    const int w = 300;
    const int h = 220;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient ground(QPointF(w / 2.0, h / 2.0), w * 0.6);
    ground.setColorAt(0, QColor(54, 44, 34, 250));
    ground.setColorAt(1, QColor(22, 20, 20, 250));
    p.setPen(QPen(kGold, 4));
    p.setBrush(ground);
    // Inset by 2, half of the pen, so the whole 4-pixel border lies inside the picture.
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 14, 14);
    p.setPen(QPen(kGoldDim, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(10, 10, w - 20, h - 20), 9, 9);
    // Eight faint rays from the middle.
    p.translate(w / 2.0, h / 2.0);
    QColor ray = kGold;
    ray.setAlpha(46);
    p.setPen(QPen(ray, 2));
    // Turning by 45 degrees after each ray gives a long one (92.4) up, down, left and right and a
    // short one (66) on each diagonal.
    for (int i = 0; i < 8; ++i) {
        const double length = i % 2 == 0 ? h * 0.42 : h * 0.3;
        p.drawLine(QPointF(0, 0), QPointF(0, -length));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), h * 0.18, h * 0.18);
    p.end();
    return image;
}

// An exit tile of w x h pixels (twice its size on the canvas): lacquered wood in a gold frame.
QImage PaintExitTile(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wood(0, 0, 0, h);
    wood.setColorAt(0, QColor(70, 58, 46, 245));
    wood.setColorAt(1, QColor(40, 34, 30, 245));
    p.setPen(QPen(kGoldDim, 4));
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 14, 14);
    p.setPen(QPen(QColor(255, 236, 190, 40), 2));
    // A thin light line just under the upper border; stopping 18 short of each side keeps it clear
    // of the corners, rounded with radius 14.
    p.drawLine(QPointF(18, 8), QPointF(w - 18, 8));
    p.end();
    return image;
}

// A button record whose root is the tappable object.
MapNavigator::MapButton CompassCell(ScreenObject *parent, const QString &name, int column, int row)
{
    const bool centre = column == 1 && row == 1;
    ScreenObject *cell = CompassRect(parent, name, column, row);
    MapNavigator::MapButton record;
    record.root = cell->Ref();
    // AddButton has to come first: the picture on the cell and the children "Face" and "Label"
    // looked up below are expected to exist after it.
    Platform::Button *button = PopupTemplates::AddButton(cell, QString(), centre ? 32 : 34);
    record.button = button->RefAs<Platform::Button>();
    Platform::Image *ground = cell->GetComponent<Platform::Image>();
    record.background = ground->RefAs<Platform::Image>();
    // The painted tile replaces the flat frame and face of the plain button.
    ground->SetColor(Qt::white);
    // The white colour set before leaves the tile's painted colours unchanged; the face is
    // switched off next because it would cover the tile.
    ground->SetPicture(centre ? PaintRoomTile() : PaintExitTile(300, 220));
    cell->FindChild(QStringLiteral("Face"))->SetActive(false);
    auto *label = cell->FindChild(QStringLiteral("Label"))->GetComponent<Platform::RichTextLabel>();
    label->SetColor(centre ? QColor(246, 232, 200) : QColor(226, 206, 160));
    if (centre) {
        // Long room names take two lines rather than being cut.
        cell->FindChild(QStringLiteral("Label"))->rect.SetOffsetMin(QPointF(8, 4));
        cell->FindChild(QStringLiteral("Label"))->rect.SetOffsetMax(QPointF(-8, -4));
        label->SetEnableWordWrapping(true);
        label->SetAutoSizing(22);
        label->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
    } else {
        cell->FindChild(QStringLiteral("Label"))->rect.SetOffsetMin(QPointF(8, 0));
        cell->FindChild(QStringLiteral("Label"))->rect.SetOffsetMax(QPointF(-8, 0));
        // Exits use the shared caption fitting in place of the centre's own wrapping and sizing.
        PopupTemplates::FitCaption(label);
    }
    record.nameText = label->RefAs<Platform::RichTextLabel>();
    return record;
}

// A bar's fill: lit along the top edge, deeper below, so it reads as a lacquered strip at any
// width it is stretched to.
QImage PaintBarFill(const QColor &color)
{
    // Four pixels across are enough, because every column is the same: the colour changes from top
    // to bottom alone, and stretching sideways shows nothing.
    QImage image(4, 46, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, image.height());
    fill.setColorAt(0, color.lighter(150));
    fill.setColorAt(0.18, color.lighter(115));
    fill.setColorAt(1, color.darker(150));
    p.fillRect(image.rect(), fill);
    p.end();
    return image;
}

// One two-layer bar at (x, top) of the status strip.
MainStatusBar::StatusBar
Bar(ScreenObject *parent, const QString &name, double x, double top, const QColor &front)
{
    constexpr double w = MainStatusBar::StatusBar::FIXED_WIDTH;
    constexpr double h = MainStatusBar::StatusBar::BAR_HEIGHT;
    // The border is 2 larger on each side and the track 2 smaller again, so the track comes out
    // exactly w by h at (x, top).
    ScreenObject *border = TopLeft(parent, name, x - 2, top - 2, w + 4, h + 4);
    AddImage(border, kGoldDim);
    ScreenObject *track = AddRect(border,
                                  QStringLiteral("Track"),
                                  {.offsetMin = QPointF(2, 2), .offsetMax = QPointF(-2, -2)});
    AddImage(track, QColor(10, 11, 13, 235));
    // Made before the front layer so that it lies behind it. Neither layer gets a size here; both
    // are handed to the status bar in the record below.
    ScreenObject *back = ScreenObject::Create(QStringLiteral("Virtual"), track);
    // The back layer is the same strip, faded.
    AddImage(back, QColor(255, 255, 255, 90))->SetPicture(PaintBarFill(front));
    ScreenObject *actual = ScreenObject::Create(QStringLiteral("Actual"), track);
    AddImage(actual, Qt::white)->SetPicture(PaintBarFill(front));
    // Last among the track's children, so the text stays readable over both fills.
    ScreenObject *text = AddRect(track,
                                 QStringLiteral("Text"),
                                 {.offsetMin = QPointF(10, 0), .offsetMax = QPointF(-10, 0)});
    auto *label = Label(text, QString(), 26, kParchment, Align::Center);

    MainStatusBar::StatusBar bar;
    bar.border = border->Ref();
    bar.virtualBar = back->Ref();
    bar.actualBar = actual->Ref();
    bar.statusText = label->RefAs<Platform::RichTextLabel>();
    return bar;
}

// The lit face of a selected tab: a warm glow rising from the bottom and a gold rule.
QImage PaintTabGlow()
{
    const int w = 200;
    const int h = 150;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Runs from the bottom to the top, so stop 0 is the lower, warmer colour.
    QLinearGradient glow(0, h, 0, 0);
    glow.setColorAt(0, QColor(110, 44, 34, 235));
    glow.setColorAt(1, QColor(44, 30, 28, 235));
    p.fillRect(image.rect(), glow);
    p.fillRect(QRectF(w * 0.2, h - 18, w * 0.6, 4), kGold);
    p.end();
    return image;
}

} // namespace

// Builds one extra exit of the kind the navigator asks for by name. Like a compass cell it takes a
// plain button and covers it with a painted tile; its caption is left empty here.
void BuildSpecialExit(ScreenObject &root)
{
    Platform::RectTransform &r = root.rect;
    // Hangs from the column's top, full width: the navigator stacks them downwards.
    r.anchorMin = QPointF(0, 1);
    r.anchorMax = QPointF(1, 1);
    r.pivot = QPointF(0.5, 1);
    // With the side anchors at 0 and 1, a width of 0 here means the parent's full width; the
    // height is a plain 62.
    r.sizeDelta = QSizeF(0, 62);
    r.anchoredPosition = QPointF(0, 0);
    PopupTemplates::AddButton(&root, QString(), 30);
    Platform::Image *ground = root.GetComponent<Platform::Image>();
    ground->SetColor(Qt::white);
    ground->SetPicture(PaintExitTile(360, 124));
    root.FindChild(QStringLiteral("Face"))->SetActive(false);
    ScreenObject *caption = root.FindChild(QStringLiteral("Label"));
    caption->rect.SetOffsetMin(QPointF(10, 0));
    caption->rect.SetOffsetMax(QPointF(-10, 0));
    auto *label = caption->GetComponent<Platform::RichTextLabel>();
    label->SetColor(QColor(226, 206, 160));
    PopupTemplates::FitCaption(label);
}

// Lays out three areas: the description on top, the compass at the lower left and the extra exits
// to its right. The description and the body below it are handed to the resizer as a pair, while
// compass and exits share the body and therefore grow together.
void BuildMapNavigator(ScreenObject &root)
{
    constexpr double kPad = 12;
    constexpr double kInfoHeight = 76; // two lines of the map text
    // Share of the width the compass takes; the extra exits stack in the rest.
    constexpr double kCompassShare = 0.7;
    root.rect.Stretch();
    // The map description on top; the log's switch shows and hides it, and the resizer then
    // gives its room to the compass and the exits below.
    ScreenObject *info = AddRect(&root,
                                 QStringLiteral("MapInfo"),
                                 {.anchorMin = QPointF(0, 1),
                                  .offsetMin = QPointF(18, -(kPad + kInfoHeight)),
                                  .offsetMax = QPointF(-18, 0)});
    auto *infoLabel = Label(info, QString(), 28, QColor(150, 200, 200), Align::Left);
    // The description is 88 high (12 + 76); this margin takes the upper 12 and leaves 76 for its
    // two lines.
    infoLabel->SetMargins({0, kPad, 0, 0});
    infoLabel->SetEnableWordWrapping(true);
    infoLabel->SetAutoSizing(22);
    infoLabel->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
    AddImage(AddRect(info,
                     QStringLiteral("InfoRule"),
                     {.anchorMax = QPointF(1, 0),
                      .offsetMin = QPointF(0, -6),
                      .offsetMax = QPointF(0, -4)}),
             kGoldDim);
    // Starts 100 below the top: 12 and 76 for the description, then a gap of 12, the same gap the
    // resizer is given as its margin.
    ScreenObject *body = AddRect(&root,
                                 QStringLiteral("Body"),
                                 {.offsetMin = QPointF(0, kPad),
                                  .offsetMax = QPointF(0, -(2 * kPad + kInfoHeight))});
    auto *resizer = root.AddComponent<Utils::ContainerResizer>();
    resizer->firstContainer = info->Ref();
    resizer->secondContainer = body->Ref();
    resizer->parentContainer = root.Ref();
    resizer->verticalMargin = kPad;

    // The offset of 8 on the left and the half gap of 4 in each cell together bring the outer
    // tiles to 12, the value of kPad; at the bottom -4 and 4 cancel out.
    ScreenObject *compass = AddRect(body,
                                    QStringLiteral("Compass"),
                                    {.anchorMax = QPointF(kCompassShare, 1),
                                     .offsetMin = QPointF(kPad - 4, -4)});
    // Faint sockets under the exit tiles keep the compass's shape when a direction has no exit.
    const char *directions[3][3]
        = {{"西北", "北", "东北"}, {"西", nullptr, "东"}, {"西南", "南", "东南"}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (!directions[row][column]) {
                continue;
            }
            ScreenObject *socket = CompassRect(compass,
                                               QStringLiteral("Socket%1%2").arg(row).arg(column),
                                               column,
                                               row);
            AddImage(socket, QColor(10, 11, 13, 110));
            Frame(socket, QColor(168, 138, 84, 46), 2);
            Label(AddRect(socket, QStringLiteral("Direction")),
                  QString::fromUtf8(directions[row][column]),
                  28,
                  QColor(150, 144, 130, 90),
                  Align::Center);
        }
    }
    auto *nav = root.AddComponent<MapNavigator>();
    nav->mapinfoText = infoLabel->RefAs<Platform::RichTextLabel>();
    // Arguments are column, then row, counted from the upper left: (2, 0) is north-east, (0, 2)
    // south-west. A swapped pair would put the exit over the wrong direction mark.
    nav->northWestButton = CompassCell(compass, QStringLiteral("NorthWest"), 0, 0);
    nav->northButton = CompassCell(compass, QStringLiteral("North"), 1, 0);
    nav->northEastButton = CompassCell(compass, QStringLiteral("NorthEast"), 2, 0);
    nav->westButton = CompassCell(compass, QStringLiteral("West"), 0, 1);
    nav->centerButton = CompassCell(compass, QStringLiteral("Center"), 1, 1);
    // Called by the room it shows; before the first room, by what it is.
    nav->centerButton.button->gameObject()->AddComponent<Platform::AccessibleName>()->name
        = QStringLiteral("当前位置");
    nav->eastButton = CompassCell(compass, QStringLiteral("East"), 2, 1);
    nav->southWestButton = CompassCell(compass, QStringLiteral("SouthWest"), 0, 2);
    nav->southButton = CompassCell(compass, QStringLiteral("South"), 1, 2);
    nav->southEastButton = CompassCell(compass, QStringLiteral("SouthEast"), 2, 2);

    // Extra exits to the right of the compass, in a column that scrolls once they outgrow it.
    const PopupTemplates::ScrollView column
        = PopupTemplates::AddScrollView(body, QStringLiteral("SpecialExits"));
    // The exits take the remaining 0.3 of the width, from the compass's right edge, with a gap of
    // 10 and a right margin of 12.
    column.viewport->rect.anchorMin = QPointF(kCompassShare, 0);
    column.viewport->rect.SetOffsetMin(QPointF(10, -4));
    column.viewport->rect.SetOffsetMax(QPointF(-kPad, 0));
    // The navigator sets the column's height as it stacks the exits.
    column.content->GetComponent<Platform::ContentSizeFitter>()->verticalFit
        = Platform::ContentSizeFitter::FitMode::Unconstrained;
    nav->specialExitPrefab = QString::fromLatin1(kSpecialExit);
    nav->specialExitsContainer = column.content->Ref();
}

// Builds a people row with the icon and name in its upper half and the health numbers and bar
// below. Down the 92 units of height: name 6 to 48, numbers 48 to 72, bar 74 to 84.
void BuildNPCListItem(ScreenObject &root)
{
    // Sized for the people column of the play screen: 356 wide inside its list.
    constexpr double kTextLeft = 58;
    constexpr double kTextWidth = 282;
    Platform::RectTransform &r = root.rect;
    r.anchorMin = QPointF(0, 1);
    r.anchorMax = QPointF(1, 1);
    r.pivot = QPointF(0.5, 1);
    // The width follows the list: 16 narrower than the parent and centred by the pivot, so 8 are
    // free on each side. The height of 92 is what the manager measures from a trial row.
    r.sizeDelta = QSizeF(-16, 92);
    r.anchoredPosition = QPointF(0, 0);
    // The row's ground catches the tap.
    AddImage(&root, QColor(36, 34, 36, 220), Hits::Catch);
    AddImage(
        AddRect(
            &root,
            QStringLiteral("Accent"),
            {.anchorMax = QPointF(0, 1), .offsetMin = QPointF(0, 8), .offsetMax = QPointF(4, -8)}),
        kGoldDim);

    // Painted once and shared by every row: a list may build its rows all in one frame.
    static const QImage maleSeal = PaintSeal(72, QColor(46, 74, 110), kGold, QStringLiteral("男"));
    static const QImage femaleSeal
        = PaintSeal(72, QColor(122, 48, 70), kGold, QStringLiteral("女"));
    // Both icons take the same place; UpdateData shows at most one of them. Their 72-pixel seals
    // fill 36 units.
    ScreenObject *male = TopLeft(&root, QStringLiteral("IconMale"), 12, 10, 36, 36);
    AddImage(male, Qt::white)->SetPicture(maleSeal);
    ScreenObject *female = TopLeft(&root, QStringLiteral("IconFemale"), 12, 10, 36, 36);
    AddImage(female, Qt::white)->SetPicture(femaleSeal);

    ScreenObject *name = TopLeft(&root, QStringLiteral("Name"), kTextLeft, 6, kTextWidth, 42);
    auto *nameLabel = Label(name, QString(), 32, kParchment, Align::Left);
    PopupTemplates::FitCaption(nameLabel, 22);

    // The group spans the whole row, so its parts use the same coordinates as the name above.
    ScreenObject *bar = AddRect(&root, QStringLiteral("HpBar"));
    ScreenObject *text = TopLeft(bar, QStringLiteral("HpText"), kTextLeft, 48, kTextWidth, 24);
    auto *hpLabel = Label(text, QString(), 22, QColor(214, 196, 160), Align::Left);
    // Its width is the full-health width that the row's Awake records, so the two fills must be
    // placed at the same left edge to line up with it.
    ScreenObject *bg = TopLeft(bar, QStringLiteral("HpBg"), kTextLeft, 74, kTextWidth, 10);
    auto *bgImage = AddImage(bg, QColor(10, 11, 13, 240));
    // Both fills start at the background's left edge; the first is drawn over the second.
    ScreenObject *second = TopLeft(bar, QStringLiteral("HpSecond"), kTextLeft, 74, kTextWidth, 10);
    // Fills hang from their top-left corner, so SetWidth shortens them from the right.
    auto *secondImage = AddImage(second, QColor(196, 150, 90, 200));
    ScreenObject *first = TopLeft(bar, QStringLiteral("HpFirst"), kTextLeft, 74, kTextWidth, 10);
    auto *firstImage = AddImage(first, QColor(186, 44, 36, 255));

    auto *item = root.AddComponent<NPCListItem>();
    item->nameText = nameLabel->RefAs<Platform::RichTextLabel>();
    item->iconImagenan = male->GetComponent<Platform::Image>()->RefAs<Platform::Image>();
    item->iconImagenv = female->GetComponent<Platform::Image>()->RefAs<Platform::Image>();
    item->hpBar = bar->Ref();
    item->hpBarBg = bgImage->RefAs<Platform::Image>();
    item->hpBarSecond = secondImage->RefAs<Platform::Image>();
    item->hpBarFirst = firstImage->RefAs<Platform::Image>();
    item->hpText = hpLabel->RefAs<Platform::RichTextLabel>();
    // Starts blank: UpdateData turns on an icon for people, and UpdateHPBar the bar group once
    // there is valid data.
    male->SetActive(false);
    female->SetActive(false);
    bar->SetActive(false);
}

// Stacks title, rule and scrolling viewport down the column: title 6 to 50, rule 52 to 54,
// viewport from 58 to 6 above the lower edge. The content starts without rows; the manager creates
// them when entries arrive.
void BuildNPCManager(ScreenObject &root)
{
    root.rect.Stretch();
    ScreenObject *title = AddRect(
        &root,
        QStringLiteral("Title"),
        {.anchorMin = QPointF(0, 1), .offsetMin = QPointF(12, -50), .offsetMax = QPointF(-12, -6)});
    Label(title, QStringLiteral("此间人物"), 28, kGold, Align::Center);
    AddImage(AddRect(&root,
                     QStringLiteral("TitleRule"),
                     {.anchorMin = QPointF(0, 1),
                      .offsetMin = QPointF(24, -54),
                      .offsetMax = QPointF(-24, -52)}),
             kGoldDim);

    ScreenObject *viewport = AddRect(&root,
                                     QStringLiteral("Viewport"),
                                     {.offsetMin = QPointF(0, 6), .offsetMax = QPointF(0, -58)});
    // The viewport catches drags between rows; fully transparent, so it costs no painting.
    AddImage(viewport, QColor(0, 0, 0, 0), Hits::Catch);
    Platform::ScrollRect *scroll = Platform::Build::AddVerticalScroll(viewport,
                                                                      QStringLiteral("Content"),
                                                                      {.inertia = true});
    ScreenObject *content = scroll->content();

    auto *people = root.AddComponent<NPCManager>();
    people->npcItemPrefab = QString::fromLatin1(kNPCListItem);
    people->contentContainer = content->Ref();
    people->scrollRect = scroll->RefAs<Platform::ScrollRect>();
}

// Puts the avatar at the left, the name and potential on the upper line and four bars under them
// in two columns. The component receives references to the parts it updates; the seal is
// decoration and is handed to nothing.
void BuildMainStatusBar(ScreenObject &root)
{
    root.rect.Stretch();
    ScreenObject *avatar = TopLeft(&root, QStringLiteral("Avatar"), 12, 8, 126, 126);
    auto *avatarImage = AddImage(avatar, Qt::white, Hits::Catch);
    avatarImage->SetPicture(PaintSeal(252, QColor(40, 42, 48), kGold, QStringLiteral("侠")));
    auto *avatarButton = avatar->AddComponent<Platform::Button>();
    // A picture: a screen reader needs its words.
    avatar->AddComponent<Platform::AccessibleName>()->name = QStringLiteral("人物头像");

    ScreenObject *name = TopLeft(&root, QStringLiteral("PlayerName"), 154, 0, 520, 44);
    auto *nameLabel = Label(name, QString(), 34, QColor(236, 214, 160), Align::Left);
    ScreenObject *potential = TopLeft(&root, QStringLiteral("Potential"), 700, 0, 340, 44);
    auto *potentialLabel
        = Label(potential, QStringLiteral("潜能.0"), 28, QColor(200, 180, 230), Align::Right);

    auto *bar = root.AddComponent<MainStatusBar>();
    // The columns start at 154 and 508 (154 + 330 + 24), the rows at 46 and 93.
    bar->hpBar = Bar(&root, QStringLiteral("HpBar"), 154, 46, QColor(178, 42, 36));
    bar->forceBar = Bar(&root, QStringLiteral("ForceBar"), 154 + 330 + 24, 46, QColor(54, 96, 168));
    bar->spiritBar = Bar(&root, QStringLiteral("SpiritBar"), 154, 93, QColor(186, 146, 54));
    bar->energyBar
        = Bar(&root, QStringLiteral("EnergyBar"), 154 + 330 + 24, 93, QColor(60, 132, 86));
    bar->potentialText = potentialLabel->RefAs<Platform::RichTextLabel>();
    bar->playerNameText = nameLabel->RefAs<Platform::RichTextLabel>();
    bar->avatarButton = avatarButton->RefAs<Platform::Button>();
    bar->avatarImage = avatarImage->RefAs<Platform::Image>();
    // A vertical seal beside the bars.
    ScreenObject *seal = TopLeft(&root, QStringLiteral("Seal"), 1000 - 4, 50, 40, 84);
    AddImage(seal, kCinnabar);
    Label(AddRect(seal, QStringLiteral("Text")),
          QStringLiteral("江\n湖"),
          22,
          kParchment,
          Align::Center)
        ->SetEnableWordWrapping(true);
}

// Divides the bar's width evenly among the tabs in kTabNames. Each tab is layered as ground, lit
// face, frame and caption, and the list in tabItems keeps the order of the names.
void BuildMainNavigationBar(ScreenObject &root)
{
    root.rect.Stretch();
    auto *group = root.AddComponent<Platform::ToggleGroup>();
    // A tap on the chosen tab can't switch it off, so one tab stays chosen.
    group->allowSwitchOff = false;
    auto *bar = root.AddComponent<MainNavigationBar>();
    bar->toggleGroup = group->RefAs<Platform::ToggleGroup>();
    const int count = int(std::size(kTabNames));
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(kTabNames[i]);
        // Converting to double before dividing matters, as integer division would give 0 for every
        // left edge. With 4 tabs, tab 1 would span 0.25 to 0.5.
        ScreenObject *tab = AddRect(&root,
                                    QStringLiteral("Tab%1").arg(i),
                                    {.anchorMin = QPointF(double(i) / count, 0),
                                     .anchorMax = QPointF(double(i + 1) / count, 1),
                                     .offsetMin = QPointF(4, 12),
                                     .offsetMax = QPointF(-4, -12)});
        auto *ground = AddImage(tab, QColor(24, 26, 31, 235), Hits::Catch);
        Q_UNUSED(ground);
        // Shown while the tab is on: a lit face and a gold rule under the caption.
        ScreenObject *check = AddRect(tab, QStringLiteral("Selected"));
        auto *lit = AddImage(check, Qt::white);
        lit->SetPicture(PaintTabGlow());
        Frame(tab, kGoldDim, 2);
        ScreenObject *caption = AddRect(tab, QStringLiteral("Caption"));
        auto *label = Label(caption, name, 44, kMuted, Align::Center);
        caption->rect.SetOffsetMin(QPointF(8, 0));
        caption->rect.SetOffsetMax(QPointF(-8, 0));
        PopupTemplates::FitCaption(label, 26);
        auto *toggle = tab->AddComponent<Platform::Toggle>();
        toggle->SetGraphic(lit);
        // The world tab starts on; it is set without notification, so building the bar doesn't run
        // handlers for a tab change.
        toggle->SetIsOnWithoutNotify(i == MainNavigationBar::WORLD_TAB_INDEX);

        MainNavigationBar::TabItem item;
        item.tabName = name;
        item.toggle = toggle->RefAs<Platform::Toggle>();
        item.text = label->RefAs<Platform::RichTextLabel>();
        item.normalColor = kMuted;
        item.selectedColor = QColor(232, 84, 60);
        bar->tabItems.push_back(item);
    }
}

// Stores builders under their names; nothing is built until a name is instantiated. It has to run
// before the first lookup, since the manager treats an unknown row name as missing and builds no
// rows, and the map and people widgets refer to their exits and rows by name alone.
void RegisterAll()
{
    Platform::Templates::Register(kMapNavigator, BuildMapNavigator);
    Platform::Templates::Register(kSpecialExit, BuildSpecialExit);
    Platform::Templates::Register(kNPCManager, BuildNPCManager);
    Platform::Templates::Register(kNPCListItem, BuildNPCListItem);
    Platform::Templates::Register(kMainStatusBar, BuildMainStatusBar);
    Platform::Templates::Register(kMainNavigationBar, BuildMainNavigationBar);
}

} // namespace WidgetTemplates
