/*
 * Turns one JSON page from the server into the visible shop, and turns clicks into commands sent
 * back. UpdateShopData runs the stages in order: parse, clear, toggles, title, second-level
 * buttons, goods, layout; the helpers throw when a required part is missing, and the catch there
 * logs the stage that failed. Toggles and second-level buttons are made anew for each page, while
 * goods buttons circulate between activeContentButtons and _pool. The grid is sized from the
 * widest goods text before the goods are placed. A click never changes the page by itself: the
 * next page from the server does.
 */
#include "panels/ShopPanel.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "panels/PanelParts.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "text/AnsiToRichTextConverter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Platform::ScreenObject;

// A page part that must be there; the build stops at the first one missing.
QJsonObject RequiredObject(const QJsonObject &parent, const char *name)
{
    // An absent name gives an undefined value, which fails this test just like a value of the
    // wrong type.
    const QJsonValue value = parent.value(QLatin1String(name));
    if (!value.isObject()) {
        throw std::runtime_error(std::string("the page has no object \"") + name + "\"");
    }
    return value.toObject();
}

// The list itself must exist but may be empty, which simply gives a row or grid without buttons.
// An element that is not an object, or lacks a field, still yields an entry with empty strings, so
// entries keep their positions in the list.
std::vector<ShopPanel::Entry> RequiredEntries(const QJsonObject &parent, const char *name)
{
    const QJsonValue value = parent.value(QLatin1String(name));
    if (!value.isArray()) {
        throw std::runtime_error(std::string("the page has no list \"") + name + "\"");
    }
    std::vector<ShopPanel::Entry> entries;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject entry = element.toObject();
        entries.push_back({entry.value(QStringLiteral("text")).toString(),
                           entry.value(QStringLiteral("cmd")).toString()});
    }
    return entries;
}

// "$br#" is a line break in titles and goods; the rest of the escapes become rich text.
QString WithBreaks(const QString &text)
{
    QString broken = text;
    broken.replace(QStringLiteral("$br#"), QStringLiteral("\n"));
    return AnsiToRichTextConverter::Convert(broken);
}

void SetLabel(ScreenObject *object, const QString &richText)
{
    if (Platform::RichTextLabel *label = PanelParts::LabelOf(object)) {
        label->SetText(richText);
    }
}

// Halves go to the even neighbour (the default rounding mode), as the grid's padding wants
// whole units.
int RoundHalfEven(float value)
{
    // For example 2.5 becomes 2 and 3.5 becomes 4; the default padding of 20 is unchanged.
    return int(std::nearbyint(value));
}

} // namespace

void ShopPanel::Awake()
{
    // Only reserves room in the vector; no button is created yet. The limit at zero keeps a
    // negative setting from turning into a huge unsigned size.
    _pool.reserve(std::size_t(std::max(0, initialPoolSize)));
    if (Platform::Button *button = backButton.Get()) {
        // The listener captures nothing, so it does not depend on this panel still existing.
        button->onClick.AddListener([] {
            LogUtils::Log(QStringLiteral("Sending back command: ") + QLatin1String(BACK_COMMAND));
            Manager::SocketManager::SendCommand(QString::fromLatin1(BACK_COMMAND));
        });
    }
}

void ShopPanel::OnDestroy()
{
    // Goods listeners capture a raw pointer to this panel, so they are taken off buttons found on
    // the goods objects before the panel goes.
    for (auto &[index, ref] : activeContentButtons) {
        if (ScreenObject *object = ref.Get()) {
            if (auto *button = object->GetComponent<Platform::Button>()) {
                button->onClick.RemoveAllListeners();
            }
        }
    }
    activeContentButtons.clear();
    _pool.clear(); // the buttons go with the popup
}

void ShopPanel::Update()
{
    (void)log.Update(*this);
}

void ShopPanel::AddInfoText(const QString &text)
{
    log.Add(text);
}

void ShopPanel::Send(const char *what, const QString &cmd)
{
    LogUtils::Log(QLatin1String(what) + cmd);
    Manager::SocketManager::SendCommand(cmd);
}

