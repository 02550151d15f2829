/*
 * Opens popups from registered templates, tracks them and closes them, and also stacks toasts.
 * Opening resolves a name to a template, creates the object at zero scale, lets its Popup
 * component grow it, and records it in activePopups in opening order and, if it has a key, in
 * activePopupsByKey. The immediate closers start the popup's own closing and drop it from both
 * lists at once, while the smooth ones collect weak references and do the same a frame later. One
 * instance is current at a time, and it alone listens for Back.
 */
#include "popups/PopupManger.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/engine/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectUtility.h"
#include "popups/Popup.h"
#include "popups/Toast.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kCanvasName = QStringLiteral("Canvas");

QString NotFound(const QString &name)
{
    return QStringLiteral("Popup prefab with name ") + name + QStringLiteral(" not found!");
}

QString AlreadyExists(const QString &key)
{
    return QStringLiteral("Popup with key ") + key + QStringLiteral(" already exists!");
}

bool IsLive(Platform::ScreenObject *object)
{
    // An object waiting for destruction can still be reached through its reference, so a null test
    // alone would count it as present.
    return object && !object->IsPendingDestroy();
}

// Where an object comes in drawing order: the sibling indexes from its root down, after its
// root's place among the roots. A later key is drawn later, on top.
std::vector<int> DrawOrderKey(const Platform::ScreenObject *object)
{
    std::vector<int> key;
    const Platform::ScreenObject *root = object;
    // Keys compare number by number from the root: under the second root, child 3 gives {1, 3} and
    // the first child of child 5 gives {1, 5, 0}, which is drawn later. A parent's key is a prefix
    // of its child's key and so sorts before it.
    for (; root->Parent(); root = root->Parent()) {
        key.push_back(root->SiblingIndex());
    }
    const std::vector<Platform::ScreenObject *> roots = Platform::Engine::Current().Roots();
    key.push_back(int(std::find(roots.begin(), roots.end(), root) - roots.begin()));
    std::reverse(key.begin(), key.end());
    return key;
}

} // namespace

void PopupManger::Awake()
{
    // A later manager removes its own object and leaves the first one in charge; its OnDestroy
    // then leaves instance alone because it does not point to it.
    if (instance && instance != this) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->DontDestroyOnLoad();

    popupPrefabs.clear();
    // The list is turned into the lookup map here, once. Bad entries are logged and skipped
    // without stopping the rest, and for a repeated key the first template is kept.
    for (const PopupPrefabItem &item : popupPrefabsList) {
        if (item.key.isEmpty()) {
            Platform::Log::Error(QStringLiteral("Found popup prefab with empty key!"),
                                 gameObject());
            continue;
        }
        if (item.prefab.isEmpty()) {
            Platform::Log::Error(QStringLiteral("No prefab assigned for key: ") + item.key,
                                 gameObject());
            continue;
        }
        if (popupPrefabs.contains(item.key)) {
            Platform::Log::Error(QStringLiteral("Duplicate popup key found: ") + item.key,
                                 gameObject());
            continue;
        }
        popupPrefabs.emplace(item.key, item.prefab);
    }
}

void PopupManger::Start()
{
    // Called for its side effect: it finds the canvas early and caches it in mainCanvas.
    CanvasObject();
    // A manager that lost to another instance must not listen, or one Back press would reach two
    // managers.
    if (instance == this) {
        ListenForBack();
    }
}

void PopupManger::OnDestroy()
{
    // The event system can be gone before the manager, in which case there is no listener left to
    // remove.
    if (Platform::EventSystem *events = _events.Get()) {
        events->onBack.RemoveListener(_backListener);
    }
    if (instance == this) {
        instance = nullptr;
    }
}

