/*
 * Keeps the player's items in one list and shows them as button grids for backpack and storage.
 * InitializeWithData replaces the list and UpdateItemAmount changes one entry; both lead to
 * FilterItemsByCategory, which refills the grids from pools, and to RefreshSelectionState, which
 * brings selection, icons and command buttons in line. Gestures wired by WireGestures share
 * isDragging, isScrolling and isLongPressing to tell a tap from a hold or a drag. Commands leave
 * through ExecuteCommand, directly or from the quantity dialog. Start must run first, since it
 * gives the pools their template names.
 */
#include "panels/BackpackController.h"

#include "launcher/LogUtils.h"
#include "logview/MainPlay.h"
#include "net/SocketManager.h"
#include "panels/EquipmentUIController.h"
#include "panels/UniqueIdHolder.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/DialogPrefabController.h"
#include "popups/PopupManger.h"
#include "text/AnsiToRichTextConverter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Platform::ScreenObject;

QString Backpack()
{
    return QString::fromLatin1(BackpackController::BACKPACK_TYPE);
}

QString Storage()
{
    return QString::fromLatin1(BackpackController::STORAGE_TYPE);
}

QString All()
{
    return QString::fromUtf8(BackpackController::ALL_CATEGORY);
}

// Throws instead of returning an empty object, so callers can tell bad input from an object
// without fields. Text that is no JSON gives the parser's own message; valid JSON of another kind,
// such as an array, gives the fixed one.
QJsonObject ParseObject(const QString &jsonData)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonData.toUtf8(), &error);
    if (!document.isObject()) {
        throw std::runtime_error(error.error != QJsonParseError::NoError
                                     ? error.errorString().toStdString()
                                     : "the line is not an object");
    }
    return document.object();
}

// A field every inventory element must carry.
QJsonValue Required(const QJsonObject &object, const char *name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    // Only absence is an error. A field that is present with the wrong type passes and turns into
    // a default in ReadItem: an amount sent as the text "5" is read as 0, and a null text becomes
    // an empty string.
    if (value.isUndefined()) {
        throw std::runtime_error(std::string("missing field ") + name);
    }
    return value;
}

// The unique id comes as text or as a number.
QString IdText(const QJsonValue &value)
{
    if (value.isDouble()) {
        // A JSON number passes through a double here, which holds whole numbers exactly up to 2 to
        // the power of 53; 42 becomes "42". The text form serves as the key in the selections and
        // as the argument in the commands, so both forms of an id have to end up the same.
        return QString::number(qint64(value.toDouble()));
    }
    return value.toString();
}

// A value that is no array gives an empty list, and an entry that is no object gives a command
// with empty text, which matches none of the known actions later on.
std::vector<ItemCommand> Commands(const QJsonValue &value)
{
    std::vector<ItemCommand> commands;
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonObject command = entry.toObject();
        commands.push_back({command.value(QStringLiteral("text")).toString(),
                            command.value(QStringLiteral("cmd")).toString()});
    }
    return commands;
}

BackpackItem ReadItem(const QJsonObject &element)
{
    BackpackItem item;
    item.uniqueId = IdText(Required(element, "unique_id"));
    item.text = Required(element, "text").toString();
    item.amount = Required(element, "amount").toInt();
    item.invType = Required(element, "inv_type").toString();
    item.classify = Required(element, "classify").toString();
    item.bind = Required(element, "bind").toInt();
    item.cmd = Required(element, "cmd").toString();
    item.cmds = Commands(Required(element, "cmds"));
    return item;
}

void SetChildActive(ScreenObject *button, const char *name, bool active)
{
    // Templates may lack the child; then nothing is changed.
    if (ScreenObject *child = button->FindInDescendants(QLatin1String(name))) {
        child->SetActive(active);
    }
}

void SetShown(const Platform::WeakRef<Platform::Button> &button, bool shown)
{
    if (Platform::Button *live = button.Get()) {
        live->gameObject()->SetActive(shown);
    }
}

// One binding at a time: a refresh replaces what an earlier one bound.
void Bind(const Platform::WeakRef<Platform::Button> &button, std::function<void()> action)
{
    if (Platform::Button *live = button.Get()) {
        // The buttons are shared by whatever item is selected. Adding without removing would make
        // one press run the actions of items selected earlier as well.
        live->onClick.RemoveAllListeners();
        live->onClick.AddListener(std::move(action));
    }
}

// The count typed into a quantity dialog: a whole number above 0, at most `amount`.
std::optional<int> Count(const QString &input, int amount)
{
    bool ok = false;
    // For an amount of 10, " 3 " gives 3 and "25" gives 10, while "0", "-1", "2.5" and an empty
    // text give no count.
    const int count = input.trimmed().toInt(&ok);
    if (!ok || count <= 0) {
        return std::nullopt;
    }
    return std::min(count, amount);
}

void CloseQuickDialog()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopupByKey(QString::fromUtf8(BackpackController::QUICK_DIALOG_KEY));
    }
}

// Drags that start on an item button still scroll its grid.
template <class Handler>
void Forward(ScreenObject *button, const std::function<void(Handler &)> &call)
{
    // The search for a handler starts at the parent, because the button's own trigger is what
    // received the event; starting at the button would offer it the same event again.
    if (button && button->Parent()) {
        (void)Platform::ExecuteEvents::ExecuteHierarchy<Handler>(button->Parent(), call);
    }
}

// Used both for the hidden label that measures the texts and for the labels on the buttons. The
// two must share font size and wrapping, or the measured width would not fit what is shown.
void StyleLabel(Platform::RichTextLabel &label)
{
    label.SetFontSize(BackpackController::TEXT_FONT_SIZE);
    label.SetEnableWordWrapping(false);
    label.SetOverflowMode(Platform::RichTextLabel::Overflow::Overflow);
}

} // namespace

// Hands out a pooled object or makes a new one, and returns null if the template cannot be
// instantiated. The object comes back active and under the given parent, but still carries the
// listeners, texts and name of its last use, so the caller has to reset them.
ScreenObject *BackpackController::Pool::Take(ScreenObject *parent)
{
    ScreenObject *object = nullptr;
    // The pool holds weak references, and objects may have been destroyed since their release.
    // Dead entries are dropped here until a live one turns up or the pool is empty.
    while (!free.empty() && !object) {
        object = free.back().Get();
        free.pop_back();
    }
    if (!object) {
        object = Platform::Templates::Instantiate(prefab, parent);
        if (!object) {
            LogUtils::LogError(QStringLiteral("No template ") + prefab);
            return nullptr;
        }
    }
    object->SetParent(parent);
    object->SetActive(true);
    return object;
}

