/*
 * Turns one JSON envelope into the dialog's title, tabs, command grid and closing buttons.
 * ParseNavigationData numbers the payload and starts Build, which empties the three containers,
 * waits a frame or two for a usable width and hands over to Populate. Populate parses the
 * envelope, sizes the grid from the measured labels, fills the containers and, when the payload
 * names a selected command, starts SelectTab. Tab changes come back through OnTabChanged, while
 * grid buttons close the popup and call SendCommand. Both tasks compare their number with _builds
 * after a wait, so a newer payload takes over.
 */
#include "popups/NavigationDialog.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/PopupManger.h"
#include "popups/ToggleCommand.h"
#include "text/AnsiToRichTextConverter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The containers outlive a payload, so a second build finds the component the first one added
// instead of stacking another.
template <class T> T *Ensure(Platform::ScreenObject *object)
{
    T *found = object->GetComponent<T>();
    return found ? found : object->AddComponent<T>();
}

void DestroyChildren(Platform::ScreenObject *container)
{
    // A missing container is passed over here; Populate reports it later.
    if (!container) {
        return;
    }
    for (const auto &child : container->Children()) {
        Platform::Engine::Current().Destroy(child.get());
    }
}

// Turns an unknown template name into an exception, so callers need no null check; the catch
// blocks in Populate log it.
Platform::ScreenObject *Instantiate(const QString &prefab, Platform::ScreenObject *parent)
{
    Platform::ScreenObject *object = Platform::Templates::Instantiate(prefab, parent);
    if (!object) {
        throw std::runtime_error("no template named " + prefab.toStdString());
    }
    return object;
}

// Fills the first label found, inactive ones included; an object without a label is left as it is.
void SetLabel(Platform::ScreenObject *object, const QString &text)
{
    if (auto *label
        = object->GetComponentInChildren<Platform::RichTextLabel>(Platform::IncludeInactive::Yes)) {
        label->SetText(text);
    }
}

// The objects of an array; null and other elements are skipped.
std::vector<QJsonObject> Objects(const QJsonValue &value)
{
    std::vector<QJsonObject> out;
    // toArray() gives an empty array for any other kind of value, so a missing field yields an
    // empty list.
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject()) {
            out.push_back(element.toObject());
        }
    }
    return out;
}

// Goes by key rather than through a dialog pointer, so the closing buttons' listeners capture
// nothing. Without a popup manager nothing happens.
void ClosePopup()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        popups->ClosePopupByKey(QString::fromUtf8(NavigationDialog::POPUP_KEY));
    }
}

// Keeps the first `max` elements of a list the server sent, with one warning when it had more.
template <class List>
void Cap(List &list, int max, const char *what, const Platform::ScreenObject *context)
{
    // With 230 entries and a cap of 200 the last 30 are dropped; exactly 200 pass without a
    // warning.
    const qsizetype sent = qsizetype(list.size());
    if (sent <= max) {
        return;
    }
    LogUtils::LogWarning(QStringLiteral("[NavigationDialog] The server sent %1 %2; only %3 are "
                                        "shown")
                             .arg(sent)
                             .arg(QLatin1String(what))
                             .arg(max),
                         context);
    list.resize(max);
}

} // namespace

// Picks the cell width first, then as many columns as fit with at least CELL_GAP between them, and
// spreads the leftover width over the gaps. For a width of 1000 and a label of 230 the cell is
// 250, floor(1010 / 260) gives 3 columns and the gap is (1000 - 750) / 2 = 125.
NavigationDialog::GridLayout NavigationDialog::ComputeGrid(double containerWidth,
                                                           double widestLabel)
{
    GridLayout grid;
    grid.cellWidth = std::max(widestLabel + CELL_PADDING, MIN_CELL_WIDTH);
    // Never wider than the grid: a longer label shrinks and is cut inside its button instead
    // of pushing the button past the dialog's edge.
    if (containerWidth >= MIN_CELL_WIDTH) {
        grid.cellWidth = std::min(grid.cellWidth, containerWidth);
    }
    // One gap is added to the width because n columns need only n - 1 gaps: 370 holds two cells of
    // 180, as 380 / 190 = 2. A width of 0 would give no column at all, hence the minimum of 1.
    grid.columns
        = std::max(1, int(std::floor((containerWidth + CELL_GAP) / (grid.cellWidth + CELL_GAP))));
    // A single column has no gap to share out, and columns - 1 would make the divisor zero.
    grid.horizontalGap = grid.columns >= 2
                             ? (containerWidth - grid.cellWidth * grid.columns) / (grid.columns - 1)
                             : 0;
    return grid;
}

