/*
 * Shows a log of many rich text entries with a small pool of labels that are moved to whatever
 * part is in view. AddLogsBatch appends entries to inMemoryLogs and their running heights to
 * cumulativeHeights; RefreshVisibleItems searches those totals and places the pool. The two
 * containers must keep the same length and order. Heights may start as estimates, counted in
 * _estimated, which MeasureShown and MeasureSome replace with laid-out ones. _following decides
 * whether new entries pull the view down or are counted for the new messages button. The builders
 * at the end make the screen objects and hand them to the components.
 */
#include "logview/LogManager.h"

#include "logview/LogSearchPanel.h"

#include "launcher/LogUtils.h"
#include "logview/ClickableTextHandler.h"
#include "logview/LogTypeManager.h"
#include "logview/LongPressCopy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/Palette.h"

#include <algorithm>
#include <cmath>

#include <QJsonObject>

namespace {

// Hangs an item from the content's top edge across its whole width.
void HangFromTop(Platform::ScreenObject &object, double top, double height)
{
    // Anchors at both sides with a width delta of 0 give the parent's full width. Y grows upwards,
    // so a distance below the top edge is negative: top 120 and height 40 cover 120 to 160 below
    // it.
    object.rect.anchorMin = QPointF(0, 1);
    object.rect.anchorMax = QPointF(1, 1);
    object.rect.pivot = QPointF(0.5, 1);
    object.rect.anchoredPosition = QPointF(0, -top);
    object.rect.sizeDelta = QSizeF(0, height);
    object.MarkDirty();
}

// The first index whose running total is not below `y`, clamped to the valid indexes.
int FirstNotBelow(const std::vector<float> &totals, double y)
{
    // The totals must be ascending and not empty; with none, the clamp would have an upper bound
    // of -1. For totals 30, 70, 100, y = 30 gives index 0, y = 31 gives 1, and y = 500 runs past
    // the end and is clamped to 2.
    const auto it = std::lower_bound(totals.begin(), totals.end(), float(y));
    const int index = int(it - totals.begin());
    return std::clamp(index, 0, int(totals.size()) - 1);
}

} // namespace

// The first instance stays; a later one destroys its own object and returns before it makes a
// pool. The font size is read before CreatePool because every pool label is given it.
void LogManager::Awake()
{
    if (instance != nullptr && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    currentFontSize = Platform::PreferenceStore::GetFloat(FONT_SIZE_KEY, DEFAULT_FONT_SIZE);
    // Written as a negated comparison so that a stored NaN falls back to the default too; `<= 0`
    // would let it through.
    if (!(currentFontSize > 0)) {
        currentFontSize = DEFAULT_FONT_SIZE;
    }
    CreatePool();
}

void LogManager::Start()
{
    // A duplicate that lost in Awake must not listen to the scroll view or start a task.
    if (instance != this) {
        return;
    }
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        // These lambdas hold `this`, so their handles are kept for OnDestroy to remove.
        _valueHandle
            = scroll->onValueChanged.AddListener([this](QPointF) { RefreshVisibleItems(); });
        // Following stops as soon as the drag begins; otherwise a batch arriving during the drag
        // would pull the view back to the bottom. OnEndDrag decides whether it resumes.
        _beginDragHandle
            = scroll->onBeginDrag.AddListener([this](const Platform::PointerEventData &) {
                  isUserScrolling = true;
                  _following = false;
              });
        _endDragHandle = scroll->onEndDrag.AddListener(
            [this](const Platform::PointerEventData &) { OnEndDrag(); });
        _scrolledHandle = scroll->onScrolled.AddListener(
            [this](const Platform::PointerEventData &) { OnScrolledByPlayer(); });
    }
    if (Platform::Button *button = newMessagesButton.Get()) {
        button->onClick.AddListener([this] { JumpToBottom(); });
    }
    _keyHandle = Platform::EventSystem::Ensure().onUnusedKey.AddListener(
        [this](Platform::KeyEventData &key) { OnKey(key); });
    ApplyWheelStep();
    UpdateNewMessages();
    StartTask(RefreshAtEndOfFirstFrame());
}

void LogManager::Update()
{
    // A new width (the first layout, a rotation) changes every wrapped height.
    if (ContentWidth() > 0 && ContentWidth() != _measuredWidth) {
        // A width of 0 means there is no content or no layout yet, and is not worth measuring for.
        // RemeasureAll records the new width, which ends this branch for the next frames.
        RemeasureAll();
    } else if (_estimated > 0) {
        // While entries keep arriving, only what is shown is laid out; the rest follows.
        if (Platform::Engine::Current().frameCount() > _lastBatchFrame + 1) {
            // With the last batch in frame 10, frames 10 and 11 only ask for another frame and
            // measuring begins in frame 12, so a steady stream of batches keeps putting it off.
            MeasureSome();
        } else {
            Platform::Engine::Current().RequestFrame();
        }
    }
}