// Deactivates the object and keeps it for the next Take. It stays a child of its container, so
// code that walks the container's children also meets pooled objects.
void BackpackController::Pool::Release(ScreenObject *object)
{
    if (!object) {
        return;
    }
    const auto same
        = [object](const Platform::WeakRef<ScreenObject> &ref) { return ref.Get() == object; };
    // An object listed twice would later be handed out for two items at once, and the second would
    // overwrite the first. The search is linear over the free list.
    if (std::any_of(free.begin(), free.end(), same)) {
        LogUtils::LogError(QStringLiteral("Pool: released twice: ") + object->Name());
        return;
    }
    object->SetActive(false);
    free.push_back(object->Ref());
}

void BackpackController::Start()
{
    LogUtils::Log(QStringLiteral("Initializing backpack controller"));
    // Take instantiates by this name, so the names have to be set before the first item or
    // category is shown.
    _backpackPool.prefab = backpackItemButtonPrefab;
    _storagePool.prefab = storageItemButtonPrefab;
    _togglePool.prefab = togglePrefab;
    _backpackPool.free.reserve(20);
    _storagePool.free.reserve(20);
    _togglePool.free.reserve(10);
    ReleaseButtons(backpackItemContainer.Get());
    ReleaseButtons(storageItemContainer.Get());
    if (Platform::Button *button = backpackButton.Get()) {
        // Pressing the button of the container on display would do nothing; SwitchContainer keeps
        // the two buttons in step from here on.
        button->SetInteractable(false);
        button->onClick.AddListener([this] { SwitchContainer(Backpack()); });
    }
    if (Platform::Button *button = storageButton.Get()) {
        button->onClick.AddListener([this] { SwitchContainer(Storage()); });
    }
    if (Platform::Button *button = shopButton.Get()) {
        button->onClick.AddListener([] { ExecuteCommand(QString::fromLatin1(SHOP_COMMAND)); });
    }
    if (Platform::Button *button = epButton.Get()) {
        button->onClick.AddListener([] { EquipmentUIController::RequestEquipmentScreen(); });
    }
    if (Platform::ScrollRect *scroll = infoScrollRect.Get()) {
        // Only the player's own scrolling counts: the log's move to its newest line does not.
        scroll->onBeginDrag.AddListener([this](const Platform::PointerEventData &) {
            _logHeld = true;
            OnScroll(QPointF());
        });
        // A value change counts only between the begin and the end of a drag. The end of the drag
        // calls OnScroll once more, so the settle time is measured from the release.
        scroll->onValueChanged.AddListener([this](QPointF value) {
            if (_logHeld) {
                OnScroll(value);
            }
        });
        scroll->onEndDrag.AddListener([this](const Platform::PointerEventData &) {
            _logHeld = false;
            OnScroll(QPointF());
        });
    }
    const struct
    {
        Platform::Toggle *toggle;
        void (BackpackController::*changed)(bool);
    } selectAll[]
        = {{selectAllToggle.Get(), &BackpackController::OnSelectAllToggleChanged},
           {backpackSelectAllToggle.Get(), &BackpackController::OnBackpackSelectAllToggleChanged},
           {storageSelectAllToggle.Get(), &BackpackController::OnStorageSelectAllToggleChanged}};
    for (const auto &entry : selectAll) {
        if (entry.toggle) {
            // Cleared before the listener is added and without a notification, so setting up the
            // panel selects nothing.
            entry.toggle->SetIsOnWithoutNotify(false);
            // Copied out because the table is a local of this method, while the listener runs long
            // after it returned.
            const auto changed = entry.changed;
            entry.toggle->onValueChanged.AddListener(
                [this, changed](bool on) { (this->*changed)(on); });
        }
    }
    // Nothing is selected yet, so there is no item that the command buttons could act on.
    HideCommandButtons();
}

// Drops the references to the shown buttons and toggles; the objects themselves are not destroyed
// here.
void BackpackController::OnDestroy()
{
    activeBackpackButtons.clear();
    activeStorageButtons.clear();
    activeCategoryToggles.clear();
}

void BackpackController::InitializeWithData(const QString &jsonData)
{
    try {
        // The items sit at data.data.context. A level that is absent or of another type reads as
        // empty, so an object without that path is accepted and leaves the panel with no items.
        const QJsonObject root = ParseObject(jsonData);
        const QJsonArray context = root.value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("context"))
                                       .toArray();
        backpackItems.clear();
        itemCategories.clear();
        // A new list gets its own warning when UpdateItemAmount next runs into the limit.
        _reportedFull = false;
        for (const QJsonValue &element : context) {
            if (int(backpackItems.size()) >= MAX_ITEMS) {
                LogUtils::LogWarning(QStringLiteral("[BackpackController] %1 items sent; only the "
                                                    "first %2 are kept")
                                         .arg(context.size())
                                         .arg(MAX_ITEMS));
                break;
            }
            if (!element.isObject()) {
                throw std::runtime_error("an item is not an object");
            }
            auto item = std::make_shared<BackpackItem>(ReadItem(element.toObject()));
            // Categories are listed in the order in which they first occur among the items, and
            // the toggle row follows that order.
            if (!itemCategories.contains(item->classify)) {
                itemCategories << item->classify;
            }
            backpackItems.push_back(std::move(item));
        }
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error parsing backpack data: ")
                           + QString::fromUtf8(ex.what()));
        return;
    }
    // Selections refer to the records just replaced.
    selectedBackpackItems.clear();
    selectedStorageItems.clear();
    // The toggles come before the grids, because UpdateContainerDisplay reads the category from
    // the active toggle. Swapped, it would filter by a toggle of the previous list.
    UpdateCategoryToggles();
    UpdateContainerDisplay();
    RefreshSelectionState();
}

// Rebuilds the row of category toggles: the old ones go back to the pool, then one is taken for
// "all" and one for each known category. It ends by switching the first toggle on, which filters
// the grids through the listener just added, so a caller gets a refilled display from this call
// alone.
void BackpackController::UpdateCategoryToggles()
{
    for (const auto &ref : activeCategoryToggles) {
        if (Platform::Toggle *toggle = ref.Get()) {
            // Listener and group are detached before the toggle is switched off, so a toggle on
            // its way to the pool neither filters the grids nor counts as the group's active one.
            toggle->onValueChanged.RemoveAllListeners();
            toggle->SetGroup(nullptr);
            toggle->SetIsOnWithoutNotify(false);
            _togglePool.Release(toggle->gameObject());
        }
    }
    activeCategoryToggles.clear();
    ScreenObject *container = categoryToggleContainer.Get();
    if (!container) {
        return;
    }
    QStringList labels{All()};
    labels += itemCategories;
    for (const QString &category : labels) {
        ScreenObject *object = _togglePool.Take(container);
        auto *toggle = object ? object->GetComponent<Platform::Toggle>() : nullptr;
        if (!toggle) {
            continue;
        }
        // The pool hands out the last released object first, so toggles released as A, B, C come
        // back as C, B, A. Moving each to the end restores the order of the labels.
        object->SetAsLastSibling();
        activeCategoryToggles.push_back(toggle->RefAs<Platform::Toggle>());
        toggle->onValueChanged.RemoveAllListeners();
        toggle->SetGroup(categoryToggleGroup.Get());
        if (auto *label = object->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes)) {
            label->SetText(category);
        }
        // The category is captured by value, as the loop variable is gone when the toggle is
        // pressed. Switching off is ignored: a change of category would otherwise filter twice,
        // once for the toggle that goes off.
        toggle->onValueChanged.AddListener([this, category](bool on) {
            if (on) {
                FilterItemsByCategory(category);
            }
        });
    }
    if (!activeCategoryToggles.empty()) {
        if (Platform::Toggle *first = activeCategoryToggles.front().Get()) {
            first->SetIsOn(true);
        }
    }
}