// Repeats the checks of Build and Populate in the same order and with the same messages, without
// touching a dialog. A change to the envelope's shape or to a message has to be made in both
// places.
bool NavigationDialog::IsReadable(const QString &json, QString *problem)
{
    const auto fail = [problem](const char *message) {
        if (problem) {
            *problem = QString::fromUtf8(message);
        }
        return false;
    };
    if (json.isEmpty()) {
        return fail("导航数据为空");
    }
    // A parse error gives a null document, so isObject() turns down broken text and a top-level
    // array alike.
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject()) {
        return fail("JSON解析失败，返回null");
    }
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isObject()) {
        return fail("data字段为空");
    }
    if (!data.toObject().value(QStringLiteral("data")).isObject()) {
        return fail("内部data字段为空");
    }
    return true;
}

void NavigationDialog::ParseNavigationData(const QString &json)
{
    // Raised before the task starts, so a build still waiting from an earlier payload finds a
    // different number when it resumes.
    ++_builds;
    StartTask(Build(json, _builds));
}

void NavigationDialog::SendCommand(const QString &command)
{
    LogUtils::Log(QStringLiteral("Sending command: ") + command, gameObject());
    Manager::SocketManager::SendCommand(command);
}

// The payload is taken by value because the coroutine outlives the call that starts it; a
// reference could dangle after the first co_await.
Platform::FrameTask NavigationDialog::Build(QString json, int build)
{
    LogUtils::Log(QStringLiteral("开始解析导航数据: ") + json, gameObject());
    // Leaves before the containers are emptied, so an empty payload keeps the content already
    // shown.
    if (json.isEmpty()) {
        LogUtils::LogError(QStringLiteral("导航数据为空"), gameObject());
        co_return;
    }
    DestroyChildren(contentContainer.Get());
    DestroyChildren(toggleContainer.Get());
    DestroyChildren(buttonContainer.Get());
    co_await Platform::NextFrame{};
    // A newer payload may have arrived during the wait; going on would fill the containers for
    // both.
    if (build != _builds) {
        co_return;
    }
    double width
        = contentContainer ? Platform::RectUtility::Size(contentContainer.Get()).width() : 0;
    // A container without a width gets one more frame. If it still has none the build goes on, and
    // ComputeGrid falls back to a single column.
    if (width <= 0) {
        co_await Platform::NextFrame{};
        if (build != _builds) {
            co_return;
        }
        width = contentContainer ? Platform::RectUtility::Size(contentContainer.Get()).width() : 0;
        LogUtils::LogFormat(QStringLiteral("重新获取容器宽度: {0}"), width);
    }
    Populate(json, width);
}

