/*
 * Builds the object trees of the popup family in code: the toast, the popup window and the
 * manager's object, along with the button, caption and scroll view steps that other screens can
 * use. RegisterAll hands three builders to the template registry, and each one fills the root
 * object it is given. The manager's template refers to the toast and the frame by name alone, so
 * its settings and RegisterAll have to use the same constants. The window's close button looks the
 * manager up when it is clicked, so a window can be built before a manager exists.
 */
#include "popups/PopupTemplates.h"

#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/Palette.h"
#include "popups/Popup.h"
#include "popups/PopupManger.h"
#include "popups/Toast.h"
#include "popups/WindowFitter.h"

namespace PopupTemplates {

using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;

Platform::Button *AddButton(Platform::ScreenObject *object, const QString &label, double fontSize)
{
    return Platform::Build::AddButton(
        object,
        label,
        fontSize,
        {.frame = Palette::kGold, .face = Palette::kPanelLight, .caption = Palette::kParchment});
}

// A null label is accepted, so BuildPopupFrame can pass on the result of a component search
// unchecked. The close caption, for example, starts at 30 and may shrink to the default minimum of
// 20 before it is cut.
void FitCaption(Platform::RichTextLabel *label, double minimum)
{
    if (!label) {
        return;
    }
    // With wrapping on, a long caption could break into a second line instead of shrinking.
    label->SetEnableWordWrapping(false);
    label->SetAutoSizing(minimum);
    label->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
}

// Both branches clip and let the content grow along the scrolling axis; only that axis differs.
// `contentName` is read as Latin-1, so other characters would come out wrong. The returned
// pointers are plain ones and are good only as long as the viewport's objects live.
ScrollView AddScrollView(Platform::ScreenObject *parent,
                         const QString &name,
                         ScrollAxis axis,
                         const char *contentName)
{
    Platform::ScreenObject *viewport = AddRect(parent, name);
    // Nearly clear, but it catches the drags that start between entries.
    AddImage(viewport, QColor(0, 0, 0, 1), Hits::Catch);
    // Entries half scrolled out are cut at the edges instead of drawing over the frame.
    Platform::ScrollRect *scroll
        = axis == ScrollAxis::Vertical
              ? Platform::Build::AddVerticalScroll(viewport,
                                                   QString::fromLatin1(contentName),
                                                   {.mask = true, .fitContentHeight = true})
              : Platform::Build::AddHorizontalScroll(viewport,
                                                     QString::fromLatin1(contentName),
                                                     {.mask = true, .fitContentWidth = true});
    return {viewport, scroll->content(), scroll};
}

// Siblings draw in the order they are added: Body covers the root's gold, and Message comes last
// so that the text lies on top. At 780 by 120 the Body measures 776 by 116 and the Message 724 by
// 100, which leaves 20 units of height around the text.
void BuildToast(Platform::ScreenObject &root)
{
    Platform::RectTransform &r = root.rect;
    r.anchorMin = r.anchorMax = QPointF(0.5, 0.5);
    r.pivot = QPointF(0.5, 0.5);
    r.sizeDelta = QSizeF(780, 120);
    r.anchoredPosition = QPointF(0, -360);
    // A toast only tells; taps go through to the game below.
    AddImage(&root,
             QColor(Palette::kGold.red(), Palette::kGold.green(), Palette::kGold.blue(), 200));
    Platform::ScreenObject *body
        = AddRect(&root,
                  QStringLiteral("Body"),
                  {.offsetMin = QPointF(2, 2), .offsetMax = QPointF(-2, -2)});
    // Opaque, so the half-clear gold of the root shows only as a border 2 units wide.
    AddImage(body, QColor(14, 15, 18));
    Platform::ScreenObject *text
        = AddRect(&root,
                  QStringLiteral("Message"),
                  {.offsetMin = QPointF(28, 10), .offsetMax = QPointF(-28, -10)});
    Platform::RichTextLabel *label = AddLabel(text, QString(), 34, Palette::kParchment);
    label->SetHorizontalAlignment(Platform::RichTextLabel::HorizontalAlignment::Center);
    label->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    // The group sits on the root so that one alpha fades frame and text together. It is added
    // before the Toast, whose Awake looks for a group on its object and would add another if it
    // found none.
    auto *group = root.AddComponent<Platform::CanvasGroup>();
    group->blocksRaycasts = false;
    group->interactable = false;
    auto *toast = root.AddComponent<Toast>();
    toast->messageText = label->RefAs<Platform::RichTextLabel>();
    toast->canvasGroup = group->RefAs<Platform::CanvasGroup>();
}

// Offsets are measured from the anchors with y upwards, so distances below the top edge are
// negative. At the default 900 by 1200 the title bar lies 3 to 99 units below the top, the rule 99
// to 101, and the content starts at 130, which leaves it 840 by 1040. A taller title bar means
// moving the rule and the content's top offset as well.
Platform::ScreenObject *
BuildPopupFrame(Platform::ScreenObject &root, const QString &title, QSizeF size)
{
    Platform::RectTransform &r = root.rect;
    r.anchorMin = r.anchorMax = QPointF(0.5, 0.5);
    r.pivot = QPointF(0.5, 0.5);
    r.sizeDelta = size;
    r.anchoredPosition = QPointF(0, 0);
    AddImage(&root, Palette::kGold, Hits::Catch);
    Platform::ScreenObject *window
        = AddRect(&root,
                  QStringLiteral("Window"),
                  {.offsetMin = QPointF(3, 3), .offsetMax = QPointF(-3, -3)});
    // Opaque, so that the gold frame beneath shows only as the border.
    AddImage(window,
             QColor(Palette::kPanel.red(), Palette::kPanel.green(), Palette::kPanel.blue()),
             Hits::Catch);

    Platform::ScreenObject *bar = AddRect(
        &root,
        QStringLiteral("TitleBar"),
        {.anchorMin = QPointF(0, 1), .offsetMin = QPointF(3, -99), .offsetMax = QPointF(-3, -3)});
    AddImage(bar, Palette::kPanelLight);
    Platform::ScreenObject *seal = AddRect(bar,
                                           QStringLiteral("Seal"),
                                           {.anchorMin = QPointF(0, 0.5),
                                            .anchorMax = QPointF(0, 0.5),
                                            .offsetMin = QPointF(28, -22),
                                            .offsetMax = QPointF(72, 22)});
    AddImage(seal, Palette::kCinnabar);
    // The title starts at 96, clear of the seal that ends at 72, and stops 140 short of the right
    // edge, 16 units before the close button begins. Its caption shrinks from 42 to 28 at the
    // least.
    Platform::ScreenObject *titleObject
        = AddRect(bar,
                  QStringLiteral("Title"),
                  {.offsetMin = QPointF(96, 0), .offsetMax = QPointF(-140, 0)});
    Platform::RichTextLabel *titleLabel = AddLabel(titleObject, title, 42, Palette::kParchment);
    titleLabel->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    FitCaption(titleLabel, 28);
    Platform::ScreenObject *rule = AddRect(
        &root,
        QStringLiteral("Rule"),
        {.anchorMin = QPointF(0, 1), .offsetMin = QPointF(3, -101), .offsetMax = QPointF(-3, -99)});
    AddImage(rule, Palette::kGold);

    // 104 wide and 88 tall (44 above and 44 below the bar's middle), which just meets
    // kMinCloseHeight. The numbers are written out here, so a change to that constant does not
    // reach them.
    Platform::ScreenObject *close = AddRect(bar,
                                            QStringLiteral("CloseButton"),
                                            {.anchorMin = QPointF(1, 0.5),
                                             .anchorMax = QPointF(1, 0.5),
                                             .offsetMin = QPointF(-124, -44),
                                             .offsetMax = QPointF(-20, 44)});
    Platform::Button *button = AddButton(close, QStringLiteral("关闭"), 30);
    FitCaption(close->GetComponentInChildren<Platform::RichTextLabel>());
    // The listener holds a weak reference, not `root` itself, because it runs long after this
    // function has returned. A click does nothing when the popup is gone or no manager is live.
    Platform::WeakRef<Platform::ScreenObject> self = root.Ref();
    button->onClick.AddListener([self] {
        if (PopupManger *manager = PopupManger::Instance(); manager && self) {
            manager->ClosePopup(self.Get());
        }
    });

    Platform::ScreenObject *content
        = AddRect(&root,
                  QStringLiteral("Content"),
                  {.offsetMin = QPointF(30, 30), .offsetMax = QPointF(-30, -130)});
    root.AddComponent<Platform::Animator>();
    root.AddComponent<Popup>();
    // Smaller than designed on a short screen, but never past its container's edges.
    root.AddComponent<WindowFitter>();
    return content;
}

// The frame is listed under its template's own name, so opening the popup "PopupFrame" yields the
// plain frame. The toast goes into its own setting and not into the list, since toasts are not
// opened as popups by name.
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
    // The registry's builders take only a root, so the lambda fixes the title, keeps the default
    // size and drops the returned content area.
    Platform::Templates::Register(
        QString::fromLatin1(kPopupFrame),
        [](Platform::ScreenObject &root) { (void)BuildPopupFrame(root, QStringLiteral("提示")); });
    Platform::Templates::Register(QString::fromLatin1(kPopupManager), &BuildPopupManager);
}

} // namespace PopupTemplates
