#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <deque>
#include <vector>

#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
class ScrollRect;
} // namespace Platform

// What the chat strip, the chat panel and the chat history share: chat lines with their
// measured heights, shown through a fixed number of row objects in a vertical scroll view.
// Only the rows that overlap the viewport show a line; the rest are hidden.
class ChatMessageList : public Platform::Component
{
public:
    struct ChatMessageData
    {
        QString message;  // rich text as received
        float height = 0; // measured height, the gap below it included
        float width = 0;  // content width it was measured at
    };

    static constexpr float MESSAGE_ITEM_SPACING = 13.0f;

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> messageContent; // its height is set by the list
    QString messageItemPrefab;                                // one row: a rich-text label
    Platform::WeakRef<Platform::ScrollRect> scrollRect;

    std::vector<Platform::WeakRef<Platform::RichTextLabel>> reusableMessageItems;
    // Element i: the heights of lines 0..i summed, the distance from the top to line i's foot.
    std::vector<float> cumulativeHeights;
    int maxDisplayCount = 30;
    bool isUserScrolling = false;

    // The line with its height at the current content width, through a hidden row made from
    // the row template.
    [[nodiscard]] ChatMessageData Measure(const QString &message);
    // Shows the lines that overlap the viewport through the rows.
    void RefreshRows();
    [[nodiscard]] float ContentWidth() const;
    [[nodiscard]] float ContentHeight() const;
    // Line range shown by the last refresh; first > last when none.
    [[nodiscard]] int FirstShown() const { return _firstShown; }
    [[nodiscard]] int LastShown() const { return _lastShown; }
    // Row objects made, shown or not: never more than maxDisplayCount.
    [[nodiscard]] int RowCount() const { return int(reusableMessageItems.size()); }

    void Describe(QJsonObject &out) const override;

protected:
    enum class Following
    {
        Newest, // new lines scroll the view to the bottom unless the player drags
        None
    };
    enum class PositionLog
    {
        Debug, // "当前滚动位置：{0}" on every scroll movement
        None
    };

    ChatMessageList(int displayCount, Following following, PositionLog positionLog);

    void CreateRows();
    void ListenToScroll();
    void StopListening();
    // Appends a measured line; beyond `limit` lines (0: no limit) the oldest goes. Then the
    // rows are refreshed and the view follows the new line when the list follows the newest.
    void Append(ChatMessageData line, int limit = 0);
    // Removes the oldest line; the remaining lines move up by its height.
    void DropOldest();
    // Replaces every line; lines measured at another width are measured again.
    void ReplaceAll(const std::deque<ChatMessageData> &lines);
    void ScrollToBottom();

    void Update() override;

    std::deque<ChatMessageData> messages;

private:
    void RebuildTotals();
    void SetContentHeight(float height);
    void OnEndDrag();
    void OnScrolled();

    Following _following;
    PositionLog _positionLog;
    Platform::WeakRef<Platform::RichTextLabel> _measurer;
    float _measuredWidth = -1;
    int _firstShown = 0;
    int _lastShown = -1;
    int _valueHandle = 0;
    int _beginDragHandle = 0;
    int _endDragHandle = 0;
};