// Runs in one go, with no wait, once Build has emptied the containers. An early return or an
// exception leaves in place whatever was built up to then.
void NavigationDialog::Populate(const QString &json, double width)
{
    // Names the current step, so the catch block at the end can log where an exception came from.
    QString stage = QStringLiteral("containers");
    try {
        Platform::ScreenObject *grid = contentContainer.Get();
        Platform::ScreenObject *tabs = toggleContainer.Get();
        Platform::ScreenObject *closers = buttonContainer.Get();
        if (!grid || !tabs || !closers) {
            throw std::runtime_error("a container of the dialog is missing");
        }
        auto *gridLayout = Ensure<Platform::GridLayoutGroup>(grid);
        auto *group = Ensure<Platform::ToggleGroup>(tabs);

        stage = QStringLiteral("json");
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        if (!document.isObject()) {
            LogUtils::LogError(QStringLiteral("JSON解析失败，返回null"), gameObject());
            return;
        }
        const QJsonValue dataValue = document.object().value(QStringLiteral("data"));
        if (!dataValue.isObject()) {
            LogUtils::LogError(QStringLiteral("data字段为空"), gameObject());
            return;
        }
        // The fields are split over two levels: this outer object holds "toggle", "close" and
        // "is_cmd", the inner one "title" and "context".
        const QJsonObject data = dataValue.toObject();
        const QJsonValue innerValue = data.value(QStringLiteral("data"));
        if (!innerValue.isObject()) {
            LogUtils::LogError(QStringLiteral("内部data字段为空"), gameObject());
            return;
        }
        const QJsonObject inner = innerValue.toObject();

        stage = QStringLiteral("title");
        const QString title = inner.value(QStringLiteral("title")).toString();
        if (!title.isEmpty() && titleText) {
            // Escapes would show as raw characters in the title bar.
            titleText->SetText(AnsiToRichTextConverter::Convert(title));
        }

        stage = QStringLiteral("grid");
        std::vector<QJsonObject> items = Objects(inner.value(QStringLiteral("context")));
        // Capped before measuring, so dropped entries cost no measurement and do not widen the
        // cells.
        Cap(items, MAX_ENTRIES, "entries", gameObject());
        if (!items.empty()) {
            double widest = 0;
            for (const QJsonObject &item : items) {
                // Measured as shown: escape sequences take no room once converted.
                widest = std::max(widest,
                                  MeasureLabel(AnsiToRichTextConverter::Convert(
                                      item.value(QStringLiteral("text")).toString())));
            }
            const GridLayout cells = ComputeGrid(width, widest);
            gridLayout->cellSize = QSizeF(cells.cellWidth, CELL_HEIGHT);
            gridLayout->spacing = QSizeF(cells.horizontalGap, CELL_GAP);
            gridLayout->startCorner = Platform::GridLayoutGroup::Corner::UpperLeft;
            gridLayout->startAxis = Platform::GridLayoutGroup::Axis::Horizontal;
            gridLayout->childAlignment = Platform::TextAnchor::UpperLeft;
            // The gap was computed for exactly this number of columns, so the layout must not
            // choose its own.
            gridLayout->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
            gridLayout->constraintCount = cells.columns;
            LogUtils::Log(
                LogUtils::Format(QStringLiteral("布局计算: 容器宽度={0}, 总按钮数={1}, "),
                                 {QString::number(width), QString::number(items.size())})
                    + LogUtils::Format(QStringLiteral("每行按钮数={0}, 按钮宽度={1}, 间距={2}"),
                                       {QString::number(cells.columns),
                                        QString::number(cells.cellWidth),
                                        QString::number(cells.horizontalGap)}),
                gameObject());
        }

        stage = QStringLiteral("tabs");
        // Listeners hold weak references, so one that fires after the dialog is gone finds null
        // instead of a dangling pointer.
        const Platform::WeakRef<NavigationDialog> self = RefAs<NavigationDialog>();
        std::vector<QJsonObject> tabEntries = Objects(data.value(QStringLiteral("toggle")));
        Cap(tabEntries, MAX_TABS, "tabs", gameObject());
        for (const QJsonObject &entry : tabEntries) {
            Platform::ScreenObject *object = Instantiate(togglePrefab, tabs);
            SetLabel(object, entry.value(QStringLiteral("text")).toString());
            auto *toggle
                = object->GetComponentInChildren<Platform::Toggle>(Platform::IncludeInactive::Yes);
            if (!toggle) {
                throw std::runtime_error("the tab template has no toggle");
            }
            // The listener is added further down, so a value change caused by joining the group
            // sends no command.
            toggle->SetGroup(group);
            // The tag serves both directions: OnTabChanged reads the command from it to send, and
            // SelectTab searches by it.
            object->AddComponent<ToggleCommand>()->command
                = entry.value(QStringLiteral("cmd")).toString();
            const Platform::WeakRef<Platform::Toggle> tab = toggle->RefAs<Platform::Toggle>();
            toggle->onValueChanged.AddListener([self, tab](bool isOn) {
                if (NavigationDialog *dialog = self.Get(); dialog && tab) {
                    dialog->OnTabChanged(tab.Get(), isOn);
                }
            });
        }

        stage = QStringLiteral("buttons");
        for (const QJsonObject &item : items) {
            // Each item has its own try, so one that fails is logged and the rest are still built;
            // a failing tab ends Populate instead.
            try {
                Platform::ScreenObject *object = Instantiate(contentItemPrefab, grid);
                SetLabel(object,
                         AnsiToRichTextConverter::Convert(
                             item.value(QStringLiteral("text")).toString()));
                auto *button = object->GetComponentInChildren<Platform::Button>(
                    Platform::IncludeInactive::Yes);
                if (!button) {
                    throw std::runtime_error("the item template has no button");
                }
                const QString command = item.value(QStringLiteral("cmd")).toString();
                // The command is copied into the listener because the parsed item is gone by the
                // time of a click. The popup is closed first, and the dialog is looked up only
                // after that.
                button->onClick.AddListener([self, command] {
                    ClosePopup();
                    if (NavigationDialog *dialog = self.Get()) {
                        dialog->SendCommand(command);
                    }
                });
            } catch (const std::exception &ex) {
                LogUtils::LogError(QStringLiteral("创建内容项时发生错误: ")
                                       + QString::fromUtf8(ex.what()),
                                   gameObject());
            }
        }

        stage = QStringLiteral("close");
        // Named closing buttons show their text and close the dialog like the default one.
        QStringList closeLabels;
        // Null entries are skipped, and an entry that is not a string becomes an empty label,
        // shown as "关闭". So ["确定", null, 5] gives two buttons, "确定" and "关闭"; a missing or empty
        // list gives the one default button.
        for (const QJsonValue &entry : data.value(QStringLiteral("close")).toArray()) {
            if (!entry.isNull()) {
                closeLabels << entry.toString();
            }
        }
        if (closeLabels.isEmpty()) {
            closeLabels << QString();
        }
        Cap(closeLabels, MAX_CLOSE_BUTTONS, "close buttons", gameObject());
        for (const QString &label : closeLabels) {
            Platform::ScreenObject *object = Instantiate(closeButtonPrefab, closers);
            SetLabel(object, label.isEmpty() ? QStringLiteral("关闭") : label);
            if (auto *button = object->GetComponentInChildren<Platform::Button>(
                    Platform::IncludeInactive::Yes)) {
                button->onClick.AddListener([] { ClosePopup(); });
            }
        }

        stage = QStringLiteral("selection");
        const QString selected = data.value(QStringLiteral("is_cmd")).toString();
        if (!selected.isEmpty()) {
            // _builds is still this payload's number here, as nothing has been awaited since Build
            // compared it.
            StartTask(SelectTab(selected, _builds));
        }
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("解析导航数据时发生错误: ")
                               + QString::fromUtf8(ex.what()),
                           gameObject());
        LogUtils::LogError(QStringLiteral("错误堆栈: ") + QStringLiteral("NavigationDialog, step ")
                               + stage,
                           gameObject());
    }
}

