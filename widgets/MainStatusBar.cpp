/*
 * Draws the character's status strip and keeps track of the one live instance. Awake records the
 * instance, sets the labels, lays out the bars and hooks up the avatar button before it raises
 * Initialized, so listeners find a bar that can take values. From then on the calls for the four
 * bars pass their numbers to UpdateStatus, which turns them into two layer widths and a text.
 * Child widgets are held weakly and checked at each use, so one that is unset or gone is skipped.
 */
#include "widgets/MainStatusBar.h"

#include "launcher/LogUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ScreenObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "logview/MainPlay.h"

#include <algorithm>

namespace {

// Changes the width alone, so the height given by Setup stays.
void SetLayerWidth(Platform::ScreenObject *layer, double width)
{
    layer->rect.sizeDelta.setWidth(width);
    layer->MarkDirty();
}

} // namespace

// Anchors and pivot share the left edge, so a width set later extends the layer to the right only.
// Both layers stay empty until the first UpdateStatus.
void MainStatusBar::StatusBar::Setup()
{
    LogUtils::LogFormat(QStringLiteral("StatusBar initialized with fixed width: {0}"), FIXED_WIDTH);
    for (Platform::ScreenObject *layer : {actualBar.Get(), virtualBar.Get()}) {
        if (!layer) {
            continue;
        }
        Platform::RectTransform &r = layer->rect;
        r.anchorMin = QPointF(0, 0.5);
        r.anchorMax = QPointF(0, 0.5);
        r.pivot = QPointF(0, 0.5);
        r.sizeDelta = QSizeF(0, BAR_HEIGHT);
        r.anchoredPosition = QPointF(0, 0);
        layer->MarkDirty();
    }
    LogUtils::LogFormat(QStringLiteral("Progress bar setup - Height: {0}"), BAR_HEIGHT);
}

// With current 50, virtual 80 and max 200 the front layer gets 0.25 * 330 = 82.5 and the back
// layer 0.4 * 330 = 132. Clamping limits the widths only; the text shows the numbers as they came.
void MainStatusBar::StatusBar::UpdateStatus(int virtualValue, int current, int max)
{
    double currentFraction = 0;
    double virtualFraction = 0;
    if (max > 0) {
        // Converted to double before dividing, because 50 / 200 in integers would be 0.
        currentFraction = std::clamp(double(current) / max, 0.0, 1.0);
        virtualFraction = std::clamp(double(virtualValue) / max, 0.0, 1.0);
    }
    if (Platform::ScreenObject *layer = virtualBar.Get()) {
        SetLayerWidth(layer, virtualFraction * FIXED_WIDTH);
        LogUtils::LogFormat(QStringLiteral("Virtual bar width updated: {0}, Percent: {1}"),
                            virtualFraction * FIXED_WIDTH,
                            virtualFraction);
    }
    if (Platform::ScreenObject *layer = actualBar.Get()) {
        SetLayerWidth(layer, currentFraction * FIXED_WIDTH);
        LogUtils::LogFormat(QStringLiteral("Actual bar width updated: {0}, Percent: {1}"),
                            currentFraction * FIXED_WIDTH,
                            currentFraction);
    }
    // The text runs current, virtual, max, while the parameters start with the virtual value.
    if (Platform::RichTextLabel *text = statusText.Get()) {
        text->SetText(label + FormatNumber(current) + QLatin1Char('/') + FormatNumber(virtualValue)
                      + QLatin1Char('/') + FormatNumber(max));
    }
}

// A bar found by the search is not recorded here; only Awake sets the instance. The result can be
// null, so callers have to check it.
MainStatusBar *MainStatusBar::Instance()
{
    if (instance) {
        return instance;
    }
    if (Platform::Engine::Exists()) {
        if (auto *found = Platform::Engine::Current().FindComponent<MainStatusBar>()) {
            return found;
        }
    }
    LogUtils::LogError(QStringLiteral("MainStatusBar not found in scene!"));
    return nullptr;
}

void MainStatusBar::Awake()
{
    if (instance && instance != this) {
        // Tells OnDestroy that this object never became the live bar and added no listener.
        _duplicate = true;
        Platform::Engine::Current().Destroy(gameObject());
        return;
    }
    instance = this;
    hpBar.label = QStringLiteral("气血.");
    forceBar.label = QStringLiteral("内力.");
    spiritBar.label = QStringLiteral("精神.");
    energyBar.label = QStringLiteral("精力.");
    for (StatusBar *bar : {&hpBar, &forceBar, &spiritBar, &energyBar}) {
        bar->Setup();
    }
    if (Platform::Button *button = avatarButton.Get()) {
        _avatarListener = button->onClick.AddListener([this] { OnAvatarClicked(); });
    }
    // Status lines that arrived before the bar existed are waiting in the status handler.
    Initialized().Invoke();
}

Platform::UIEvent<> &MainStatusBar::Initialized()
{
    // Built on first use, so a handler can subscribe before a bar exists.
    static Platform::UIEvent<> event;
    return event;
}

void MainStatusBar::OnDestroy()
{
    if (_duplicate) {
        return;
    }
    if (Platform::Button *button = avatarButton.Get()) {
        // The listener captured this, so it must not stay on a button that outlives the bar.
        button->onClick.RemoveListener(_avatarListener);
    }
    if (instance == this) {
        instance = nullptr;
    }
}

void MainStatusBar::OnAvatarClicked()
{
    if (MainPlay *play = MainPlay::Instance()) {
        play->OpenPopupInCoverPlan(avatarPopupName);
    }
}

void MainStatusBar::UpdateHP(int virtualValue, int current, int max)
{
    hpBar.UpdateStatus(virtualValue, current, max);
}

void MainStatusBar::UpdateForce(int virtualValue, int current, int max)
{
    forceBar.UpdateStatus(virtualValue, current, max);
}

void MainStatusBar::UpdateSpirit(int virtualValue, int current, int max)
{
    spiritBar.UpdateStatus(virtualValue, current, max);
}

void MainStatusBar::UpdateEnergy(int virtualValue, int current, int max)
{
    energyBar.UpdateStatus(virtualValue, current, max);
}

void MainStatusBar::UpdatePotential(int available, int max)
{
    Q_UNUSED(max);
    if (Platform::RichTextLabel *text = potentialText.Get()) {
        text->SetText(QStringLiteral("潜能.") + FormatNumber(available));
    }
}

// The name is stored even when there is no label, so GetPlayerName still returns it.
void MainStatusBar::SetPlayerName(const QString &name)
{
    playerName = name;
    if (Platform::RichTextLabel *text = playerNameText.Get()) {
        text->SetText(name);
    }
}

void MainStatusBar::UpdateAvatar(const QImage &picture)
{
    if (Platform::Image *image = avatarImage.Get()) {
        image->SetPicture(picture);
    }
}

QImage MainStatusBar::GetCurrentAvatar() const
{
    if (Platform::Image *image = avatarImage.Get(); image && image->hasPicture()) {
        return image->picture();
    }
    return QImage();
}

// 12345 gives "1.23w", 1500 gives "1.50k" and 999 stays "999". The unit is chosen before rounding,
// so 9999 gives "10.00k".
QString MainStatusBar::FormatNumber(int value)
{
    if (value > 9999) {
        return QString::number(value / 10000.0, 'f', 2) + QLatin1Char('w');
    }
    if (value >= 1000) {
        return QString::number(value / 1000.0, 'f', 2) + QLatin1Char('k');
    }
    return QString::number(value);
}