void PopupManger::ListenForBack()
{
    Platform::EventSystem &events = Platform::EventSystem::Ensure();
    // Already listening to this event system; adding a second listener would close two popups for
    // one press.
    if (_events.Get() == &events) {
        return;
    }
    if (Platform::EventSystem *old = _events.Get()) {
        old->onBack.RemoveListener(_backListener);
    }
    _events = events.RefAs<Platform::EventSystem>();
    // The listener holds a weak reference, so an event raised after the manager is gone does
    // nothing.
    const Platform::WeakRef<PopupManger> self = RefAs<PopupManger>();
    _backListener = events.onBack.AddListener([self] {
        if (PopupManger *manager = self.Get()) {
            (void)manager->CloseTopmostPopup();
        }
    });
}

Platform::ScreenObject *PopupManger::TopmostPopup()
{
    // The choice goes by drawing order, not by opening order, so a popup opened earlier but drawn
    // above the others is the one returned. Hidden popups are passed over.
    PruneDestroyed();
    Platform::ScreenObject *top = nullptr;
    std::vector<int> topKey;
    for (const ObjectRef &ref : activePopups) {
        Platform::ScreenObject *popup = ref.Get();
        if (!IsLive(popup) || !popup->ActiveInHierarchy()) {
            continue;
        }
        // Passing over a closing popup lets a quick second Back press reach the one beneath it. An
        // object without a Popup component has no such flags and stays a candidate.
        if (const auto *component = popup->GetComponent<Popup>();
            component && (component->IsClosing() || !component->closesOnBack)) {
            continue;
        }
        std::vector<int> key = DrawOrderKey(popup);
        if (!top || key > topKey) {
            top = popup;
            topKey = std::move(key);
        }
    }
    return top;
}

bool PopupManger::CloseTopmostPopup()
{
    Platform::ScreenObject *top = TopmostPopup();
    if (!top) {
        return false;
    }
    // Either close call below also takes the popup off the lists, so the next Back press finds
    // another one.
    const auto *component = top->GetComponent<Popup>();
    // Full-screen popups fade their dimming background out with them.
    if (component && component->m_background.IsAlive()) {
        ClosePopup(top);
    } else {
        ClosePopupWithoutBackground(top);
    }
    return true;
}

void PopupManger::RegisterPopup(const QString &name, const QString &prefab)
{
    // A name that is already registered keeps its template, so later registration cannot replace
    // one set up in Awake.
    if (!name.isEmpty() && !prefab.isEmpty() && !popupPrefabs.contains(name)) {
        popupPrefabs.emplace(name, prefab);
    }
}

void PopupManger::AddToCatalogue(const QStringList &names)
{
    for (const QString &name : names) {
        // The current instance has already read its list in Awake, so names must go straight into
        // the map. Any other manager adds them to the list, where its own Awake will pick them up.
        if (this == instance) {
            RegisterPopup(name, name);
            continue;
        }
        const bool listed
            = std::any_of(popupPrefabsList.begin(),
                          popupPrefabsList.end(),
                          [&name](const PopupPrefabItem &item) { return item.key == name; });
        if (!listed) {
            popupPrefabsList.push_back({name, name});
        }
    }
}

Platform::ScreenObject *PopupManger::CanvasObject()
{
    Platform::Canvas *canvas = mainCanvas.Get();
    // The cached canvas serves until it is destroyed or about to be; after that the search by name
    // runs again, for instance after a scene change.
    if (canvas && !canvas->gameObject()->IsPendingDestroy()) {
        return canvas->gameObject();
    }
    Platform::ScreenObject *object = Platform::Engine::Current().FindByName(kCanvasName);
    if (!object || object->IsPendingDestroy()) {
        mainCanvas.Reset();
        return nullptr;
    }
    // An object of that name without a Canvas component is still returned as a parent, but it is
    // not cached, so the next call searches again.
    if (auto *found = object->GetComponent<Platform::Canvas>()) {
        mainCanvas = found->RefAs<Platform::Canvas>();
    }
    return object;
}

