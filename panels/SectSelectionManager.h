#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"
#include "popups/IInfoTextPanel.h"
#include "popups/PanelLog.h"
#include "popups/PopupKeys.h"

#include <deque>
#include <optional>
#include <vector>

#include <QString>

namespace Platform {
class Button;
class RichTextLabel;
class ScreenObject;
class ScrollRect;
class Toggle;
} // namespace Platform

// The sect popup "全部门派": the sects a character may join in three categories, one toggle
// each; a sect's button opens the quick dialog with its introduction and skills and a button
// that asks to join. Sect buttons come from a pool that only grows. A log shows the game text
// while it is open.
class SectSelectionManager final : public Platform::Component, public IInfoTextPanel
{
public:
    static constexpr const char *POPUP_KEY = PopupKeys::kAllFamilies;
    static constexpr const char *DIALOG_KEY = PopupKeys::kQuickDialog;
    static constexpr const char *JOIN_COMMAND = "join_family ";
    // The toggles' fixed labels; each shows the list named beside it.
    static constexpr const char *NEUTRAL_LABEL = "歪门邪道"; // `neutral`
    static constexpr const char *GOOD_LABEL = "名门正派";    // `good`
    static constexpr const char *EVIL_LABEL = "中立势力";    // `evil`

    struct SectData
    {
        QString name;  // shown unconverted and sent in the join command
        QString intro; // escape text
        QString skill; // escape text, "$br#" between lines
    };
    struct SectCategories
    {
        std::vector<SectData> neutral;
        std::vector<SectData> good;
        std::vector<SectData> evil;
    };
    struct SectResponse
    {
        QString code;
        SectCategories data;
    };

    // Scene settings.
    Platform::WeakRef<Platform::Toggle> neutralToggle;
    Platform::WeakRef<Platform::Toggle> goodToggle;
    Platform::WeakRef<Platform::Toggle> evilToggle;
    QString buttonPrefab;
    Platform::WeakRef<Platform::ScreenObject> buttonContainer;
    Platform::WeakRef<Platform::RichTextLabel> infoText;
    Platform::WeakRef<Platform::ScrollRect> infoScrollRect;
    PanelLog log{PanelLog::Form::Appending, infoText, infoScrollRect};
    int poolSize = 20; // buttons made in advance

    // State.
    std::optional<SectResponse> sectData;
    std::deque<Platform::WeakRef<Platform::Button>> pooledButtons;
    std::vector<Platform::WeakRef<Platform::Button>> activeButtons;

    // Reads a whole "all_family" line; throws std::runtime_error when it cannot be read.
    [[nodiscard]] static SectResponse ReadResponse(const QString &jsonData);
    // The quick dialog's text for a sect.
    [[nodiscard]] static QString DetailText(const SectData &sect);

    void ParseAndInitialize(const QString &jsonData);
    void ShowSectCategory(const std::vector<SectData> &sects);
    void ShowSectDetailDialog(const SectData &sect);
    void AddInfoText(const QString &text) override;

    // Sect buttons made so far.
    [[nodiscard]] int buttonsCreated() const { return _created; }

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CreatePooledButton();
    void ConnectToggles();

    int _created = 0;
    std::vector<std::pair<Platform::WeakRef<Platform::Toggle>, int>> _toggleListeners;
};
