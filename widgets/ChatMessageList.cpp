/*
 * Keeps measured chat lines and draws the visible ones through a small pool of reused row objects.
 * A line's height is kept with the width it was measured at, and the running totals in
 * cumulativeHeights turn a scroll position into a range of lines by binary search. messages and
 * cumulativeHeights run in parallel, so code that adds or removes a line has to change both and
 * then set the content height. CreateRows has to run before RefreshRows can show a line, and
 * ListenToScroll before a scroll movement refreshes the rows.
 */
#include "widgets/ChatMessageList.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"

#include <algorithm>

#include <QJsonObject>

namespace {

// Hangs a row from the content's top edge across its whole width.
void HangFromTop(Platform::ScreenObject &object, double top, double height)
{
    // Anchors and pivot sit on the top edge and y grows upwards, so a row 80 below the top gets y
    // = -80. A width delta of 0 keeps it exactly as wide as the content.
    Platform::RectTransform &r = object.rect;
    r.anchorMin = QPointF(0, 1);
    r.anchorMax = QPointF(1, 1);
    r.pivot = QPointF(0.5, 1);
    r.anchoredPosition = QPointF(0, -top);
    r.sizeDelta = QSizeF(0, height);
    object.MarkDirty();
}

// The smallest index whose running total is at least `y`, clamped to the valid indexes.
int FirstNotBelow(const std::vector<float> &totals, double y)
{
    // The search needs totals that never fall. With totals 40, 80, 120 a y of 50 gives index 1,
    // and 500 gives 2, the last. `totals` must not be empty, or the clamp's upper bound would be
    // -1, below its lower one.
    const auto it = std::lower_bound(totals.begin(), totals.end(), float(y));
    return std::clamp(int(it - totals.begin()), 0, int(totals.size()) - 1);
}

} // namespace

ChatMessageList::ChatMessageList(int displayCount, Following following, PositionLog positionLog)
    : maxDisplayCount(displayCount), _following(following), _positionLog(positionLog)
{
}

float ChatMessageList::ContentWidth() const
{
    Platform::ScreenObject *content = messageContent.Get();
    return content ? float(Platform::RectUtility::Size(content).width()) : 0.0f;
}

float ChatMessageList::ContentHeight() const
{
    return cumulativeHeights.empty() ? 0.0f : cumulativeHeights.back();
}

// A row enters the pool only after its label was found. On an error the loop ends, and RefreshRows
// works with the rows made so far, or none.
void ChatMessageList::CreateRows()
{
    Platform::ScreenObject *content = messageContent.Get();
    if (!content || !Platform::Templates::Has(messageItemPrefab)) {
        LogUtils::LogError(KindName()
                           + QStringLiteral(": messageContent or messageItemPrefab "
                                            "is not set; no line is shown."));
        return;
    }
    reusableMessageItems.clear();
    for (int k = 0; k < maxDisplayCount; ++k) {
        Platform::ScreenObject *row = Platform::Templates::Instantiate(messageItemPrefab, content);
        auto *label
            = row->GetComponentInChildren<Platform::RichTextLabel>(Platform::IncludeInactive::Yes);
        if (!label) {
            LogUtils::LogError(KindName() + QStringLiteral(": the row template has no label"));
            Platform::Engine::Current().Destroy(row);
            return;
        }
        // Distinct names give each row its own path in the screen tree.
        row->SetName(QStringLiteral("MessageItem%1").arg(k));
        HangFromTop(*row, 0, MESSAGE_ITEM_SPACING);
        label->SetText(QString());
        row->SetActive(false);
        reusableMessageItems.push_back(label->RefAs<Platform::RichTextLabel>());
    }
}

