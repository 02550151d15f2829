/*
 * Fills and runs a popup card whose text, buttons and prompt are supplied by callers. Open finds
 * the live card, callers then add buttons with their actions, and the send button turns the typed
 * text into a command and closes the card. Scene parts are weak references looked up at each use,
 * so most operations quietly skip a part that is not there. Option buttons share one grid whose
 * cell width only grows until ClearButtons resets it, and the spacing is worked out once, a frame
 * after the buttons were added.
 */
#include "widgets/Dialog007Controller.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/PopupManger.h"
#include "text/AnsiToRichTextConverter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include <QJsonArray>

namespace {

using Platform::ScreenObject;

// Grid cells are laid out inside the container less this margin, in canvas units.
constexpr double kGridMargin = 40;
// Applied only when the grid has two or more columns; a single column gets no gap at all.
constexpr double kGridRowGap = 20;

// The children are gathered into a list first, so that the container's own list is not being
// walked while its objects are switched off and destroyed.
void DestroyChildren(ScreenObject *container)
{
    std::vector<ScreenObject *> children;
    for (const auto &child : container->Children()) {
        children.push_back(child.get());
    }
    for (ScreenObject *child : children) {
        // Out of the container at once, so that a rebuilt layout no longer counts it.
        child->SetActive(false);
        Platform::Engine::Current().Destroy(child);
    }
}

// Destroyed children can still be listed in the container for a while, so those pending
// destruction are left out of the count.
int CountLiveChildren(const ScreenObject *container)
{
    int count = 0;
    for (const auto &child : container->Children()) {
        if (!child->IsPendingDestroy()) {
            ++count;
        }
    }
    return count;
}

} // namespace

// Close is static and finds the popup by key, so the two close handlers capture nothing. The send
// handler needs this card's input and command, so it goes through a weak reference.
void Dialog007Controller::Awake()
{
    if (Platform::Button *close = closeButton.Get()) {
        _closeListener = close->onClick.AddListener([] { Close(); });
    }
    if (Platform::Button *close = closeButtonPrefab.Get()) {
        _secondCloseListener = close->onClick.AddListener([] { Close(); });
    }
    if (Platform::Button *send = sendButton.Get()) {
        Platform::WeakRef<Dialog007Controller> self = RefAs<Dialog007Controller>();
        _sendListener = send->onClick.AddListener([self] {
            if (Dialog007Controller *card = self.Get()) {
                card->OnSendClicked();
            }
        });
    }
}

void Dialog007Controller::OnDestroy()
{
    if (Platform::Button *close = closeButton.Get()) {
        close->onClick.RemoveListener(_closeListener);
    }
    if (Platform::Button *close = closeButtonPrefab.Get()) {
        close->onClick.RemoveListener(_secondCloseListener);
    }
    if (Platform::Button *send = sendButton.Get()) {
        send->onClick.RemoveListener(_sendListener);
    }
}

// Gives nullptr when there is no popup manager, the popup is not open, or its object holds no
// card. Inactive objects are searched too, so a card that is switched off is still found.
Dialog007Controller *Dialog007Controller::Open()
{
    PopupManger *popups = PopupManger::Instance();
    const QString key = QString::fromLatin1(POPUP_KEY);
    if (!popups || !popups->IsPopupOpen(key)) {
        return nullptr;
    }
    ScreenObject *object = popups->GetPopupByKey(key);
    return object
               ? object->GetComponentInChildren<Dialog007Controller>(Platform::IncludeInactive::Yes)
               : nullptr;
}

void Dialog007Controller::SetTitle(const QString &text)
{
    if (Platform::RichTextLabel *label = titleText.Get()) {
        label->SetText(text);
    } else {
        LogUtils::LogWarning(QStringLiteral("Title Text component is not assigned!"), gameObject());
    }
}

void Dialog007Controller::SetInputFieldActive(bool active)
{
    if (ScreenObject *container = inputContainer.Get()) {
        container->SetActive(active);
    }
}

