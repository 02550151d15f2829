#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "platform/ui/PointerHandlers.h"
#include "widgets/NPCManager.h"

#include <optional>

#include <QString>

namespace Platform {
class Image;
class RichTextLabel;
class ScreenObject;
struct RectTransform;
} // namespace Platform

// One row of the people list: name, a sex icon for people, an optional health bar. A tap sends
// the entry's command.
class NPCListItem final : public Platform::Component, public Platform::IPointerClickHandler
{
public:
    // Scene settings.
    Platform::WeakRef<Platform::RichTextLabel> nameText; // required
    Platform::WeakRef<Platform::Image> iconImagenan;     // male
    Platform::WeakRef<Platform::Image> iconImagenv;      // female
    Platform::WeakRef<Platform::ScreenObject> hpBar;     // the whole bar group
    Platform::WeakRef<Platform::Image> hpBarBg;          // its width is full health
    Platform::WeakRef<Platform::Image> hpBarSecond;
    Platform::WeakRef<Platform::Image> hpBarFirst;
    Platform::WeakRef<Platform::RichTextLabel> hpText;

    float maxHpWidth = 0; // width of hpBarBg when the row was made
    std::optional<NPCManager::NPCData> currentData;

    // The row's own rectangle.
    [[nodiscard]] Platform::RectTransform &rectTransform() const;

    // Fills the row; nullptr logs an error and leaves it empty.
    void UpdateData(const NPCManager::NPCData *data);
    // "first:second:max": two bars and the numbers. Anything else hides the bar group, and so
    // do parts that are not numbers or a maximum of 0 or less: a bar never takes a width that
    // means nothing.
    void UpdateHPBar(const QString &data);
    // Places the row for entry `index`, rows hanging down from the content's top.
    void SetPosition(int index, float itemHeight, float topMargin, float spacing);
    // Hides the bar group and each of its parts.
    void HideHPBar();

    // Health numbers: from 10000 value/10000 with three decimals and "w", from 1000 value/1000
    // with two decimals and "k", else without decimals.
    [[nodiscard]] static QString FormatNumber(double value);

    void OnPointerClick(Platform::PointerEventData &eventData) override;
    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;

private:
    void SetHpBarParts(bool shown);
};
