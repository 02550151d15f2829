/*
 * Builds a dialog as a column of message, input and button grid, and sizes its panel to what it
 * holds. Awake creates the parts that were not supplied, then applies the layout settings to them.
 * SetContent replaces text, input state and buttons and starts a task that waits one frame,
 * rebuilds the layout and sets the final height. A fill counter links the two, so that a task
 * overtaken by a newer fill gives up. Clicks return to OnButton through a weak reference.
 */
#include "popups/DialogPrefabController.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/VerticalLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QJsonObject>

namespace {

constexpr double kFontSize = 28;

// Anchors in opposite corners with no size delta make the new object cover its parent exactly.
Platform::ScreenObject *MakeStretched(const QString &name, Platform::ScreenObject *parent)
{
    Platform::ScreenObject *object = Platform::ScreenObject::Create(name, parent);
    object->rect.anchorMin = QPointF(0, 0);
    object->rect.anchorMax = QPointF(1, 1);
    object->rect.sizeDelta = QSizeF(0, 0);
    return object;
}

// Layout parts of another kind than the dialog's are taken off, so that only its own place
// the children.
template <class Keep> Keep *OnlyLayoutGroup(Platform::ScreenObject *object)
{
    std::vector<Platform::LayoutGroup *> groups;
    object->GetComponentsInChildren<Platform::LayoutGroup>(groups, Platform::IncludeInactive::Yes);
    for (Platform::LayoutGroup *group : groups) {
        // The search reaches into descendants as well, so the owner check is what keeps the layout
        // groups of nested objects from being destroyed.
        if (group->gameObject() == object && !dynamic_cast<Keep *>(group)) {
            Platform::Engine::Current().Destroy(group);
        }
    }
    Keep *kept = object->GetComponent<Keep>();
    return kept ? kept : object->AddComponent<Keep>();
}

template <class T> T *Ensure(Platform::ScreenObject *object)
{
    T *found = object->GetComponent<T>();
    return found ? found : object->AddComponent<T>();
}

// Drops a part the layout must not size: the message's and the container's height come from
// their fitters.
template <class T> void Drop(Platform::ScreenObject *object)
{
    if (T *found = object->GetComponent<T>()) {
        Platform::Engine::Current().Destroy(found);
    }
}

} // namespace

void DialogPrefabController::Awake()
{
    if (!mainPanel) {
        mainPanel = gameObject()->Ref();
    }
    if (!mainPanel) {
        LogUtils::LogError(QStringLiteral("[") + gameObject()->Name()
                               + QStringLiteral("] No main panel for the dialog."),
                           gameObject());
        return;
    }
    // The order matters: SetUpLayout uses the text, the input and the button container without
    // checking them, and relies on this call to have filled the gaps.
    CreateMissingParts();
    SetUpLayout();
}

void DialogPrefabController::CreateMissingParts()
{
    Platform::ScreenObject *panel = mainPanel.Get();
    if (!contentText) {
        Platform::ScreenObject *object = MakeStretched(QStringLiteral("ContentText"), panel);
        auto *label = object->AddComponent<Platform::RichTextLabel>();
        label->SetAlignment(Platform::TextAnchor::UpperLeft);
        label->SetFontSize(kFontSize);
        label->raycastTarget = false;
        contentText = label->RefAs<Platform::RichTextLabel>();
    }
    if (!inputField) {
        Platform::ScreenObject *object = MakeStretched(QStringLiteral("InputField"), panel);
        Platform::ScreenObject *area = MakeStretched(QStringLiteral("TextArea"), object);
        auto *text = area->AddComponent<Platform::RichTextLabel>();
        text->SetFontSize(kFontSize);
        // With rich text off, markup typed by the player shows as plain characters.
        text->SetRichText(false);
        text->raycastTarget = false;
        Platform::ScreenObject *hint = MakeStretched(QStringLiteral("Placeholder"), object);
        auto *placeholder = hint->AddComponent<Platform::RichTextLabel>();
        placeholder->SetFontSize(kFontSize);
        placeholder->SetColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f));
        placeholder->raycastTarget = false;
        auto *input = object->AddComponent<Platform::InputField>();
        input->SetTextComponent(text);
        input->SetPlaceholder(placeholder);
        inputField = input->RefAs<Platform::InputField>();
    }
    if (!buttonContainer) {
        buttonContainer = MakeStretched(QStringLiteral("ButtonContainer"), panel)->Ref();
    }
    // Only reported here, because a template name may still be set before the first fill.
    // SetContent repeats the check and refuses to fill without it.
    if (buttonPrefab.isEmpty() || !Platform::Templates::Has(buttonPrefab)) {
        LogUtils::LogError(QStringLiteral("[") + gameObject()->Name()
                               + QStringLiteral("] No button template assigned."),
                           gameObject());
    }
}

