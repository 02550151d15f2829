#pragma once

#include "panels/SkillChoice.h"
#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <vector>

#include <QString>

namespace Platform {
class Button;
class RichTextLabel;
class ScreenObject;
} // namespace Platform

// What the two move-choosing popups share: a list of the learned moves and a list of the chosen
// ones, each a container of buttons; a tap moves a move's button to the other list, up to the
// panel's limit. A learned move that is chosen already gets no learned button.
class SkillChoicePanel : public Platform::Component
{
public:
    using SkillPtr = SkillChoice::Ptr;

    // Moves one move's button to the other list (`isLearned`: it is in the learned list now).
    void OnSkillButtonClick(const SkillPtr &skillData,
                            Platform::ScreenObject *buttonObj,
                            bool isLearned);
    virtual void OnCloseButtonClick() = 0;

    // The buttons of a list, in order, for tests and the automation dump.
    [[nodiscard]] std::vector<Platform::ScreenObject *>
    Buttons(Platform::ScreenObject *container) const;

    std::vector<SkillPtr> learnedSkills; // every move of the last skill list, in its order

    // Scene settings.
    Platform::WeakRef<Platform::ScreenObject> learnedSkillsContainer;
    Platform::WeakRef<Platform::Button> closeButton;
    QString skillButtonPrefab; // a button with a text label among its children
    Platform::WeakRef<Platform::RichTextLabel> chosenCaption; // optional: how full the list is

    void Describe(QJsonObject &out) const override;

protected:
    [[nodiscard]] virtual std::vector<SkillPtr> &Chosen() = 0;
    [[nodiscard]] virtual const std::vector<SkillPtr> &Chosen() const = 0;
    [[nodiscard]] virtual Platform::ScreenObject *ChosenContainer() const = 0;
    [[nodiscard]] virtual int Limit() const = 0;
    virtual void OnLimitReached() = 0; // a debug line; nothing moves
    virtual void OnMoved() {}          // after every move

    // Connects the close button in place of the frame's own.
    void ConnectClose();
    // Replaces the chosen list and its buttons.
    void ShowChosen(std::vector<SkillPtr> skills);
    // Replaces the learned list; only moves not chosen get a button.
    void ShowLearned(std::vector<SkillPtr> skills);
    void
    CreateSkillButton(const SkillPtr &skill, Platform::ScreenObject *container, bool isLearned);
    void Bind(Platform::ScreenObject *buttonObj, const SkillPtr &skill, bool isLearned);
    void UpdateCaption();
    // Sends "new_skills" unless the world tab is shown, where the skill pages are not wanted.
    static void RequestSkillPages();
};
