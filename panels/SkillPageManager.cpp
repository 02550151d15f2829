/*
 * Shows one skill page at a time: navigation toggles, a list of skills, and the description and
 * buttons of the skill selected. InitializeSkillPage clears the previous page, builds the new one
 * from the data and schedules SelectFirstSkill for the next frame. Switching on a skill row leads
 * to ShowSkill, while navigation toggles and buttons send their command through the socket. The
 * isInitializing flag keeps navigation toggles quiet during the build, and handlers that need the
 * panel hold it weakly.
 */
#include "panels/SkillPageManager.h"

#include "launcher/LogUtils.h"
#include "launcher/MainThreadDispatcher.h"
#include "net/SocketManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "popups/PopupManger.h"
#include "text/AnsiToRichTextConverter.h"
#include "widgets/MainNavigationBar.h"

#include <vector>

namespace {

using Platform::ScreenObject;

QString Rich(const QString &text)
{
    return AnsiToRichTextConverter::Convert(text);
}

void SetLabel(Platform::RichTextLabel *label, const QString &text)
{
    if (label) {
        label->SetText(Rich(text));
    }
}

// Takes the old rows out of their groups and hides them at once; they are destroyed at the end
// of the frame, so a new page never shares a group with them.
void Clear(ScreenObject *container)
{
    if (!container) {
        return;
    }
    // Collected first, so that the child list is not being walked while its entries are hidden and
    // destroyed.
    std::vector<ScreenObject *> children;
    for (const auto &child : container->Children()) {
        if (!child->IsPendingDestroy()) {
            children.push_back(child.get());
        }
    }
    for (ScreenObject *child : children) {
        if (auto *toggle
            = child->GetComponentInChildren<Platform::Toggle>(Platform::IncludeInactive::Yes)) {
            // Listeners go before the group does, so nothing that happens to the toggle while it
            // leaves can reach the old page's handlers.
            toggle->onValueChanged.RemoveAllListeners();
            toggle->SetGroup(nullptr);
        }
        child->SetActive(false);
        Platform::Engine::Current().Destroy(child);
    }
}

ScreenObject *Create(const QString &prefab, ScreenObject *parent)
{
    // A null parent gives null and the same log line as a failed template. Callers skip that row
    // and go on with the next.
    ScreenObject *object = parent ? Platform::Templates::Instantiate(prefab, parent) : nullptr;
    if (!object) {
        LogUtils::LogError(QStringLiteral("No template ") + prefab);
    }
    return object;
}

Platform::RichTextLabel *FindLabel(ScreenObject *object)
{
    return object ? object->GetComponentInChildren<Platform::RichTextLabel>(
               Platform::IncludeInactive::Yes)
                  : nullptr;
}

} // namespace

void SkillPageManager::InitializeSkillPage(const SkillPageData &data)
{
    LogUtils::Log(QStringLiteral("Initializing skill page"));
    // While this is set, navigation listeners return at once. Without it, switching on the current
    // page's toggle below would send that page's command again.
    isInitializing = true;

    Clear(navigationPanel.Get());
    Clear(skillContentPanel.Get());
    Clear(buttonArea.Get());
    if (Platform::RichTextLabel *desc = descText.Get()) {
        desc->SetText(QString());
    }
    currentSelectedCmd = data.is_cmd;

    Platform::WeakRef<SkillPageManager> self = RefAs<SkillPageManager>();
    for (const ToggleData &item : data.toggle) {
        ScreenObject *object = Create(navigationTogglePrefab, navigationPanel.Get());
        auto *toggle = object ? object->GetComponent<Platform::Toggle>() : nullptr;
        if (!toggle) {
            continue;
        }
        SetLabel(FindLabel(object), item.text);
        // Switched off without notice before it joins the group, so a state set in the template
        // does not count as a choice.
        toggle->SetIsOnWithoutNotify(false);
        toggle->SetGroup(navigationToggleGroup.Get());
        // The listener outlives this call, so it keeps its own copy of the command and a weak
        // reference to its toggle.
        const QString command = item.cmd;
        const Platform::WeakRef<Platform::Toggle> tab = toggle->RefAs<Platform::Toggle>();
        toggle->onValueChanged.AddListener([self, command, tab](bool on) {
            SkillPageManager *panel = self.Get();
            if (!panel || panel->isInitializing) {
                return;
            }
            if (!on) {
                // A tap on the page shown would leave no page chosen: it stays on. Another
                // page's tab switching on turns it off through the group, and that stays.
                Platform::ToggleGroup *group = panel->navigationToggleGroup.Get();
                if (Platform::Toggle *shown = tab.Get(); shown && group && !group->AnyTogglesOn()) {
                    shown->SetIsOnWithoutNotify(true);
                }
                return;
            }
            LogUtils::Log(QStringLiteral("Navigation selected: ") + command);
            ExecuteCommand(command);
        });
        if (command == currentSelectedCmd) {
            // Notifies the listener added just above, which ignores it because of isInitializing.
            // If no item's command equals is_cmd, no toggle is switched on here.
            toggle->SetIsOn(true);
        }
    }

    SetLabel(titleText.Get(), data.data.title);

    for (const SkillData &skill : data.data.context) {
        ScreenObject *object = Create(skillTogglePrefab, skillContentPanel.Get());
        auto *toggle = object ? object->GetComponent<Platform::Toggle>() : nullptr;
        if (!toggle) {
            continue;
        }
        // The three labels are found by object name under the row's first child; a name that is
        // not found leaves that text out and the row still works.
        if (ScreenObject *texts = object->ChildCount() > 0 ? object->Child(0) : nullptr) {
            if (ScreenObject *level = texts->Find(QStringLiteral("Level Point"))) {
                SetLabel(level->GetComponent<Platform::RichTextLabel>(), skill.level_point);
            }
            if (ScreenObject *progress = texts->Find(QStringLiteral("Progress"))) {
                SetLabel(progress->GetComponent<Platform::RichTextLabel>(), skill.progress);
            }
            if (ScreenObject *name = texts->Find(QStringLiteral("Name"))) {
                SetLabel(name->GetComponent<Platform::RichTextLabel>(), skill.text);
            }
        }
        toggle->SetIsOnWithoutNotify(false);
        toggle->SetGroup(skillToggleGroup.Get());
        // The skill is captured by value, because data is only borrowed for this call while the
        // row can be tapped much later. Only switching on matters; the row that goes off needs no
        // action.
        toggle->onValueChanged.AddListener([self, skill](bool on) {
            if (SkillPageManager *panel = self.Get(); on && panel) {
                panel->ShowSkill(skill);
            }
        });
    }

    isInitializing = false;

    // The page's own close command comes first and also closes the popup. Only without one, and
    // only if the skill tab sits at EQUIP_MOVES_TAB_INDEX, does the button send
    // EQUIP_MOVES_COMMAND, with the popup left open.
    if (!data.close.isEmpty()) {
        cmd = data.close;
        BindPageButton(QString(), true);
    } else if (GetSkillTabIndex() == EQUIP_MOVES_TAB_INDEX) {
        cmd = QString::fromLatin1(EQUIP_MOVES_COMMAND);
        BindPageButton(QString::fromUtf8(EQUIP_MOVES_LABEL), false);
    }

    // Without a dispatcher the page is complete, but no skill is selected until the player taps
    // one.
    if (MainThreadDispatcher *dispatcher = MainThreadDispatcher::Instance()) {
        (void)dispatcher->StartTask(SelectFirstSkill());
    } else {
        LogUtils::LogError(QStringLiteral("No dispatcher to select the first skill."));
    }
}