// Switches on the tab the payload names without sending its command back to the server. When
// several tabs share the command, the first one is taken.
Platform::FrameTask NavigationDialog::SelectTab(QString command, int build)
{
    co_await Platform::NextFrame{};
    if (build != _builds || !toggleContainer) {
        co_return;
    }
    for (const auto &child : toggleContainer->Children()) {
        auto *tag = child->GetComponent<ToggleCommand>();
        // A container can still list children of the previous payload whose destruction is
        // pending; matching one would select a tab about to vanish.
        if (child->IsPendingDestroy() || !tag || tag->command != command) {
            continue;
        }
        if (auto *toggle
            = child->GetComponentInChildren<Platform::Toggle>(Platform::IncludeInactive::Yes)) {
            // Must come before SetIsOn, since OnTabChanged reads this flag to decide whether to
            // send.
            tag->isFromUser = false;
            toggle->SetIsOn(true);
        }
        co_return;
    }
}

// Switching off sends nothing, so moving from one tab to another sends just the new tab's command.
// The toggle has to sit on the tab template's root object, because Populate puts the tag there and
// it is looked up on the toggle's own object.
void NavigationDialog::OnTabChanged(Platform::Toggle *tab, bool isOn)
{
    auto *tag = tab->gameObject()->GetComponent<ToggleCommand>();
    if (!tag) {
        return;
    }
    if (isOn && tag->isFromUser) {
        SendCommand(tag->command);
    }
    // Reset on a change in either direction, so the mark set by SelectTab silences one change and
    // the player's next choice is sent.
    tag->isFromUser = true;
}

// Lets a temporary label work out the width, so the text must already be converted the way the
// button will show it.
double NavigationDialog::MeasureLabel(const QString &text) const
{
    Platform::ScreenObject *scratch
        = Platform::ScreenObject::Create(QStringLiteral("MeasureLabel"));
    auto *label = scratch->AddComponent<Platform::RichTextLabel>();
    // The item template's own font size is not consulted; if it differs from this constant, the
    // computed cells no longer match the labels.
    label->SetFontSize(MEASURE_FONT_SIZE);
    label->SetText(text);
    const double width = label->GetPreferredValues(0).width();
    // Removed at once rather than through Destroy, as one payload can measure up to MAX_ENTRIES
    // labels in a row.
    Platform::Engine::Current().DestroyImmediate(scratch);
    return width;
}

void NavigationDialog::Describe(QJsonObject &out) const
{
    if (titleText) {
        out.insert(QStringLiteral("title"), titleText->plainText());
    }
    // Reports the values Populate stored in the layout; both keys are left out while the container
    // or its layout component does not exist.
    if (auto *grid = contentContainer ? contentContainer->GetComponent<Platform::GridLayoutGroup>()
                                      : nullptr) {
        out.insert(QStringLiteral("columns"), grid->constraintCount);
        out.insert(QStringLiteral("cellWidth"), grid->cellSize.width());
    }
}
