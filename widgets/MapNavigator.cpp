/*
 * Shows a room's exits as buttons and sends the matching command when one is tapped. For each room
 * a caller first runs ClearNavigationButtons and then UpdateButtonText once per exit, which picks
 * a fixed compass button or takes an extra button from a pool made in Awake. Both kinds keep their
 * command in a MapButton record that the tap listener reads, so listeners are attached once and
 * refilling a button only changes the record. currentSpecialExitIndex drives the placing of extra
 * exits, the height of their column and the limit on their number.
 */
#include "widgets/MapNavigator.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// An object counts as inside itself, and a null object is inside nothing.
bool IsInside(const Platform::ScreenObject *object, const Platform::ScreenObject *ancestor)
{
    for (const Platform::ScreenObject *o = object; o; o = o->Parent()) {
        if (o == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

// The button's own object is preferred and the root is used only when there is no button. Extra
// exits can have a button below their root, so code that shows or hides a whole extra exit also
// switches the root.
void MapNavigator::MapButton::SetActive(bool active)
{
    Platform::ScreenObject *target = nullptr;
    if (Platform::Button *b = button.Get()) {
        target = b->gameObject();
    } else {
        target = root.Get();
    }
    if (target) {
        // Deactivating a control clears its pressed and hovered state, so a shown button starts
        // from its normal look.
        target->SetActive(active);
    }
}

void MapNavigator::MapButton::UpdateText(const QString &name, int count)
{
    if (Platform::RichTextLabel *label = nameText.Get()) {
        label->SetText(name);
    }
    if (Platform::RichTextLabel *label = playerCountText.Get()) {
        // A count of 3 shows "(3)"; 0 or less clears the label, so no old count is left behind.
        label->SetText(count > 0 ? QStringLiteral("(%1)").arg(count) : QString());
    }
}

void MapNavigator::MapButton::SetHighlight(bool on)
{
    if (Platform::ScreenObject *marker = highlight.Get()) {
        marker->SetActive(on);
    }
}

// The search result is not stored, because only Awake records the live widget. Callers must be
// ready for null.
MapNavigator *MapNavigator::Instance()
{
    if (instance) {
        return instance;
    }
    if (Platform::Engine::Exists()) {
        if (auto *found = Platform::Engine::Current().FindComponent<MapNavigator>()) {
            return found;
        }
    }
    LogUtils::LogError(QStringLiteral("MapNavigator not found in scene!"));
    return nullptr;
}

void MapNavigator::Awake()
{
    if (instance && instance != this) {
        // Set before the destruction is requested, so that Start and OnDestroy leave the live
        // widget's state alone.
        _duplicate = true;
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    if (!isInitialized) {
        for (int i = 0; i < SPECIAL_EXIT_POOL_SIZE; ++i) {
            // A failed creation adds nothing, so the pool can hold fewer than
            // SPECIAL_EXIT_POOL_SIZE records.
            if (auto made = CreateSpecialExit()) {
                specialExitPool.push_back(std::move(made));
            }
        }
        isInitialized = true;
    }
}

void MapNavigator::Start()
{
    if (_duplicate) {
        return;
    }
    ClearNavigationButtons();
    for (MapButton *b : {&northWestButton,
                         &northButton,
                         &northEastButton,
                         &westButton,
                         &eastButton,
                         &southWestButton,
                         &southButton,
                         &southEastButton}) {
        if (Platform::Button *button = b->button.Get()) {
            // Captures the address of the member record, not its command, so the tap sends
            // whatever UpdateButtonText stored last.
            button->onClick.AddListener([b] { SendCommand(*b); });
        }
    }
    if (Platform::Button *centre = centerButton.button.Get()) {
        centre->SetInteractable(false);
    }
}

void MapNavigator::OnDestroy()
{
    if (_duplicate) {
        return;
    }
    if (Platform::Engine::Exists()) {
        Platform::Engine &engine = Platform::Engine::Current();
        for (const auto *list : {&specialExitPool, &activeSpecialExits}) {
            for (const auto &b : *list) {
                // Active exits share their records with the pool, so the same root can come up
                // twice; the pending check below skips one that is already being destroyed.
                Platform::ScreenObject *root = b->root.Get();
                // Buttons inside this widget go with it; only ones placed elsewhere need it.
                if (root && !root->IsPendingDestroy() && !IsInside(root, gameObject())) {
                    engine.Destroy(root);
                }
            }
        }
    }
    specialExitPool.clear();
    activeSpecialExits.clear();
    if (instance == this) {
        instance = nullptr;
    }
}

// Builds one hidden extra exit from the template and looks up its parts, inactive children
// included. The count label and highlight stay unset, which UpdateText and SetHighlight accept.
// Returns null, after logging, when the template or the container is missing.
std::shared_ptr<MapNavigator::MapButton> MapNavigator::CreateSpecialExit()
{
    Platform::ScreenObject *container = specialExitsContainer.Get();
    if (!container || !Platform::Templates::Has(specialExitPrefab)) {
        LogUtils::LogError(
            QStringLiteral("MapNavigator: specialExitPrefab or specialExitsContainer is not set"));
        return nullptr;
    }
    Platform::ScreenObject *object = Platform::Templates::Instantiate(specialExitPrefab, container);
    auto made = std::make_shared<MapButton>();
    made->root = object->Ref();
    if (auto *button
        = object->GetComponentInChildren<Platform::Button>(Platform::IncludeInactive::Yes)) {
        made->button = button->RefAs<Platform::Button>();
    }
    if (auto *label
        = object->GetComponentInChildren<Platform::RichTextLabel>(Platform::IncludeInactive::Yes)) {
        made->nameText = label->RefAs<Platform::RichTextLabel>();
    }
    if (auto *image
        = object->GetComponentInChildren<Platform::Image>(Platform::IncludeInactive::Yes)) {
        made->background = image->RefAs<Platform::Image>();
    }
    if (Platform::Button *button = made->button.Get()) {
        // The record is shared with the pool, so the action reads the command at tap time.
        std::weak_ptr<MapButton> weak = made;
        // Holding the record weakly means the button does not keep it alive: once OnDestroy has
        // emptied both lists, a late tap finds no record and sends nothing.
        button->onClick.AddListener([weak] {
            if (auto b = weak.lock()) {
                SendCommand(*b);
            }
        });
    }
    object->SetActive(false);
    return made;
}

// Places the next extra exit below the earlier ones and returns its record for the caller to fill.
// With buttons 60 high and a spacing of 10 the step is 70, so the third exit (index 2) sits at y =
// -140. The step comes from this button's height, so the layout relies on all extra exits being
// equally high.
MapNavigator::MapButton &MapNavigator::NextSpecialExit()
{
    std::shared_ptr<MapButton> chosen;
    // The pool is empty when Awake could create nothing. Whatever is made here joins the pool, so
    // the next call takes the other branch.
    if (specialExitPool.empty()) {
        chosen = CreateSpecialExit();
        if (!chosen) {
            // Without a template there is nothing to show; keep a record so callers stay simple.
            chosen = std::make_shared<MapButton>();
        }
        specialExitPool.push_back(chosen);
    } else {
        chosen = specialExitPool[std::size_t(currentSpecialExitIndex) % specialExitPool.size()];
    }
    double step = 0;
    if (Platform::ScreenObject *root = chosen->root.Get()) {
        step = Platform::RectUtility::Size(root).height() + specialExitSpacing;
        // The running count, not the wrapped index: later exits always stack further down.
        root->rect.anchoredPosition = QPointF(0, -(currentSpecialExitIndex * step));
        // Clearing hides the root, so it has to be shown again; the SetActive call further down
        // covers the button's own object, which may be a separate child.
        root->SetActive(true);
        root->MarkDirty();
    }
    chosen->SetActive(true);
    if (Platform::Button *button = chosen->button.Get()) {
        button->SetInteractable(true);
    }
    // Must follow the placing, which uses the old value as a zero-based index, and precede the
    // fitting, which uses the new value as a count.
    ++currentSpecialExitIndex;
    activeSpecialExits.push_back(chosen);
    FitSpecialExitsContainer(step);
    return *chosen;
}

void MapNavigator::FitSpecialExitsContainer(double step)
{
    Platform::ScreenObject *container = specialExitsContainer.Get();
    // Different vertical anchors mean the height follows the parent, so such a container keeps its
    // layout.
    if (!container || container->rect.anchorMin.y() != container->rect.anchorMax.y()) {
        return;
    }
    // The last exit has no gap below it: three exits with a step of 70 and a spacing of 10 need 3
    // * 70 - 10 = 200.
    const double height
        = currentSpecialExitIndex > 0 ? currentSpecialExitIndex * step - specialExitSpacing : 0;
    Platform::RectUtility::SetSizeWithCurrentAnchors(container,
                                                     Platform::RectTransform::Axis::Vertical,
                                                     height);
    if (currentSpecialExitIndex == 0) {
        // A new room's exits start at the top of the column.
        container->rect.anchoredPosition.setY(0);
    }
    container->MarkDirty();
}

void MapNavigator::ClearNavigationButtons()
{
    for (MapButton *b : {&northWestButton,
                         &northButton,
                         &northEastButton,
                         &westButton,
                         &eastButton,
                         &southWestButton,
                         &southButton,
                         &southEastButton}) {
        b->SetActive(false);
    }
    for (const auto &b : activeSpecialExits) {
        if (Platform::ScreenObject *root = b->root.Get()) {
            root->SetActive(false);
        }
    }
    activeSpecialExits.clear();
    // Reset before the fitting below, which takes a count of 0 as the sign to collapse the column
    // and move it back to the top.
    currentSpecialExitIndex = 0;
    _reportedFull = false;
    FitSpecialExitsContainer(0);
}

MapNavigator::MapButton *MapNavigator::CompassButton(const QString &lowerDirection)
{
    // The order must match DIRECTIONS entry by entry, since the index found there selects the
    // button: "southeast" is entry 3, so southEastButton has to be fourth here.
    MapButton *const buttons[8] = {&northButton,
                                   &northEastButton,
                                   &eastButton,
                                   &southEastButton,
                                   &southButton,
                                   &southWestButton,
                                   &westButton,
                                   &northWestButton};
    for (int i = 0; i < 8; ++i) {
        if (lowerDirection == QLatin1String(DIRECTIONS[i])) {
            return buttons[i];
        }
    }
    return nullptr;
}

// Filling the same compass direction twice overwrites its button, while a repeated extra exit
// takes a further place in the column.
void MapNavigator::UpdateButtonText(const QString &direction, const QString &label)
{
    LogUtils::Log(QStringLiteral("UpdateButtonText: direction=") + direction
                  + QStringLiteral(", text=") + label);
    if (MapButton *compass = CompassButton(direction.toLower())) {
        if (!compass->root && !compass->button) {
            LogUtils::LogWarning(QStringLiteral("No button found for direction: ") + direction);
            return;
        }
        LogUtils::Log(QStringLiteral("Setting button ") + direction
                      + QStringLiteral(" to active with text: ") + label);
        compass->SetActive(true);
        compass->UpdateText(label, 0);
        // Lower case serves the lookup only; the command keeps the caller's spelling, so "North"
        // uses the north button and sends "North".
        compass->cachedCommand = direction;
        return;
    }
    // The count starts at 0, so the 100th extra exit is still placed and the 101st is the first
    // one dropped. The flag limits the warning to one until the next clear.
    if (currentSpecialExitIndex >= MAX_SPECIAL_EXITS) {
        if (!_reportedFull) {
            _reportedFull = true;
            LogUtils::LogWarning(QStringLiteral("MapNavigator: more than %1 extra exits; the rest "
                                                "are not shown (first dropped: %2)")
                                     .arg(MAX_SPECIAL_EXITS)
                                     .arg(direction));
        }
        return;
    }
    MapButton &extra = NextSpecialExit();
    extra.UpdateText(label, 0);
    extra.cachedCommand = direction;
}

// Static, so the tap listeners need only the button's record and no pointer to the navigator.
void MapNavigator::SendCommand(const MapButton &button)
{
    Manager::SocketManager::SendCommand(button.cachedCommand);
}

void MapNavigator::Describe(QJsonObject &out) const
{
    QJsonArray extras;
    for (const auto &b : activeSpecialExits) {
        extras.append(b->cachedCommand);
    }
    out.insert(QStringLiteral("specialExits"), extras);
    out.insert(QStringLiteral("currentSpecialExitIndex"), currentSpecialExitIndex);
}