// An entry carries the font size and width its height was laid out for, so changing either one
// outdates every entry without touching it. Estimates carry font size 0, which currentFontSize
// cannot equal because sizes not above 0 are refused.
bool LogManager::Measured(const LogData &entry) const
{
    return entry.fontSize == currentFontSize && entry.width == _measuredWidth;
}

float LogManager::EstimatedHeight(const QString &message)
{
    return EstimatedHeight(message, ContentWidth());
}

// Counts the shown characters in units of one font size and divides by the units that fit on a
// line. At font size 30 and width 620 a line holds (620 - 20) / 30 = 20 units: 50 CJK characters
// need 3 lines, 50 Latin ones (27.5 units) need 2.
float LogManager::EstimatedHeight(const QString &message, float width)
{
    if (_estimateFor != currentFontSize || _estimateWidth != width) {
        _estimateFor = currentFontSize;
        _estimateWidth = width;
        // The height of one line already includes margins and entry spacing. Subtracting it from
        // the height of two lines leaves what each further line adds. Both are laid out again only
        // when the font size or width differs from the last call.
        _oneLine = Measure(QStringLiteral("中")).height;
        _lineStep = std::max(0.0f, Measure(QStringLiteral("中\n中")).height - _oneLine);
    }
    // Shown characters only: tags take no room. A wide (CJK) character takes about a font
    // size, others about half of it.
    double units = 0;
    bool inTag = false;
    for (const QChar c : message) {
        if (c == QLatin1Char('<')) {
            inTag = true;
        } else if (c == QLatin1Char('>')) {
            inTag = false;
        } else if (!inTag) {
            units += c.unicode() >= 0x2E80 ? 1.0 : 0.55;
        }
    }
    // The lower bounds keep a width of 0 from giving a zero or negative divisor, and let an empty
    // message still take one line.
    const double perLine = std::max(1.0, (double(width) - 20.0) / std::max(1.0f, currentFontSize));
    const double lines = std::max(1.0, std::ceil(units / perLine));
    return _oneLine + float(lines - 1) * _lineStep;
}

// Brings the totals up to date from `first` on; those before it must still be right. `atBottom`
// has to be determined before any height changes, since the answer depends on the totals.
// `aboveDelta` is the growth of entries above the view, negative when they shrank.
void LogManager::HeightsChanged(std::size_t first, float aboveDelta, bool atBottom)
{
    float total = first == 0 ? 0.0f : cumulativeHeights[first - 1];
    for (std::size_t i = first; i < inMemoryLogs.size(); ++i) {
        total += inMemoryLogs[i].height;
        cumulativeHeights[i] = total;
    }
    // The content gets its new height before the scroll, so that the bottom is that of the new
    // text.
    SetContentHeight(total);
    if (atBottom) {
        ScrollToBottom();
    } else if (aboveDelta != 0) {
        // The content hangs from its top: text above the view grew, so the view follows it.
        if (Platform::ScreenObject *content = logContent.Get()) {
            content->rect.anchoredPosition.ry() += aboveDelta;
            content->MarkDirty();
        }
    }
}

// Lays out a bounded number of estimated entries per call, newest first, as those are nearest to
// where a following view stands. Entries already measured cost nothing from the budget.
void LogManager::MeasureSome()
{
    int budget = MEASURE_PER_FRAME;
    // Asked before the loop: once heights change, the old totals no longer describe the entries.
    const bool atBottom = AtBottom();
    std::size_t first = inMemoryLogs.size();
    float aboveDelta = 0;
    for (std::size_t i = inMemoryLogs.size(); i-- > 0 && budget > 0 && _estimated > 0;) {
        LogData &entry = inMemoryLogs[i];
        if (Measured(entry)) {
            continue;
        }
        const float before = entry.height;
        entry = Measure(entry.message);
        _estimated -= _estimated > 0 ? 1 : 0;
        --budget;
        // The loop runs downwards, so this ends as the lowest changed index, from which the totals
        // are summed again.
        first = i;
        // Growth above the first shown entry would push the visible text down. An estimate of 40
        // that measures 55 adds 15, and HeightsChanged moves the content up by as much.
        if (int(i) < _firstShown) {
            aboveDelta += entry.height - before;
        }
    }
    if (first < inMemoryLogs.size()) {
        HeightsChanged(first, aboveDelta, atBottom);
        RefreshVisibleItems();
    }
    if (_estimated > 0) {
        // Update continues with the next share in that frame, until no estimate is left.
        Platform::Engine::Current().RequestFrame();
    }
}