// The column hands out widths only. Heights come from the parts themselves: fitters on the message
// and the button container, a fixed height on the input.
void DialogPrefabController::SetUpLayout()
{
    Platform::ScreenObject *panel = mainPanel.Get();
    auto *column = OnlyLayoutGroup<Platform::VerticalLayoutGroup>(panel);
    const double inner = std::round(margin);
    column->padding = {inner, inner, inner, inner};
    column->spacing = spacing;
    column->childAlignment = Platform::TextAnchor::UpperCenter;
    column->childControlWidth = true;
    column->childForceExpandWidth = true;
    // If the column controlled heights, it would override the ones that the fitters and FitPanel
    // set.
    column->childControlHeight = false;
    column->childForceExpandHeight = false;

    Platform::ScreenObject *text = contentText->gameObject();
    Drop<Platform::LayoutElement>(text);
    if (Platform::ScreenObject *view = messageView.Get()) {
        // The text hangs from the view's top, as wide as the view.
        text->rect.anchorMin = QPointF(0, 1);
        text->rect.anchorMax = QPointF(1, 1);
        text->rect.pivot = QPointF(0.5, 1);
        text->rect.anchoredPosition = QPointF(0, 0);
        // Only the width is reset; the height belongs to the fitter added below.
        text->rect.sizeDelta.setWidth(0);
        Drop<Platform::LayoutElement>(view);
    }
    auto *textFit = Ensure<Platform::ContentSizeFitter>(text);
    textFit->horizontalFit = Platform::ContentSizeFitter::FitMode::Unconstrained;
    textFit->verticalFit = Platform::ContentSizeFitter::FitMode::PreferredSize;

    Platform::ScreenObject *input = inputField->gameObject();
    // A fitter would compete with the fixed height that the layout element and the rect are given
    // next.
    Drop<Platform::ContentSizeFitter>(input);
    auto *inputSize = Ensure<Platform::LayoutElement>(input);
    inputSize->SetMinHeight(INPUT_FIELD_HEIGHT);
    inputSize->SetPreferredHeight(INPUT_FIELD_HEIGHT);
    inputSize->SetFlexibleWidth(1);
    // Set on the rect too, since the column does not apply the preferred height to its children.
    input->rect.sizeDelta.setHeight(INPUT_FIELD_HEIGHT);

    Platform::ScreenObject *container = buttonContainer.Get();
    Drop<Platform::LayoutElement>(container);
    if (buttonView) {
        container->rect.anchorMin = QPointF(0, 1);
        container->rect.anchorMax = QPointF(1, 1);
        container->rect.pivot = QPointF(0.5, 1);
        container->rect.anchoredPosition = QPointF(0, 0);
        container->rect.sizeDelta.setWidth(0);
    }
    auto *grid = OnlyLayoutGroup<Platform::GridLayoutGroup>(container);
    grid->spacing = QSizeF(spacing, spacing);
    grid->childAlignment = Platform::TextAnchor::UpperCenter;
    grid->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
    // A starting value: SetContent sets the column count again for each fill.
    grid->constraintCount = 1;
    auto *gridFit = Ensure<Platform::ContentSizeFitter>(container);
    gridFit->horizontalFit = Platform::ContentSizeFitter::FitMode::Unconstrained;
    gridFit->verticalFit = Platform::ContentSizeFitter::FitMode::PreferredSize;
}

double DialogPrefabController::ButtonsHeight(int buttons) const
{
    if (buttons <= 0) {
        return 0;
    }
    const int columns = ColumnsFor(buttons);
    // Rounds up to whole rows. Five buttons take 2 columns and (5 + 2 - 1) / 2 = 3 rows, which is
    // 3 * 80 + 2 * 20 = 280 high with the default spacing.
    const int rows = (buttons + columns - 1) / columns;
    return rows * BUTTON_HEIGHT + spacing * (rows - 1);
}

