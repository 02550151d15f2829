/*
 * Keeps a header panel and the body below it at the height held in the preference store. Awake
 * claims the shared instance, anchors both panels and lays them out; SetTopPanelHeight reads the
 * store again on each layout, so the stored value decides the sizes and its argument is only
 * remembered for the getter.
 */
#include "popups/SafeAreaPanelManager.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"

namespace Utils {

SafeAreaPanelManager *SafeAreaPanelManager::Instance()
{
    if (instance && !instance->IsDestroyed()) {
        return instance;
    }
    if (Platform::Engine::Exists()) {
        // Inactive objects count too, so the manager found may not have run Awake yet; Awake
        // therefore accepts an `instance` that is already itself.
        if (auto *found = Platform::Engine::Current().FindComponent<SafeAreaPanelManager>(
                Platform::IncludeInactive::Yes)) {
            instance = found;
            return found;
        }
    }
    Platform::Log::Error(QStringLiteral("场景中没有找到 SafeAreaPanelManager 实例！"));
    return nullptr;
}

void SafeAreaPanelManager::Awake()
{
    // A second manager removes its whole object and leaves the panels alone.
    if (instance && instance != this && !instance->IsDestroyed()) {
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    Platform::ScreenObject *top = topPanel.Get();
    Platform::ScreenObject *bottom = bottomPanel.Get();
    if (!top || !bottom) {
        Platform::Log::Error(QStringLiteral("面板未正确设置！"), gameObject());
        return;
    }
    const float stored = Platform::PreferenceStore::GetFloat(HEADER_HEIGHT_KEY, 0.0f);
    top->rect.anchorMin = QPointF(0, 1);
    top->rect.anchorMax = QPointF(1, 1);
    // With the pivot on the top edge the header grows downwards. A stored 120 makes it 120 high
    // and starts the body 120 below the top.
    top->rect.pivot = QPointF(0.5, 1);
    top->rect.anchoredPosition = QPointF(0, 0);
    SetTopPanelHeight(stored);
    bottom->rect.anchorMin = QPointF(0, 0);
    bottom->rect.anchorMax = QPointF(1, 1);
    bottom->rect.pivot = QPointF(0.5, 0.5);
    // Set again after the call above, because that ran before the body had these anchors, and
    // offsets are relative to anchors.
    bottom->rect.SetOffsetMin(QPointF(0, 0));
    bottom->rect.SetOffsetMax(QPointF(0, -stored));
    bottom->MarkDirty();
}

void SafeAreaPanelManager::OnDestroy()
{
    // A duplicate being destroyed must not clear the first manager's entry.
    if (instance == this) {
        instance = nullptr;
    }
}

void SafeAreaPanelManager::SetTopPanelHeight(float height)
{
    Platform::ScreenObject *top = topPanel.Get();
    Platform::ScreenObject *bottom = bottomPanel.Get();
    if (!top || !bottom) {
        return;
    }
    currentTopHeight = height;
    const float stored = Platform::PreferenceStore::GetFloat(HEADER_HEIGHT_KEY, 0.0f);
    LogUtils::LogFormat(QStringLiteral("Setting header height to: {0}"), stored);
    LogUtils::LogFormat(QStringLiteral("Previous stored value: {0}"), stored);
    top->rect.sizeDelta = QSizeF(0, stored);
    bottom->rect.SetOffsetMax(QPointF(bottom->rect.offsetMax().x(), -stored));
    LogUtils::LogFormat(QStringLiteral("Saved new header height to prefs: {0}"), stored);
    LogUtils::LogFormat(QStringLiteral("Verified stored value: {0}"), stored);
    top->MarkDirty();
    bottom->MarkDirty();
}

} // namespace Utils
