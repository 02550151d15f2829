/*
 * Connects the settings popup's controls to the stored preferences and to the parts of the client
 * they affect. Start first shows the current values without notifying, then adds listeners, so a
 * later change by the player runs a handler that stores the value or passes it on to the header
 * layout or the log view. The buttons open other popups, outside pages or the quit sequence.
 * Listeners reach the panel through a weak reference, and OnDestroy takes the value listeners off
 * again by the handles Start kept.
 */
#include "panels/SettingsPanel.h"

#include "launcher/LogUtils.h"
#include "logview/LogManager.h"
#include "logview/MainPlay.h"
#include "net/SocketManager.h"
#include "platform/device/PlatformKit.h"
#include "platform/device/UrlOpener.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "popups/PopupManger.h"
#include "popups/SafeAreaPanelManager.h"

namespace {

// For preference keys, which have to stay within Latin-1. Popup keys go through fromUtf8 instead,
// since they may hold Chinese text.
QString Key(const char *key)
{
    return QString::fromLatin1(key);
}

// Used for log lines only: the default format keeps six significant digits, so it does not suit
// values that are read back.
QString Number(double value)
{
    return QString::number(value);
}

// Runs on an object of its own that survives scene loads: the server may close the connection
// on "quit" and the client leave the play scene (and this panel) before the delay is over.
Platform::FrameTask EndApplicationAfter(double seconds)
{
    // `seconds` is passed by value, so the suspended task holds its own copy after the click
    // handler has returned.
    co_await Platform::WaitSeconds{seconds};
    // The engine may have been torn down during the wait, and Current is asked for only while one
    // exists.
    if (Platform::Engine::Exists()) {
        Platform::Engine::Current().Quit(0);
    }
}

// Without a popup manager the message is dropped silently, so a failure that matters needs a log
// line as well.
void Toast(const QString &text)
{
    if (PopupManger *popups = PopupManger::Instance()) {
        (void)popups->ShowToast(text);
    }
}

// Does nothing when no play screen exists, as the popup is opened through it.
void OpenInCover(const QString &name)
{
    if (MainPlay *play = MainPlay::Instance()) {
        (void)play->OpenPopupInCoverPlan(name);
    }
}

} // namespace

// A button that is not set is skipped, so each one is optional. The listener's handle is not kept:
// OnDestroy leaves these listeners in place, and a click after the panel is gone finds the weak
// reference empty and does nothing. Binding the same button twice would run its action twice per
// click.
void SettingsPanel::Bind(const Platform::WeakRef<Platform::Button> &button,
                         void (SettingsPanel::*action)())
{
    if (Platform::Button *b = button.Get()) {
        Platform::WeakRef<SettingsPanel> self = RefAs<SettingsPanel>();
        b->onClick.AddListener([self, action] {
            if (SettingsPanel *panel = self.Get()) {
                (panel->*action)();
            }
        });
    }
}