double DialogPrefabController::PanelHeight(double textHeight, int buttons, bool showInput) const
{
    // A message of 100 with the input and two buttons gives 20 + 100 + 20, then 80 + 20 for the
    // input, 80 for the one row of buttons and 20 at the foot: 340. The gap after the message is
    // counted even when there are no buttons.
    double height = margin + textHeight + spacing;
    if (showInput) {
        height += INPUT_FIELD_HEIGHT + spacing;
    }
    return height + ButtonsHeight(buttons) + margin;
}

DialogPrefabController::Views
DialogPrefabController::FitViews(double textHeight, int buttons, bool showInput, double room) const
{
    const double buttonsHeight = ButtonsHeight(buttons);
    // Asking for no text and no buttons leaves just margins and gaps, plus the input: 60 without
    // it and 160 with it at the default settings.
    const double fixed = PanelHeight(0, 0, showInput);
    const double free = std::max(0.0, room - fixed);
    if (textHeight + buttonsHeight <= free) {
        return {textHeight, buttonsHeight};
    }
    Views views;
    // The buttons may pass half of the free space when the message is short enough to leave more.
    // With 940 free, a message of 800 and buttons of 680 get 470 each; a message of 200 and
    // buttons of 880 get 200 and 740.
    views.buttons = std::min(buttonsHeight, std::max(free / 2, free - textHeight));
    // The upper bound keeps the message view from growing past its text. It also means textHeight
    // must not be negative, as the bounds of the clamp would then cross.
    views.message = std::clamp(free - views.buttons, 0.0, textHeight);
    return views;
}

void DialogPrefabController::SetContent(const QString &text,
                                        const std::vector<ButtonData> &buttons,
                                        bool showInput,
                                        const QString &inputPlaceholder)
{
    Platform::ScreenObject *panel = mainPanel.Get();
    Platform::ScreenObject *container = buttonContainer.Get();
    // Checked before anything is changed, so a refused fill leaves the former content standing and
    // starts no sizing task.
    if (!contentText || !container || !panel || buttonPrefab.isEmpty()
        || !Platform::Templates::Has(buttonPrefab)) {
        LogUtils::LogError(QStringLiteral("[") + gameObject()->Name()
                               + QStringLiteral("] Missing required components!"),
                           gameObject());
        return;
    }
    contentText->SetText(text);
    // Records what is really shown, not what was asked for: without an input field the request is
    // dropped, the panel is sized without the input row and the callbacks receive an empty string.
    _inputShown = showInput && inputField;
    if (Platform::InputField *input = inputField.Get()) {
        input->gameObject()->SetActive(_inputShown);
        if (_inputShown) {
            if (auto *placeholder = dynamic_cast<Platform::RichTextLabel *>(input->placeholder())) {
                placeholder->SetText(inputPlaceholder);
            }
            // Emptied so that an answer typed for the former question does not reach the callbacks
            // of this one.
            input->SetText(QString());
        }
    }

    for (const auto &child : container->Children()) {
        Platform::Engine::Current().Destroy(child.get());
    }
    const int columns = ColumnsFor(int(buttons.size()));
    if (auto *grid = container->GetComponent<Platform::GridLayoutGroup>()) {
        grid->constraintCount = columns;
        // A panel 860 wide gives two columns of (860 - 40 - 20) / 2 = 400 each, or a single column
        // of 820.
        const double width
            = (Platform::RectUtility::Size(panel).width() - 2 * margin - spacing * (columns - 1))
              / columns;
        grid->cellSize = QSizeF(width, BUTTON_HEIGHT);
    }
    // Each listener holds this weak reference and its own copy of the button data. A click that
    // comes after the dialog is gone does nothing, and the caller's list need not outlive this
    // call.
    const Platform::WeakRef<DialogPrefabController> self = RefAs<DialogPrefabController>();
    for (const ButtonData &data : buttons) {
        Platform::ScreenObject *object = Platform::Templates::Instantiate(buttonPrefab, container);
        // Numbered, so that each button has a path of its own.
        object->SetName(buttonPrefab + QString::number(_buttonsMade++));
        object->rect.sizeDelta.setHeight(BUTTON_HEIGHT);
        if (auto *label = object->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes)) {
            label->SetText(data.Text);
        }
        if (auto *button = object->GetComponent<Platform::Button>()) {
            button->onClick.AddListener([self, data] {
                if (DialogPrefabController *dialog = self.Get()) {
                    dialog->OnButton(data);
                }
            });
        }
    }
    ++_fills;
    // The count is taken from the list and not from the container, whose children may still
    // include old buttons waiting to be destroyed.
    StartTask(FitPanel(_fills, int(buttons.size()), _inputShown));
}

