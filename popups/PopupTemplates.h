#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace Platform {
class Button;
class Image;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
} // namespace Platform

// The popup family's own templates (the toast, a plain popup frame, the manager) and the few
// building steps their look shares with the screens that sit in popups.
namespace PopupTemplates {

inline constexpr const char *kToast = "Toast";
inline constexpr const char *kPopupFrame = "PopupFrame";
inline constexpr const char *kPopupManager = "PopupManger";

// Registers the toast, the plain frame and the manager templates.
void RegisterAll();

// The toast: a framed strip with a centred message, drawn below the middle of the screen.
void BuildToast(Platform::ScreenObject &root);
// A popup window of `size` centred on its parent, with a gold frame, a title bar, a close
// button that closes the popup through the manager, and an empty "Content" area, which it
// returns. The root gets the Popup and its animator.
Platform::ScreenObject *BuildPopupFrame(Platform::ScreenObject &root,
                                        const QString &title,
                                        QSizeF size = QSizeF(900, 1200));
// The manager with the toast template and the frame registered.
void BuildPopupManager(Platform::ScreenObject &root);

// A framed button with a centred label, in the game's colours.
Platform::Button *AddButton(Platform::ScreenObject *object, const QString &label, double fontSize);

// Smallest font a button or tab caption shrinks to before it ends with an ellipsis.
inline constexpr double kMinCaptionFont = 20;
// Every control that closes a window is at least this tall, in canvas units: a thumb's height.
inline constexpr double kMinCloseHeight = 88;
// Lets a one-line caption shrink to `minimum` and end with "…" when even that is too wide.
void FitCaption(Platform::RichTextLabel *label, double minimum = kMinCaptionFont);

enum class ScrollAxis
{
    Vertical,  // the content hangs from the top and grows downwards
    Horizontal // the content starts at the left and grows to the right
};
struct ScrollView
{
    Platform::ScreenObject *viewport = nullptr;
    Platform::ScreenObject *content = nullptr;
    Platform::ScrollRect *scroll = nullptr;
};
// A scroll view filling `parent`: a viewport `name` that clips, catches drags between entries
// and scrolls along `axis` without overshoot; its "Content" spans the other axis and grows with
// what it holds (give it a layout group). Move the viewport with its rect's offsets.
ScrollView AddScrollView(Platform::ScreenObject *parent,
                         const QString &name,
                         ScrollAxis axis = ScrollAxis::Vertical,
                         const char *contentName = "Content");

} // namespace PopupTemplates