// The category is not stored anywhere; it is read back from the label of the active toggle. The
// label must therefore hold exactly the category text that UpdateCategoryToggles put there. With
// no group, no active toggle or no label the result is empty.
QString BackpackController::ActiveCategory() const
{
    Platform::ToggleGroup *group = categoryToggleGroup.Get();
    Platform::Toggle *active = group ? group->GetFirstActiveToggle() : nullptr;
    if (!active) {
        return {};
    }
    auto *label = active->gameObject()->GetComponentInChildren<Platform::RichTextLabel>(
        Platform::IncludeInactive::Yes);
    return label ? label->text() : QString();
}

void BackpackController::UpdateContainerDisplay()
{
    const QString category = ActiveCategory();
    if (!category.isEmpty()) {
        FilterItemsByCategory(category);
        return;
    }
    // Without an active category the grids keep their present buttons, and only selection, icons
    // and commands are brought up to date.
    RefreshSelectionState();
}

// Both comparisons are exact, and the order of backpackItems is kept. For the "all" label the
// category test is skipped, so that label works as a reserved name. The result shares the records
// with the list instead of copying them.
std::vector<BackpackController::ItemPtr> BackpackController::Filter(const QString &invType,
                                                                    const QString &category) const
{
    std::vector<ItemPtr> items;
    for (const ItemPtr &item : backpackItems) {
        if (item->invType == invType && (category == All() || item->classify == category)) {
            items.push_back(item);
        }
    }
    return items;
}

// Refills both grids, the one not on display included, so SwitchContainer finds its target filled.
// The selection is refreshed last, since its icons are set on the buttons created here.
void BackpackController::FilterItemsByCategory(const QString &category)
{
    UpdateItemDisplay(Filter(Backpack(), category), backpackItemContainer.Get());
    UpdateItemDisplay(Filter(Storage(), category), storageItemContainer.Get());
    RefreshSelectionState();
}

std::vector<BackpackController::ItemPtr>
BackpackController::GetCurrentFilteredItems(const QString &invType) const
{
    const QString category = ActiveCategory();
    // No active category counts as "all" here, so selecting everything still works before a toggle
    // is on.
    return Filter(invType, category.isEmpty() ? All() : category);
}

// Goes through the toggles instead of filtering directly, so the row and the grids agree: the
// toggle that is switched on filters through its listener. An unknown category switches the active
// toggle off and turns none on.
void BackpackController::SwitchToCategory(const QString &category)
{
    for (const auto &ref : activeCategoryToggles) {
        Platform::Toggle *toggle = ref.Get();
        if (!toggle) {
            continue;
        }
        auto *label = toggle->gameObject()->GetComponentInChildren<Platform::RichTextLabel>(
            Platform::IncludeInactive::Yes);
        if (label && label->text() == category) {
            toggle->SetIsOn(true);
        } else if (toggle->isOn()) {
            toggle->SetIsOn(false);
        }
    }
}

// Called by the two container buttons and by UpdateItemAmount, so a message about a stored item
// also brings the storage to the front. The button of the current container is made inactive, the
// other active.
void BackpackController::SwitchContainer(const QString &invType)
{
    if (invType == currentInvType) {
        return;
    }
    currentInvType = invType;
    if (Platform::Button *button = backpackButton.Get()) {
        button->SetInteractable(invType != Backpack());
    }
    if (Platform::Button *button = storageButton.Get()) {
        button->SetInteractable(invType != Storage());
    }
    UpdateContainerDisplay();
}

// Returns the shown buttons of one grid to the pool they came from. A container other than the
// backpack's is treated as the storage.
void BackpackController::ReleaseButtons(ScreenObject *container)
{
    // The first test matters when the backpack container is not set: a null argument would equal
    // it and be taken for the backpack.
    const bool isBackpack = container && container == backpackItemContainer.Get();
    auto &active = isBackpack ? activeBackpackButtons : activeStorageButtons;
    Pool &pool = isBackpack ? _backpackPool : _storagePool;
    for (const auto &ref : active) {
        pool.Release(ref.Get());
    }
    active.clear();
}

// Builds the text on a button and, as a side effect, removes the bound mark from the item's stored
// text; the BindIcon shows that state instead. A count is added only where the text does not end
// in one already.
QString BackpackController::ItemLabel(BackpackItem &item)
{
    item.text.remove(QStringLiteral("[绑]"));
    const QString label = AnsiToRichTextConverter::Convert(item.text);
    // With amount 5, "Gem x5" has the whole number 5 after its last x and stays as it is. "Box"
    // has nothing after the x, which is no number, so it becomes "Box x5".
    const int x = label.lastIndexOf(QLatin1Char('x'));
    if (x >= 0) {
        bool whole = false;
        (void)label.mid(x + 1).trimmed().toInt(&whole);
        if (whole) {
            return label;
        }
    }
    if (item.amount > 1) {
        return label + QStringLiteral(" x") + QString::number(item.amount);
    }
    return label;
}

// Finds one button width for all given items and the number of columns that fit. The longest label
// decides, measured on a hidden temporary label that gets the same style as the buttons.
BackpackController::Layout
BackpackController::CalculateOptimalLayout(const std::vector<ItemPtr> &items, float availableWidth)
{
    float textWidth = 0;
    {
        Platform::Engine::ConstructionScope scope;
        ScreenObject *temp = ScreenObject::Create(QStringLiteral("TempText"), gameObject());
        temp->SetActive(false);
        auto *label = temp->AddComponent<Platform::RichTextLabel>();
        StyleLabel(*label);
        for (const ItemPtr &item : items) {
            label->SetText(ItemLabel(*item));
            // Adds 150 to the text's own width, so a label of 90 asks for a button of 240.
            textWidth = std::max(textWidth, float(label->GetPreferredValues(0).width()) + 150);
        }
        // Removed at once, so no measuring label is left under the panel after the call.
        Platform::Engine::Current().DestroyImmediate(temp);
    }
    Layout layout;
    layout.buttonWidth = std::max(textWidth, minButtonWidth);
    const float usable = availableWidth - 2 * containerPadding;
    // With 1000 available, a padding of 10 and buttons of 240, 980 is usable and 4 columns fit. A
    // container narrower than one button still gets one column.
    layout.columns = std::max(1, int(std::floor(usable / layout.buttonWidth)));
    const float spread = layout.columns >= 2 ? (usable - layout.buttonWidth * layout.columns)
                                                   / float(layout.columns - 1)
                                             : 0;
    LogUtils::LogFormat(QStringLiteral("Layout: available {0}, text {1}, button {2}, "
                                       "columns {3}, spread spacing {4}"),
                        availableWidth,
                        textWidth,
                        layout.buttonWidth,
                        layout.columns,
                        spread);
    return layout;
}