// Shared by the action row and the secondary panel. A missing container or an empty template name
// gives nullptr without a message, while a name that cannot be instantiated is logged as an error.
// The result is also nullptr when the new object has no button in it.
Platform::Button *Dialog007Controller::MakeButton(const QString &prefab,
                                                  ScreenObject *container,
                                                  const QString &label,
                                                  Action action)
{
    if (!container || prefab.isEmpty()) {
        return nullptr;
    }
    ScreenObject *object = Platform::Templates::Instantiate(prefab, container);
    if (!object) {
        LogUtils::LogError(QStringLiteral("Button template not found: ") + prefab, gameObject());
        return nullptr;
    }
    // Numbered, so that each button has a path of its own.
    object->SetName(prefab + QString::number(container->ChildCount()));
    if (auto *text
        = object->GetComponentInChildren<Platform::RichTextLabel>(Platform::IncludeInactive::Yes)) {
        text->SetText(label);
    }
    Platform::Button *button = object->GetComponentInChildren<Platform::Button>();
    // An empty action is never attached, because calling an empty std::function throws. Such a
    // button is shown but does nothing.
    if (button && action) {
        button->onClick.AddListener(std::move(action));
    }
    return button;
}

void Dialog007Controller::AddButton(const QString &label, Action action)
{
    (void)MakeButton(buttonPrefab, buttonContainer.Get(), label, std::move(action));
}

void Dialog007Controller::AddButton020(const QString &label, Action action)
{
    (void)MakeButton(buttonPrefab020, buttonContainer020.Get(), label, std::move(action));
}

// Does not go through MakeButton, because the label's measured width may have to widen every cell
// of the grid. The spacing is left to a refresh that runs on the next frame.
void Dialog007Controller::AddButton009(const QString &label, Action action)
{
    ScreenObject *container = buttonContainer009.Get();
    if (!container || buttonPrefab009.isEmpty()) {
        return;
    }
    ScreenObject *object = Platform::Templates::Instantiate(buttonPrefab009, container);
    if (!object) {
        LogUtils::LogError(QStringLiteral("Button template not found: ") + buttonPrefab009,
                           gameObject());
        return;
    }
    if (auto *text
        = object->GetComponentInChildren<Platform::RichTextLabel>(Platform::IncludeInactive::Yes)) {
        text->SetText(label);
        const double measured = text->GetPreferredValues(0).width();
        // Never wider than the grid: a longer label shrinks and is cut in its cell instead.
        const double usable = Platform::RectUtility::Size(container).width() - kGridMargin;
        // With the default minimum of 100 and padding of 20, a label measuring 60 needs 80 and
        // gets 100, while one measuring 150 gets 170. In a container 500 wide, 460 is usable, so a
        // label measuring 600 is held to 460.
        double needed = std::max<double>(minButtonWidth, measured + buttonPadding);
        // The cap is skipped when the container cannot hold even one minimum cell. A container of
        // width 0, for instance, has a usable width of -40, and capping to that would give a
        // negative cell width.
        if (usable >= minButtonWidth) {
            needed = std::min(needed, usable);
        }
        // Cells are only ever widened here, so a short label added later does not squeeze a longer
        // one added before it.
        if (Platform::GridLayoutGroup *grid = gridLayout009.Get();
            grid && grid->cellSize.width() < needed) {
            grid->cellSize.setWidth(needed);
        }
    }
    if (Platform::Button *button = object->GetComponentInChildren<Platform::Button>();
        button && action) {
        button->onClick.AddListener(std::move(action));
    }
    // The first button of a batch starts the refresh and the others find the flag set, so ten
    // buttons added in one frame cost one layout pass.
    if (!_gridRefreshPending) {
        _gridRefreshPending = true;
        (void)StartTask(RefreshGridNextFrame());
    }
}