void DialogPrefabController::OnButton(const ButtonData &data)
{
    LogUtils::Log(QStringLiteral("Button clicked with command: ") + data.Command, gameObject());
    // Read before the callback runs, because the callback may refill or close the dialog.
    const QString input = _inputShown && inputField ? inputField->text() : QString();
    if (data.Callback) {
        data.Callback(input);
    }
    // A button without a command does its work through the callback alone.
    if (data.Command.isEmpty()) {
        return;
    }
    Manager::SocketManager::SendCommand(data.Command);
}

Platform::FrameTask DialogPrefabController::FitPanel(int fill, int buttons, bool showInput)
{
    // The references are tested after the wait, since parts can vanish during that frame. If two
    // fills happen in one frame, the first task wakes with number 1, finds the counter at 2 and
    // leaves the sizing to the second.
    co_await Platform::NextFrame{};
    // A later fill has its own frame to come.
    if (fill != _fills || !contentText || !mainPanel || !buttonContainer) {
        co_return;
    }
    Platform::ScreenObject *text = contentText->gameObject();
    // Rebuilt from the inside out, so that the panel's column arranges parts that already have
    // their own heights.
    Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(text);
    if (showInput && inputField) {
        Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(inputField->gameObject());
    }
    Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(buttonContainer.Get());
    Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(mainPanel.Get());
    const double textHeight = Platform::LayoutUtility::GetPreferredHeight(text);
    double height = PanelHeight(textHeight, buttons, showInput);
    Platform::ScreenObject *panel = mainPanel.Get();
    Platform::ScreenObject *message = messageView.Get();
    Platform::ScreenObject *buttonsArea = buttonView.Get();
    // Without both views, or without a parent to measure, the panel keeps its full computed height
    // and nothing scrolls.
    if (message && buttonsArea && panel->Parent()) {
        // A parent 1080 high with the default screen margin of 40 leaves 1000.
        const double room
            = Platform::RectUtility::Size(panel->Parent()).height() - 2.0 * screenMargin;
        const Views views = FitViews(textHeight, buttons, showInput, room);
        const auto setHeight = [](Platform::ScreenObject *view, double h) {
            Platform::RectUtility::SetSizeWithCurrentAnchors(
                view, Platform::RectTransform::Axis::Vertical, h);
            view->MarkDirty();
        };
        setHeight(message, views.message);
        setHeight(buttonsArea, views.buttons);
        // Takes off what the views hide. For a room of 1000, a message of 800 and buttons of 280
        // need 1140; the message view gets 660, so the panel shrinks by 140 to exactly 1000.
        height -= (textHeight - views.message) + (ButtonsHeight(buttons) - views.buttons);
        // A new message starts at its first line.
        for (Platform::ScreenObject *view : {message, buttonsArea}) {
            if (auto *scroll = view->GetComponent<Platform::ScrollRect>()) {
                scroll->SetVerticalNormalizedPosition(1);
            }
        }
    }
    Platform::RectUtility::SetSizeWithCurrentAnchors(panel,
                                                     Platform::RectTransform::Axis::Vertical,
                                                     height);
    // Applies the new sizes in this same frame instead of leaving them to the next canvas update.
    Platform::Canvas::ForceUpdateCanvases();
}

void DialogPrefabController::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("inputShown"), _inputShown);
    if (Platform::ScreenObject *container = buttonContainer.Get()) {
        int buttons = 0;
        for (const auto &child : container->Children()) {
            // Right after a refill the old buttons can still be listed, so those pending
            // destruction are left out of the count.
            buttons += child->IsPendingDestroy() ? 0 : 1;
        }
        out.insert(QStringLiteral("buttons"), buttons);
    }
}