// Refills one grid: old buttons go to the pool, the layout is computed for the new items, then
// each item takes a button. The release comes first so that the same buttons can be reused, and an
// empty list simply leaves the grid cleared.
void BackpackController::UpdateItemDisplay(const std::vector<ItemPtr> &items,
                                           ScreenObject *container)
{
    if (!container) {
        return;
    }
    ReleaseButtons(container);
    if (items.empty()) {
        return;
    }
    const bool isBackpack = container == backpackItemContainer.Get();
    auto &active = isBackpack ? activeBackpackButtons : activeStorageButtons;
    Pool &pool = isBackpack ? _backpackPool : _storagePool;
    const Layout layout
        = CalculateOptimalLayout(items, float(Platform::RectUtility::Size(container).width()));

    auto *grid = container->GetComponent<Platform::GridLayoutGroup>();
    if (!grid) {
        grid = container->AddComponent<Platform::GridLayoutGroup>();
    }
    const double padding = int(containerPadding);
    grid->padding = {padding, padding, padding, padding};
    grid->spacing = QSizeF(spacing, spacing);
    grid->cellSize = QSizeF(layout.buttonWidth, buttonHeight);
    grid->startCorner = Platform::GridLayoutGroup::Corner::UpperLeft;
    grid->startAxis = Platform::GridLayoutGroup::Axis::Horizontal;
    grid->childAlignment = Platform::TextAnchor::UpperLeft;
    // The column count is fixed to the computed one, so the grid breaks its rows where
    // CalculateOptimalLayout assumed.
    grid->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = layout.columns;

    for (int i = 0; i < int(items.size()); ++i) {
        BackpackItem &item = *items[i];
        const ItemSelection &selection
            = item.invType == Backpack() ? selectedBackpackItems : selectedStorageItems;
        ScreenObject *button = pool.Take(container);
        if (!button) {
            continue;
        }
        // Reused buttons come out of the pool in reverse order and stay children of the container,
        // so the place has to be set for the grid to follow the list.
        button->SetSiblingIndex(i);
        // A path of its own for each item (a name may not hold the path separator).
        button->SetName(QStringLiteral("Item ")
                        + QString(item.uniqueId).replace(QLatin1Char('/'), QLatin1Char('_')));
        active.push_back(button->Ref());
        if (auto *click = button->GetComponent<Platform::Button>()) {
            // A pooled button still has the click listener of its former item. It has to go before
            // WireGestures adds the new one, or a click would reach both.
            click->onClick.RemoveAllListeners();
        }
        if (auto *label = button->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes)) {
            StyleLabel(*label);
            label->SetHorizontalAlignment(Platform::RichTextLabel::HorizontalAlignment::Left);
            label->SetMargins({10, 5, 10, 5});
            label->SetText(ItemLabel(item));
        }
        SetChildActive(button, "BindIcon", item.bind == 1);
        SetChildActive(button, "SelectedIcon", selection.count(item.uniqueId) > 0);
        WireGestures(button, items[i]);
        auto *holder = button->GetComponent<UniqueIdHolder>();
        if (!holder) {
            holder = button->AddComponent<UniqueIdHolder>();
        }
        // Links the button to its item by id. UpdateItemSelectionDisplay uses it to set the icons
        // without a refill.
        holder->UniqueId = item.uniqueId;
    }
    Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(container);
}

// Makes the shown container's selection follow its select-all toggle: on selects the items of the
// current category, off selects none. Items picked one by one are therefore dropped by a refresh
// while the toggle is off. Without a toggle the selection is left alone.
void BackpackController::SyncSelectAll()
{
    const bool backpack = currentInvType == Backpack();
    Platform::Toggle *toggle
        = backpack ? backpackSelectAllToggle.Get() : storageSelectAllToggle.Get();
    // An inventory type that is neither of the two would pick the storage toggle above, so it is
    // turned away here.
    if (!toggle || (currentInvType != Backpack() && currentInvType != Storage())) {
        return;
    }
    auto &selection = backpack ? selectedBackpackItems : selectedStorageItems;
    selection.clear();
    if (toggle->isOn()) {
        for (const ItemPtr &item : GetCurrentFilteredItems(currentInvType)) {
            selection[item->uniqueId] = item;
        }
    }
}

// The order matters: the selection is settled first, then the icons and the command buttons are
// derived from it. Both grids are updated, although only the shown container's selection can
// change here.
void BackpackController::RefreshSelectionState()
{
    SyncSelectAll();
    UpdateItemSelectionDisplay(backpackItemContainer.Get(), selectedBackpackItems);
    UpdateItemSelectionDisplay(storageItemContainer.Get(), selectedStorageItems);
    UpdateCommandButtonsForSelection();
}