Platform::FrameTask Dialog007Controller::RefreshGridNextFrame()
{
    co_await Platform::NextFrame{};
    // Cleared as soon as the wait is over, so that a button added from here on can schedule a
    // refresh of its own.
    _gridRefreshPending = false;
    UpdateGridSpacing();
    // Looked up after the wait, since the container may have been destroyed in the meantime. The
    // rebuild comes after the new spacing is set, so that it lays the cells out with it.
    if (ScreenObject *container = buttonContainer009.Get()) {
        Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(container);
    }
}

void Dialog007Controller::UpdateGridSpacing()
{
    Platform::GridLayoutGroup *grid = gridLayout009.Get();
    ScreenObject *container = buttonContainer009.Get();
    if (!grid || !container) {
        return;
    }
    const double containerWidth = Platform::RectUtility::Size(container).width();
    const double usable = containerWidth - kGridMargin;
    const double cell = grid->cellSize.width();
    // A container 1000 wide has 960 usable; with cells of 300 that makes 3 columns, and the 60
    // left over is split into 2 gaps of 30. A cell width of zero gives no columns instead of a
    // division by zero.
    const int columns = cell > 0 ? int(std::floor(usable / cell)) : 0;
    double gapX = 0;
    // One column has no gap to share out, and the formula below would divide by zero.
    if (columns < 2) {
        grid->spacing = QSizeF(0, 0);
    } else {
        gapX = std::max(0.0, (usable - cell * columns) / (columns - 1));
        grid->spacing = QSizeF(gapX, kGridRowGap);
    }
    LogUtils::Log(QStringLiteral("Updated Grid Layout - Container width: %1, ").arg(containerWidth)
                  + QStringLiteral("Cell width: %1, Buttons per row: %2, ").arg(cell).arg(columns)
                  + QStringLiteral("Spacing X: %1").arg(gapX));
}

// Clears the action row and the option grid together. The secondary panel's buttons stay, as
// ClearButton020 removes those. Without an action row the method returns before it touches the
// grid.
void Dialog007Controller::ClearButtons()
{
    ScreenObject *container = buttonContainer.Get();
    if (!container) {
        return;
    }
    DestroyChildren(container);
    if (ScreenObject *grid = buttonContainer009.Get()) {
        DestroyChildren(grid);
    }
    // AddButton009 never narrows a cell, so without this reset the next set of options would keep
    // the width of the previous set's longest label.
    if (Platform::GridLayoutGroup *grid = gridLayout009.Get()) {
        grid->cellSize.setWidth(minButtonWidth);
        grid->spacing = QSizeF(0, 0);
    }
    LogUtils::Log(QStringLiteral("Buttons cleared!"));
}

void Dialog007Controller::ShowPanel020()
{
    if (ScreenObject *panel = panel020.Get()) {
        panel->SetActive(true);
    }
    if (bodyScroll) {
        (void)StartTask(ScrollBodyToEndNextFrame());
    }
}

Platform::FrameTask Dialog007Controller::ScrollBodyToEndNextFrame()
{
    // After this frame's layout has given the body its new size.
    co_await Platform::EndOfFrame{};
    // Position 0 is the bottom of the body. The view is looked up again because it may have gone
    // while the task waited.
    if (Platform::ScrollRect *scroll = bodyScroll.Get()) {
        scroll->SetVerticalNormalizedPosition(0);
    }
}

void Dialog007Controller::ClearButton020()
{
    if (ScreenObject *container = buttonContainer020.Get()) {
        DestroyChildren(container);
    }
}

QString Dialog007Controller::GetInputText() const
{
    const Platform::InputField *input = inputField.Get();
    return input ? input->text() : QString();
}

void Dialog007Controller::OnSendClicked()
{
    const QString typed = GetInputText();
    if (typed.isEmpty()) {
        LogUtils::LogWarning(QStringLiteral("Input field is empty!"), gameObject());
        return;
    }
    LogUtils::Log(QStringLiteral("Input content: ") + typed);
    // Every mark in the template is replaced: "say $txt#" with "hi" typed becomes "say hi". The
    // member itself is rewritten and no longer holds the mark, so each new prompt has to set
    // sendCmd again.
    sendCmd.replace(QLatin1String(TEXT_MARK), typed);
    Manager::SocketManager::SendCommand(sendCmd);
    Close();
}