// Finds the entries in view from the scroll position, where 1 is the top and 0 the bottom. Content
// 1000 high in a view of 300 at position 0.25 starts at 700 * 0.75 = 525 and shows 525 to 825. The
// totals must not be empty, so callers check that first.
LogManager::Shown LogManager::ShownRange() const
{
    Platform::ScrollRect *scroll = scrollRect.Get();
    const double viewHeight
        = scroll ? Platform::RectUtility::Size(scroll->viewport()).height() : 0.0;
    const double contentHeight = cumulativeHeights.back();
    const double position = scroll ? scroll->verticalNormalizedPosition() : 0.0;
    const double y = std::max(0.0, (contentHeight - viewHeight) * (1.0 - position));
    Shown shown;
    shown.first = FirstNotBelow(cumulativeHeights, y);
    // The range cannot be longer than the pool. An empty pool makes `last` one less than `first`,
    // which callers treat as no entries.
    shown.last = std::min(FirstNotBelow(cumulativeHeights, y + viewHeight),
                          shown.first + int(reusableLogItems.size()) - 1);
    shown.atBottom = position <= 0.0;
    return shown;
}

void LogManager::MeasureShown()
{
    // Each round lays out what the last one showed; heights settle within a few, and each
    // round lays out at least one entry of a bounded view.
    for (int round = 0; round < 16 && _estimated > 0 && !cumulativeHeights.empty(); ++round) {
        const Shown shown = ShownRange();
        std::size_t first = inMemoryLogs.size();
        for (int i = shown.first; i <= shown.last; ++i) {
            LogData &entry = inMemoryLogs[std::size_t(i)];
            if (!Measured(entry)) {
                entry = Measure(entry.message);
                _estimated -= _estimated > 0 ? 1 : 0;
                first = std::min(first, std::size_t(i));
            }
        }
        // Nothing in the range was an estimate, so the range is final and further rounds would
        // find the same.
        if (first == inMemoryLogs.size()) {
            return;
        }
        // Only the shown entries and those below them moved: the top of the view stays, or
        // the view stays at the bottom.
        HeightsChanged(first, 0, shown.atBottom);
    }
}

void LogManager::OnDestroy()
{
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        scroll->onValueChanged.RemoveListener(_valueHandle);
        scroll->onBeginDrag.RemoveListener(_beginDragHandle);
        scroll->onEndDrag.RemoveListener(_endDragHandle);
        scroll->onScrolled.RemoveListener(_scrolledHandle);
    }
    // No event system may be left at this point, so the current one is asked for and may be null,
    // unlike in Start.
    if (Platform::EventSystem *events = Platform::EventSystem::current()) {
        events->onUnusedKey.RemoveListener(_keyHandle);
    }
    // A destroyed duplicate must leave the pointer to the surviving instance alone.
    if (instance == this) {
        instance = nullptr;
    }
}

Platform::FrameTask LogManager::RefreshAtEndOfFirstFrame()
{
    co_await Platform::EndOfFrame{};
    RefreshVisibleItems();
}

// Takes the item from the template when one is registered, else builds it by hand with the
// components BuildLogItem adds; keep the two in step. A template without a label gets one here.
// Null is returned only when there is no content to hang it from.
Platform::RichTextLabel *LogManager::NewItem(const QString &name)
{
    Platform::ScreenObject *content = logContent.Get();
    if (!content) {
        return nullptr;
    }
    Platform::ScreenObject *object = nullptr;
    if (!logItemPrefab.isEmpty() && Platform::Templates::Has(logItemPrefab)) {
        object = Platform::Templates::Instantiate(logItemPrefab, content);
    }
    if (!object) {
        Platform::Engine::ConstructionScope scope;
        object = Platform::ScreenObject::Create(name, content);
        object->AddComponent<Platform::RichTextLabel>();
        object->AddComponent<ClickableTextHandler>();
        object->AddComponent<LongPressCopy>();
    }
    object->SetName(name);
    auto *label = object->GetComponent<Platform::RichTextLabel>();
    if (!label) {
        label = object->AddComponent<Platform::RichTextLabel>();
    }
    return label;
}

// Makes the fixed set of labels that all entries share. maxDisplayCount therefore also limits how
// many entries can be on screen at once.
void LogManager::CreatePool()
{
    if (!logContent) {
        LogUtils::LogError(QStringLiteral("[LogManager] logContent is not set; nothing is shown."));
        return;
    }
    reusableLogItems.clear();
    for (int k = 0; k < maxDisplayCount; ++k) {
        Platform::RichTextLabel *label = NewItem(QStringLiteral("LogItem%1").arg(k));
        if (!label) {
            return;
        }
        HangFromTop(*label->gameObject(), 0, LOG_ITEM_SPACING);
        label->SetText(QString());
        label->SetEnableWordWrapping(true);
        label->SetMargins({5, 0, 5, 0});
        label->SetLineSpacing(0);
        label->SetParagraphSpacing(0);
        label->SetOverflowMode(Platform::RichTextLabel::Overflow::Overflow);
        label->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Top);
        label->SetFontSize(currentFontSize);
        // Items stay hidden until RefreshVisibleItems gives them an entry; it also replaces the
        // margins and spacings set above with those of ConfigureTextComponent.
        label->gameObject()->SetActive(false);
        reusableLogItems.push_back(label->RefAs<Platform::RichTextLabel>());
    }
}