void PopupManger::PruneDestroyed()
{
    // Popups destroyed by something other than this manager, such as their container going away,
    // leave dead references behind. Both lists are swept together so that they agree.
    std::erase_if(activePopups, [](const ObjectRef &ref) { return !ref.IsAlive(); });
    std::erase_if(activePopupsByKey, [](const auto &entry) { return !entry.second.IsAlive(); });
}

void PopupManger::EnterKey(const QString &key, Platform::ScreenObject *popup)
{
    // A popup without a key is tracked in activePopups only and cannot be found by key.
    if (key.isEmpty()) {
        return;
    }
    // Each key has one entry. When SmoothSwitchPopupInContainer reuses a key, the entry moves to
    // the new popup while the old one stays in activePopups until it is closed.
    for (auto &entry : activePopupsByKey) {
        if (entry.first == key) {
            entry.second = popup->Ref();
            return;
        }
    }
    activePopupsByKey.emplace_back(key, popup->Ref());
}

void PopupManger::RemoveFromLists(Platform::ScreenObject *popup)
{
    std::erase_if(activePopups, [popup](const ObjectRef &ref) { return ref.Get() == popup; });
    // The openers enter each new object under one key at most, so removing the first match is
    // enough. A popup whose key has moved on to another has no entry here.
    const auto it
        = std::find_if(activePopupsByKey.begin(),
                       activePopupsByKey.end(),
                       [popup](const auto &entry) { return entry.second.Get() == popup; });
    if (it != activePopupsByKey.end()) {
        activePopupsByKey.erase(it);
    }
}

Platform::ScreenObject *PopupManger::CreatePopupObject(const QString &name,
                                                       Platform::ScreenObject *parent)
{
    const auto it = popupPrefabs.find(name);
    if (it == popupPrefabs.end()) {
        return nullptr;
    }
    Platform::ScreenObject *object = Platform::Templates::Instantiate(it->second, parent);
    if (!object) {
        Platform::Log::Error(QStringLiteral("No prefab assigned for key: ") + name, gameObject());
        return nullptr;
    }
    object->SetActive(true);
    // Zero scale keeps the popup invisible until its opening animation, or the full scale set when
    // there is no animator, makes it grow.
    object->rect.localScale = QPointF(0, 0);
    object->MarkDirty();
    return object;
}

Platform::ScreenObject *PopupManger::OpenCommon(const QString &name,
                                                const QString &key,
                                                Platform::ScreenObject *parent,
                                                Background background,
                                                Logging logging)
{
    const auto warn = [&](const QString &message) {
        if (logging == Logging::Always) {
            Platform::Log::Warning(message, gameObject());
        } else {
            LogUtils::LogWarning(message, gameObject());
        }
    };
    // The name is checked before the key, so an unregistered name gives null even when a popup
    // with that key is open.
    if (!popupPrefabs.contains(name)) {
        warn(NotFound(name));
        return nullptr;
    }
    PruneDestroyed();
    if (!key.isEmpty()) {
        // A key already in use gives back the open popup instead of null, so callers receive a
        // usable object either way. Only the key is compared: the popup returned may have been
        // opened under another name.
        if (Platform::ScreenObject *open = GetPopupByKey(key)) {
            warn(AlreadyExists(key));
            return open;
        }
    }
    // A null parent means the main canvas. The container variants reject a null parent before
    // coming here, as it would otherwise put their popup on the canvas.
    if (!parent) {
        parent = CanvasObject();
        if (!parent) {
            Platform::Log::Error(QStringLiteral("Cannot find Canvas in the scene!"), gameObject());
            return nullptr;
        }
    }
    Platform::ScreenObject *object = CreatePopupObject(name, parent);
    if (!object) {
        return nullptr;
    }
    if (auto *popup = object->GetComponent<Popup>()) {
        if (background == Background::With) {
            popup->Open();
        } else {
            popup->OpenWithoutBackground();
        }
    }
    // Appending keeps the list in opening order, which CloseTopPopup relies on when it takes the
    // last entry.
    activePopups.push_back(object->Ref());
    EnterKey(key, object);
    return object;
}

