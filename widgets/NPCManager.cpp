/*
 * Keeps the room's entries in a vector and shows a window of them through a small set of reused
 * rows. Adding, removing and replacing entries go the same way: change the vector, refresh
 * totalItemCount, resize the content, then let UpdateVisibleItems refill the window. Scrolling
 * works out a new first index and refills the window when it differs. Health data lives apart in a
 * map keyed by command, so it outlasts the rows that show it. Heights must be measured before the
 * content is sized, since both the content and the row positions are computed from itemHeight.
 */
#include "widgets/NPCManager.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/ScrollRect.h"
#include "widgets/NPCListItem.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QJsonArray>
#include <QJsonObject>

// A second manager marks itself as a duplicate and has its object destroyed before it touches the
// shared instance or adds a listener; OnDestroy reads that mark and leaves the first manager
// alone.
void NPCManager::Awake()
{
    if (instance && instance != this) {
        _duplicate = true;
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    if (npcItemPrefab.isEmpty() || !Platform::Templates::Has(npcItemPrefab)) {
        LogUtils::LogError(QStringLiteral("NPCManager: npcItemPrefab 未赋值！"));
    }
    if (!contentContainer) {
        LogUtils::LogError(QStringLiteral("NPCManager: contentContainer 未赋值！"));
    }
    if (!scrollRect) {
        LogUtils::LogError(QStringLiteral("NPCManager: scrollRect 未赋值！"));
    }
    MeasureItemHeight();
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        // The listener captures this, so its handle is kept and OnDestroy removes it.
        _scrollListener = scroll->onValueChanged.AddListener(
            [this](QPointF position) { OnScrollValueChanged(position); });
    }
}

void NPCManager::OnDestroy()
{
    if (_duplicate) {
        return;
    }
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        scroll->onValueChanged.RemoveListener(_scrollListener);
    }
    if (instance == this) {
        instance = nullptr;
    }
}

// Does its work once; while the container or the template is lacking it leaves itemHeight at 0,
// and the adding methods call it again.
void NPCManager::MeasureItemHeight()
{
    if (itemHeight > 0) {
        return;
    }
    Platform::ScreenObject *content = contentContainer.Get();
    if (!content || !Platform::Templates::Has(npcItemPrefab)) {
        return;
    }
    // A template is a builder, not an object: make one row, read its height, let it go.
    Platform::ScreenObject *probe = Platform::Templates::Instantiate(npcItemPrefab, content);
    probe->SetActive(false);
    itemHeight = float(Platform::RectUtility::Size(probe).height());
    Platform::Engine::Current().Destroy(probe);
    LogUtils::LogFormat(QStringLiteral("itemHeight 已初始化为：{0}"), itemHeight);
}

// Three rows of 92 with margin 20 and spacing 10 need 20 + 276 + 20 = 316. The max keeps a count
// of 0 from subtracting a gap.
double NPCManager::ContentHeightFor(int count) const
{
    return double(topMargin) + double(itemHeight) * count
           + double(itemSpacing) * std::max(count - 1, 0);
}

void NPCManager::UpdateContentHeight()
{
    Platform::ScreenObject *content = contentContainer.Get();
    if (!content) {
        return;
    }
    // An empty list has no height at all, not even the top margin.
    const double height = totalItemCount > 0 ? ContentHeightFor(totalItemCount) : 0.0;
    content->rect.SetSizeWithCurrentAnchors(Platform::RectTransform::Axis::Vertical,
                                            height,
                                            Platform::RectUtility::ParentSize(content));
    content->MarkDirty();
}

int NPCManager::MaxStartIndex() const
{
    // 50 entries and 20 rows give 30, so the last window is full; 12 entries give 0.
    return std::max(totalItemCount - visibleItemCount, 0);
}

NPCListItem *NPCManager::TakeRow()
{
    // References to rows that no longer exist are dropped until a live one turns up; a new row is
    // built when the pool has none.
    while (!npcItemPool.empty()) {
        Platform::WeakRef<NPCListItem> row = npcItemPool.front();
        npcItemPool.pop_front();
        if (NPCListItem *live = row.Get()) {
            return live;
        }
    }
    Platform::ScreenObject *content = contentContainer.Get();
    if (!content || !Platform::Templates::Has(npcItemPrefab)) {
        return nullptr;
    }
    Platform::ScreenObject *object = Platform::Templates::Instantiate(npcItemPrefab, content);
    auto *row = object->GetComponentInChildren<NPCListItem>(Platform::IncludeInactive::Yes);
    if (!row) {
        LogUtils::LogError(QStringLiteral("NPCManager: the row template has no NPCListItem"));
        Platform::Engine::Current().Destroy(object);
        return nullptr;
    }
    // Distinct names give each row its own path in the screen tree.
    object->SetName(object->Name() + QString::number(_rowsCreated));
    ++_rowsCreated;
    return row;
}

