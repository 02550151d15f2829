#include "panels/BackpackController.h"

#include "launcher/LogUtils.h"
#include "panels/UniqueIdHolder.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "text/AnsiToRichTextConverter.h"

#include <algorithm>
#include <cmath>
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
    if (value.isUndefined()) {
        throw std::runtime_error(std::string("missing field ") + name);
    }
    return value;
}

// The unique id comes as text or as a number.
QString IdText(const QJsonValue &value)
{
    if (value.isDouble()) {
        return QString::number(qint64(value.toDouble()));
    }
    return value.toString();
}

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
    if (ScreenObject *child = button->FindInDescendants(QLatin1String(name))) {
        child->SetActive(active);
    }
}

void StyleLabel(Platform::RichTextLabel &label)
{
    label.SetFontSize(BackpackController::TEXT_FONT_SIZE);
    label.SetEnableWordWrapping(false);
    label.SetOverflowMode(Platform::RichTextLabel::Overflow::Overflow);
}

} // namespace

ScreenObject *BackpackController::Pool::Take(ScreenObject *parent)
{
    ScreenObject *object = nullptr;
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

void BackpackController::Pool::Release(ScreenObject *object)
{
    if (!object) {
        return;
    }
    const auto same
        = [object](const Platform::WeakRef<ScreenObject> &ref) { return ref.Get() == object; };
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
    _backpackPool.prefab = backpackItemButtonPrefab;
    _storagePool.prefab = storageItemButtonPrefab;
    _togglePool.prefab = togglePrefab;
    _backpackPool.free.reserve(20);
    _storagePool.free.reserve(20);
    _togglePool.free.reserve(10);
    ReleaseButtons(backpackItemContainer.Get());
    ReleaseButtons(storageItemContainer.Get());
    if (Platform::Button *button = backpackButton.Get()) {
        button->SetInteractable(false);
        button->onClick.AddListener([this] { SwitchContainer(Backpack()); });
    }
    if (Platform::Button *button = storageButton.Get()) {
        button->onClick.AddListener([this] { SwitchContainer(Storage()); });
    }
    for (auto *toggle : {backpackSelectAllToggle.Get(), storageSelectAllToggle.Get()}) {
        if (toggle) {
            toggle->SetIsOnWithoutNotify(false);
            toggle->onValueChanged.AddListener([this](bool) { RefreshSelectionState(); });
        }
    }
}

void BackpackController::OnDestroy()
{
    activeBackpackButtons.clear();
    activeStorageButtons.clear();
    activeCategoryToggles.clear();
}

void BackpackController::InitializeWithData(const QString &jsonData)
{
    try {
        const QJsonObject root = ParseObject(jsonData);
        const QJsonArray context = root.value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("context"))
                                       .toArray();
        backpackItems.clear();
        itemCategories.clear();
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
    UpdateCategoryToggles();
    UpdateContainerDisplay();
    RefreshSelectionState();
}

void BackpackController::UpdateCategoryToggles()
{
    for (const auto &ref : activeCategoryToggles) {
        if (Platform::Toggle *toggle = ref.Get()) {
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
        object->SetAsLastSibling();
        activeCategoryToggles.push_back(toggle->RefAs<Platform::Toggle>());
        toggle->onValueChanged.RemoveAllListeners();
        toggle->SetGroup(categoryToggleGroup.Get());
        if (auto *label = object->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes)) {
            label->SetText(category);
        }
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
    RefreshSelectionState();
}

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
    return Filter(invType, category.isEmpty() ? All() : category);
}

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

void BackpackController::ReleaseButtons(ScreenObject *container)
{
    const bool isBackpack = container && container == backpackItemContainer.Get();
    auto &active = isBackpack ? activeBackpackButtons : activeStorageButtons;
    Pool &pool = isBackpack ? _backpackPool : _storagePool;
    for (const auto &ref : active) {
        pool.Release(ref.Get());
    }
    active.clear();
}

QString BackpackController::ItemLabel(BackpackItem &item)
{
    item.text.remove(QStringLiteral("[绑]"));
    const QString label = AnsiToRichTextConverter::Convert(item.text);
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
            textWidth = std::max(textWidth, float(label->GetPreferredValues(0).width()) + 150);
        }
        Platform::Engine::Current().DestroyImmediate(temp);
    }
    Layout layout;
    layout.buttonWidth = std::max(textWidth, minButtonWidth);
    const float usable = availableWidth - 2 * containerPadding;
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
    grid->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = layout.columns;

    const auto &selection = isBackpack ? selectedBackpackItems : selectedStorageItems;
    for (int i = 0; i < int(items.size()); ++i) {
        BackpackItem &item = *items[i];
        ScreenObject *button = pool.Take(container);
        if (!button) {
            continue;
        }
        button->SetSiblingIndex(i);
        active.push_back(button->Ref());
        if (auto *click = button->GetComponent<Platform::Button>()) {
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
        auto *holder = button->GetComponent<UniqueIdHolder>();
        if (!holder) {
            holder = button->AddComponent<UniqueIdHolder>();
        }
        holder->UniqueId = item.uniqueId;
    }
    Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(container);
}

void BackpackController::SyncSelectAll()
{
    const bool backpack = currentInvType == Backpack();
    Platform::Toggle *toggle
        = backpack ? backpackSelectAllToggle.Get() : storageSelectAllToggle.Get();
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

void BackpackController::RefreshSelectionState()
{
    SyncSelectAll();
    for (auto *list : {&activeBackpackButtons, &activeStorageButtons}) {
        const auto &selection
            = list == &activeBackpackButtons ? selectedBackpackItems : selectedStorageItems;
        for (const auto &ref : *list) {
            ScreenObject *button = ref.Get();
            auto *holder = button ? button->GetComponent<UniqueIdHolder>() : nullptr;
            if (holder) {
                SetChildActive(button, "SelectedIcon", selection.count(holder->UniqueId) > 0);
            }
        }
    }
    if (ScreenObject *panel = commandPanel.Get()) {
        panel->SetActive(!selectedBackpackItems.empty() || !selectedStorageItems.empty());
    }
}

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
        const qint32 amount = data.value(QStringLiteral("amount")).toInt(0);
        const QString invType = data.value(QStringLiteral("inv_type")).toString();
        const QString classify = data.value(QStringLiteral("classify")).toString();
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
                selectedBackpackItems.erase(uniqueId);
                selectedStorageItems.erase(uniqueId);
                if (ScreenObject *panel = commandPanel.Get();
                    panel && selectedBackpackItems.empty() && selectedStorageItems.empty()) {
                    panel->SetActive(false);
                }
            }
        } else if (found != backpackItems.end()) {
            BackpackItem &item = **found;
            item.amount = amount;
            item.classify = classify;
            item.invType = invType;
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
    log.Update(*this);
}
