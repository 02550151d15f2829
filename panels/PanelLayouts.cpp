#include "panels/PanelLayouts.h"

#include "platform/engine/ScreenObject.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "popups/PopupTemplates.h"

namespace PanelLayouts {

using Platform::ScreenObject;
using PopupTemplates::AddFill;
using PopupTemplates::AddImage;
using PopupTemplates::AddLabel;
using PopupTemplates::AddRect;

namespace {

const QColor kEdge(120, 98, 60);
const QColor kChecked(168, 138, 84, 130);

Platform::ScrollRect *Scroll(ScreenObject *area)
{
    // Drags between the children must reach the view.
    if (!area->GetComponent<Platform::Image>()) {
        AddImage(area, QColor(0, 0, 0, 1), true);
    }
    area->AddComponent<Platform::RectMask2D>();
    auto *scroll = area->AddComponent<Platform::ScrollRect>();
    scroll->movementType = Platform::ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    return scroll;
}

} // namespace

ScreenObject *Band(ScreenObject *content, const QString &name, double top, double bottom)
{
    return PopupTemplates::AddTopStrip(content, name, top, bottom - top);
}

ScreenObject *BottomBand(ScreenObject *content, const QString &name, double bottom, double height)
{
    return AddRect(content,
                   name,
                   QPointF(0, 0),
                   QPointF(1, 0),
                   QPointF(0, bottom),
                   QPointF(0, bottom + height));
}

ScrollView AddVerticalScroll(ScreenObject *area, const QString &contentName)
{
    Platform::ScrollRect *scroll = Scroll(area);
    scroll->horizontal = false;
    ScreenObject *content = ScreenObject::Create(contentName, area);
    Platform::RectTransform &rect = content->rect;
    rect.anchorMin = QPointF(0, 1);
    rect.anchorMax = QPointF(1, 1);
    rect.pivot = QPointF(0.5, 1);
    rect.sizeDelta = QSizeF(0, 0);
    rect.anchoredPosition = QPointF(0, 0);
    scroll->SetContent(content);
    content->AddComponent<Platform::ContentSizeFitter>()->verticalFit
        = Platform::ContentSizeFitter::FitMode::PreferredSize;
    return {scroll, content};
}

ScrollView AddHorizontalRow(ScreenObject *strip, const QString &contentName, double spacing)
{
    Platform::ScrollRect *scroll = Scroll(strip);
    scroll->vertical = false;
    ScreenObject *content = ScreenObject::Create(contentName, strip);
    Platform::RectTransform &rect = content->rect;
    rect.anchorMin = QPointF(0, 0);
    rect.anchorMax = QPointF(0, 1);
    rect.pivot = QPointF(0, 0.5);
    rect.sizeDelta = QSizeF(0, 0);
    rect.anchoredPosition = QPointF(0, 0);
    scroll->SetContent(content);
    content->AddComponent<Platform::ContentSizeFitter>()->horizontalFit
        = Platform::ContentSizeFitter::FitMode::PreferredSize;
    auto *row = content->AddComponent<Platform::HorizontalLayoutGroup>();
    row->spacing = spacing;
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    row->childAlignment = Platform::TextAnchor::MiddleLeft;
    return {scroll, content};
}

MessageLog AddMessageLog(ScreenObject *area, double fontSize)
{
    AddImage(area, PopupTemplates::kInk, true);
    const ScrollView view = AddVerticalScroll(area, QStringLiteral("InfoText"));
    view.content->rect.sizeDelta = QSizeF(-24, 0); // clear of the edges at the sides
    Platform::RichTextLabel *text = AddLabel(view.content, QString(), fontSize, PopupTemplates::kParchment);
    text->SetAlignment(Platform::TextAnchor::UpperLeft);
    return {text, view.scroll};
}

void BuildTextButton(ScreenObject &root, QSizeF size, double fontSize)
{
    root.rect.sizeDelta = size;
    PopupTemplates::AddButton(&root, QString(), fontSize);
}

void BuildTextToggle(ScreenObject &root, QSizeF size, double fontSize)
{
    root.rect.sizeDelta = size;
    AddImage(&root, kEdge, true);
    AddImage(AddFill(&root, QStringLiteral("Face"), 2), PopupTemplates::kPanelLight, false);
    Platform::Image *mark = AddImage(AddFill(&root, QStringLiteral("Checkmark"), 2), kChecked, false);
    Platform::RichTextLabel *label
        = AddLabel(AddFill(&root, QStringLiteral("Label")), QString(), fontSize, PopupTemplates::kParchment);
    label->SetAlignment(Platform::TextAnchor::MiddleCenter);
    label->SetEnableWordWrapping(false);
    auto *toggle = root.AddComponent<Platform::Toggle>();
    toggle->SetGraphic(mark);
}

} // namespace PanelLayouts
