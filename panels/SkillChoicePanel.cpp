/*
 * Keeps two lists of moves and the buttons that stand for them in step. ShowChosen fills the
 * chosen side first, then ShowLearned adds buttons for the moves that are left; from then on a tap
 * carries a button across through OnSkillButtonClick, which changes the chosen list, reparents the
 * button and binds it anew for the way back. The chosen list, its container and the limit come
 * from the derived class through virtual calls, and OnMoved tells that class about each completed
 * move.
 */
#include "panels/SkillChoicePanel.h"

#include "launcher/LogUtils.h"
#include "net/SocketManager.h"
#include "panels/PanelRows.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextLabel.h"
#include "widgets/MainNavigationBar.h"

#include <algorithm>

#include <QJsonArray>

namespace {

using Platform::ScreenObject;

// The main tab whose screen is the world itself; from it the skill screens lead back to it.
constexpr int kWorldTabIndex = MainNavigationBar::WORLD_TAB_INDEX;

} // namespace

void SkillChoicePanel::ConnectClose()
{
    Platform::Button *button = closeButton.Get();
    if (!button) {
        return;
    }
    // Whatever was bound to the button before goes first, so a tap runs this panel's handler
    // alone. The handler holds a weak reference and does nothing once the panel is gone.
    button->onClick.RemoveAllListeners();
    Platform::WeakRef<SkillChoicePanel> self = RefAs<SkillChoicePanel>();
    button->onClick.AddListener([self] {
        if (SkillChoicePanel *panel = self.Get()) {
            panel->OnCloseButtonClick();
        }
    });
}

// Must run before ShowLearned, which looks at the chosen list to decide which moves still need a
// button. The size is not checked against Limit(), so a longer stored list is shown in full.
void SkillChoicePanel::ShowChosen(std::vector<SkillPtr> skills)
{
    PanelRows::DestroyAll(ChosenContainer());
    Chosen() = std::move(skills);
    for (const SkillPtr &skill : Chosen()) {
        CreateSkillButton(skill, ChosenContainer(), false);
    }
    UpdateCaption();
}

// Does not empty the learned container, so the caller clears old buttons first. With a, b, c
// learned and b chosen, buttons appear for a and c, while learnedSkills keeps all three. Commands
// are compared rather than pointers, because the two lists are parsed separately and hold
// different records for the same move.
void SkillChoicePanel::ShowLearned(std::vector<SkillPtr> skills)
{
    learnedSkills = std::move(skills);
    const std::vector<SkillPtr> &chosen = Chosen();
    for (const SkillPtr &skill : learnedSkills) {
        const bool taken = std::any_of(chosen.begin(), chosen.end(), [&](const SkillPtr &c) {
            return c->command == skill->command;
        });
        if (!taken) {
            CreateSkillButton(skill, learnedSkillsContainer.Get(), true);
        }
    }
}

void SkillChoicePanel::CreateSkillButton(const SkillPtr &skill,
                                         ScreenObject *container,
                                         bool isLearned)
{
    ScreenObject *object = PanelRows::Create(skillButtonPrefab, container);
    if (!object) {
        return;
    }
    PanelRows::SetLabel(object, skill->name);
    Bind(object, skill, isLearned);
}

void SkillChoicePanel::Bind(ScreenObject *buttonObj, const SkillPtr &skill, bool isLearned)
{
    auto *button
        = buttonObj->GetComponentInChildren<Platform::Button>(Platform::IncludeInactive::Yes);
    if (!button) {
        return;
    }
    // isLearned is captured by value, so a button that changes lists needs a new listener; the old
    // one is removed so that one tap makes one move.
    button->onClick.RemoveAllListeners();
    // Panel and button are both held weakly: either may be destroyed while the listener still
    // exists.
    Platform::WeakRef<SkillChoicePanel> self = RefAs<SkillChoicePanel>();
    const Platform::WeakRef<ScreenObject> object = buttonObj->Ref();
    button->onClick.AddListener([self, skill, object, isLearned] {
        SkillChoicePanel *panel = self.Get();
        if (panel && object) {
            panel->OnSkillButtonClick(skill, object.Get(), isLearned);
        }
    });
}

void SkillChoicePanel::OnSkillButtonClick(const SkillPtr &skillData,
                                          ScreenObject *buttonObj,
                                          bool isLearned)
{
    if (!skillData || !buttonObj) {
        return;
    }
    std::vector<SkillPtr> &chosen = Chosen();
    ScreenObject *target = nullptr;
    if (isLearned) {
        // With a limit of 8, a list of 7 takes one more and a list of 8 refuses, leaving button
        // and list untouched.
        if (int(chosen.size()) >= Limit()) {
            OnLimitReached();
            return;
        }
        chosen.push_back(skillData);
        target = ChosenContainer();
    } else {
        // The record behind this very button, not just any with the same command.
        std::erase_if(chosen, [&](const SkillPtr &skill) { return skill == skillData; });
        target = learnedSkillsContainer.Get();
    }
    // The same button is carried over instead of being rebuilt. Last place matches push_back on
    // the chosen list; a move put back lands at the end of the learned buttons, whatever its place
    // in learnedSkills.
    if (target) {
        buttonObj->SetParent(target);
        buttonObj->SetAsLastSibling();
        buttonObj->rect.localScale = QPointF(1, 1);
    }
    // The flag is turned round so that the next tap takes the button back.
    Bind(buttonObj, skillData, !isLearned);
    UpdateCaption();
    OnMoved();
}

void SkillChoicePanel::UpdateCaption()
{
    if (Platform::RichTextLabel *caption = chosenCaption.Get()) {
        // Three moves chosen out of eight read "3/8".
        caption->SetText(QStringLiteral("%1/%2").arg(Chosen().size()).arg(Limit()));
    }
}

void SkillChoicePanel::RequestSkillPages()
{
    MainNavigationBar *bar = MainNavigationBar::Live();
    // With no live navigation bar the command is sent as well.
    if (!bar || bar->CurrentTabIndex() != kWorldTabIndex) {
        Manager::SocketManager::SendCommand(QStringLiteral("new_skills"));
    }
}

std::vector<ScreenObject *> SkillChoicePanel::Buttons(ScreenObject *container) const
{
    std::vector<ScreenObject *> buttons;
    if (!container) {
        return buttons;
    }
    for (const auto &child : container->Children()) {
        // Children waiting to be destroyed can still be in the container, so they are left out
        // along with hidden ones. The returned pointers are borrowed and last only as long as the
        // children do.
        if (!child->IsPendingDestroy() && child->ActiveSelf()) {
            buttons.push_back(child.get());
        }
    }
    return buttons;
}

void SkillChoicePanel::Describe(QJsonObject &out) const
{
    const auto commands = [](const std::vector<SkillPtr> &skills) {
        QJsonArray array;
        for (const SkillPtr &skill : skills) {
            array.append(skill->command);
        }
        return array;
    };
    // The learned array holds the whole last list, so a chosen move can appear in both arrays.
    out.insert(QStringLiteral("learned"), commands(learnedSkills));
    out.insert(QStringLiteral("chosen"), commands(Chosen()));
}