// The hidden label is made on the first call and kept. Its preferred height is the wrapped height
// at the current width: 34 makes a line of 47. Without a template or label the line still gets the
// bare spacing of 13.
ChatMessageList::ChatMessageData ChatMessageList::Measure(const QString &message)
{
    ChatMessageData line;
    line.message = message;
    line.width = ContentWidth();
    Platform::ScreenObject *content = messageContent.Get();
    if (!_measurer && content && Platform::Templates::Has(messageItemPrefab)) {
        // One hidden row of the same template measures every line, so the heights are those
        // the rows show.
        Platform::ScreenObject *row = Platform::Templates::Instantiate(messageItemPrefab, content);
        row->SetName(QStringLiteral("MessageMeasure"));
        HangFromTop(*row, 0, 0);
        row->SetActive(false);
        if (auto *label = row->GetComponentInChildren<Platform::RichTextLabel>(
                Platform::IncludeInactive::Yes)) {
            _measurer = label->RefAs<Platform::RichTextLabel>();
        }
    }
    Platform::RichTextLabel *label = _measurer.Get();
    if (!label) {
        line.height = MESSAGE_ITEM_SPACING;
        return line;
    }
    label->SetText(message);
    line.height = float(label->preferredHeight()) + MESSAGE_ITEM_SPACING;
    return line;
}

void ChatMessageList::Append(ChatMessageData line, int limit)
{
    // ContentHeight still returns the old total here, so the sum is the new line's foot: 120 and a
    // line of 47 give 167.
    cumulativeHeights.push_back(ContentHeight() + line.height);
    messages.push_back(std::move(line));
    // Tells Update which width was measured last, so that it does not measure every line again on
    // the next frame.
    _measuredWidth = messages.back().width;
    if (limit > 0 && int(messages.size()) > limit) {
        DropOldest();
    }
    SetContentHeight(ContentHeight());
    // Following, the scroll to the bottom refreshes the rows itself: once per line is enough when
    // a burst brings dozens of lines in one frame.
    if (_following == Following::Newest && !isUserScrolling) {
        ScrollToBottom();
    } else {
        RefreshRows();
    }
}

// Leaves the rows as they are. The caller has to refresh them, as Append does, because every line
// index has shifted by one.
void ChatMessageList::DropOldest()
{
    if (messages.empty()) {
        return;
    }
    // Read before pop_front destroys the line. Totals of 40, 70, 120 then become 30, 80.
    const float dropped = messages.front().height;
    messages.pop_front();
    cumulativeHeights.erase(cumulativeHeights.begin());
    for (float &total : cumulativeHeights) {
        total -= dropped;
    }
    SetContentHeight(ContentHeight());
    // While the player reads older lines, keep them where they are on screen.
    if (isUserScrolling) {
        if (Platform::ScreenObject *content = messageContent.Get()) {
            // The lines have just moved up by `dropped` within the content, so the content itself
            // goes down by the same amount.
            content->rect.anchoredPosition.ry() -= dropped;
            content->MarkDirty();
        }
    }
}

// `lines` must not be `messages` itself, which is emptied before the loop reads `lines`; Update
// passes a copy. A line already measured at the present width is taken over with its height, which
// saves a measurement.
void ChatMessageList::ReplaceAll(const std::deque<ChatMessageData> &lines)
{
    const float width = ContentWidth();
    messages.clear();
    for (const ChatMessageData &line : lines) {
        messages.push_back(line.width == width ? line : Measure(line.message));
    }
    _measuredWidth = width;
    RebuildTotals();
    RefreshRows();
}

void ChatMessageList::RebuildTotals()
{
    cumulativeHeights.clear();
    cumulativeHeights.reserve(messages.size());
    float total = 0;
    for (const ChatMessageData &line : messages) {
        total += line.height;
        cumulativeHeights.push_back(total);
    }
    SetContentHeight(total);
}

void ChatMessageList::SetContentHeight(float height)
{
    Platform::ScreenObject *content = messageContent.Get();
    if (content && content->rect.sizeDelta.height() != height) {
        content->rect.sizeDelta.setHeight(height);
        content->MarkDirty();
    }
}

void ChatMessageList::ScrollToBottom()
{
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        // Position 0 is the bottom, 1 the top. Stopping the movement keeps leftover scroll speed
        // from carrying the view off the newest line.
        scroll->SetVerticalNormalizedPosition(0);
        scroll->StopMovement();
    }
    RefreshRows();
}