// Works through the popup manager and the card's key, so it needs no live card and does nothing
// when there is no manager.
void Dialog007Controller::Close()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->SmoothClosePopupByKey(QString::fromLatin1(POPUP_KEY));
    }
}

void Dialog007Controller::UpdateCharacterInfo(const CharacterBaseInfo &info)
{
    LogUtils::Log(QStringLiteral("更新角色信息：%1（ID：%2） - 性别：%3，状态：%4，VIP：%5")
                      .arg(info.title, info.base_id, info.gender, info.state)
                      .arg(info.vip));
    try {
        if (ScreenObject *avatar = avatarContainer.Get()) {
            avatar->SetActive(info.state == QLatin1String("other"));
        }
        if (Platform::RichTextLabel *name = titleTMP.Get()) {
            // The nickname takes precedence, and the title stands in when it is empty.
            const QString shown = info.nickname.isEmpty() ? info.title : info.nickname;
            // The stripping leaves the escape characters themselves; they are not for showing.
            name->SetText(AnsiToRichTextConverter::StripAnsiCodes(shown).remove(QChar(0x1b)));
            name->gameObject()->SetActive(true);
        }
        LogUtils::Log(QStringLiteral("Character info updated - Title: %1, State: %2, VIP: %3")
                          .arg(info.title, info.state)
                          .arg(info.vip));
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error updating character info: ")
                           + QString::fromUtf8(ex.what()));
    }
}

// Levels of 0 and below give plain white. Levels 1 to 5, 6 to 10 and 11 to 15 each have a gradient
// of two colours, and anything higher has one of four. The text is inserted as it is, so markup
// inside it stays markup.
QString Dialog007Controller::GetStyledTitleByVipLevel(const QString &text, int vip)
{
    if (vip <= 0) {
        return QStringLiteral("<color=#FFFFFF>") + text + QStringLiteral("</color>");
    }
    QStringList colors;
    if (vip <= 5) {
        colors = {QStringLiteral("#FFD700"), QStringLiteral("#FFA500")};
    } else if (vip <= 10) {
        colors = {QStringLiteral("#4169E1"), QStringLiteral("#9370DB")};
    } else if (vip <= 15) {
        colors = {QStringLiteral("#FF4500"), QStringLiteral("#FFD700")};
    } else {
        colors = {QStringLiteral("#FF0000"),
                  QStringLiteral("#FFD700"),
                  QStringLiteral("#00FF00"),
                  QStringLiteral("#00FFFF")};
    }
    QString open = QStringLiteral("<gradient=\"Horizontal\"");
    // The attributes are numbered from 1: level 7 gives color1 as #4169E1 and color2 as #9370DB.
    for (int i = 0; i < colors.size(); ++i) {
        open += QStringLiteral(" color%1=\"%2\"").arg(i + 1).arg(colors[i]);
    }
    return open + QStringLiteral(">") + text + QStringLiteral("</gradient>");
}

// A missing container counts as 0 buttons, while the two grid values are left out altogether when
// there is no grid.
void Dialog007Controller::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("sendCmd"), sendCmd);
    auto count = [](const Platform::WeakRef<ScreenObject> &container) {
        const ScreenObject *object = container.Get();
        return object ? CountLiveChildren(object) : 0;
    };
    out.insert(QStringLiteral("buttons"), count(buttonContainer));
    out.insert(QStringLiteral("buttons009"), count(buttonContainer009));
    out.insert(QStringLiteral("buttons020"), count(buttonContainer020));
    if (const Platform::GridLayoutGroup *grid = gridLayout009.Get()) {
        out.insert(QStringLiteral("cellWidth"), grid->cellSize.width());
        out.insert(QStringLiteral("spacingX"), grid->spacing.width());
    }
}