Platform::RichTextLabel &LogManager::Measurer()
{
    if (!_measurer) {
        // One hidden item measures every entry: the same label and layout as the pool, so the
        // measured heights are what the pool shows (and the layout cache serves both).
        Platform::Engine::ConstructionScope scope;
        Platform::ScreenObject *object
            = Platform::ScreenObject::Create(QStringLiteral("LogMeasure"), logContent.Get());
        // Hung across the full content width like the pool items, so that text wraps at the same
        // places.
        HangFromTop(*object, 0, 0);
        auto *label = object->AddComponent<Platform::RichTextLabel>();
        label->raycastTarget = false;
        object->SetActive(false);
        _measurer = label->RefAs<Platform::RichTextLabel>();
    }
    return *_measurer.Get();
}

// Used both for measuring and for showing. If the two differed, entries would overlap or leave
// gaps, because the totals come from the measured heights. EstimatedHeight also allows 20 units
// for the side margins, so a change of margins here must be made there too.
void LogManager::ConfigureTextComponent(Platform::RichTextLabel &label) const
{
    label.SetEnableWordWrapping(true);
    label.SetMargins({10, 5, 10, 5});
    label.SetLineSpacing(15);
    label.SetParagraphSpacing(5);
    label.SetOverflowMode(Platform::RichTextLabel::Overflow::Overflow);
    label.SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Top);
    label.SetFontSize(currentFontSize);
}

float LogManager::ContentWidth() const
{
    Platform::ScreenObject *content = logContent.Get();
    return content ? float(Platform::RectUtility::Size(content).width()) : 0.0f;
}