// Applies a message about one item: an amount of 0 or less removes it, a known id is updated and
// an unknown id is added. Before that it switches to the item's container, and afterwards it
// filters again, so the grid shows the change. Errors in the message are logged and do not reach
// the caller.
void BackpackController::UpdateItemAmount(const QString &jsonData)
{
    if (jsonData.isEmpty()) {
        LogUtils::LogError(QStringLiteral("UpdateItemAmount: jsonData is null or empty"));
        return;
    }
    try {
        const QJsonObject root = ParseObject(jsonData);
        const QJsonValue dataValue = root.value(QStringLiteral("data"));
        if (!dataValue.isObject()) {
            LogUtils::LogError(QStringLiteral("UpdateItemAmount: Invalid JSON structure"));
            return;
        }
        const QJsonObject data = dataValue.toObject();
        const QString uniqueId = IdText(data.value(QStringLiteral("unique_id")));
        // An amount that is absent or no whole number reads as 0 and so takes the removal branch
        // below.
        const qint32 amount = data.value(QStringLiteral("amount")).toInt(0);
        const QString invType = data.value(QStringLiteral("inv_type")).toString();
        const QString classify = data.value(QStringLiteral("classify")).toString();
        // These three are needed for an amount of 0 as well; a message with only the id and the
        // amount is rejected.
        if (uniqueId.isEmpty() || invType.isEmpty() || classify.isEmpty()) {
            LogUtils::LogError(QStringLiteral("UpdateItemAmount: Missing required fields"));
            return;
        }
        SwitchContainer(invType);
        const auto found
            = std::find_if(backpackItems.begin(), backpackItems.end(), [&](const ItemPtr &item) {
                  return item->uniqueId == uniqueId;
              });
        if (amount <= 0) {
            if (found != backpackItems.end()) {
                backpackItems.erase(found);
                // The id can be in either selection, and erasing an absent one does nothing. A
                // record left there would still get commands although the item is gone.
                selectedBackpackItems.erase(uniqueId);
                selectedStorageItems.erase(uniqueId);
                if (ScreenObject *panel = commandButtonsPanel.Get();
                    panel && selectedBackpackItems.empty() && selectedStorageItems.empty()) {
                    panel->SetActive(false);
                }
            }
        } else if (found != backpackItems.end()) {
            // The record is changed in place, not replaced. Selections, button listeners and an
            // open quantity dialog hold the same pointer and see the new amount at once.
            BackpackItem &item = **found;
            item.amount = amount;
            item.classify = classify;
            item.invType = invType;
            // The fields from here on are optional: one that is not sent keeps its old value,
            // whereas amount, category and container are always overwritten.
            if (data.contains(QStringLiteral("text"))) {
                item.text = data.value(QStringLiteral("text")).toString();
            }
            if (data.contains(QStringLiteral("bind"))) {
                item.bind = data.value(QStringLiteral("bind")).toInt();
            }
            if (data.contains(QStringLiteral("cmd"))) {
                item.cmd = data.value(QStringLiteral("cmd")).toString();
            }
            if (data.contains(QStringLiteral("cmds"))) {
                item.cmds = Commands(data.value(QStringLiteral("cmds")));
            }
        } else if (int(backpackItems.size()) >= MAX_ITEMS) {
            // Reported once until InitializeWithData resets the flag, as each further new item
            // would repeat the warning. Items already in the list are still updated when it is
            // full.
            if (!_reportedFull) {
                _reportedFull = true;
                LogUtils::LogWarning(QStringLiteral("[BackpackController] Already %1 items; new "
                                                    "ones are not added (first: %2)")
                                         .arg(MAX_ITEMS)
                                         .arg(uniqueId));
            }
            return;
        } else {
            auto item = std::make_shared<BackpackItem>();
            item->uniqueId = uniqueId;
            item->text
                = data.value(QStringLiteral("text")).toString(QStringLiteral("Unknown Item"));
            item->invType = invType;
            item->amount = amount;
            item->classify = classify;
            item->bind = data.value(QStringLiteral("bind")).toInt(0);
            item->cmd = data.value(QStringLiteral("cmd")).toString();
            item->cmds = Commands(data.value(QStringLiteral("cmds")));
            backpackItems.push_back(item);
            // The row is rebuilt only for a category not seen before, because a rebuild moves the
            // player back to the first toggle.
            if (!itemCategories.contains(classify)) {
                itemCategories << classify;
                // Rebuilding the row turns "全部" on, which re-filters.
                UpdateCategoryToggles();
            }
        }
        const QString category = ActiveCategory();
        if (!category.isEmpty()) {
            FilterItemsByCategory(category);
        }
        LogUtils::Log(QStringLiteral("Item updated: ") + uniqueId + QStringLiteral(" in ") + invType
                      + QStringLiteral(", category ") + classify);
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error updating item amounts: ")
                           + QString::fromUtf8(ex.what()) + QStringLiteral("\nStack trace: "));
    }
}

void BackpackController::AddInfoText(const QString &text)
{
    log.Add(text);
}

void BackpackController::Update()
{
    (void)log.Update(*this);
}

// Every type other than the backpack's maps to the storage, here and in ContainerFor, so the two
// agree on where an item belongs.
ItemSelection &BackpackController::SelectionFor(const QString &invType)
{
    return invType == Backpack() ? selectedBackpackItems : selectedStorageItems;
}

ScreenObject *BackpackController::ContainerFor(const QString &invType) const
{
    return invType == Backpack() ? backpackItemContainer.Get() : storageItemContainer.Get();
}

void BackpackController::ExecuteCommand(const QString &cmd)
{
    // Items may come without a command. Callers such as HandleUseCommand pass theirs on unchecked
    // and rely on this test.
    if (cmd.isEmpty()) {
        return;
    }
    LogUtils::Log(QStringLiteral("Executing command: ") + cmd);
    Manager::SocketManager::SendCommand(cmd);
}

// Returns the item's exchange command or null. The pointer leads into item.cmds, so it is valid
// only until that list is replaced, which UpdateItemAmount can do.
const ItemCommand *BackpackController::ExchangeAction(const BackpackItem &item)
{
    for (const ItemCommand &command : item.cmds) {
        if (command.text == QString::fromUtf8(EXCHANGE_ACTION)) {
            // The first entry with the matching text decides: if its command is empty, the item
            // counts as not exchangeable and later entries are not looked at.
            return command.cmd.isEmpty() ? nullptr : &command;
        }
    }
    return nullptr;
}

void BackpackController::HideCommandButtons()
{
    if (ScreenObject *panel = commandButtonsPanel.Get()) {
        panel->SetActive(false);
    }
    SetShown(useButton, false);
    SetShown(dropButton, false);
    SetShown(exchangeButton, false);
}

// Toggles one item in its selection and shows the commands that now apply. The icon may be null;
// the selection changes all the same.
void BackpackController::OnItemButtonClicked(const ItemPtr &item, Platform::Image *selectedIcon)
{
    // A release that ends a scroll or a drag can arrive like a tap, so taps are ignored until the
    // settle tasks have cleared these flags.
    if (!item || isScrolling || isDragging) {
        return;
    }
    LogUtils::Log(QStringLiteral("Item clicked: ") + item->text);
    ItemSelection &selection = SelectionFor(item->invType);
    ItemPtr focus = item;
    if (selection.contains(item->uniqueId)) {
        selection.erase(item->uniqueId);
        if (selectedIcon) {
            selectedIcon->gameObject()->SetActive(false);
        }
        if (selection.empty()) {
            if (ScreenObject *panel = commandButtonsPanel.Get()) {
                panel->SetActive(false);
            }
            return;
        }
        // The tapped item is no longer selected, so the commands have to be taken from one that
        // still is.
        focus = selection.Last();
    } else {
        selection[item->uniqueId] = item;
        if (selectedIcon) {
            selectedIcon->gameObject()->SetActive(true);
        }
    }
    UpdateCommandButtons(focus);
}