void ShopPanel::UpdateShopData(const QString &jsonData)
{
    LogUtils::Log(QStringLiteral("Updating shop data: ") + jsonData);
    // Names the stage in progress, so the error log can tell which part of the page stopped the
    // build. It must be updated before each stage begins.
    const char *step = "reading the line";
    try {
        // Parsing comes before clearing: if it throws, the page on screen is still untouched.
        // Failures further down leave the stages already finished in place, so a page may be
        // partly updated.
        const QJsonObject root = PanelParts::ParseObject(jsonData);
        step = "clearing";
        LogUtils::Log(QStringLiteral("Clearing containers"));
        Platform::ToggleGroup *group = toggleGroup.Get();
        PanelParts::DestroyChildren(group ? group->gameObject() : nullptr);
        PanelParts::DestroyChildren(secondClassifyContainer.Get());

        step = "toggle";
        const QJsonObject data = RequiredObject(root, "data");
        BuildToggles(RequiredEntries(data, "toggle"),
                     data.value(QStringLiteral("is_cmd")).toString());

        step = "title";
        // The page nests two objects with the same name: the outer "data" holds the toggles and
        // "is_cmd", the inner one the title, second-level buttons and goods.
        const QJsonObject page = RequiredObject(data, "data");
        if (Platform::RichTextLabel *title = titleText.Get()) {
            title->SetText(WithBreaks(page.value(QStringLiteral("title")).toString()));
        }

        step = "second_classify";
        BuildSecondClassify(RequiredEntries(page, "second_classify"));

        step = "context";
        BuildGoods(RequiredEntries(page, "context"));

        step = "layout";
        // Layout is brought up to date first, then the goods grid is rebuilt immediately with the
        // new cell sizes and buttons.
        Platform::Canvas::ForceUpdateCanvases();
        if (ScreenObject *grid = contentContainer.Get()) {
            Platform::LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
        }
    } catch (const std::exception &ex) {
        LogUtils::LogError(QStringLiteral("Error updating shop data: ")
                           + QString::fromUtf8(ex.what()) + QStringLiteral("\nStack trace: at ")
                           + QLatin1String(step));
    }
}

void ShopPanel::BuildToggles(const std::vector<Entry> &toggles, const QString &isCmd)
{
    Platform::ToggleGroup *group = toggleGroup.Get();
    if (!group) {
        return;
    }
    for (int i = 0; i < int(toggles.size()); ++i) {
        const Entry &entry = toggles[std::size_t(i)];
        ScreenObject *object = Platform::Templates::Instantiate(togglePrefab, group->gameObject());
        auto *toggle = object ? object->GetComponent<Platform::Toggle>() : nullptr;
        if (!toggle) {
            throw std::runtime_error("the toggle template has no toggle");
        }
        PanelParts::NameByPlace(object, "Toggle", i);
        // Every toggle starts off without notifying, so building the row sends no command.
        toggle->SetIsOnWithoutNotify(false);
        toggle->SetGroup(group);
        SetLabel(object, AnsiToRichTextConverter::Convert(entry.text));
        const QString cmd = entry.cmd;
        toggle->onValueChanged.AddListener([this, cmd](bool on) {
            // Switching off sends nothing, and neither does choosing the category already shown.
            // The comparison uses currentCmd as it is at the time of the click, not as it was when
            // the row was built.
            if (on && cmd != currentCmd) {
                Send("Sending toggle command: ", cmd);
            }
        });
        // Marks the category the server names as current. If no toggle has that command,
        // currentCmd keeps its earlier value and none is switched on here.
        if (cmd == isCmd) {
            currentCmd = cmd;
            (void)StartTask(SwitchOnNextFrame(toggle->RefAs<Platform::Toggle>()));
        }
    }
}

// Shows the selected toggle as on one frame after the row was built. The weak reference covers a
// new page that removes the toggle in between, and setting it without notifying keeps this from
// sending the command again.
Platform::FrameTask ShopPanel::SwitchOnNextFrame(Platform::WeakRef<Platform::Toggle> toggle)
{
    co_await Platform::NextFrame{};
    if (Platform::Toggle *shown = toggle.Get()) {
        shown->SetIsOnWithoutNotify(true);
    }
}