// Shortens an overlong message and appends the cut mark, which comes on top of the limit. The
// limit counts UTF-16 units, tags included, not characters seen on screen.
QString LogManager::ShownText(const QString &message)
{
    if (message.size() <= MAX_SHOWN_CHARACTERS) {
        return message;
    }
    qsizetype cut = MAX_SHOWN_CHARACTERS;
    // Never end inside a tag: a half tag would show as text.
    const qsizetype open = message.lastIndexOf(u'<', cut - 1);
    // With a limit of 10, a tag that opens at index 7 and has no '>' up to index 9 moves the cut
    // to 7. A missing '>' gives -1, which is also below `open`, so a message that begins with one
    // huge tag is reduced to the mark alone.
    if (open >= 0 && message.lastIndexOf(u'>', cut - 1) < open) {
        cut = open;
    }
    // Nor between the halves of a surrogate pair.
    if (cut > 0 && message.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return message.left(cut) + QString::fromUtf8(CUT_MARK);
}

// Lays the message out in the hidden label and returns a new entry marked with the font size and
// width it holds for. The result is complete before it is assigned, so callers can pass the
// message of the very entry they overwrite.
LogManager::LogData LogManager::Measure(const QString &message)
{
    LogData entry;
    entry.message = message;
    entry.fontSize = currentFontSize;
    entry.width = ContentWidth();
    if (!logContent) {
        entry.height = LOG_ITEM_SPACING;
        return entry;
    }
    Platform::RichTextLabel &label = Measurer();
    ConfigureTextComponent(label);
    label.SetText(message);
    // The spacing is part of the height, so placing entries at the running totals leaves the gap
    // between them.
    entry.height = float(label.preferredHeight()) + LOG_ITEM_SPACING;
    return entry;
}

// Appends a batch while keeping at most maxInMemoryLogCount entries. With a cap of 500, 490
// entries held and 30 arriving, the oldest 20 go first. A batch of 520 skips its own first 20 and
// replaces everything held.
void LogManager::AddLogsBatch(const std::deque<LogData> &batch)
{
    const float width = ContentWidth();
    const std::size_t cap = std::size_t(std::max(0, maxInMemoryLogCount));
    // Entries that would enter and leave within this batch are never shown: not measured.
    const std::size_t skipped = batch.size() > cap ? batch.size() - cap : 0;
    const std::size_t incoming = batch.size() - skipped;
    if (inMemoryLogs.size() + incoming > cap) {
        DropOldest(inMemoryLogs.size() + incoming - cap);
    }
    // Set before the loop, because Measured() compares each entry with this width.
    _measuredWidth = width;
    // Update reads this to hold back the background measuring while batches keep coming.
    _lastBatchFrame = Platform::Engine::Current().frameCount();
    // A small batch is laid out now; of a large one (a burst, a channel shown afresh) only
    // what the view shows, the rest has an estimate until it is shown or its turn comes.
    const bool layOutAll = incoming <= std::size_t(MEASURE_PER_FRAME);
    for (auto it = batch.begin() + std::ptrdiff_t(skipped); it != batch.end(); ++it) {
        LogData entry = *it;
        if (!Measured(entry)) {
            if (layOutAll) {
                entry = Measure(entry.message);
            } else {
                // The channel's estimate is kept when it was made for this width.
                if (entry.fontSize != 0 || entry.width != width || !(entry.height > 0)) {
                    entry.height = EstimatedHeight(entry.message, width);
                    // Font size 0 marks the height as an estimate, so Measured() is false until
                    // the entry has been laid out.
                    entry.fontSize = 0;
                    entry.width = width;
                }
                ++_estimated;
            }
        }
        const float before = cumulativeHeights.empty() ? 0.0f : cumulativeHeights.back();
        // Total and entry are pushed together; the rest of the class indexes both with the same
        // number.
        cumulativeHeights.push_back(before + entry.height);
        inMemoryLogs.push_back(std::move(entry));
    }
    SetContentHeight(cumulativeHeights.empty() ? 0.0f : cumulativeHeights.back());
    // Scrolled first: the batch may come after the scroll view's own update of this frame, and
    // the items must show where the view now is. Above the bottom the view holds still: the
    // content hangs from its top, so what grows at its foot moves nothing on screen.
    if (_following) {
        ScrollToBottom();
    } else {
        // Skipped entries are not counted, since the player could not scroll to them.
        _unseen += int(incoming);
        UpdateNewMessages();
    }
    RefreshVisibleItems();
}

// Removes entries from the front, at most as many as there are. Their estimates must leave
// _estimated too, or Update would keep asking for frames to measure entries that are gone.
void LogManager::DropOldest(std::size_t count)
{
    count = std::min(count, inMemoryLogs.size());
    if (count == 0) {
        return;
    }
    // Read before RebuildTotals replaces the totals: it is the height of everything about to go.
    const float dropped = cumulativeHeights[count - 1];
    for (std::size_t i = 0; i < count && _estimated > 0; ++i) {
        _estimated -= Measured(inMemoryLogs[i]) ? 0 : 1;
    }
    inMemoryLogs.erase(inMemoryLogs.begin(), inMemoryLogs.begin() + std::ptrdiff_t(count));
    // Summed again rather than shifted, so that rounding never builds up over a long session.
    RebuildTotals();
    // While the player reads older text, keep it where it is on screen.
    if (!_following) {
        if (Platform::ScreenObject *content = logContent.Get()) {
            // The remaining text moved up by `dropped` within the content, so the content moves
            // down by the same: an offset of 900 with 200 dropped becomes 700.
            content->rect.anchoredPosition.ry() -= dropped;
            content->MarkDirty();
        }
    }
}

void LogManager::ClearLogs()
{
    // A channel shown afresh starts at its newest entry.
    _following = true;
    _unseen = 0;
    UpdateNewMessages();
    inMemoryLogs.clear();
    cumulativeHeights.clear();
    _estimated = 0;
    SetContentHeight(0);
    // With no totals left this hides every pool item.
    RefreshVisibleItems();
}

// Ignores sizes that are zero, negative or NaN. The new size is set first because the wheel step
// and the measuring below both read it; the cached line heights notice the change by themselves.
void LogManager::SetFontSize(float size)
{
    if (!(size > 0)) {
        return;
    }
    currentFontSize = size;
    Platform::PreferenceStore::SetFloat(FONT_SIZE_KEY, size);
    Platform::PreferenceStore::Save();
    for (const auto &item : reusableLogItems) {
        if (Platform::RichTextLabel *label = item.Get()) {
            label->SetFontSize(size);
        }
    }
    ApplyWheelStep();
    RemeasureAll();
}

// Lays out every entry at once, without the per-frame budget, so the cost grows with the log. Used
// when the font size or width changes, which outdates all heights together.
void LogManager::RemeasureAll()
{
    for (LogData &entry : inMemoryLogs) {
        entry = Measure(entry.message);
    }
    _estimated = 0;
    _measuredWidth = ContentWidth();
    RebuildTotals();
    if (_following) {
        ScrollToBottom();
    }
    RefreshVisibleItems();
}

// Entry i reaches from total i - 1 to total i: heights 30, 40, 30 give 30, 70, 100. Heights must
// not be negative, or the totals would not be sorted for the search in FirstNotBelow.
void LogManager::RebuildTotals()
{
    cumulativeHeights.clear();
    cumulativeHeights.reserve(inMemoryLogs.size());
    float total = 0;
    for (const LogData &entry : inMemoryLogs) {
        total += entry.height;
        cumulativeHeights.push_back(total);
    }
    SetContentHeight(total);
}

void LogManager::SetContentHeight(float height)
{
    Platform::ScreenObject *content = logContent.Get();
    if (!content) {
        return;
    }
    // An unchanged height is not written, which spares marking the content dirty on every call.
    if (content->rect.sizeDelta.height() != height) {
        content->rect.sizeDelta.setHeight(height);
        content->MarkDirty();
    }
}

void LogManager::ScrollToBottom()
{
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        scroll->SetVerticalNormalizedPosition(0);
        // Momentum left from a fling would otherwise carry the view away from the bottom again.
        scroll->StopMovement();
    }
}