// Shows the commands after a tap. With exactly one item selected the given item decides which
// buttons appear; with more, use and drop are hidden, since they act on a single item.
void BackpackController::UpdateCommandButtons(const ItemPtr &item)
{
    const int total = TotalSelected();
    if (total == 0) {
        HideCommandButtons();
        return;
    }
    if (ScreenObject *panel = commandButtonsPanel.Get()) {
        panel->SetActive(true);
    }
    if (total == 1) {
        ShowItemCommands(item);
    } else {
        SetShown(useButton, false);
        SetShown(dropButton, false);
        if (item && ExchangeAction(*item)) {
            SetShown(exchangeButton, true);
            Bind(exchangeButton, [this] { ExecuteExchangeCommands(); });
        }
    }
    LogUtils::LogFormat(QStringLiteral("Total selected items: {0}"), total);
}

// The variant for changes that have no tapped item, such as select-all or a refresh. It finds the
// item itself or, with several selected, looks at all of them.
void BackpackController::UpdateCommandButtonsForSelection()
{
    const int total = TotalSelected();
    if (total == 0) {
        HideCommandButtons();
        return;
    }
    if (ScreenObject *panel = commandButtonsPanel.Get()) {
        panel->SetActive(true);
    }
    if (total == 1) {
        // The single item is in one of the two selections; an empty backpack selection means that
        // it is in the storage one.
        ShowItemCommands(selectedBackpackItems.empty() ? selectedStorageItems.Last()
                                                       : selectedBackpackItems.Last());
        return;
    }
    SetShown(useButton, false);
    SetShown(dropButton, false);
    bool all = true;
    for (const ItemSelection *selection : {&selectedBackpackItems, &selectedStorageItems}) {
        for (const auto &[id, item] : *selection) {
            all = all && item && ExchangeAction(*item);
        }
    }
    // Exchange is offered only if every selected item has the command: of three items with one
    // lacking it, none can be exchanged together.
    SetShown(exchangeButton, all);
    if (all) {
        Bind(exchangeButton, [this] { ExecuteExchangeCommands(); });
    }
}

// Translates the item's action list into the three fixed buttons. Actions with other texts are
// skipped, and if none matches, the panel is hidden. If two entries name the same action, the
// later one wins, as Bind replaces the earlier listener.
void BackpackController::ShowItemCommands(const ItemPtr &item)
{
    if (!item || item->cmds.empty()) {
        if (ScreenObject *panel = commandButtonsPanel.Get()) {
            panel->SetActive(false);
        }
        return;
    }
    SetShown(useButton, false);
    SetShown(dropButton, false);
    SetShown(exchangeButton, false);
    bool any = false;
    for (const ItemCommand &action : item->cmds) {
        if (action.text == QString::fromUtf8(USE_ACTION)) {
            // A use action without its own command falls back to the item's general one. That
            // command is complete, so HandleUseCommand sends it as it is and asks for no count,
            // even for a stack of 5.
            const bool isUse = action.cmd.isEmpty();
            const QString cmd = isUse ? item->cmd : action.cmd;
            SetShown(useButton, true);
            // The listener holds the item by shared pointer, so the record lives on even if the
            // list is replaced before the press.
            Bind(useButton, [this, item, cmd, isUse] { HandleUseCommand(item, cmd, isUse); });
            any = true;
        } else if (action.text == QString::fromUtf8(DROP_ACTION) && !action.cmd.isEmpty()) {
            const QString cmd = action.cmd;
            SetShown(dropButton, true);
            Bind(dropButton, [this, item, cmd] { HandleDropCommand(item, cmd); });
            any = true;
        } else if (action.text == QString::fromUtf8(EXCHANGE_ACTION) && !action.cmd.isEmpty()) {
            const QString cmd = action.cmd;
            SetShown(exchangeButton, true);
            Bind(exchangeButton, [this, item, cmd] { HandleExchangeCommand(item, cmd); });
            any = true;
        }
    }
    if (ScreenObject *panel = commandButtonsPanel.Get()) {
        panel->SetActive(any);
    }
}

void BackpackController::HandleUseCommand(const ItemPtr &item, const QString &cmd, bool isUse)
{
    // A single item needs no count, so its command goes out directly. For a stack with its own use
    // command the dialog builds the line instead, and cmd is not used.
    if (isUse || item->amount == 1) {
        ExecuteCommand(cmd);
    } else {
        ShowBatchUseDialog(item);
    }
}

void BackpackController::HandleDropCommand(const ItemPtr &item, const QString &cmd)
{
    // One item is dropped without asking; for a stack the dialog asks how many.
    if (item->amount == 1) {
        ExecuteCommand(cmd);
    } else {
        ShowBatchDropDialog(item);
    }
}

void BackpackController::HandleExchangeCommand(const ItemPtr &item, const QString &cmd)
{
    // The count is asked for only when this item is the whole selection. With more items selected
    // the command goes out without a count.
    if (TotalSelected() == 1 && item->amount > 1) {
        ShowBatchExchangeDialog(item);
    } else {
        ExecuteCommand(cmd);
    }
}

void BackpackController::ExecuteExchangeCommands()
{
    // The total is taken and the items are copied before the first command, so the loop works on a
    // fixed list and the selections can be cleared afterwards.
    const int total = TotalSelected();
    std::vector<ItemPtr> items = selectedBackpackItems.Items();
    const std::vector<ItemPtr> stored = selectedStorageItems.Items();
    items.insert(items.end(), stored.begin(), stored.end());
    for (const ItemPtr &item : items) {
        // Items without an exchange command are passed over, and the rest are still sent, those
        // from the backpack first.
        const ItemCommand *exchange = item ? ExchangeAction(*item) : nullptr;
        if (!exchange) {
            continue;
        }
        if (total == 1 && item->amount > 1) {
            ShowBatchExchangeDialog(item);
        } else {
            ExecuteCommand(exchange->cmd);
        }
    }
    selectedBackpackItems.clear();
    selectedStorageItems.clear();
    UpdateContainerDisplay();
}

void BackpackController::ShowBatchUseDialog(const ItemPtr &item)
{
    ShowBatchDialog(item, Dialog::Use);
}

void BackpackController::ShowBatchDropDialog(const ItemPtr &item)
{
    ShowBatchDialog(item, Dialog::Drop);
}

void BackpackController::ShowBatchExchangeDialog(const ItemPtr &item)
{
    ShowBatchDialog(item, Dialog::Exchange);
}

