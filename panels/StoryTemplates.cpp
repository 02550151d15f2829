/*
 * Builds the story popup: a picture over the whole container and, above it, a content layer with
 * two buttons and a clipped text box. BuildStoryPanel puts a TextPanelController on the root and
 * hands it references to these parts. The size and place of the text box are left to that
 * controller, which sets them from the passage. RegisterAll ties the builder to the popup key that
 * PopupNames reports.
 */
#include "panels/StoryTemplates.h"

#include "panels/TextPanelController.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "popups/Palette.h"
#include "popups/Popup.h"
#include "popups/PopupTemplates.h"

namespace StoryTemplates {
namespace {

using Platform::ScreenObject;

// A button centred on the bottom edge, `bottom` above it.
ScreenObject *BottomButton(ScreenObject *parent, const QString &name, double bottom, QSizeF size)
{
    // Both anchors stand at the middle of the bottom edge, so the offsets are plain distances: 260
    // by 90 at 30 spans -130 to 130 across and 30 to 120 up.
    return Platform::Build::AddRect(
        parent,
        name,
        {.anchorMin = QPointF(0.5, 0),
         .anchorMax = QPointF(0.5, 0),
         .offsetMin = QPointF(-size.width() / 2, bottom),
         .offsetMax = QPointF(size.width() / 2, bottom + size.height())});
}

} // namespace

void BuildStoryPanel(ScreenObject &root)
{
    // The whole container: the picture behind, the passage and its buttons over it.
    Platform::RectTransform &r = root.rect;
    // Anchors in opposite corners with no size delta make the root follow its container's size.
    r.anchorMin = QPointF(0, 0);
    r.anchorMax = QPointF(1, 1);
    r.pivot = QPointF(0.5, 0.5);
    r.sizeDelta = QSizeF(0, 0);
    r.anchoredPosition = QPointF(0, 0);
    Platform::Build::AddImage(&root, Palette::kInk, Platform::Build::Hits::Catch);
    root.AddComponent<Platform::Animator>();
    root.AddComponent<Popup>();
    auto *panel = root.AddComponent<TextPanelController>();

    ScreenObject *background = Platform::Build::AddFill(&root, QStringLiteral("Background"));
    Platform::Image *picture = Platform::Build::AddImage(background, QColor(255, 255, 255));
    panel->backgroundImage = picture->RefAs<Platform::Image>();

    ScreenObject *content = Platform::Build::AddFill(&root, QStringLiteral("Content"));
    panel->contentPanel = content->Ref();

    ScreenObject *close = BottomButton(content, QStringLiteral("CloseButton"), 30, QSizeF(260, 90));
    panel->closeButton
        = PopupTemplates::AddButton(close, QStringLiteral("关闭"), 32)->RefAs<Platform::Button>();
    // Its top edge is at 150 + 110 = 260, which is 140 above the close button's top at 120. The
    // text box is placed from the close button, so its offset must stay above 140 to clear this
    // one.
    ScreenObject *option
        = BottomButton(content, QStringLiteral("OptionButton"), 150, QSizeF(560, 110));
    panel->optionButton
        = PopupTemplates::AddButton(option, QString(), 36)->RefAs<Platform::Button>();
    // The label exists only once AddButton has made it, so this lookup has to follow that call.
    panel->optionButtonText = option->GetComponentInChildren<Platform::RichTextLabel>()
                                  ->RefAs<Platform::RichTextLabel>();
    // The passage stands just above the option.
    panel->textPanelBottomOffset = 170;

    // Gets no anchors or size here; TextPanelController::PlaceTextPanel sets them.
    ScreenObject *box = ScreenObject::Create(QStringLiteral("TextPanel"), content);
    Platform::Build::AddImage(box, QColor(8, 9, 11, 200), Platform::Build::Hits::Catch);
    box->AddComponent<Platform::RectMask2D>();
    auto *column = box->AddComponent<Platform::VerticalLayoutGroup>();
    // The label takes the box's inner width and its own preferred height, so the box's preferred
    // height is the text plus the padding. The controller fits the box to that figure.
    column->padding = {40, 40, 36, 36};
    column->childControlWidth = true;
    column->childControlHeight = true;
    column->childForceExpandWidth = true;
    column->childForceExpandHeight = false;
    ScreenObject *text = ScreenObject::Create(QStringLiteral("MainText"), box);
    Platform::RichTextLabel *label
        = Platform::Build::AddLabel(text, QString(), 36, Palette::kParchment);
    label->SetLineSpacing(8);
    panel->textPanel = box->Ref();
    panel->mainText = label->RefAs<Platform::RichTextLabel>();
}

void RegisterAll()
{
    Platform::Templates::Register(QString::fromUtf8(kStoryPanel), BuildStoryPanel);
}

QStringList PopupNames()
{
    return {QString::fromUtf8(kStoryPanel)};
}

} // namespace StoryTemplates