// A drag that ends at the bottom resumes following; one that ends elsewhere leaves it off, as set
// when the drag began.
void LogManager::OnEndDrag()
{
    isUserScrolling = false;
    if (AtBottom()) {
        JumpToBottom();
    }
}

void LogManager::OnScrolledByPlayer()
{
    if (isUserScrolling) {
        return; // the drag's end decides
    }
    if (AtBottom()) {
        JumpToBottom();
    } else {
        _following = false;
        UpdateNewMessages();
    }
}

// How far the view can travel: content of 1000 in a view of 300 gives 700, content that fits gives
// 0.
double LogManager::ScrollRange() const
{
    Platform::ScrollRect *scroll = scrollRect.Get();
    if (!scroll || cumulativeHeights.empty()) {
        return 0;
    }
    const double viewHeight = Platform::RectUtility::Size(scroll->viewport()).height();
    return std::max(0.0, double(cumulativeHeights.back()) - viewHeight);
}

bool LogManager::AtBottom() const
{
    Platform::ScrollRect *scroll = scrollRect.Get();
    // Compares the distance in units, not the normalized position, so the slack is equally wide
    // for a short and a long log. With a range of 700, position 0.01 is 7 units above the bottom.
    return !scroll || ScrollRange() * scroll->verticalNormalizedPosition() <= BOTTOM_SLACK;
}

// Resumes following and forgets the unseen count. Both are set before UpdateNewMessages, which
// reads them to hide the button.
void LogManager::JumpToBottom()
{
    _following = true;
    _unseen = 0;
    ScrollToBottom();
    UpdateNewMessages();
    RefreshVisibleItems();
}

// Positive units go up, towards older entries. With a range of 700 at position 0.25 the view is
// 525 from the top; 270 units up leads to 255, which is position 1 - 255 / 700, about 0.64. A
// range of 0 returns early and so is never divided by.
void LogManager::ScrollBy(double units)
{
    Platform::ScrollRect *scroll = scrollRect.Get();
    const double range = ScrollRange();
    if (!scroll || range <= 0) {
        return;
    }
    const double fromTop = range * (1.0 - scroll->verticalNormalizedPosition());
    const double target = std::clamp(fromTop - units, 0.0, range);
    scroll->StopMovement();
    scroll->SetVerticalNormalizedPosition(1.0 - target / range);
    // Coming within the slack counts as reaching the end, so paging down to the newest entry
    // resumes following.
    if (AtBottom()) {
        JumpToBottom();
        return;
    }
    _following = false;
    UpdateNewMessages();
    RefreshVisibleItems();
}

void LogManager::OnKey(Platform::KeyEventData &key)
{
    Platform::ScrollRect *scroll = scrollRect.Get();
    if (key.used || !scroll || !gameObject()->ActiveInHierarchy()) {
        return;
    }
    // A page is nine tenths of the view, so some of the old text stays visible for orientation,
    // but at least one line in a very low view.
    const double page
        = std::max(LineHeight(), Platform::RectUtility::Size(scroll->viewport()).height() * 0.9);
    switch (key.key) {
    case Qt::Key_PageUp:
        ScrollBy(page);
        break;
    case Qt::Key_PageDown:
        ScrollBy(-page);
        break;
    case Qt::Key_Home:
        // The whole range is at least the distance to the top from any position, and ScrollBy
        // clamps the rest.
        ScrollBy(ScrollRange());
        break;
    case Qt::Key_End:
        JumpToBottom();
        break;
    default:
        // Returns without marking the key used, so other listeners can still take it.
        return;
    }
    key.used = true;
}

double LogManager::LineHeight()
{
    if (_lineHeightFor != currentFontSize || _lineHeight <= 0) {
        if (!logContent) {
            // Not cached, so the line is really measured once there is content.
            return currentFontSize;
        }
        // One line as the view lays it out, without the entry's spacing and margins.
        Platform::RichTextLabel &label = Measurer();
        ConfigureTextComponent(label);
        label.SetText(QStringLiteral("国"));
        const Platform::RichTextLabel::Margins margins = label.margins();
        _lineHeight = std::max(1.0, label.preferredHeight() - margins.top - margins.bottom);
        _lineHeightFor = currentFontSize;
    }
    return _lineHeight;
}

// Makes one wheel notch move WHEEL_LINES lines. If that were 3, with lines of 40 units and 120
// scroll units per notch, the sensitivity would be 1. It depends on the font size, so SetFontSize
// calls it again.
void LogManager::ApplyWheelStep()
{
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        scroll->scrollSensitivity
            = WHEEL_LINES * LineHeight() / Platform::EventSystem::SCROLL_UNITS_PER_NOTCH;
    }
}