Platform::ScreenObject *PopupManger::OpenPopup(const QString &name, const QString &key)
{
    return OpenCommon(name, key, nullptr, Background::With, Logging::Always);
}

Platform::ScreenObject *PopupManger::OpenPopupWithoutBackground(const QString &name,
                                                                const QString &key)
{
    return OpenCommon(name, key, nullptr, Background::Without, Logging::Always);
}

Platform::ScreenObject *PopupManger::OpenPopupInContainer(const QString &name,
                                                          Platform::ScreenObject *parent,
                                                          const QString &key)
{
    if (!IsLive(parent)) {
        Platform::Log::Error(QStringLiteral("Parent container is null!"), gameObject());
        return nullptr;
    }
    return OpenCommon(name, key, parent, Background::Without, Logging::DebugOnly);
}

Platform::ScreenObject *PopupManger::SmoothSwitchPopup(const QString &name, const QString &key)
{
    // If the key is already open, this is the existing popup, and the switch then closes the
    // others around it.
    Platform::ScreenObject *object = OpenPopup(name, key);
    if (!object) {
        return nullptr;
    }
    // The new popup gets a frame on screen before the others start closing. The coroutine takes
    // its values as parameters and captures nothing, because the lambda object is gone by the time
    // it resumes while its parameters live on in the coroutine.
    StartTask([](PopupManger *self, ObjectRef keep) -> Platform::FrameTask {
        co_await Platform::NextFrame{};
        std::vector<ObjectRef> others;
        // The list is read after the wait, so popups opened in the meantime are closed too; only
        // the kept one is spared.
        for (const ObjectRef &ref : self->Snapshot()) {
            if (ref.IsAlive() && ref.Get() != keep.Get()) {
                others.push_back(ref);
            }
        }
        self->CloseNow(others, Background::With);
    }(this, object->Ref()));
    return object;
}

Platform::ScreenObject *PopupManger::SmoothSwitchPopupInContainer(const QString &name,
                                                                  Platform::ScreenObject *parent,
                                                                  const QString &key)
{
    if (!IsLive(parent)) {
        LogUtils::LogError(QStringLiteral("Parent container is null!"), gameObject());
        return nullptr;
    }
    if (!popupPrefabs.contains(name)) {
        LogUtils::LogWarning(NotFound(name), gameObject());
        return nullptr;
    }
    PruneDestroyed();
    // Unlike OpenCommon, this does not look for an open popup with the same key: the container
    // always gets a new object and the key passes to it.
    Platform::ScreenObject *object = CreatePopupObject(name, parent);
    if (!object) {
        return nullptr;
    }
    if (auto *popup = object->GetComponent<Popup>()) {
        popup->OpenWithoutBackground();
    }
    std::vector<ObjectRef> old;
    // Collected before the new popup joins activePopups, otherwise it would be among those closed
    // a frame later. Popups with other parents are left open.
    for (const ObjectRef &ref : Snapshot()) {
        if (ref.IsAlive() && ref->Parent() == parent) {
            old.push_back(ref);
        }
    }
    activePopups.push_back(object->Ref());
    EnterKey(key, object);
    if (!old.empty()) {
        CloseOneFrameLater(std::move(old), Background::Without);
    }
    return object;
}

void PopupManger::CloseWith(Platform::ScreenObject *popup, Background background)
{
    // The lists are not touched here, so each caller must drop the popup from them itself.
    if (auto *component = popup->GetComponent<Popup>()) {
        if (background == Background::With) {
            component->Close();
        } else {
            component->CloseWithoutBackground();
        }
    } else {
        // Nothing else would ever take a popup without the base component off the screen.
        Platform::Engine::Current().Destroy(popup);
    }
}