// Returns the shown rows to the pool first, so the refill below reuses them before building more.
// It doesn't store the start index; callers keep currentStartIndex in step.
void NPCManager::UpdateVisibleItems(int startIndex)
{
    // The inner max keeps the upper bound from falling to -1 on an empty list, where std::clamp
    // would be undefined.
    const int s = std::clamp(startIndex, 0, std::max(totalItemCount - 1, 0));
    for (const Platform::WeakRef<NPCListItem> &row : activeNpcItems) {
        if (NPCListItem *live = row.Get()) {
            live->gameObject()->SetActive(false);
            npcItemPool.push_back(row);
        }
    }
    activeNpcItems.clear();
    // With 12 entries and 20 rows the window ends at 12, so the loop never reads past the vector.
    const int end = std::min(s + visibleItemCount, totalItemCount);
    for (int i = s; i < end; ++i) {
        NPCListItem *row = TakeRow();
        if (!row) {
            break;
        }
        row->UpdateData(&npcDataList[std::size_t(i)]);
        row->SetPosition(i, itemHeight, topMargin, itemSpacing);
        row->gameObject()->SetActive(true);
        // A reused row may carry another entry's bar, so it is hidden unless this command has
        // health data; UpdateHPBar turns the group on again.
        if (Platform::ScreenObject *bar = row->hpBar.Get()) {
            bar->SetActive(false);
        }
        if (const auto health = _health.find(npcDataList[std::size_t(i)].cmd);
            health != _health.end()) {
            row->UpdateHPBar(health->second);
        }
        activeNpcItems.push_back(row->RefAs<NPCListItem>());
    }
    LogUtils::LogFormat(QStringLiteral("更新显示的NPC项，起始索引为 {0}"), s);
}

void NPCManager::OnScrollValueChanged(QPointF position)
{
    Platform::ScrollRect *scroll = scrollRect.Get();
    if (totalItemCount == 0 || !scroll || !scroll->viewport()) {
        return;
    }
    const double contentHeight = ContentHeightFor(totalItemCount);
    const double viewportHeight = Platform::RectUtility::Size(scroll->viewport()).height();
    if (viewportHeight >= contentHeight) {
        return;
    }
    const double step = double(itemHeight) + itemSpacing;
    if (step <= 0) {
        return;
    }
    const double y = position.y();
    // y is 1 at the top and 0 at the bottom. With content 5110, viewport 510, margin 20 and step
    // 102, y = 0.5 gives (2300 - 20) / 102 = 22.35, so entry 22 comes first. At the very top the
    // result is -1 and is clamped to 0.
    const int s = std::clamp(
        int(std::floor(((1 - y) * (contentHeight - viewportHeight) - topMargin) / step)),
        0,
        MaxStartIndex());
    // Small movements inside one row leave the rows untouched, as the content itself moves.
    if (s != currentStartIndex) {
        UpdateVisibleItems(s);
        currentStartIndex = s;
    }
}

bool NPCManager::Take(std::vector<NPCData> &list)
{
    // Players go before the room is counted, so hidden ones take no place under the cap; without a
    // stored setting they are listed.
    if (Platform::PreferenceStore::HasKey(QLatin1String(SHOW_PLAYER_KEY))
        && Platform::PreferenceStore::GetInt(QLatin1String(SHOW_PLAYER_KEY), 1) == 0) {
        std::erase_if(list, [](const NPCData &d) { return d.type == QLatin1String("player"); });
    }
    // The min keeps the unsigned subtraction from wrapping round; with 1990 entries held, 10 more
    // fit.
    const std::size_t room = std::size_t(MAX_ENTRIES) - std::min(npcDataList.size(),
                                                                 std::size_t(MAX_ENTRIES));
    if (list.size() > room) {
        if (!_reportedFull) {
            _reportedFull = true;
            LogUtils::LogWarning(
                QStringLiteral("NPCManager: more than %1 entries in the room; the rest are not "
                               "listed (first dropped: %2)")
                    .arg(MAX_ENTRIES)
                    .arg(list[room].cmd));
        }
        list.resize(room);
    }
    if (list.empty()) {
        return false;
    }
    if (LogUtils::IsDebugMode()) { // a room of a thousand would build a thousand unread lines
        for (const NPCData &data : list) {
            LogUtils::Log(QStringLiteral("添加了新的NPC：") + data.name + QStringLiteral("，ID：")
                          + data.id);
        }
    }
    // The first message of a room hands its vector over whole.
    if (npcDataList.empty()) {
        npcDataList = std::move(list);
    } else {
        npcDataList.insert(npcDataList.end(),
                           std::make_move_iterator(list.begin()),
                           std::make_move_iterator(list.end()));
    }
    return true;
}

void NPCManager::AddNPC(const NPCData &data)
{
    AddNPCs({data});
}