// Shows the button whenever the view is not following, even with a count of 0. Callers change
// _following and _unseen first.
void LogManager::UpdateNewMessages()
{
    Platform::Button *button = newMessagesButton.Get();
    if (!button) {
        return;
    }
    button->gameObject()->SetActive(!_following);
    if (Platform::RichTextLabel *label = newMessagesText.Get()) {
        label->SetText(QString::fromUtf8(NEW_MESSAGES_CAPTION).arg(_unseen));
    }
}

// Gives pool item k the entry _firstShown + k: with 40 as the first and 12 in view, items 0 to 11
// show entries 40 to 51 and the others are hidden. Call it after any change of entries, heights or
// scroll position.
void LogManager::RefreshVisibleItems()
{
    // Comes first, because laying out an estimated entry can move the entries below it and change
    // which ones are in view.
    MeasureShown();
    // First 0 and last -1 stand for an empty range, and remain when there are no entries or no
    // content.
    _firstShown = 0;
    _lastShown = -1;
    int count = 0;
    Platform::ScreenObject *content = logContent.Get();
    if (content && !cumulativeHeights.empty()) {
        const Shown shown = ShownRange();
        _firstShown = shown.first;
        count = std::max(0, shown.last - shown.first + 1);
        _lastShown = _firstShown + count - 1;
    }
    for (int k = 0; k < int(reusableLogItems.size()); ++k) {
        Platform::RichTextLabel *label = reusableLogItems[k].Get();
        if (!label) {
            continue;
        }
        Platform::ScreenObject *object = label->gameObject();
        const int index = _firstShown + k;
        if (k < count && index < int(inMemoryLogs.size())) {
            const LogData &entry = inMemoryLogs[index];
            ConfigureTextComponent(*label);
            label->SetText(entry.message);
            // An entry starts where the previous one ends; the first has no previous total.
            const double top = index == 0 ? 0.0 : cumulativeHeights[index - 1];
            HangFromTop(*object, top, entry.height);
            object->SetActive(true);
        } else if (object->ActiveSelf()) {
            object->SetActive(false);
        }
    }
    Platform::Engine::Current().MarkDirty();
}

// Reports the state as of the last refresh; lastShown is -1 when nothing is shown.
void LogManager::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("entries"), int(inMemoryLogs.size()));
    out.insert(QStringLiteral("fontSize"), currentFontSize);
    out.insert(QStringLiteral("firstShown"), _firstShown);
    out.insert(QStringLiteral("lastShown"), _lastShown);
    out.insert(QStringLiteral("following"), _following);
    out.insert(QStringLiteral("unseen"), _unseen);
    out.insert(QStringLiteral("dragging"), isUserScrolling);
}