void ShopPanel::BuildSecondClassify(const std::vector<Entry> &buttons)
{
    ScreenObject *container = secondClassifyContainer.Get();
    if (!container) {
        return;
    }
    for (int i = 0; i < int(buttons.size()); ++i) {
        const Entry &entry = buttons[std::size_t(i)];
        ScreenObject *object
            = Platform::Templates::Instantiate(secondClassifyButtonPrefab, container);
        auto *button = object ? object->GetComponentInChildren<Platform::Button>() : nullptr;
        if (!button) {
            // Thrown to UpdateShopData, which ends the build, so the goods of this page are not
            // placed.
            throw std::runtime_error("the second-level template has no button");
        }
        PanelParts::NameByPlace(object, "Classify", i);
        SetLabel(object, AnsiToRichTextConverter::Convert(entry.text));
        const QString cmd = entry.cmd;
        button->onClick.AddListener([this, cmd] { Send("Sending classify command: ", cmd); });
    }
}

// Releases the old page's buttons before taking new ones, so they can be reused. Starting with an
// empty pool, a page of 3 goods creates 3 buttons in total, including the one used for measuring;
// a following page of 5 takes those 3 back and creates only 2 more.
void ShopPanel::BuildGoods(const std::vector<Entry> &goods)
{
    (void)UpdateGridLayout(goods);
    for (auto &[index, ref] : activeContentButtons) {
        ReleaseButton(ref.Get());
    }
    activeContentButtons.clear();
    for (int i = 0; i < int(goods.size()); ++i) {
        ScreenObject *object = TakeButton();
        if (!object) {
            throw std::runtime_error("no goods button could be made");
        }
        // Recorded before the button is filled in, so that if a later step fails the next page can
        // still release it.
        activeContentButtons[i] = object->Ref();
        PanelParts::NameByPlace(object, "Goods", i);
        SetLabel(object, WithBreaks(goods[std::size_t(i)].text));
        // Idle buttons stay children of the grid and are handed out last in, first out. Setting
        // the index puts the goods in page order, ahead of the hidden ones.
        object->SetSiblingIndex(i);
        if (auto *button = object->GetComponentInChildren<Platform::Button>()) {
            const QString cmd = goods[std::size_t(i)].cmd;
            button->onClick.AddListener([this, cmd] { Send("Sending content command: ", cmd); });
        }
    }
}

ScreenObject *ShopPanel::TakeButton()
{
    ScreenObject *object = nullptr;
    // A pooled reference whose object no longer exists gives null and is discarded; the loop goes
    // on until it finds a live button or the pool is empty.
    while (!_pool.empty() && !object) {
        object = _pool.back().Get();
        _pool.pop_back();
    }
    if (!object) {
        object = Platform::Templates::Instantiate(contentButtonPrefab, contentContainer.Get());
        if (!object) {
            LogUtils::LogError(QStringLiteral("No template ") + contentButtonPrefab);
            return nullptr;
        }
        // Counts creations only; destroying a surplus button does not lower it.
        ++_created;
        object->SetActive(false);
    }
    object->SetActive(true);
    return object;
}

// Makes a button ready for its next use: the old command is unbound, the object hidden and its
// name changed. Null is accepted, which covers goods whose object has already gone.
void ShopPanel::ReleaseButton(ScreenObject *object)
{
    if (!object) {
        return;
    }
    const auto same = [object](const auto &ref) { return ref.Get() == object; };
    // A button in the pool twice would be handed to two goods, and the second would overwrite the
    // first. The search is linear, over a pool of limited size.
    if (std::any_of(_pool.begin(), _pool.end(), same)) {
        LogUtils::LogError(QStringLiteral("Shop goods pool: a button was released twice"));
        return;
    }
    if (auto *button = object->GetComponentInChildren<Platform::Button>()) {
        button->onClick.RemoveAllListeners();
    }
    object->SetActive(false);
    object->SetName(QStringLiteral("IdleGoods"));
    // With the default 50 the pool holds up to 100 idle buttons, and one released beyond that is
    // destroyed. With a size of 0 no button is kept.
    if (int(_pool.size()) >= 2 * initialPoolSize) {
        Platform::Engine::Current().Destroy(object);
        return;
    }
    _pool.push_back(object->Ref());
}

// Borrows a button from the pool to read the font size of its label, then puts it back. The result
// is cached once it is positive; the fallback of 32 is not, so a failed reading is tried again for
// the next page.
float ShopPanel::MeasureFontSize()
{
    if (_measureFontSize > 0) {
        return _measureFontSize;
    }
    ScreenObject *probe = TakeButton();
    if (Platform::RichTextLabel *label = PanelParts::LabelOf(probe)) {
        _measureFontSize = float(label->fontSize());
    }
    ReleaseButton(probe);
    return _measureFontSize > 0 ? _measureFontSize : 32;
}