// Fills the quick dialog for one of the three actions. An open dialog is reused under its key,
// otherwise a new one is opened; then the text and the buttons are set. If there is no dialog to
// fill, the action is dropped with a log line.
void BackpackController::ShowBatchDialog(const ItemPtr &item, Dialog dialog)
{
    if (!item) {
        return;
    }
    const QString key = QString::fromUtf8(QUICK_DIALOG_KEY);
    ScreenObject *popup = nullptr;
    if (PopupManger *popups = PopupManger::Instance(); popups && popups->IsPopupOpen(key)) {
        popup = popups->GetPopupByKey(key);
    } else {
        LogUtils::LogError(QStringLiteral("Cannot find dialog with key: ") + quickTipKey);
        if (MainPlay *play = MainPlay::Instance()) {
            popup = play->OpenPopupInCoverPlan(key);
        }
    }
    auto *controller = popup ? popup->GetComponentInChildren<DialogPrefabController>(
                           Platform::IncludeInactive::Yes)
                             : nullptr;
    if (!controller) {
        LogUtils::LogError(QStringLiteral("Dialog ") + key
                           + QStringLiteral(" has no DialogPrefabController; action dropped."));
        return;
    }
    QString exchangeCmd;
    if (dialog == Dialog::Exchange) {
        const ItemCommand *exchange = ExchangeAction(*item);
        if (!exchange) {
            return;
        }
        // Copied, because the dialog stays open while messages may replace the item's command
        // list, and a pointer into it would then dangle.
        exchangeCmd = exchange->cmd;
    }

    const QString name = AnsiToRichTextConverter::Convert(item->text);
    const QString id = item->uniqueId;
    // Each count button sends its line and closes; a count that is no number leaves it open.
    const auto counted = [item](std::function<QString(int)> line) {
        return [item, line](const QString &input) {
            // The amount is read when the button is pressed, not when the dialog opens. If a stack
            // of 10 has shrunk to 4 meanwhile, an input of 8 sends 4.
            if (const std::optional<int> count = Count(input, item->amount)) {
                ExecuteCommand(line(*count));
                CloseQuickDialog();
            }
        };
    };
    const auto cancel = [](const QString &) { CloseQuickDialog(); };
    std::vector<DialogPrefabController::ButtonData> buttons;
    QString text;
    switch (dialog) {
    case Dialog::Use:
        text = QStringLiteral("请输入要使用的%1数量（1-%2）：").arg(name).arg(item->amount);
        // Ignores the input field: the count is fixed at 1, so this button works with the field
        // left empty.
        buttons.push_back({QStringLiteral("使用一个"), QString(), [id](const QString &) {
                               ExecuteCommand(QStringLiteral("use 1 ") + id);
                               CloseQuickDialog();
                           }});
        // For id 42 and a stack of 10, an input of 3 sends "use 3 42" and one of 25 sends "use 10
        // 42".
        buttons.push_back({QStringLiteral("批量使用"), QString(), counted([id](int count) {
                               return QStringLiteral("use %1 %2").arg(count).arg(id);
                           })});
        break;
    case Dialog::Drop:
        text = QStringLiteral("请输入要丢弃的%1数量（1-%2）：").arg(name).arg(item->amount);
        buttons.push_back({QStringLiteral("批量丢弃"), QString(), counted([id](int count) {
                               return QStringLiteral("drop %1 %2").arg(count).arg(id);
                           })});
        break;
    case Dialog::Exchange:
        text = QStringLiteral("请输入要交换的%1数量（1-%2）：").arg(name).arg(item->amount);
        buttons.push_back({QStringLiteral("批量交换"), QString(), counted([exchangeCmd](int count) {
                               // Here the count goes last, after the item's own exchange command,
                               // while use and drop put it before the id.
                               return QStringLiteral("%1 %2").arg(exchangeCmd).arg(count);
                           })});
        break;
    }
    buttons.push_back({QStringLiteral("取消"), QString(), cancel});
    controller->SetContent(text, buttons, true, QStringLiteral("输入数量..."));
}

// Selects what the current category shows, not the whole container. Earlier picks from other
// categories are dropped by the clear. Only the icons are updated here; the toggle handlers
// refresh the command buttons afterwards.
void BackpackController::SelectAllItems(const QString &invType)
{
    ItemSelection &selection = SelectionFor(invType);
    selection.clear();
    for (const ItemPtr &item : GetCurrentFilteredItems(invType)) {
        selection[item->uniqueId] = item;
    }
    UpdateItemSelectionDisplay(ContainerFor(invType), selection);
}

void BackpackController::DeselectAllItems(const QString &invType)
{
    ItemSelection &selection = SelectionFor(invType);
    selection.clear();
    UpdateItemSelectionDisplay(ContainerFor(invType), selection);
}

void BackpackController::SelectAllBackpackItems()
{
    SelectAllItems(Backpack());
}

void BackpackController::DeselectAllBackpackItems()
{
    DeselectAllItems(Backpack());
}

// This toggle acts on the backpack whichever container is shown; the other two handlers each serve
// one container.
void BackpackController::OnSelectAllToggleChanged(bool isOn)
{
    if (isOn) {
        SelectAllBackpackItems();
    } else {
        DeselectAllBackpackItems();
    }
    UpdateCommandButtonsForSelection();
}

void BackpackController::OnBackpackSelectAllToggleChanged(bool isOn)
{
    if (isOn) {
        SelectAllItems(Backpack());
    } else {
        DeselectAllItems(Backpack());
    }
    UpdateCommandButtonsForSelection();
}

void BackpackController::OnStorageSelectAllToggleChanged(bool isOn)
{
    if (isOn) {
        SelectAllItems(Storage());
    } else {
        DeselectAllItems(Storage());
    }
    UpdateCommandButtonsForSelection();
}

// Sets the icons on the existing buttons by comparing ids, so a change of selection needs no
// refill. Children without a button or an id are left alone; pooled buttons are still children and
// are set too, which UpdateItemDisplay overwrites when it reuses them.
void BackpackController::UpdateItemSelectionDisplay(ScreenObject *container,
                                                    const ItemSelection &selectedItems)
{
    if (!container) {
        return;
    }
    for (const auto &child : container->Children()) {
        auto *holder = child->GetComponent<UniqueIdHolder>();
        if (child->GetComponent<Platform::Button>() && holder && !holder->UniqueId.isEmpty()) {
            SetChildActive(child.get(), "SelectedIcon", selectedItems.contains(holder->UniqueId));
        }
    }
}

void BackpackController::ClearSelection()
{
    selectedBackpackItems.clear();
    selectedStorageItems.clear();
    UpdateContainerDisplay();
}

// Shows the commands of an item without selecting it; ShowItemCommands hides the panel again if
// there is nothing to offer.
void BackpackController::OnItemClicked(const ItemPtr &item)
{
    if (ScreenObject *panel = commandButtonsPanel.Get()) {
        panel->SetActive(true);
    }
    ShowItemCommands(item);
}