namespace {

constexpr QColor kPanelInk{18, 20, 24, 215};
constexpr QColor kBarInk{34, 30, 26, 235};
using Palette::kParchment;

Platform::RichTextLabel *AddCaption(Platform::ScreenObject &parent, const QString &text)
{
    Platform::ScreenObject *object
        = Platform::ScreenObject::Create(QStringLiteral("Text"), &parent);
    object->rect.Stretch();
    auto *label = object->AddComponent<Platform::RichTextLabel>();
    label->SetText(text);
    label->SetFontSize(34);
    label->SetColor(kParchment);
    label->SetHorizontalAlignment(Platform::RichTextLabel::HorizontalAlignment::Center);
    label->SetVerticalAlignment(Platform::RichTextLabel::VerticalAlignment::Middle);
    // The caption takes no pointer hits, leaving them to the button or dropdown it lies on.
    label->raycastTarget = false;
    return label;
}

void BuildLogItem(Platform::ScreenObject &root)
{
    auto *label = root.AddComponent<Platform::RichTextLabel>();
    label->SetColor(kParchment);
    root.AddComponent<ClickableTextHandler>();
    root.AddComponent<LongPressCopy>();
}

// The channel chooser on the left, the map description switch on the right; fills its parent.
void BuildChannelControls(Platform::ScreenObject &root)
{
    root.rect.Stretch();
    root.AddComponent<Platform::Image>()->SetColor(kBarInk);

    Platform::ScreenObject *channel
        = Platform::ScreenObject::Create(QStringLiteral("Channel"), &root);
    channel->rect.anchorMin = QPointF(0, 0);
    channel->rect.anchorMax = QPointF(0, 1);
    channel->rect.pivot = QPointF(0, 0.5);
    channel->rect.anchoredPosition = QPointF(16, 0);
    // The vertical anchors span the bar, so -12 makes the chooser 12 lower than the bar, 6 free
    // above and below.
    channel->rect.sizeDelta = QSizeF(220, -12);
    channel->AddComponent<Platform::Image>()->SetColor(QColor(70, 52, 36));
    auto *dropdown = channel->AddComponent<Platform::Dropdown>();
    dropdown->SetCaptionText(AddCaption(*channel, QStringLiteral("全部")));
    // The open list in the game's own ink and gold, not a stock light menu over the log.
    const auto opaque = [](QColor c) {
        c.setAlpha(255);
        return c;
    };
    dropdown->listColors = {.list = Palette::kGoldDeep,
                            .row = opaque(Palette::kPanel),
                            .chosenRow = opaque(Palette::kPanelLight),
                            .text = Palette::kParchment};

    Platform::ScreenObject *map
        = Platform::ScreenObject::Create(QStringLiteral("MapDescription"), &root);
    map->rect.anchorMin = QPointF(1, 0);
    map->rect.anchorMax = QPointF(1, 1);
    map->rect.pivot = QPointF(1, 0.5);
    map->rect.anchoredPosition = QPointF(-16, 0);
    map->rect.sizeDelta = QSizeF(300, -12);
    map->AddComponent<Platform::Image>()->SetColor(QColor(70, 52, 36));
    auto *button = map->AddComponent<Platform::Button>();
    AddCaption(*map, QString::fromUtf8(LogTypeManager::MAP_DESCRIPTION_SHOWN));

    // The whole history, every channel and day, is searched from beside the channel chooser.
    Platform::ScreenObject *search
        = Platform::ScreenObject::Create(QStringLiteral("SearchLogs"), &root);
    search->rect.anchorMin = QPointF(0, 0);
    search->rect.anchorMax = QPointF(0, 1);
    search->rect.pivot = QPointF(0, 0.5);
    // The chooser ends at 16 + 220 = 236, so 252 leaves another gap of 16.
    search->rect.anchoredPosition = QPointF(252, 0);
    search->rect.sizeDelta = QSizeF(140, -12);
    search->AddComponent<Platform::Image>()->SetColor(QColor(70, 52, 36));
    search->AddComponent<Platform::Button>()->onClick.AddListener(
        [] { (void)LogSearchPanel::Open(); });
    AddCaption(*search, QStringLiteral("搜索"));

    auto *channels = root.AddComponent<LogTypeManager>();
    channels->logTypeDropdown = dropdown->RefAs<Platform::Dropdown>();
    channels->showMapDescriptionBtn = button->RefAs<Platform::Button>();
}

// The scrolling log; fills its parent.
void BuildLogView(Platform::ScreenObject &root)
{
    root.rect.Stretch();
    root.AddComponent<Platform::Image>()->SetColor(kPanelInk);

    Platform::ScreenObject *scroll
        = Platform::ScreenObject::Create(QStringLiteral("Scroll"), &root);
    scroll->rect.Stretch();
    // Transparent, but it catches the drags that scroll the log.
    scroll->AddComponent<Platform::Image>()->SetColor(QColor(0, 0, 0, 0));
    // Entries half scrolled out are cut at the edges instead of drawing over the panels around.
    Platform::ScrollRect *scrollRect
        = Platform::Build::AddVerticalScroll(scroll, QStringLiteral("Content"), {.mask = true});
    Platform::ScreenObject *content = scrollRect->content();

    // Over the foot of the log, shown while the view holds still above the newest entry.
    Platform::ScreenObject *jump
        = Platform::ScreenObject::Create(QStringLiteral("NewMessages"), &root);
    jump->rect.anchorMin = QPointF(0.5, 0);
    jump->rect.anchorMax = QPointF(0.5, 0);
    jump->rect.pivot = QPointF(0.5, 0);
    jump->rect.anchoredPosition = QPointF(0, 16);
    jump->rect.sizeDelta = QSizeF(320, 88);
    jump->AddComponent<Platform::Image>()->SetColor(Palette::kGoldDeep);
    auto *jumpButton = jump->AddComponent<Platform::Button>();
    Platform::RichTextLabel *jumpText = AddCaption(*jump, QStringLiteral("新消息 0 ↓"));
    // Hidden at first, as a fresh view follows the newest entry; UpdateNewMessages switches it and
    // rewrites the caption.
    jump->SetActive(false);

    // LogManager::Awake builds the pool from logContent and logItemPrefab, so these fields must be
    // set before it runs. Without logContent it logs an error and makes no items.
    auto *view = root.AddComponent<LogManager>();
    view->newMessagesButton = jumpButton->RefAs<Platform::Button>();
    view->newMessagesText = jumpText->RefAs<Platform::RichTextLabel>();
    view->logContent = content->Ref();
    view->scrollRect = scrollRect->RefAs<Platform::ScrollRect>();
    view->logItemPrefab = QString::fromLatin1(LogManager::LOG_ITEM_TEMPLATE);
}

} // namespace

// Must run before a view is made from these names. The order of the three does not matter: the log
// view keeps only the name of its item template and looks it up when the pool is created.
void LogManager::RegisterTemplates()
{
    Platform::Templates::Register(QString::fromLatin1(LOG_ITEM_TEMPLATE), BuildLogItem);
    Platform::Templates::Register(QString::fromLatin1(LOG_VIEW_TEMPLATE), BuildLogView);
    Platform::Templates::Register(QString::fromLatin1(CHANNEL_CONTROLS_TEMPLATE),
                                  BuildChannelControls);
}
