/*
 * Builds the history search popup in code and runs it. The builder registered under the popup's
 * name creates the widgets, adds the panel component and stores references to the widgets in it;
 * Start then connects the buttons and the field. Search replaces the stored hits, and the page and
 * context views read from them, so a hit index holds until the next search. The result list and
 * the context text occupy the same area and are switched by activating one and deactivating the
 * other.
 */
#include "logview/LogSearchPanel.h"

#include "logview/LogTypeManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Builders.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "popups/Palette.h"
#include "popups/PopupManger.h"
#include "popups/PopupTemplates.h"

#include <QJsonObject>

namespace {

using Platform::ScreenObject;
using Platform::Build::AddImage;
using Platform::Build::AddLabel;
using Platform::Build::AddRect;
using Platform::Build::Hits;
using VAlign = Platform::RichTextLabel::VerticalAlignment;

// The fourth number is the alpha: the field's fill is opaque, while the other three let what lies
// behind show through.
const QColor kListInk(14, 15, 18, 200);
const QColor kFieldFill(10, 11, 13, 255);
const QColor kMatch(214, 168, 64, 150);
const QColor kHitLine(120, 90, 40, 120);

// Any other channel gets the caption for "all", which suits "Normal", as that channel holds every
// entry.
QString ChannelCaption(const QString &channel)
{
    if (channel == QLatin1String("Battle")) {
        return QStringLiteral("战斗");
    }
    if (channel == QLatin1String("System")) {
        return QStringLiteral("系统");
    }
    return QStringLiteral("全部");
}

// The hit's day and channel, then its text with the match marked: built as parsed text, so
// whatever the entry holds is shown as written.
Platform::RichText RowText(const LogSearch::Hit &hit)
{
    Platform::RichText text;
    const QString head = hit.day.toString(QStringLiteral("yyyy-MM-dd")) + u' '
                         + ChannelCaption(hit.channel) + QStringLiteral("  ");
    QString body = hit.plain;
    // One character replaces one character, so matchStart and matchLength still fit the text after
    // line breaks become spaces.
    body.replace(u'\n', u' ');
    text.text = head + body;
    text.runs.push_back({.start = 0, .length = int(head.size()), .color = Palette::kMuted});
    if (hit.matchLength > 0) {
        // Match positions count from the entry's text, so the head's length is added. A head such
        // as "2026-12-23 全部" plus two spaces is 15 units long, which puts a match at 11 at
        // position 26 of the row.
        text.runs.push_back({.start = int(head.size()) + hit.matchStart,
                             .length = hit.matchLength,
                             .mark = kMatch,
                             .bold = true});
    }
    return text;
}

Platform::InputField *AddQueryInput(ScreenObject *object)
{
    AddImage(object, Palette::kGoldDim, Hits::Catch);
    // The inner rectangle is 2 units smaller on each side, which leaves the gold image behind it
    // visible as a thin border.
    ScreenObject *well = AddRect(object,
                                 QStringLiteral("Well"),
                                 {.offsetMin = QPointF(2, 2), .offsetMax = QPointF(-2, -2)});
    AddImage(well, kFieldFill);
    ScreenObject *textObject = AddRect(object, QStringLiteral("Text"));
    Platform::RichTextLabel *typed = AddLabel(textObject, QString(), 32, Palette::kParchment);
    typed->SetMargins({18, 0, 18, 0});
    // Keeps a long query on a single line instead of letting it wrap out of the field.
    typed->SetEnableWordWrapping(false);
    typed->SetVerticalAlignment(VAlign::Middle);
    typed->SetRichText(false); // typed text is shown as typed, never as tags
    ScreenObject *hintObject = AddRect(object, QStringLiteral("Placeholder"));
    Platform::RichTextLabel *hint
        = AddLabel(hintObject, QStringLiteral("搜索全部记录"), 30, Palette::kMuted);
    hint->SetMargins({18, 0, 18, 0});
    hint->SetVerticalAlignment(VAlign::Middle);
    auto *input = object->AddComponent<Platform::InputField>();
    input->SetTextComponent(typed);
    input->SetPlaceholder(hint);
    return input;
}

Platform::Button *AddCaptionButton(ScreenObject *parent,
                                   const QString &name,
                                   const Platform::Build::Rect &rect,
                                   const QString &caption)
{
    return PopupTemplates::AddButton(AddRect(parent, name, rect), caption, 32);
}

// Lays out the popup from the top down; offsets from the top edge are negative. The query row
// takes 0 to -96, the status row -106 to -166, and the area below starts at -180. The query field
// and the status text end 190 units from the right edge and the buttons start at 172, which leaves
// a gap of 18.
void BuildLogSearch(ScreenObject &root)
{
    ScreenObject *content = PopupTemplates::BuildPopupFrame(
        root, QString::fromUtf8(LogSearchPanel::POPUP_NAME), QSizeF(1000, 1600));
    // Added before the widgets, because the rest of the builder stores its references in this
    // component.
    auto *panel = root.AddComponent<LogSearchPanel>();
    constexpr double kTopRow = 96;

    ScreenObject *field = AddRect(content,
                                  QStringLiteral("Query"),
                                  {.anchorMin = QPointF(0, 1),
                                   .offsetMin = QPointF(0, -kTopRow),
                                   .offsetMax = QPointF(-190, 0)});
    panel->queryInput = AddQueryInput(field)->RefAs<Platform::InputField>();
    panel->searchButton = AddCaptionButton(content,
                                           QStringLiteral("SearchButton"),
                                           {.anchorMin = QPointF(1, 1),
                                            .offsetMin = QPointF(-172, -kTopRow)},
                                           QStringLiteral("搜索"))
                              ->RefAs<Platform::Button>();

    ScreenObject *status = AddRect(content,
                                   QStringLiteral("Status"),
                                   {.anchorMin = QPointF(0, 1),
                                    .offsetMin = QPointF(0, -kTopRow - 70),
                                    .offsetMax = QPointF(-190, -kTopRow - 10)});
    Platform::RichTextLabel *statusText
        = AddLabel(status, QStringLiteral("输入文字，搜索每个频道的全部记录"), 28, Palette::kMuted);
    statusText->SetVerticalAlignment(VAlign::Middle);
    panel->statusLabel = statusText->RefAs<Platform::RichTextLabel>();
    panel->moreButton = AddCaptionButton(content,
                                         QStringLiteral("MoreButton"),
                                         {.anchorMin = QPointF(1, 1),
                                          .offsetMin = QPointF(-172, -kTopRow - 70),
                                          .offsetMax = QPointF(0, -kTopRow - 10)},
                                         QStringLiteral("更早"))
                            ->RefAs<Platform::Button>();

    // Used for both the results and the context, so switching between them swaps the view in
    // place.
    const Platform::Build::Rect below{.offsetMax = QPointF(0, -kTopRow - 84)};
    ScreenObject *results = AddRect(content, QStringLiteral("Results"), below);
    AddImage(results, kListInk, Hits::Catch);
    // This scroll area is not told to fit its content's height; ShowPage sets the height from the
    // number of rows in use.
    Platform::ScrollRect *scroll
        = Platform::Build::AddVerticalScroll(results, QStringLiteral("Content"), {.mask = true});
    panel->resultsArea = results->Ref();
    panel->resultsScroll = scroll->RefAs<Platform::ScrollRect>();
    // The rows are created once and refilled for each page, however many hits there are. Row 2
    // spans -360 to -246: a slot of 120 units less a gap of 6 at its top.
    for (int k = 0; k < LogSearchPanel::ROW_COUNT; ++k) {
        ScreenObject *row = AddRect(scroll->content(),
                                    QStringLiteral("Hit%1").arg(k),
                                    {.anchorMin = QPointF(0, 1),
                                     .offsetMin = QPointF(0, -(k + 1) * LogSearchPanel::ROW_HEIGHT),
                                     .offsetMax = QPointF(0, -k * LogSearchPanel::ROW_HEIGHT - 6)});
        AddImage(row, kHitLine, Hits::Catch);
        ScreenObject *labelObject = AddRect(row, QStringLiteral("Label"));
        Platform::RichTextLabel *label = AddLabel(labelObject, QString(), 28, Palette::kParchment);
        label->SetMargins({14, 8, 14, 4});
        label->SetVerticalAlignment(VAlign::Top);
        // The row height is fixed, so a long entry is cut with an ellipsis rather than running
        // into the next row.
        label->SetOverflowMode(Platform::RichTextLabel::Overflow::Ellipsis);
        auto *button = row->AddComponent<Platform::Button>();
        panel->rows.push_back(button->RefAs<Platform::Button>());
        // Rows start hidden and empty; ShowPage fills and activates those that have a hit.
        row->SetActive(false);
    }

    ScreenObject *context = AddRect(content, QStringLiteral("Context"), below);
    AddImage(context, kListInk, Hits::Catch);
    // The bottom 100 units stay free for the back button, which takes 10 to 90.
    ScreenObject *contextText = AddRect(context,
                                        QStringLiteral("Scroll"),
                                        {.offsetMin = QPointF(0, 100)});
    // The context is a single label of varying length, so here the content's height follows the
    // text.
    Platform::ScrollRect *contextScroll = Platform::Build::AddVerticalScroll(
        contextText, QStringLiteral("Content"), {.mask = true, .fitContentHeight = true});
    Platform::RichTextLabel *day
        = AddLabel(contextScroll->content(), QString(), 28, Palette::kParchment);
    day->SetMargins({14, 10, 14, 10});
    day->SetVerticalAlignment(VAlign::Top);
    panel->contextLabel = day->RefAs<Platform::RichTextLabel>();
    panel->backButton = AddCaptionButton(context,
                                         QStringLiteral("BackButton"),
                                         {.anchorMax = QPointF(0, 0),
                                          .offsetMin = QPointF(0, 10),
                                          .offsetMax = QPointF(220, 90)},
                                         QStringLiteral("返回结果"))
                            ->RefAs<Platform::Button>();
    panel->contextArea = context->Ref();
    // The popup opens on the result list; ShowContext brings this area up when a hit is tapped.
    context->SetActive(false);
}

} // namespace