void ChatMessageList::Update()
{
    // A new width (the first layout, a rotation) changes every wrapped height.
    const float width = ContentWidth();
    // A width of 0 gives nothing to measure against, so the lines wait. ReplaceAll stores the new
    // width, so this runs once per change and not on every frame.
    if (width > 0 && width != _measuredWidth && !messages.empty()) {
        const std::deque<ChatMessageData> lines = messages;
        ReplaceAll(lines);
        if (_following == Following::Newest && !isUserScrolling) {
            ScrollToBottom();
        }
    }
}

void ChatMessageList::ListenToScroll()
{
    Platform::ScrollRect *scroll = scrollRect.Get();
    if (!scroll) {
        return;
    }
    // The listeners hold `this`, so StopListening has to run before the list goes away. It needs
    // these handles, which a second call here would overwrite.
    _valueHandle = scroll->onValueChanged.AddListener([this](QPointF) { OnScrolled(); });
    _beginDragHandle = scroll->onBeginDrag.AddListener(
        [this](const Platform::PointerEventData &) { isUserScrolling = true; });
    _endDragHandle = scroll->onEndDrag.AddListener(
        [this](const Platform::PointerEventData &) { OnEndDrag(); });
}

void ChatMessageList::StopListening()
{
    if (Platform::ScrollRect *scroll = scrollRect.Get()) {
        scroll->onValueChanged.RemoveListener(_valueHandle);
        scroll->onBeginDrag.RemoveListener(_beginDragHandle);
        scroll->onEndDrag.RemoveListener(_endDragHandle);
    }
}

void ChatMessageList::OnScrolled()
{
    if (_positionLog == PositionLog::Debug) {
        if (Platform::ScrollRect *scroll = scrollRect.Get()) {
            LogUtils::LogFormat(QStringLiteral("当前滚动位置：{0}"),
                                scroll->verticalNormalizedPosition());
        }
    }
    RefreshRows();
}

void ChatMessageList::OnEndDrag()
{
    isUserScrolling = false;
    if (Platform::ScrollRect *scroll = scrollRect.Get();
        scroll && scroll->verticalNormalizedPosition() <= 0.01) {
        RefreshRows();
    }
}

void ChatMessageList::RefreshRows()
{
    // An empty range, 0 to -1, stays when there is no content or no line; `count` is then 0 and
    // the loop below hides every row.
    _firstShown = 0;
    _lastShown = -1;
    int count = 0;
    Platform::ScrollRect *scroll = scrollRect.Get();
    if (messageContent && !cumulativeHeights.empty()) {
        const double viewHeight
            = scroll ? Platform::RectUtility::Size(scroll->viewport()).height() : 0.0;
        const double position = scroll ? scroll->verticalNormalizedPosition() : 0.0;
        // Distance of the view's top from the content's top.
        const double top = (ContentHeight() - viewHeight) * (1.0 - position);
        _firstShown = FirstNotBelow(cumulativeHeights, top);
        _lastShown = FirstNotBelow(cumulativeHeights, top + viewHeight);
        // With fewer rows than lines in view the range is cut at its lower end, and _lastShown is
        // corrected to match.
        count = std::min(_lastShown - _firstShown + 1, int(reusableMessageItems.size()));
        _lastShown = _firstShown + count - 1;
    }
    for (int k = 0; k < int(reusableMessageItems.size()); ++k) {
        Platform::RichTextLabel *label = reusableMessageItems[std::size_t(k)].Get();
        if (!label) {
            continue;
        }
        // The label's own object is moved and hidden as the row, so the template has to carry the
        // label on its root.
        Platform::ScreenObject *row = label->gameObject();
        const int index = _firstShown + k;
        if (k < count && index < int(messages.size())) {
            const ChatMessageData &line = messages[std::size_t(index)];
            label->SetText(line.message);
            HangFromTop(*row,
                        index == 0 ? 0.0 : cumulativeHeights[std::size_t(index - 1)],
                        line.height);
            row->SetActive(true);
        } else if (row->ActiveSelf()) {
            row->SetActive(false);
        }
    }
    Platform::Engine::Current().MarkDirty();
}

void ChatMessageList::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("lines"), int(messages.size()));
    out.insert(QStringLiteral("firstShown"), _firstShown);
    out.insert(QStringLiteral("lastShown"), _lastShown);
    out.insert(QStringLiteral("following"), _following == Following::Newest && !isUserScrolling);
}