void PopupManger::CloseNow(const std::vector<ObjectRef> &popups, Background background)
{
    for (const ObjectRef &ref : popups) {
        Platform::ScreenObject *popup = ref.Get();
        // A popup destroyed during the frame's wait has no pointer left to close; its dead entries
        // go at the next PruneDestroyed.
        if (!popup) {
            continue;
        }
        auto *component = popup->GetComponent<Popup>();
        // Closed meanwhile by another call: its destruction is already on its way.
        if (!popup->IsPendingDestroy() && !(component && component->IsClosing())) {
            CloseWith(popup, background);
        }
        // Done even when the closing was skipped, so a popup on its way out no longer counts as
        // open.
        RemoveFromLists(popup);
    }
}

void PopupManger::CloseOneFrameLater(std::vector<ObjectRef> popups, Background background)
{
    StartTask(CloseNextFrame(std::move(popups), background));
}

// The vector is taken by value because the caller has returned by the time the task resumes; a
// reference would then point at nothing.
Platform::FrameTask PopupManger::CloseNextFrame(std::vector<ObjectRef> popups,
                                                Background background)
{
    co_await Platform::NextFrame{};
    CloseNow(popups, background);
}

void PopupManger::ClosePopup(Platform::ScreenObject *popup)
{
    if (!popup || popup->IsDestroyed()) {
        return;
    }
    CloseWith(popup, Background::With);
    // The popup leaves the lists at once although its object lives on until destroyTime has
    // passed, so its key can be reused while it is still fading.
    RemoveFromLists(popup);
}

void PopupManger::ClosePopupWithoutBackground(Platform::ScreenObject *popup)
{
    if (!popup || popup->IsDestroyed()) {
        return;
    }
    CloseWith(popup, Background::Without);
    RemoveFromLists(popup);
}

void PopupManger::ClosePopupByKey(const QString &key)
{
    if (key.isEmpty()) {
        Platform::Log::Warning(QStringLiteral("Invalid key provided to close popup!"),
                               gameObject());
        return;
    }
    Platform::ScreenObject *popup = GetPopupByKey(key);
    if (!popup) {
        Platform::Log::Warning(QStringLiteral("No popup found with key: ") + key, gameObject());
        return;
    }
    ClosePopup(popup);
    // ClosePopup returns early for a destroyed object without touching the lists, so the key is
    // dropped here in either case.
    std::erase_if(activePopupsByKey, [&key](const auto &entry) { return entry.first == key; });
}

void PopupManger::ClosePopupWithoutBackgroundByKey(const QString &key)
{
    if (key.isEmpty()) {
        Platform::Log::Warning(QStringLiteral("Invalid key provided to close popup!"),
                               gameObject());
        return;
    }
    Platform::ScreenObject *popup = GetPopupByKey(key);
    if (!popup) {
        Platform::Log::Warning(QStringLiteral("No popup found with key: ") + key, gameObject());
        return;
    }
    ClosePopupWithoutBackground(popup);
    std::erase_if(activePopupsByKey, [&key](const auto &entry) { return entry.first == key; });
}

void PopupManger::CloseTopPopup()
{
    // Dead entries must go first, or the last one could be a popup that no longer exists. This
    // takes the most recently opened popup whatever its drawing order, and does not consult
    // closesOnBack as CloseTopmostPopup does.
    PruneDestroyed();
    if (!activePopups.empty()) {
        ClosePopup(activePopups.back().Get());
    }
}

void PopupManger::CloseAllPopups(Platform::ScreenObject *keep)
{
    // The popups are closed without editing the lists one at a time; both lists are replaced as a
    // whole below.
    for (const ObjectRef &ref : Snapshot()) {
        Platform::ScreenObject *popup = ref.Get();
        if (popup && popup != keep && !popup->IsPendingDestroy()) {
            CloseWith(popup, Background::With);
        }
    }
    activePopups.clear();
    if (keep) {
        // The kept popup is listed even if it was not tracked before.
        activePopups.push_back(keep->Ref());
        const auto first
            = std::find_if(activePopupsByKey.begin(),
                           activePopupsByKey.end(),
                           [keep](const auto &entry) { return entry.second.Get() == keep; });
        std::vector<std::pair<QString, ObjectRef>> kept;
        if (first != activePopupsByKey.end()) {
            // The entry is copied out before the list is replaced, so the kept popup can still be
            // found under its key.
            kept.push_back(*first);
        }
        activePopupsByKey = std::move(kept);
    } else {
        activePopupsByKey.clear();
    }
}

