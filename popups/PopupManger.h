#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/LifeToken.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QPointF>
#include <QString>
#include <QStringList>

namespace Platform {
class Canvas;
class EventSystem;
class ScreenObject;
} // namespace Platform

// The one registry that turns a popup name into a live popup, remembers the open popups and
// their keys, closes them at once or one displayed frame later, and shows toasts. One instance
// for the whole run; it survives scene loads.
class PopupManger final : public Platform::Component
{
public:
    using ObjectRef = Platform::WeakRef<Platform::ScreenObject>;

    struct PopupPrefabItem
    {
        QString key;    // the popup name
        QString prefab; // the template's name
    };

    [[nodiscard]] static PopupManger *Instance() { return instance; }

    // Scene settings.
    std::vector<PopupPrefabItem> popupPrefabsList;
    QString toastPrefab;

    std::map<QString, QString> popupPrefabs; // name to template, built at creation
    std::vector<ObjectRef> activePopups;     // opening order: the last is the top popup
    // Open popups that were given a key, in the order the keys were entered.
    std::vector<std::pair<QString, ObjectRef>> activePopupsByKey;
    Platform::WeakRef<Platform::Canvas> mainCanvas;

    // Adds the pair when the name is not yet registered.
    void RegisterPopup(const QString &name, const QString &prefab);
    // Enters popups in the catalogue, each under the template of its own name: registered at
    // once when this manager runs, else added (once) to the list it reads when it wakes.
    void AddToCatalogue(const QStringList &names);

    Platform::ScreenObject *OpenPopup(const QString &name, const QString &key = QString());
    Platform::ScreenObject *OpenPopupWithoutBackground(const QString &name,
                                                       const QString &key = QString());
    Platform::ScreenObject *OpenPopupInContainer(const QString &name,
                                                 Platform::ScreenObject *parent,
                                                 const QString &key = QString());
    // The new popup; every other popup is closed one frame later.
    Platform::ScreenObject *SmoothSwitchPopup(const QString &name, const QString &key = QString());
    // The new popup; the parent's other popups are closed one frame later.
    Platform::ScreenObject *SmoothSwitchPopupInContainer(const QString &name,
                                                         Platform::ScreenObject *parent,
                                                         const QString &key = QString());

    void ClosePopup(Platform::ScreenObject *popup);
    void ClosePopupWithoutBackground(Platform::ScreenObject *popup);
    void ClosePopupByKey(const QString &key);
    void ClosePopupWithoutBackgroundByKey(const QString &key);
    void CloseTopPopup();
    void CloseAllPopups(Platform::ScreenObject *keep = nullptr);
    void SmoothClosePopupsInContainer(Platform::ScreenObject *parent,
                                      Platform::ScreenObject *keep = nullptr);
    void SmoothCloseAllPopups();
    // Closes, one frame later, every open popup whose object name contains `text`.
    void SmoothClosePopupByKey(const QString &text);

    // The open popup drawn on top of the others that Back may close, or nullptr.
    [[nodiscard]] Platform::ScreenObject *TopmostPopup();
    // What Back does: closes the topmost popup as its close control would; false when there is
    // none, and then nothing changes.
    bool CloseTopmostPopup();

    [[nodiscard]] bool IsPopupOpen(const QString &key);
    [[nodiscard]] Platform::ScreenObject *GetPopupByKey(const QString &key);

    // Toasts fade in, stay and fade out on their own; they are never listed as popups. A new
    // toast takes its place and the ones still showing move up above it, newest at the bottom;
    // one pushed past the top of the screen goes at once.
    Platform::ScreenObject *ShowToast(const QString &message,
                                      std::optional<QPointF> position = std::nullopt);
    Platform::ScreenObject *ShowToastAtCenter(const QString &message);
    Platform::ScreenObject *ShowToastAtTop(const QString &message);
    Platform::ScreenObject *ShowToastAtBottom(const QString &message);
    static constexpr double TOAST_GAP = 12; // canvas units between stacked toasts

    void Describe(QJsonObject &out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    enum class Background
    {
        With,
        Without
    };
    enum class Logging
    {
        Always,
        DebugOnly
    };

    Platform::ScreenObject *OpenCommon(const QString &name,
                                       const QString &key,
                                       Platform::ScreenObject *parent,
                                       Background background,
                                       Logging logging);
    // A fresh object from the template, active, at zero scale, under `parent`.
    Platform::ScreenObject *CreatePopupObject(const QString &name, Platform::ScreenObject *parent);
    void CloseWith(Platform::ScreenObject *popup, Background background);
    void RemoveFromLists(Platform::ScreenObject *popup);
    void EnterKey(const QString &key, Platform::ScreenObject *popup);
    // Forgets popups that were destroyed without being closed through the manager.
    void PruneDestroyed();
    [[nodiscard]] std::vector<ObjectRef> Snapshot() const { return activePopups; }
    // Closes those still existing and not already closing, and forgets them.
    void CloseNow(const std::vector<ObjectRef> &popups, Background background);
    void CloseOneFrameLater(std::vector<ObjectRef> popups, Background background);
    Platform::FrameTask CloseNextFrame(std::vector<ObjectRef> popups, Background background);
    // The scene's root canvas object, looked up again when the remembered one is gone.
    Platform::ScreenObject *CanvasObject();
    // Moves the toasts still showing up above `newest`.
    void StackToasts(Platform::ScreenObject *newest);
    void ListenForBack();

    std::vector<ObjectRef> _toasts; // shown, oldest first
    Platform::WeakRef<Platform::EventSystem> _events;
    int _backListener = 0;

    static inline PopupManger *instance = nullptr;
};