// Connects the gestures of one button to one item. The caller has to remove the old click
// listeners first; those of the trigger are removed here. The listeners hold the panel, the button
// and the icon weakly, since each can be destroyed while the others remain.
void BackpackController::WireGestures(ScreenObject *button, const ItemPtr &item)
{
    Platform::WeakRef<BackpackController> self = RefAs<BackpackController>();
    ScreenObject *iconObject = button->FindInDescendants(QStringLiteral("SelectedIcon"));
    Platform::Image *image = iconObject ? iconObject->GetComponent<Platform::Image>() : nullptr;
    const Platform::WeakRef<Platform::Image> icon
        = image ? image->RefAs<Platform::Image>() : Platform::WeakRef<Platform::Image>();
    if (auto *click = button->GetComponent<Platform::Button>()) {
        // A tap is read from the release; the click that follows it is the same tap. A click
        // without a release (a screen reader's activation) is a tap of its own.
        click->onClick.AddListener([self, item, icon] {
            BackpackController *panel = self.Get();
            if (panel && qint64(Platform::Engine::Current().frameCount()) != panel->_releaseFrame) {
                panel->OnItemButtonClicked(item, icon.Get());
            }
        });
    }
    auto *trigger = button->GetComponent<Platform::EventTrigger>();
    if (!trigger) {
        trigger = button->AddComponent<Platform::EventTrigger>();
    }
    for (auto *entry : {&trigger->pointerDown,
                        &trigger->pointerUp,
                        &trigger->pointerClick,
                        &trigger->pointerEnter,
                        &trigger->pointerExit,
                        &trigger->initializePotentialDrag,
                        &trigger->beginDrag,
                        &trigger->drag,
                        &trigger->endDrag,
                        &trigger->scroll}) {
        // A pooled button keeps its trigger and the listeners of its former item, so every entry
        // is emptied, also those that get no listener below.
        entry->RemoveAllListeners();
    }
    const Platform::WeakRef<ScreenObject> object = button->Ref();
    trigger->pointerDown.AddListener([self, item](Platform::PointerEventData &) {
        if (BackpackController *panel = self.Get()) {
            panel->OnItemPressed(item);
        }
    });
    trigger->pointerUp.AddListener([self, item, icon](Platform::PointerEventData &) {
        if (BackpackController *panel = self.Get()) {
            panel->OnItemReleased(item, icon.Get());
        }
    });
    trigger->beginDrag.AddListener([self, object](Platform::PointerEventData &e) {
        if (BackpackController *panel = self.Get()) {
            // Set before the event is passed on, so a release or a long press during the drag no
            // longer counts for the item.
            panel->isDragging = true;
        }
        Forward<Platform::IBeginDragHandler>(object.Get(), [&e](auto &h) { h.OnBeginDrag(e); });
    });
    trigger->endDrag.AddListener([self, object](Platform::PointerEventData &e) {
        if (BackpackController *panel = self.Get()) {
            // A settle left from the drag before would clear isDragging too early for this one.
            panel->_dragTask.Stop();
            panel->_dragTask = panel->StartTask(panel->SettleDrag());
        }
        Forward<Platform::IEndDragHandler>(object.Get(), [&e](auto &h) { h.OnEndDrag(e); });
    });
    trigger->pointerExit.AddListener([self](Platform::PointerEventData &) {
        if (BackpackController *panel = self.Get()) {
            // Leaving the button cancels the long press but not the tap; a quick release
            // afterwards is still judged by OnItemReleased.
            panel->isLongPressing = false;
        }
    });
    trigger->initializePotentialDrag.AddListener([object](Platform::PointerEventData &e) {
        Forward<Platform::IInitializePotentialDragHandler>(object.Get(), [&e](auto &h) {
            h.OnInitializePotentialDrag(e);
        });
    });
    trigger->drag.AddListener([object](Platform::PointerEventData &e) {
        Forward<Platform::IDragHandler>(object.Get(), [&e](auto &h) { h.OnDrag(e); });
    });
    trigger->scroll.AddListener([object](Platform::PointerEventData &e) {
        Forward<Platform::IScrollHandler>(object.Get(), [&e](auto &h) { h.OnScroll(e); });
    });
}

void BackpackController::OnItemPressed(const ItemPtr &item)
{
    // The flag is what LongPress looks at when its wait is over; a release, or leaving the button,
    // clears it in between.
    isLongPressing = true;
    pressStartTime = float(Platform::Engine::Current().time());
    // One hold at a time: an earlier press that was released cannot fire for this one.
    _longPressTask.Stop();
    _longPressTask = StartTask(LongPress(item));
}

void BackpackController::OnItemReleased(const ItemPtr &item, Platform::Image *selectedIcon)
{
    isLongPressing = false;
    // Recorded before the drag test, so the click that follows the release of a drag in the same
    // frame is ignored as well.
    _releaseFrame = qint64(Platform::Engine::Current().frameCount());
    if (isDragging) {
        return;
    }
    // Tap and hold share one threshold. With longPressTime at 0.5, a release after 0.3 s is a tap;
    // one after 0.7 s does nothing more, as LongPress has had its turn by then.
    if (float(Platform::Engine::Current().time()) - pressStartTime < longPressTime) {
        OnItemButtonClicked(item, selectedIcon);
    }
}

// Takes the item by value, because the task outlives the call that started it and its record must
// stay alive over the wait.
Platform::FrameTask BackpackController::LongPress(ItemPtr item)
{
    co_await Platform::WaitSeconds{longPressTime};
    // The state is tested after the wait, not before it, since a release, a scroll or a drag may
    // have come meanwhile. An item without a command ignores the hold.
    if (isLongPressing && !isScrolling && !isDragging && !item->cmd.isEmpty()) {
        LogUtils::Log(QStringLiteral("Long press detected, executing command: ") + item->cmd);
        ExecuteCommand(item->cmd);
        isLongPressing = false;
    }
}

Platform::FrameTask BackpackController::SettleDrag()
{
    // The flag stays up a little longer than the drag, so a release arriving just after its end is
    // not taken for a tap.
    co_await Platform::WaitSeconds{DRAG_SETTLE_SECONDS};
    isDragging = false;
}

Platform::FrameTask BackpackController::SettleScroll()
{
    co_await Platform::WaitSeconds{SCROLL_SETTLE_SECONDS};
    isScrolling = false;
}

void BackpackController::OnScroll(QPointF value)
{
    Q_UNUSED(value);
    isScrolling = true;
    // The pending hold, the log's own move to its newest line and the last settle end here; a
    // drag's settle is left to run, or taps would stay ignored until the next drag.
    _longPressTask.Stop();
    log.scrollTask().Stop();
    _scrollTask.Stop();
    // Each call starts the delay anew, so isScrolling falls only once SCROLL_SETTLE_SECONDS have
    // passed without another scroll event.
    _scrollTask = StartTask(SettleScroll());
}

// Reports the selections by id, in the order of their iteration, next to the container on display
// and the number of items.
void BackpackController::Describe(QJsonObject &out) const
{
    QJsonArray backpack;
    for (const auto &[id, item] : selectedBackpackItems) {
        backpack.append(id);
    }
    QJsonArray storage;
    for (const auto &[id, item] : selectedStorageItems) {
        storage.append(id);
    }
    out.insert(QStringLiteral("selectedBackpack"), backpack);
    out.insert(QStringLiteral("selectedStorage"), storage);
    out.insert(QStringLiteral("currentInvType"), currentInvType);
    out.insert(QStringLiteral("items"), int(backpackItems.size()));
}