void PopupManger::SmoothClosePopupsInContainer(Platform::ScreenObject *parent,
                                               Platform::ScreenObject *keep)
{
    if (!IsLive(parent)) {
        LogUtils::LogError(QStringLiteral("Parent container is null!"), gameObject());
        return;
    }
    std::vector<ObjectRef> collected;
    // The collected popups stay in both lists until the task runs, so for one more frame they
    // still count as open and their keys still find them.
    for (const ObjectRef &ref : Snapshot()) {
        if (ref.IsAlive() && ref->Parent() == parent && ref.Get() != keep) {
            collected.push_back(ref);
        }
    }
    if (!collected.empty()) {
        CloseOneFrameLater(std::move(collected), Background::Without);
    }
}

void PopupManger::SmoothCloseAllPopups()
{
    PruneDestroyed();
    if (activePopups.empty()) {
        return;
    }
    std::vector<ObjectRef> collected = Snapshot();
    LogUtils::LogFormat(QStringLiteral("Smoothly closing {0} popups"), int(collected.size()));
    // Closing without the background means no fade for it; a popup that has one takes it away in
    // OnDestroy.
    CloseOneFrameLater(std::move(collected), Background::Without);
}

void PopupManger::SmoothClosePopupByKey(const QString &text)
{
    // This sweep is what allows the loop below to read each name without testing the reference.
    PruneDestroyed();
    if (activePopups.empty()) {
        return;
    }
    std::vector<ObjectRef> collected;
    for (const ObjectRef &ref : Snapshot()) {
        // The match is on part of the object's name, not on the key it was opened with: "Chat"
        // would close both "ChatPanel" and "ChatHistory", and an empty text matches every popup.
        if (ref->Name().contains(text)) {
            LogUtils::Log(QStringLiteral("Found popup with key ") + text
                              + QStringLiteral(" to close: ") + ref->Name(),
                          gameObject());
            collected.push_back(ref);
        }
    }
    LogUtils::LogFormat(QStringLiteral("Smoothly closing {0} popups with key {1}"),
                        int(collected.size()),
                        text);
    if (!collected.empty()) {
        CloseOneFrameLater(std::move(collected), Background::Without);
    }
}

bool PopupManger::IsPopupOpen(const QString &key)
{
    return GetPopupByKey(key) != nullptr;
}

Platform::ScreenObject *PopupManger::GetPopupByKey(const QString &key)
{
    // Sweeping first means an entry found below still has its object. An empty key is never
    // entered, so asking for one gives null.
    PruneDestroyed();
    for (const auto &entry : activePopupsByKey) {
        if (entry.first == key) {
            return entry.second.Get();
        }
    }
    return nullptr;
}

Platform::ScreenObject *PopupManger::ShowToast(const QString &message,
                                               std::optional<QPointF> position)
{
    if (toastPrefab.isEmpty() || !Platform::Templates::Has(toastPrefab)) {
        Platform::Log::Error(QStringLiteral("Toast prefab is not assigned in PopupManager!"),
                             gameObject());
        return nullptr;
    }
    Platform::ScreenObject *canvas = CanvasObject();
    if (!canvas) {
        Platform::Log::Error(QStringLiteral("Cannot find Canvas in the scene!"), gameObject());
        return nullptr;
    }
    Platform::ScreenObject *object = Platform::Templates::Instantiate(toastPrefab, canvas);
    if (!object) {
        return nullptr;
    }
    // Without a position the toast stays where its template puts it.
    if (position) {
        object->rect.anchoredPosition = *position;
        object->MarkDirty();
    }
    if (auto *toast = object->GetComponent<Toast>()) {
        toast->SetMessage(message);
    }
    // Comes last because the stacking measures the toast's rectangle, which the position above
    // changes.
    StackToasts(object);
    return object;
}

