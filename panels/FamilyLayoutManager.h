#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "popups/IInfoTextPanel.h"
#include "popups/PanelLog.h"
#include "popups/PopupKeys.h"

#include <vector>

#include <QString>

namespace Platform {
class RichTextLabel;
class ScreenObject;
class ScrollRect;
} // namespace Platform

// The sect residence popup "门派驻地": the seat's name as the title, one button per building
// and one per person present, each sending its command; every layout replaces all of them (the
// buttons belong to the popup and go with it). A log shows the game text while it is open.
class FamilyLayoutManager final : public Platform::Component, public IInfoTextPanel
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kFamilyResidence;

    struct FamilyItem
    {
        QString name; // escape text
        QString command;
        QString type; // carried, not used
    };
    struct FamilyLayoutData
    {
        QString name; // shown as it is
        std::vector<FamilyItem> buildings;
        std::vector<FamilyItem> people;
    };
    struct FamilyLayoutResponse
    {
        QString code;
        FamilyLayoutData data;
    };

    // Scene settings.
    Platform::WeakRef<Platform::RichTextLabel> titleText;
    Platform::WeakRef<Platform::ScreenObject> buildingsContainer;
    Platform::WeakRef<Platform::ScreenObject> peopleContainer;
    QString buildingButtonPrefab;
    QString peopleButtonPrefab;
    Platform::WeakRef<Platform::RichTextLabel> infoText;
    Platform::WeakRef<Platform::ScrollRect> infoScrollRect;
    PanelLog log{PanelLog::Form::Appending, infoText, infoScrollRect};

    // Reads a whole "family_layout" line; throws std::runtime_error when it cannot be read.
    [[nodiscard]] static FamilyLayoutResponse ReadResponse(const QString &jsonData);

    void ParseAndInitialize(const QString &jsonData);
    void AddInfoText(const QString &text) override;

    void Describe(QJsonObject &out) const override;

protected:
    void Update() override;

private:
    void AddButtons(const std::vector<FamilyItem> &items,
                    Platform::ScreenObject *container,
                    const QString &prefab,
                    const char *kind);

    int _buttons = 0; // made by the last layout
};
