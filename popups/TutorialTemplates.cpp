/*
 * Builds the spotlight overlay's object tree in code and registers the builder under the
 * template's name. The root gets a canvas, two panels of four pieces, a ring with a painted
 * picture, and a text box with a skip button. TutorialManager is added last and given references
 * to these parts; it places the pieces, ring and box when a guide is shown, so no positions are
 * set for them here.
 */
#include "popups/TutorialTemplates.h"

#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "popups/Palette.h"
#include "popups/PopupTemplates.h"
#include "popups/TutorialManager.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace TutorialTemplates {
namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;

// A gold ring with a soft glow; outside it the corners are as dark as the mask around, so
// the spotlight reads round. Drawn once.
const QImage &RingPicture()
{
    // The square starts out dark, then Clear mode erases the inscribed circle whatever the brush
    // colour, leaving dark corners only. The glow is transparent up to 0.80 x 128 = 102 from the
    // centre, strongest near 118 and gone at the edge. The gold line has radius 114 and width 8,
    // so it covers 110 to 118 and the glow spreads outwards from it.
    static const QImage picture = [] {
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0, 0, 0, 178));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(0, 0, 256, 256));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QRadialGradient glow(QPointF(128, 128), 128);
        glow.setColorAt(0.80, QColor(232, 200, 120, 0));
        glow.setColorAt(0.92, QColor(232, 200, 120, 110));
        glow.setColorAt(1.00, QColor(232, 200, 120, 0));
        p.setBrush(glow);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0, 0, 256, 256));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Palette::kGold, 8));
        p.drawEllipse(QRectF(14, 14, 228, 228));
        return image;
    }();
    return picture;
}

// Four pieces named after where they go around a hole; the manager places them.
ScreenObject *Pieces(ScreenObject *root, const QString &name, const QColor &colour)
{
    // LayOutMask finds the pieces by these exact names, so renaming one here leaves it unplaced.
    ScreenObject *panel = AddRect(root, name);
    for (const char *piece : {"Top", "Bottom", "Left", "Right"}) {
        AddImage(AddRect(panel, QString::fromLatin1(piece)), colour, Hits::Catch);
    }
    return panel;
}

} // namespace

void BuildTutorialOverlay(ScreenObject &root)
{
    // The manager places parts in coordinates counted from the root's lower left corner, so the
    // root has to fill its parent without any inset.
    root.rect.Stretch();
    root.rect.sizeDelta = QSizeF(0, 0);
    root.AddComponent<Platform::Canvas>();
    ScreenObject *mask = Pieces(&root, QStringLiteral("Mask"), QColor(0, 0, 0, 178));
    ScreenObject *block = Pieces(&root, QStringLiteral("Block"), QColor(0, 0, 0, 0));
    ScreenObject *ring = AddRect(&root, QStringLiteral("Ring"));
    Platform::Image *ringImage = AddImage(ring, Qt::white);
    ringImage->SetPicture(RingPicture());

    ScreenObject *box = AddRect(&root, QStringLiteral("TextBox"));
    AddImage(box, Palette::kGold, Hits::Catch);
    AddImage(Platform::Build::AddFill(box, QStringLiteral("Face"), 3), QColor(22, 24, 28, 245));
    // The lower offset is the margin of 28 plus the skip button's row of 72, the same numbers
    // ShowGuide adds up. A box of 860x188 leaves 804x60 for the text. The text object must stay a
    // direct child of the box, because ShowGuide places the label's parent.
    ScreenObject *textObject
        = AddRect(box,
                  QStringLiteral("Text"),
                  {.offsetMin = QPointF(28, 28 + 72), .offsetMax = QPointF(-28, -28)});
    Platform::RichTextLabel *text = AddLabel(textObject, QString(), 34, Palette::kParchment);
    text->SetLineSpacing(6);
    // Hung on the box's lower right corner: 176 wide and 64 high, its upper edge at 80, which
    // stays below the text starting at 100.
    ScreenObject *skipObject = AddRect(box,
                                       QStringLiteral("SkipButton"),
                                       {.anchorMin = QPointF(1, 0),
                                        .anchorMax = QPointF(1, 0),
                                        .offsetMin = QPointF(-200, 16),
                                        .offsetMax = QPointF(-24, 80)});
    Platform::Button *skip = PopupTemplates::AddButton(skipObject, QStringLiteral("跳过"), 30);

    auto *manager = root.AddComponent<TutorialManager>();
    // The manager passes over a part whose reference is empty, so one left out here would be
    // neither set up nor placed.
    manager->maskPanel = mask->Ref();
    manager->blockPanel = block->Ref();
    manager->highlightCircle = ringImage->RefAs<Platform::Image>();
    manager->guideText = text->RefAs<Platform::RichTextLabel>();
    manager->skipButton = skip->RefAs<Platform::Button>();
}

void RegisterAll()
{
    Platform::Templates::Register(QString::fromLatin1(kTutorialOverlay), BuildTutorialOverlay);
}

} // namespace TutorialTemplates