void PopupManger::StackToasts(Platform::ScreenObject *newest)
{
    // Toasts that have expired since the last call are dropped first, so every pointer read in the
    // loop is valid.
    std::erase_if(_toasts, [](const ObjectRef &ref) { return !IsLive(ref.Get()); });
    Platform::ScreenObject *canvas = newest->Parent();
    const double canvasHeight = canvas ? Platform::RectUtility::Size(canvas).height() : 0;
    // Edges in the parent's space along y, from a rectangle anchored at a point.
    const auto bottomOf = [](const Platform::ScreenObject *toast) {
        const Platform::RectTransform &r = toast->rect;
        return r.anchoredPosition.y() - r.pivot.y() * r.sizeDelta.height();
    };
    // This is the top edge of the newest toast, which keeps its place while older ones are pushed
    // up. With its bottom at 0, a height of 40 and a gap of 10, the next toast must start at 50;
    // at pivot 0.5 and height 40 its y becomes 70, and its top of 90 is the next floor.
    double floor = bottomOf(newest) + newest->rect.sizeDelta.height();
    // The distance from the anchor up to the canvas top: an anchor at 0.5 on a canvas 1000 high
    // gives 500. It is measured from the newest toast's anchor and applied to them all.
    const double ceiling = (1 - newest->rect.anchorMax.y()) * canvasHeight;
    // Older toasts come first in the list, so walking backwards goes from the newest upwards
    // through the stack.
    for (auto it = _toasts.rbegin(); it != _toasts.rend(); ++it) {
        Platform::ScreenObject *toast = it->Get();
        Platform::RectTransform &r = toast->rect;
        const double height = r.sizeDelta.height();
        const double lowest = floor + TOAST_GAP;
        // Toasts only ever move up; one that is already high enough keeps its place, which leaves
        // a gap where a toast between them has expired.
        if (bottomOf(toast) < lowest) {
            r.anchoredPosition.setY(lowest + r.pivot.y() * height);
            toast->MarkDirty();
        }
        floor = bottomOf(toast) + height;
        // A height of 0 means there is no size to compare with, so nothing is removed. Once one
        // toast passes the top, the raised floor carries the older ones past it as well.
        if (canvasHeight > 0 && floor > ceiling) {
            Platform::Engine::Current().Destroy(toast);
        }
    }
    // Removes the toasts just destroyed, which could not be erased while the loop was walking the
    // list. The newest is added after that and is itself never tested against the ceiling.
    std::erase_if(_toasts, [](const ObjectRef &ref) { return !IsLive(ref.Get()); });
    _toasts.push_back(newest->Ref());
}

Platform::ScreenObject *PopupManger::ShowToastAtCenter(const QString &message)
{
    return ShowToast(message, QPointF(0, 0));
}

Platform::ScreenObject *PopupManger::ShowToastAtTop(const QString &message)
{
    // The offset is from the toast's anchor with y growing upwards, so the bottom variant uses the
    // negative value.
    return ShowToast(message, QPointF(0, 200));
}

Platform::ScreenObject *PopupManger::ShowToastAtBottom(const QString &message)
{
    return ShowToast(message, QPointF(0, -200));
}

void PopupManger::Describe(QJsonObject &out) const
{
    QJsonArray open;
    // Being const, this cannot prune the lists, so it passes over dead references instead.
    for (const ObjectRef &ref : activePopups) {
        if (ref.IsAlive()) {
            open.append(ref->Path());
        }
    }
    QJsonArray keys;
    for (const auto &[key, ref] : activePopupsByKey) {
        if (ref.IsAlive()) {
            keys.append(key);
        }
    }
    out.insert(QStringLiteral("activePopups"), open);
    out.insert(QStringLiteral("keys"), keys);
}