// The name must be the one Open passes to the popup manager, since it is the key the builder is
// registered under.
void LogSearchPanel::RegisterTemplates()
{
    Platform::Templates::Register(QString::fromUtf8(POPUP_NAME), BuildLogSearch);
}

// A panel that is already open is reused without asking the popup manager. After opening, the
// instance is tested again, because it is Awake that sets it; with no popup manager it stays null
// and the caller gets null. A blank query leaves the current hits and field text as they are.
LogSearchPanel *LogSearchPanel::Open(const QString &query)
{
    if (!instance) {
        if (PopupManger *popups = PopupManger::Instance()) {
            popups->OpenPopup(QString::fromUtf8(POPUP_NAME), QString::fromUtf8(POPUP_NAME));
        }
    }
    if (instance && !query.trimmed().isEmpty()) {
        if (Platform::InputField *input = instance->queryInput.Get()) {
            // The field is filled without notifying its listeners, as the search is started
            // directly on the next step.
            input->SetTextWithoutNotify(query);
        }
        instance->Search(query);
    }
    return instance;
}

// The first panel keeps the instance. A second one destroys its own object and returns before
// taking over the pointer.
void LogSearchPanel::Awake()
{
    if (instance && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
}

void LogSearchPanel::Start()
{
    if (Platform::Button *button = searchButton.Get()) {
        button->onClick.AddListener([this] {
            if (Platform::InputField *input = queryInput.Get()) {
                Search(input->text());
            }
        });
    }
    if (Platform::InputField *input = queryInput.Get()) {
        input->onSubmit.AddListener([this](const QString &text) { Search(text); });
    }
    if (Platform::Button *button = moreButton.Get()) {
        // The page is read when the button is pressed, not when the listener is added, and
        // ShowPage wraps past the last page back to the first.
        button->onClick.AddListener([this] { ShowPage(_page + 1); });
    }
    if (Platform::Button *button = backButton.Get()) {
        button->onClick.AddListener([this] { ShowResults(); });
    }
    // Each row keeps its own number, and the hit is worked out at the tap from the page then
    // shown: row 4 on page index 2 opens hit 64.
    for (int k = 0; k < int(rows.size()); ++k) {
        if (Platform::Button *row = rows[std::size_t(k)].Get()) {
            row->onClick.AddListener([this, k] { ShowContext(_page * ROW_COUNT + k); });
        }
    }
    // Draws from the stored hits, so the results of a search made before Start stay visible; with
    // no hits it hides the rows and the paging button.
    ShowPage(0);
}

void LogSearchPanel::OnDestroy()
{
    // A duplicate that Awake turned away also ends up here, and must not clear the pointer to the
    // panel that remains.
    if (instance == this) {
        instance = nullptr;
    }
}

void LogSearchPanel::Search(const QString &query)
{
    // What this frame received is on disk before the files are read.
    if (LogTypeManager *channels = LogTypeManager::Instance()) {
        channels->Flush();
    }
    // "Normal" comes first, so an entry also stored under another channel is listed as the
    // "Normal" copy. Making a new LogSearch for each query costs little, because the loaded
    // indexes live in the shared cache and not in the object.
    LogSearch search(logDirectory,
                     {LogTypeManager::TypeName(LogTypeManager::LogType::Normal),
                      LogTypeManager::TypeName(LogTypeManager::LogType::System),
                      LogTypeManager::TypeName(LogTypeManager::LogType::Battle)});
    _hits = search.Find(query);
    // Read after Find, which resets the counters at its start.
    _work = search.lastWork();
    // The context view goes first: its text belongs to a hit of the previous search, whose index
    // may now mean another entry or none.
    ShowResults();
    ShowPage(0);
    if (Platform::RichTextLabel *status = statusLabel.Get()) {
        Platform::RichText text;
        // A blank query also yields no hits, so it is tested first and shows the prompt instead of
        // "not found". The count is that of the listed hits, which Find caps at MAX_HITS.
        text.text = query.trimmed().isEmpty()
                        ? QStringLiteral("输入文字，搜索每个频道的全部记录")
                    : _hits.empty()
                        ? QStringLiteral("没有找到“%1”").arg(query.trimmed())
                        : QStringLiteral("找到 %1 条（最新在前）").arg(_hits.size());
        // Set as parsed text, so tags typed into the query show up as typed.
        status->SetParsedText(text);
    }
}

void LogSearchPanel::ShowPage(int page)
{
    // Rounds up: 200 hits give (200 + 29) / 30 = 7 pages. No hits still count as one page, which
    // keeps page 0 valid.
    const int pages = std::max(1, int((_hits.size() + ROW_COUNT - 1) / ROW_COUNT));
    // A page past the end wraps to the first, so repeated presses cycle through the hits; a
    // negative page becomes 0.
    _page = page >= pages ? 0 : std::max(0, page);
    for (int k = 0; k < int(rows.size()); ++k) {
        Platform::Button *row = rows[std::size_t(k)].Get();
        if (!row) {
            continue;
        }
        // On the last page of 200 hits, index 6, rows 0 to 19 show hits 180 to 199 and the other
        // ten rows are hidden.
        const std::size_t index = std::size_t(_page * ROW_COUNT + k);
        const bool shown = index < _hits.size();
        row->gameObject()->SetActive(shown);
        if (shown) {
            row->gameObject()
                ->GetComponentInChildren<Platform::RichTextLabel>()
                ->SetParsedText(RowText(_hits[index]));
        }
    }
    if (Platform::ScrollRect *scroll = resultsScroll.Get()) {
        // The content is made as tall as the rows in use, 20 * 120 = 2400 for that last page, so
        // scrolling does not run on into the space of hidden rows.
        const int shown = std::clamp(int(_hits.size()) - _page * ROW_COUNT, 0, ROW_COUNT);
        scroll->content()->rect.sizeDelta.setHeight(shown * ROW_HEIGHT);
        scroll->SetVerticalNormalizedPosition(1);
    }
    if (Platform::Button *more = moreButton.Get()) {
        // With a single page there is nothing to move on to, so the button is hidden.
        more->gameObject()->SetActive(pages > 1);
    }
}

void LogSearchPanel::ShowContext(int hitIndex)
{
    // Guards against a row or caller naming a hit that the current list does not have; the view
    // then stays as it was.
    if (hitIndex < 0 || hitIndex >= int(_hits.size())) {
        return;
    }
    const LogSearch::Hit &hit = _hits[std::size_t(hitIndex)];
    int first = 0;
    // The day file is read again here, so entries appended since the search can appear after the
    // hit. The returned first index ties positions in this excerpt to the file: for entry 40 it is
    // 28, and the hit is found at i = 12.
    const std::vector<LogSearch::Entry> around
        = LogSearch::Around(hit, CONTEXT_ENTRIES, CONTEXT_ENTRIES, &first);
    Platform::RichText text;
    text.text = hit.day.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + ChannelCaption(hit.channel);
    text.runs.push_back({.start = 0, .length = int(text.text.size()), .color = Palette::kMuted});
    for (int i = 0; i < int(around.size()); ++i) {
        text.text += u'\n';
        // Taken after the line break is added, so the runs below start at the entry's own first
        // character.
        const int start = int(text.text.size());
        text.text += around[std::size_t(i)].plain;
        if (first + i == hit.entry && hit.matchLength > 0) {
            // Three runs cover the whole entry without overlapping: the text before the match, the
            // match itself and the rest. For 30 units with a match of 4 at 11, their lengths are
            // 11, 4 and 15.
            text.runs.push_back({.start = start, .length = hit.matchStart, .color = Palette::kGold});
            text.runs.push_back({.start = start + hit.matchStart,
                                 .length = hit.matchLength,
                                 .color = Palette::kGold,
                                 .mark = kMatch,
                                 .bold = true});
            const int rest = int(around[std::size_t(i)].plain.size()) - hit.matchStart
                             - hit.matchLength;
            text.runs.push_back({.start = start + hit.matchStart + hit.matchLength,
                                 .length = rest,
                                 .color = Palette::kGold});
            // A match at the very start or end of the entry leaves an empty run beside it, which
            // is dropped here.
            std::erase_if(text.runs, [](const auto &run) { return run.length <= 0; });
        }
    }
    if (Platform::RichTextLabel *label = contextLabel.Get()) {
        label->SetParsedText(text);
    }
    _shownContext = hitIndex;
    if (ScreenObject *results = resultsArea.Get()) {
        results->SetActive(false);
    }
    if (ScreenObject *context = contextArea.Get()) {
        context->SetActive(true);
    }
}

// Hits and page are left alone, so going back from a context returns to the same page of results.
// Search relies on this too, to leave an open context.
void LogSearchPanel::ShowResults()
{
    _shownContext = -1;
    if (ScreenObject *context = contextArea.Get()) {
        context->SetActive(false);
    }
    if (ScreenObject *results = resultsArea.Get()) {
        results->SetActive(true);
    }
}

// Reports the panel's state as plain numbers; "context" is the index of the hit being shown, or -1
// while the result list is up.
void LogSearchPanel::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("hits"), int(_hits.size()));
    out.insert(QStringLiteral("page"), _page);
    out.insert(QStringLiteral("context"), _shownContext);
    out.insert(QStringLiteral("filesRead"), _work.filesRead);
}