void SettingsPanel::Start()
{
    Platform::Slider *header = headerHeightSlider.Get();
    Platform::Toggle *showPlayer = showPlayerToggle.Get();
    Platform::Slider *fontSize = logFontSizeSlider.Get();
    // These three controls are required. If one is missing, Start ends before any listener is
    // added, the close button's included. The mute toggle is tested separately further down and
    // may be absent.
    if (!header || !showPlayer || !fontSize) {
        Platform::Log::Error(QStringLiteral("References not set in SettingsPanel!"), gameObject());
        return;
    }
    Bind(joinQQGroupButton, &SettingsPanel::OnJoinQQGroupClick);

    Platform::WeakRef<SettingsPanel> self = RefAs<SettingsPanel>();
    // Values are set before listening, so opening the panel stores nothing.
    if (Utils::SafeAreaPanelManager *safeArea = Utils::SafeAreaPanelManager::Instance()) {
        // Without a safe area manager the slider keeps the position its template gave it.
        header->SetValueWithoutNotify(safeArea->currentTopHeight);
    }
    // The handle is kept in a member because OnDestroy needs it to remove this one listener.
    _headerHandle = header->onValueChanged.AddListener([self](double value) {
        if (SettingsPanel *panel = self.Get()) {
            panel->OnHeaderHeightChanged(float(value));
        }
    });

    const QString showKey = Key(SHOW_PLAYER_KEY);
    if (Platform::PreferenceStore::HasKey(showKey)) {
        // Only a stored 1 means on; 0 or any other number shows the toggle off. The fallback of 1
        // plays no part here, since the key is known to exist.
        showPlayer->SetIsOnWithoutNotify(Platform::PreferenceStore::GetInt(showKey, 1) == 1);
    } else {
        showPlayer->SetIsOnWithoutNotify(true);
        // Setting the toggle without notifying does not reach OnShowPlayerChanged, so the default
        // is written here. The next opening then finds the key and takes the other branch.
        Platform::PreferenceStore::SetInt(showKey, 1);
        (void)Platform::PreferenceStore::Save();
        LogUtils::Log(
            QStringLiteral("No saved player visibility setting found, defaulting to show"));
    }
    _showPlayerHandle = showPlayer->onValueChanged.AddListener([self](bool isOn) {
        if (SettingsPanel *panel = self.Get()) {
            panel->OnShowPlayerChanged(isOn);
        }
    });

    // The limits and whole steps come before the value, so that the stored size is clamped and
    // rounded against the panel's own range.
    fontSize->SetMinValue(MIN_FONT_SIZE);
    fontSize->SetMaxValue(MAX_FONT_SIZE);
    fontSize->SetWholeNumbers(true);
    fontSize->SetValueWithoutNotify(
        Platform::PreferenceStore::GetFloat(Key(LOG_FONT_SIZE_KEY), float(DEFAULT_FONT_SIZE)));
    _fontSizeHandle = fontSize->onValueChanged.AddListener([self](double value) {
        if (SettingsPanel *panel = self.Get()) {
            panel->OnLogFontSizeChanged(float(value));
        }
    });
    // The slider's value is clamped and whole, so a stored size out of range is corrected here.
    OnLogFontSizeChanged(float(fontSize->value()));

    if (Platform::Toggle *muteFight = muteFightToggle.Get()) {
        // Off unless 1 is stored. Unlike player visibility, a missing key is left missing, and the
        // fallback 0 applies again next time.
        muteFight->SetIsOnWithoutNotify(Platform::PreferenceStore::GetInt(Key(MUTE_FIGHT_KEY), 0)
                                        == 1);
        _muteFightHandle = muteFight->onValueChanged.AddListener([self](bool isOn) {
            if (SettingsPanel *panel = self.Get()) {
                panel->OnMuteFightChanged(isOn);
            }
        });
    }

    Bind(closeButton, &SettingsPanel::OnCloseClicked);
    Bind(historyChatButton, &SettingsPanel::OnHistoryChatClicked);
    Bind(updateAnnouncementButton, &SettingsPanel::OnAnnouncementClicked);
    Bind(quitGameButton, &SettingsPanel::OnQuitGameClicked);
    Bind(tapForumButton, &SettingsPanel::OnTapForumClicked);
}

// The controls can be destroyed before the panel, so each weak reference is tested before its
// listener is removed.
void SettingsPanel::OnDestroy()
{
    if (Platform::Slider *header = headerHeightSlider.Get()) {
        header->onValueChanged.RemoveListener(_headerHandle);
    }
    if (Platform::Toggle *toggle = showPlayerToggle.Get()) {
        toggle->onValueChanged.RemoveListener(_showPlayerHandle);
    }
    if (Platform::Slider *fontSize = logFontSizeSlider.Get()) {
        fontSize->onValueChanged.RemoveListener(_fontSizeHandle);
    }
    if (Platform::Toggle *muteFight = muteFightToggle.Get()) {
        muteFight->onValueChanged.RemoveListener(_muteFightHandle);
    }
}

void SettingsPanel::OnHeaderHeightChanged(float value)
{
    // Stored first: the layout reads the stored height when it resizes.
    Platform::PreferenceStore::SetFloat(Key(HEADER_HEIGHT_KEY), value);
    if (Utils::SafeAreaPanelManager *safeArea = Utils::SafeAreaPanelManager::Instance()) {
        // This call has to stay after the store: with the two swapped, the layout would resize to
        // the previous height and lag one change behind the slider.
        safeArea->SetTopPanelHeight(value);
    }
    LogUtils::Log(QStringLiteral("Header height changed to: ") + Number(value));
}

