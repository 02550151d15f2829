#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <deque>
#include <vector>

#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
class Button;
class ScrollRect;
struct KeyEventData;
struct PointerEventData;
} // namespace Platform

// The play scene's log view: a virtualised list that keeps the shown channel's entries with
// their measured heights and renders only the visible ones through a fixed pool of text items.
// It follows new text at the bottom; once the player scrolls up (drag, wheel or keys) new text
// never moves the view, and a control counts what arrived and returns to the bottom.
class LogManager final : public Platform::Component
{
public:
    struct LogData
    {
        QString message;    // rich text, time prefix included
        float height = 0;   // measured height in layout units, spacing included
        float fontSize = 0; // what it was measured with; 0: not measured yet
        float width = 0;
    };

    static constexpr float LOG_ITEM_SPACING = 20.0f;
    // Entries laid out per frame beyond those shown: a burst of thousands costs the frames it
    // arrives in only what is on screen, and the rest follow a few at a time.
    static constexpr int MEASURE_PER_FRAME = 64;
    // Longer entries are shown cut: layout time grows faster than the length of a line.
    static constexpr int MAX_SHOWN_CHARACTERS = 16384;
    // What follows a cut entry, so the player sees that text is missing.
    static constexpr const char *CUT_MARK = "<color=#FF8800> ……（过长，余下未显示）</color>";
    static constexpr const char *FONT_SIZE_KEY = "Log_Font_Size";
    static constexpr float DEFAULT_FONT_SIZE = 32.0f;
    // Lines of text one wheel notch scrolls.
    static constexpr int WHEEL_LINES = 3;
    // Canvas units from the bottom that still count as "at the bottom".
    static constexpr double BOTTOM_SLACK = 4;
    // Caption of the return-to-bottom control; {0} is the number of entries that arrived.
    static constexpr const char *NEW_MESSAGES_CAPTION = "新消息 %1 ↓";

    // Template names: one text item, the scrolling view, and the channel bar that carries the
    // LogTypeManager with its drop-down and map description button.
    static constexpr const char *LOG_ITEM_TEMPLATE = "LogItem";
    static constexpr const char *LOG_VIEW_TEMPLATE = "LogView";
    static constexpr const char *CHANNEL_CONTROLS_TEMPLATE = "LogChannelControls";

    [[nodiscard]] static LogManager *Instance() { return instance; }
    // Registers the three templates.
    static void RegisterTemplates();

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> logContent;
    QString logItemPrefab; // template of one text item; a plain label when unset
    Platform::WeakRef<Platform::ScrollRect> scrollRect;
    // Shown while the view holds still above the bottom; a tap returns to the bottom.
    Platform::WeakRef<Platform::Button> newMessagesButton;
    Platform::WeakRef<Platform::RichTextLabel> newMessagesText;

    int maxInMemoryLogCount = 1000;
    int maxDisplayCount = 30;

    std::deque<LogData> inMemoryLogs;
    // Element i: the heights of entries 0..i summed, the distance from the top to entry i's foot.
    std::vector<float> cumulativeHeights;
    std::vector<Platform::WeakRef<Platform::RichTextLabel>> reusableLogItems;
    bool isUserScrolling = false;

    // Appends measured entries; entries measured for another font size or width are measured
    // again. Beyond maxInMemoryLogCount the oldest entries leave the view; entries of the batch
    // that would leave it at once are skipped unmeasured. One refresh and scroll per batch.
    void AddLogsBatch(const std::deque<LogData> &batch);
    void ClearLogs();
    // Stores the size in "Log_Font_Size" and re-measures every entry.
    void SetFontSize(float size);
    [[nodiscard]] float CurrentFontSize() const { return currentFontSize; }
    // The view's text layout: wrapping, margins, spacing, overflow, top alignment, font size.
    void ConfigureTextComponent(Platform::RichTextLabel &label) const;

