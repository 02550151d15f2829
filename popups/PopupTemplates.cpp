#include "popups/PopupTemplates.h"

#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/Popup.h"
#include "popups/PopupManger.h"
#include "popups/Toast.h"
#include "popups/WindowFitter.h"

namespace PopupTemplates {

Platform::ScreenObject *AddRect(Platform::ScreenObject *parent,
                                const QString &name,
                                QPointF anchorMin,
                                QPointF anchorMax,
                                QPointF offsetMin,
                                QPointF offsetMax)
{
    Platform::ScreenObject *object = Platform::ScreenObject::Create(name, parent);
    Platform::RectTransform &r = object->rect;
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = QPointF(0.5, 0.5);
    r.sizeDelta = QSizeF(0, 0);
    r.anchoredPosition = QPointF(0, 0);
    r.SetOffsetMin(offsetMin);
    r.SetOffsetMax(offsetMax);
    return object;
}

Platform::ScreenObject *AddFill(Platform::ScreenObject *parent, const QString &name, double inset)
{
    return AddRect(parent,
                   name,
                   QPointF(0, 0),
                   QPointF(1, 1),
                   QPointF(inset, inset),
                   QPointF(-inset, -inset));
}

Platform::ScreenObject *
AddTopStrip(Platform::ScreenObject *parent, const QString &name, double top, double height)
{
    return AddRect(parent,
                   name,
                   QPointF(0, 1),
                   QPointF(1, 1),
                   QPointF(0, -top - height),
                   QPointF(0, -top));
}

Platform::Image *AddImage(Platform::ScreenObject *object, const QColor &color, bool catchesHits)
{
    auto *image = object->AddComponent<Platform::Image>();
    image->SetColor(color);
    image->raycastTarget = catchesHits;
    return image;
}

Platform::RichTextLabel *
AddLabel(Platform::ScreenObject *object, const QString &text, double fontSize, const QColor &color)
{
    auto *label = object->AddComponent<Platform::RichTextLabel>();
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetText(text);
    label->raycastTarget = false;
    return label;
}

Platform::Button *AddButton(Platform::ScreenObject *object, const QString &label, double fontSize)
{
    AddImage(object, kGold, true);
    Platform::ScreenObject *face = AddRect(object,
                                           QStringLiteral("Face"),
                                           QPointF(0, 0),
                                           QPointF(1, 1),
                                           QPointF(3, 3),
                                           QPointF(-3, -3));
    AddImage(face, kPanelLight, false);
    Platform::ScreenObject *text
        = AddRect(object, QStringLiteral("Label"), QPointF(0, 0), QPointF(1, 1));
    Platform::RichTextLabel *caption = AddLabel(text, label, fontSize, kParchment);
    caption->SetHorizontalAlignment(Platform::RichTextLabel::HorizontalAlignment::Center);
    caption->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    return object->AddComponent<Platform::Button>();
}

void FitCaption(Platform::RichTextLabel *label, double minimum)
{
    if (!label) {
        return;
    }
    label->SetEnableWordWrapping(false);
    label->SetAutoSizing(minimum);
    label->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
}

ScrollView AddScrollView(Platform::ScreenObject *parent,
                         const QString &name,
                         ScrollAxis axis,
                         const char *contentName)
{
    const bool vertical = axis == ScrollAxis::Vertical;
    Platform::ScreenObject *viewport = AddRect(parent, name, QPointF(0, 0), QPointF(1, 1));
    // Nearly clear, but it catches the drags that start between entries.
    AddImage(viewport, QColor(0, 0, 0, 1), true);
    // Entries half scrolled out are cut at the edges instead of drawing over the frame.
    viewport->AddComponent<Platform::RectMask2D>();
    auto *scroll = viewport->AddComponent<Platform::ScrollRect>();
    scroll->horizontal = !vertical;
    scroll->vertical = vertical;
    scroll->movementType = Platform::ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    Platform::ScreenObject *content
        = Platform::ScreenObject::Create(QString::fromLatin1(contentName), viewport);
    Platform::RectTransform &c = content->rect;
    c.anchorMin = vertical ? QPointF(0, 1) : QPointF(0, 0);
    c.anchorMax = vertical ? QPointF(1, 1) : QPointF(0, 1);
    c.pivot = vertical ? QPointF(0.5, 1) : QPointF(0, 0.5);
    c.sizeDelta = QSizeF(0, 0);
    c.anchoredPosition = QPointF(0, 0);
    auto *fitter = content->AddComponent<Platform::ContentSizeFitter>();
    (vertical ? fitter->verticalFit : fitter->horizontalFit)
        = Platform::ContentSizeFitter::FitMode::PreferredSize;
    scroll->SetContent(content);
    return {viewport, content, scroll};
}

void BuildToast(Platform::ScreenObject &root)
{
    Platform::RectTransform &r = root.rect;
    r.anchorMin = r.anchorMax = QPointF(0.5, 0.5);
    r.pivot = QPointF(0.5, 0.5);
    r.sizeDelta = QSizeF(780, 120);
    r.anchoredPosition = QPointF(0, -360);
    // A toast only tells; taps go through to the game below.
    AddImage(&root, QColor(kGold.red(), kGold.green(), kGold.blue(), 200), false);
    Platform::ScreenObject *body = AddRect(&root,
                                           QStringLiteral("Body"),
                                           QPointF(0, 0),
                                           QPointF(1, 1),
                                           QPointF(2, 2),
                                           QPointF(-2, -2));
    AddImage(body, QColor(14, 15, 18), false);
    Platform::ScreenObject *text = AddRect(&root,
                                           QStringLiteral("Message"),
                                           QPointF(0, 0),
                                           QPointF(1, 1),
                                           QPointF(28, 10),
                                           QPointF(-28, -10));
    Platform::RichTextLabel *label = AddLabel(text, QString(), 34, kParchment);
    label->SetHorizontalAlignment(Platform::RichTextLabel::HorizontalAlignment::Center);
    label->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    auto *group = root.AddComponent<Platform::CanvasGroup>();
    group->blocksRaycasts = false;
    group->interactable = false;
    auto *toast = root.AddComponent<Toast>();
    toast->messageText = label->RefAs<Platform::RichTextLabel>();
    toast->canvasGroup = group->RefAs<Platform::CanvasGroup>();
}

Platform::ScreenObject *
BuildPopupFrame(Platform::ScreenObject &root, const QString &title, QSizeF size)
{
    Platform::RectTransform &r = root.rect;
    r.anchorMin = r.anchorMax = QPointF(0.5, 0.5);
    r.pivot = QPointF(0.5, 0.5);
    r.sizeDelta = size;
    r.anchoredPosition = QPointF(0, 0);
    AddImage(&root, kGold, true);
    Platform::ScreenObject *window = AddRect(&root,
                                             QStringLiteral("Window"),
                                             QPointF(0, 0),
                                             QPointF(1, 1),
                                             QPointF(3, 3),
                                             QPointF(-3, -3));
    // Opaque, so that the gold frame beneath shows only as the border.
    AddImage(window, QColor(kPanel.red(), kPanel.green(), kPanel.blue()), true);

    Platform::ScreenObject *bar = AddRect(&root,
                                          QStringLiteral("TitleBar"),
                                          QPointF(0, 1),
                                          QPointF(1, 1),
                                          QPointF(3, -99),
                                          QPointF(-3, -3));
    AddImage(bar, kPanelLight, false);
    Platform::ScreenObject *seal = AddRect(bar,
                                           QStringLiteral("Seal"),
                                           QPointF(0, 0.5),
                                           QPointF(0, 0.5),
                                           QPointF(28, -22),
                                           QPointF(72, 22));
    AddImage(seal, kCinnabar, false);
    Platform::ScreenObject *titleObject = AddRect(bar,
                                                  QStringLiteral("Title"),
                                                  QPointF(0, 0),
                                                  QPointF(1, 1),
                                                  QPointF(96, 0),
                                                  QPointF(-140, 0));
    Platform::RichTextLabel *titleLabel = AddLabel(titleObject, title, 42, kParchment);
    titleLabel->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    FitCaption(titleLabel, 28);
    Platform::ScreenObject *rule = AddRect(&root,
                                           QStringLiteral("Rule"),
                                           QPointF(0, 1),
                                           QPointF(1, 1),
                                           QPointF(3, -101),
                                           QPointF(-3, -99));
    AddImage(rule, kGold, false);

    Platform::ScreenObject *close = AddRect(bar,
                                            QStringLiteral("CloseButton"),
                                            QPointF(1, 0.5),
                                            QPointF(1, 0.5),
                                            QPointF(-124, -32),
                                            QPointF(-20, 32));
    Platform::Button *button = AddButton(close, QStringLiteral("关闭"), 30);
    FitCaption(close->GetComponentInChildren<Platform::RichTextLabel>());
    Platform::WeakRef<Platform::ScreenObject> self = root.Ref();
    button->onClick.AddListener([self] {
        if (PopupManger *manager = PopupManger::Instance(); manager && self) {
            manager->ClosePopup(self.Get());
        }
    });

    Platform::ScreenObject *content = AddRect(&root,
                                              QStringLiteral("Content"),
                                              QPointF(0, 0),
                                              QPointF(1, 1),
                                              QPointF(30, 30),
                                              QPointF(-30, -130));
    root.AddComponent<Platform::Animator>();
    root.AddComponent<Popup>();
    // Smaller than designed on a short screen, but never past its container's edges.
    root.AddComponent<WindowFitter>();
    return content;
}

void BuildPopupManager(Platform::ScreenObject &root)
{
    auto *manager = root.AddComponent<PopupManger>();
    manager->toastPrefab = QString::fromLatin1(kToast);
    manager->popupPrefabsList.push_back(
        {QString::fromLatin1(kPopupFrame), QString::fromLatin1(kPopupFrame)});
}

void RegisterAll()
{
    Platform::Templates::Register(QString::fromLatin1(kToast), &BuildToast);
    Platform::Templates::Register(
        QString::fromLatin1(kPopupFrame),
        [](Platform::ScreenObject &root) { (void)BuildPopupFrame(root, QStringLiteral("提示")); });
    Platform::Templates::Register(QString::fromLatin1(kPopupManager), &BuildPopupManager);
}

} // namespace PopupTemplates