void SkillPageManager::BindPageButton(const QString &label, bool closes)
{
    Platform::Button *button = closeButtonPrefab.Get();
    if (!button) {
        return;
    }
    button->gameObject()->SetActive(true);
    // An empty label keeps the text the button already has.
    if (!label.isEmpty()) {
        SetLabel(FindLabel(button->gameObject()), label);
    }
    // One binding at a time, so a tap sends one command however many pages were shown.
    Platform::WeakRef<SkillPageManager> self = RefAs<SkillPageManager>();
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([self, closes] {
        SkillPageManager *panel = self.Get();
        if (!panel) {
            return;
        }
        // The command is read from the panel at the moment of the tap, not captured, so cmd must
        // hold the right value whenever the button can be used.
        ExecuteCommand(panel->cmd);
        if (closes) {
            if (PopupManger *popups = PopupManger::Instance()) {
                popups->SmoothClosePopupByKey(QString::fromUtf8(POPUP_KEY));
            }
        }
    });
}

void SkillPageManager::ShowSkill(const SkillData &skill)
{
    // Buttons of the skill shown before are removed first, so the area holds only those of the
    // current one.
    Clear(buttonArea.Get());
    SetLabel(descText.Get(), skill.desc);
    for (const SkillButtonData &item : skill.button) {
        ScreenObject *object = Create(skillButtonPrefab, buttonArea.Get());
        auto *button = object ? object->GetComponentInChildren<Platform::Button>() : nullptr;
        if (!button) {
            continue;
        }
        SetLabel(FindLabel(object), item.name);
        const QString command = item.cmd;
        // The button is newly created, so there is no earlier listener to remove. The handler
        // needs just the command and works without a reference to the panel.
        button->onClick.AddListener([command] {
            LogUtils::Log(QStringLiteral("Executing command: ") + command);
            ExecuteCommand(command);
        });
    }
}

Platform::FrameTask SkillPageManager::SelectFirstSkill()
{
    Platform::WeakRef<SkillPageManager> self = RefAs<SkillPageManager>();
    // The panel may be destroyed during the wait, so after this point it is reached only through
    // the weak reference taken before it.
    co_await Platform::NextFrame{};
    SkillPageManager *panel = self.Get();
    ScreenObject *content = panel ? panel->skillContentPanel.Get() : nullptr;
    if (!content) {
        co_return;
    }
    for (const auto &child : content->Children()) {
        // A row of an earlier page may still be waiting to be destroyed; selecting it would miss
        // the new page's first skill.
        if (child->IsPendingDestroy()) {
            continue;
        }
        if (auto *toggle = child->GetComponent<Platform::Toggle>()) {
            // Unlike the silent setter used while building, this one notifies, and that is what
            // makes ShowSkill fill in the description and buttons.
            toggle->SetIsOn(true);
        }
        // Only the first live row is considered, even if it has no toggle.
        break;
    }
}

int SkillPageManager::GetSkillTabIndex() const
{
    MainNavigationBar *bar = MainNavigationBar::Instance();
    if (!bar) {
        // -1 stands both for a missing navigation bar and for a bar without a tab of that name.
        return -1;
    }
    const auto &tabs = bar->GetTabItems();
    for (int i = 0; i < int(tabs.size()); ++i) {
        if (tabs[size_t(i)].tabName == QString::fromUtf8(SKILL_TAB_NAME)) {
            return i;
        }
    }
    return -1;
}

void SkillPageManager::ExecuteCommand(const QString &cmd)
{
    Manager::SocketManager::SendCommand(cmd);
}

void SkillPageManager::AddInfoText(const QString &text)
{
    // Text is only handed to the log here; the log gets its turn in Update, with this component as
    // its argument.
    log.Add(text);
}

void SkillPageManager::Update()
{
    log.Update(*this);
}