void NPCManager::AddNPCs(std::vector<NPCData> list)
{
    MeasureItemHeight();
    if (!Take(list)) {
        return;
    }
    totalItemCount = int(npcDataList.size());
    UpdateContentHeight();
    // The window keeps its first index, so arrivals at the end don't move what the player is
    // looking at.
    UpdateVisibleItems(currentStartIndex);
}

void NPCManager::RemoveNPCByCmd(const QString &cmd)
{
    const auto found = std::find_if(npcDataList.begin(),
                                    npcDataList.end(),
                                    [&cmd](const NPCData &d) { return d.cmd == cmd; });
    if (found == npcDataList.end()) {
        LogUtils::LogWarning(QStringLiteral("未找到 cmd 为 ") + cmd
                             + QStringLiteral(" 的NPC，无法删除。"));
        return;
    }
    npcDataList.erase(found);
    // Whoever the health was for has left.
    _health.erase(cmd);
    totalItemCount = int(npcDataList.size());
    UpdateContentHeight();
    // With 45 entries, 20 rows and start 25, a removal lowers the last start to 24, and the window
    // stays full.
    currentStartIndex = std::clamp(currentStartIndex, 0, MaxStartIndex());
    UpdateVisibleItems(currentStartIndex);
    LogUtils::Log(QStringLiteral("已删除 cmd 为 ") + cmd + QStringLiteral(" 的NPC。"));
}

void NPCManager::UpdateNPCByCmd(const QString &cmd, const QString &data)
{
    const bool known = std::any_of(npcDataList.begin(),
                                   npcDataList.end(),
                                   [&cmd](const NPCData &d) { return d.cmd == cmd; });
    if (!known) {
        LogUtils::LogWarning(QStringLiteral("未找到 cmd 为 ") + cmd
                             + QStringLiteral(" 的NPC，无法更新血条。"));
        return;
    }
    // Stored before a row is looked for: an entry scrolled out of view gets its bar when its row
    // is filled.
    _health[cmd] = data;
    for (const Platform::WeakRef<NPCListItem> &row : activeNpcItems) {
        NPCListItem *live = row.Get();
        if (live && live->currentData && live->currentData->cmd == cmd) {
            live->UpdateHPBar(data);
            LogUtils::Log(QStringLiteral("更新NPC血条：") + cmd + QStringLiteral("，") + data
                          + QStringLiteral(", ") + live->currentData->cmd);
            return;
        }
    }
}

// Rows are hidden and pooled rather than destroyed, ready for the next room.
void NPCManager::ClearAllNPCItems()
{
    for (const Platform::WeakRef<NPCListItem> &row : activeNpcItems) {
        if (NPCListItem *live = row.Get()) {
            live->gameObject()->SetActive(false);
            npcItemPool.push_back(row);
        }
    }
    activeNpcItems.clear();
    npcDataList.clear();
    _health.clear();
    _reportedFull = false;
    totalItemCount = 0;
    UpdateContentHeight();
    currentStartIndex = 0;
    LogUtils::Log(QStringLiteral("已清除所有NPC列表项。"));
}

QString NPCManager::HealthOf(const QString &cmd) const
{
    const auto found = _health.find(cmd);
    return found != _health.end() ? found->second : QString();
}

void NPCManager::InitializeNPCList(const std::vector<NPCData> &list)
{
    // People still present keep their bars.
    std::map<QString, QString> kept;
    for (const NPCData &entry : list) {
        if (const auto health = _health.find(entry.cmd); health != _health.end()) {
            kept.insert(*health);
        }
    }
    ClearAllNPCItems();
    // Put back after the clear, which empties the map; commands absent from the new list have been
    // left out.
    _health = std::move(kept);
    for (const NPCData &data : list) {
        if (int(npcDataList.size()) >= MAX_ENTRIES) {
            LogUtils::LogWarning(QStringLiteral("NPCManager: %1 entries given; only the first %2 "
                                                "are listed")
                                     .arg(list.size())
                                     .arg(MAX_ENTRIES));
            _reportedFull = true;
            break;
        }
        npcDataList.push_back(data);
    }
    totalItemCount = int(npcDataList.size());
    MeasureItemHeight();
    UpdateContentHeight();
    UpdateVisibleItems(0);
    currentStartIndex = 0;
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        scroll->SetVerticalNormalizedPosition(1);
    }
    // The scroll call may reach OnScrollValueChanged, so the index is set once more after it.
    currentStartIndex = 0;
    LogUtils::LogFormat(QStringLiteral("初始化了 {0} 个NPC列表项。"), int(activeNpcItems.size()));
}

void NPCManager::Describe(QJsonObject &out) const
{
    QJsonArray entries;
    for (const NPCData &d : npcDataList) {
        entries.append(
            QJsonObject{{QStringLiteral("cmd"), d.cmd}, {QStringLiteral("type"), d.type}});
    }
    out.insert(QStringLiteral("entries"), entries);
    out.insert(QStringLiteral("currentStartIndex"), currentStartIndex);
}