// With the default limits, a text width of 240 and 920 usable: 3 columns fit, leaving gaps of (920
// - 720) / 2 = 100. That is more than 40, so each button grows by 80 * 2 / 3 to about 293.3 and
// the gap drops to 20, which fills 920 again.
ShopPanel::GridLayout ShopPanel::CalculateGridLayout(float textWidth, float usableWidth) const
{
    GridLayout layout;
    layout.buttonWidth = std::clamp(textWidth, minButtonWidth, maxButtonWidth);
    // A row of n buttons has n - 1 gaps, so one gap is added to the usable width before dividing.
    // At least one column is kept even when a button is wider than the space.
    layout.columns
        = std::max(1,
                   int(std::floor((usableWidth + minSpacing) / (layout.buttonWidth + minSpacing))));
    // A single column has no gap, which also avoids dividing by zero; its button is not widened.
    layout.spacing = layout.columns >= 2
                         ? (usableWidth - layout.buttonWidth * float(layout.columns))
                               / float(layout.columns - 1)
                         : 0;
    if (layout.spacing > 2 * minSpacing) {
        // The width limits apply only to the text width above, so this step can pass
        // maxButtonWidth: a text of 300 in 920 gives two buttons of 450.
        layout.buttonWidth
            += (layout.spacing - minSpacing) * float(layout.columns - 1) / float(layout.columns);
        layout.spacing = minSpacing;
    }
    return layout;
}

// Measures every text with a temporary hidden label in the goods font, then writes the result of
// CalculateGridLayout to the grid. Without a grid it changes nothing and returns the default
// layout of one column and zero widths. An empty list leaves the text width at 0, so the minimum
// button width applies.
ShopPanel::GridLayout ShopPanel::UpdateGridLayout(const std::vector<Entry> &contentItems)
{
    ScreenObject *container = contentContainer.Get();
    auto *grid = container ? container->GetComponent<Platform::GridLayoutGroup>() : nullptr;
    if (!grid) {
        return {};
    }
    const float fontSize = MeasureFontSize();
    float textWidth = 0;
    {
        Platform::Engine::ConstructionScope scope;
        ScreenObject *temp = ScreenObject::Create(QLatin1String(TEMP_TEXT_NAME), gameObject());
        temp->SetActive(false);
        auto *label = temp->AddComponent<Platform::RichTextLabel>();
        label->SetFontSize(fontSize);
        label->SetEnableWordWrapping(false);
        for (const Entry &entry : contentItems) {
            label->SetText(WithBreaks(entry.text));
            // Word wrapping is off, so this is the full width of the text, plus 40 units of room
            // around it. Breaks are converted first, as they are for the real button, so a text on
            // two lines is not measured as one long line.
            textWidth = std::max(textWidth, float(label->GetPreferredValues(0).width()) + 40);
        }
        Platform::Engine::Current().DestroyImmediate(temp);
    }
    const float usable = float(Platform::RectUtility::Size(container).width()) - 2 * padding;
    const GridLayout layout = CalculateGridLayout(textWidth, usable);
    const double margin = RoundHalfEven(padding);
    grid->padding = {margin, margin, margin, margin};
    grid->cellSize = QSizeF(layout.buttonWidth, buttonHeight);
    grid->spacing = QSizeF(layout.spacing, minSpacing);
    grid->startCorner = Platform::GridLayoutGroup::Corner::UpperLeft;
    grid->startAxis = Platform::GridLayoutGroup::Axis::Horizontal;
    grid->childAlignment = Platform::TextAnchor::UpperLeft;
    // The column count is fixed to the calculated one, so the grid cannot choose a different
    // number from the one the widths were worked out for.
    grid->constraint = Platform::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = layout.columns;
    LogUtils::LogFormat(QStringLiteral("Grid Layout Updated - Columns: {0}, Button Width: {1}, "
                                       "Spacing: {2}"),
                        layout.columns,
                        layout.buttonWidth,
                        layout.spacing);
    return layout;
}

void ShopPanel::Describe(QJsonObject &out) const
{
    // The last number is a running total. If it stays the same from page to page, the goods are
    // being served from the pool.
    out.insert(QStringLiteral("currentCmd"), currentCmd);
    out.insert(QStringLiteral("goods"), int(activeContentButtons.size()));
    out.insert(QStringLiteral("goodsButtonsCreated"), _created);
}