void SettingsPanel::OnShowPlayerChanged(bool isOn)
{
    // Written as 1 or 0 to match Start, which compares the stored number with 1.
    Platform::PreferenceStore::SetInt(Key(SHOW_PLAYER_KEY), isOn ? 1 : 0);
    (void)Platform::PreferenceStore::Save();
    LogUtils::Log(QStringLiteral("Show player changed to: ")
                  + (isOn ? QStringLiteral("True") : QStringLiteral("False")));
}

// Called by the slider's listener and once by Start, so opening the panel also applies the size to
// a log view that is on screen. This method writes the preference itself only when there is no
// such view.
void SettingsPanel::OnLogFontSizeChanged(float fontSize)
{
    if (LogManager *logView = LogManager::Instance()) {
        logView->SetFontSize(fontSize);
    } else {
        // Without a log view on screen the size still counts for the next one.
        Platform::PreferenceStore::SetFloat(Key(LOG_FONT_SIZE_KEY), fontSize);
    }
    LogUtils::Log(QStringLiteral("Log font size changed to: ") + Number(fontSize));
}

void SettingsPanel::OnMuteFightChanged(bool isOn)
{
    Platform::PreferenceStore::SetInt(Key(MUTE_FIGHT_KEY), isOn ? 1 : 0);
    (void)Platform::PreferenceStore::Save();
    LogUtils::Log(QStringLiteral("Mute fight announcements changed to: ")
                  + (isOn ? QStringLiteral("True") : QStringLiteral("False")));
}

void SettingsPanel::OnJoinQQGroupClick()
{
    if (qqGroupUrl.isEmpty()) {
        Toast(QStringLiteral("本服暂未开放玩家交流群"));
        return;
    }
    // A failed open is reported twice: a warning in the log for diagnosis and a toast for the
    // player.
    if (!Platform::UrlOpener::Open(qqGroupUrl)) {
        LogUtils::LogWarning(QStringLiteral("The chat group address could not be opened."));
        Toast(QStringLiteral("无法打开交流群链接，请稍后重试"));
    }
}

void SettingsPanel::OnQuitGameClicked()
{
    // The popup can stay open during the delay, and a second click would send "quit" again and
    // start another timer. Nothing in these methods clears the flag.
    if (_quitting) {
        return;
    }
    _quitting = true;
    LogUtils::Log(QStringLiteral("Quitting game..."));
    // Sent before the timer starts, so the command has the whole of QUIT_DELAY to go out before
    // the application ends.
    Manager::SocketManager::SendCommand(QStringLiteral("quit"));
    Platform::ScreenObject *timer = Platform::ScreenObject::Create(QStringLiteral("QuitTimer"));
    // Marked before the task starts, so that a scene change during the wait does not take the
    // timer with it.
    timer->DontDestroyOnLoad();
    (void)timer->StartTask(EndApplicationAfter(QUIT_DELAY));
}

void SettingsPanel::OnCloseClicked()
{
    if (PopupManger *popups = PopupManger::Instance()) {
        // Closes by key rather than destroying its own object, which leaves the popup manager in
        // charge of the removal.
        popups->ClosePopupByKey(QString::fromUtf8(POPUP_KEY));
    }
}

void SettingsPanel::OnHistoryChatClicked()
{
    // This name is a literal, not a PopupKeys constant, so renaming that popup means changing it
    // here too.
    OpenInCover(QStringLiteral("历史聊天记录"));
}

void SettingsPanel::OnAnnouncementClicked()
{
    OpenInCover(QString::fromUtf8(PopupKeys::kAnnouncement));
}

void SettingsPanel::OnTapForumClicked()
{
    if (tapCommunityId.isEmpty()) {
        Toast(QStringLiteral("本服暂未开放 TapTap 社区"));
        return;
    }
    QString error;
    // The call fills in `error` when it fails, and the same text ends up in both the log warning
    // and the player's toast.
    if (!Platform::PlatformKit::Current().OpenCommunity(tapCommunityId, &error)) {
        LogUtils::LogWarning(QStringLiteral("Community feed not opened: ") + error);
        Toast(QStringLiteral("无法打开 TapTap 社区：") + error);
    }
}