    // The entry as the view shows it: cut with a visible mark past MAX_SHOWN_CHARACTERS.
    [[nodiscard]] static QString ShownText(const QString &message);
    // Measures a message (already in its shown form) at the current font size and width.
    [[nodiscard]] LogData Measure(const QString &message);
    // A height for an entry not laid out yet, from its length: close enough for the scroll
    // range until it is laid out (when shown, or a few each frame).
    [[nodiscard]] float EstimatedHeight(const QString &message);
    // The same for a content width known already (a batch asks for the width once).
    [[nodiscard]] float EstimatedHeight(const QString &message, float width);

    // Shows the entries that overlap the viewport through the pool.
    void RefreshVisibleItems();
    // Whether new entries scroll the view to the bottom (false once the player scrolled up).
    [[nodiscard]] bool IsFollowing() const { return _following; }
    // Entries that arrived while the view held still.
    [[nodiscard]] int UnseenCount() const { return _unseen; }
    // Returns to the bottom and follows new entries again.
    void JumpToBottom();
    // Scrolls by `units` canvas units (positive: towards older text), as the player would.
    void ScrollBy(double units);
    // Scroll units of one text line at the current font size.
    [[nodiscard]] double LineHeight();
    // The current content width the entries are measured for.
    [[nodiscard]] float ContentWidth() const;
    // Index range of the entries shown by the last refresh; first > last when none.
    [[nodiscard]] int FirstShown() const { return _firstShown; }
    [[nodiscard]] int LastShown() const { return _lastShown; }

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CreatePool();
    [[nodiscard]] Platform::RichTextLabel *NewItem(const QString &name);
    [[nodiscard]] Platform::RichTextLabel &Measurer();
    void RemeasureAll();
    void RebuildTotals();
    [[nodiscard]] bool Measured(const LogData &entry) const;
    // The entries the viewport overlaps (at most the pool's size) and whether it is at the
    // bottom; the content is not empty.
    struct Shown
    {
        int first = 0;
        int last = -1;
        bool atBottom = true;
    };
    [[nodiscard]] Shown ShownRange() const;
    // Lays out the entries the view shows that only have an estimate, keeping what is on screen
    // where it is.
    void MeasureShown();
    // Lays out up to MEASURE_PER_FRAME estimated entries, newest first.
    void MeasureSome();
    // After heights from `first` on changed: the totals from there, and the view kept at the
    // bottom or on the same text (entries above the first shown one moved it by `aboveDelta`).
    void HeightsChanged(std::size_t first, float aboveDelta, bool atBottom);
    void SetContentHeight(float height);
    void DropOldest(std::size_t count);
    void ScrollToBottom();
    void OnEndDrag();
    void OnScrolledByPlayer();
    void OnKey(Platform::KeyEventData &key);
    [[nodiscard]] bool AtBottom() const;
    [[nodiscard]] double ScrollRange() const;
    void UpdateNewMessages();
    void ApplyWheelStep();
    Platform::FrameTask RefreshAtEndOfFirstFrame();

    float currentFontSize = DEFAULT_FONT_SIZE;
    Platform::WeakRef<Platform::RichTextLabel> _measurer;
    float _measuredWidth = -1;
    int _firstShown = 0;
    int _lastShown = -1;
    int _valueHandle = 0;
    int _beginDragHandle = 0;
    int _endDragHandle = 0;
    int _scrolledHandle = 0;
    int _keyHandle = 0;
    bool _following = true;
    int _unseen = 0;
    // Entries with an estimated height only (laid out when shown, or a few each frame).
    std::size_t _estimated = 0;
    quint64 _lastBatchFrame = 0;
    float _estimateFor = 0; // font size and width the estimate's line figures are for
    float _estimateWidth = -1;
    float _oneLine = 0;     // an entry of one line, spacing included
    float _lineStep = 0;    // what each further line adds
    float _lineHeightFor = 0; // font size LineHeight was measured for
    double _lineHeight = 0;

    static inline LogManager *instance = nullptr;
};
