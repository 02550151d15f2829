/*
 * Draws a test screen for the kit afresh on each frame and turns button presses into kit calls.
 * Start initialises the kit; after that Update lays out the controls, polls the four buttons and
 * runs the matching click handler in the same pass. The handlers report through Write, which keeps
 * the text in _lastLine, and Update draws that text last. Only the log-in is a task that can span
 * frames, and its handle, _loginTask, tells whether one is still pending.
 */
#include "account/SingleLogin.h"

#include "launcher/GameLauncher.h"
#include "platform/device/PlatformKit.h"
#include "platform/engine/Log.h"
#include "platform/overlay/Overlay.h"
#include "platform/ui/Screen.h"

#include <QJsonDocument>

namespace {

constexpr qreal kButtonWidth = 360;
constexpr qreal kButtonHeight = 80;
constexpr qreal kGap = 24;

} // namespace

SingleLogin::Layout SingleLogin::LayoutFor(QSizeF screen)
{
    const qreal left = (screen.width() - kButtonWidth) / 2;
    // Row i starts at 200 + i * 104, so the buttons sit at 200, 304, 408 and 512 and the status
    // text takes row 4 at 616. On a screen 1080 wide, left is 360; below a width of 360 it turns
    // negative and the buttons overhang both edges equally.
    const auto row = [&](int i) {
        return QRectF(left, 200 + i * (kButtonHeight + kGap), kButtonWidth, kButtonHeight);
    };
    Layout layout;
    layout.version = QRectF(40, 80, screen.width() - 80, 60);
    layout.login = row(0);
    layout.logout = row(1);
    layout.userInfo = row(2);
    layout.feed = row(3);
    layout.status = QRectF(40, row(4).top(), screen.width() - 80, 300);
    return layout;
}

void SingleLogin::Start()
{
    Platform::PlatformKit::Options options;
    // Without a launcher or its configuration the client id and token keep their defaults, and the
    // kit is still initialised.
    if (const GameLauncher *launcher = GameLauncher::Instance();
        launcher && launcher->gameConfig()) {
        options.clientId = launcher->gameConfig()->TapClientId();
        options.clientToken = launcher->gameConfig()->TapClientToken();
    }
    options.region = QStringLiteral("CN");
    options.language = QStringLiteral("zh_Hans");
    options.logging = true;
    Platform::PlatformKit::Current().Initialize(options);
}

void SingleLogin::Update()
{
    using Platform::Overlay;
    const Layout layout = LayoutFor(Platform::Screen::size());
    Overlay::Style label;
    label.fontSize = LABEL_FONT_SIZE;
    label.color = Qt::white;
    Overlay::Label(layout.version,
                   QStringLiteral("TapTap SDK ") + Platform::PlatformKit::Current().Version(),
                   label);
    Overlay::Style button;
    button.fontSize = BUTTON_FONT_SIZE;
    button.align = Overlay::Align::Center;
    // The call both draws the button and reports the press, so a line its handler writes at once
    // is already in _lastLine when the status label below is drawn.
    if (Overlay::Button(layout.login, QStringLiteral("登录"), button)) {
        OnLoginClicked();
    }
    if (Overlay::Button(layout.logout, QStringLiteral("退出账号"), button)) {
        OnLogoutClicked();
    }
    if (Overlay::Button(layout.userInfo, QStringLiteral("获取用户信息"), button)) {
        OnUserInfoClicked();
    }
    if (Overlay::Button(layout.feed, QStringLiteral("开启动态页面"), button)) {
        OnFeedClicked();
    }
    Overlay::Style status;
    status.fontSize = BUTTON_FONT_SIZE;
    status.wrap = Overlay::Wrap::Yes;
    Overlay::Label(layout.status, _lastLine, status);
}

void SingleLogin::Write(const QString &line)
{
    // This screen is for trying the kit: its lines are written in every build.
    Platform::Log::Info(line, gameObject());
    _lastLine = line;
}

void SingleLogin::OnLoginClicked()
{
    if (_loginTask.IsRunning()) {
        return; // the kit's dialog is already up
    }
    if (Platform::PlatformKit::Current().CurrentAccount()) {
        Write(QStringLiteral("当前已登录，可以进入游戏！"));
        return;
    }
    Write(QStringLiteral("当前未登录，接下来开始登录。。。"));
    _loginTask = StartTask(LogIn());
}

Platform::FrameTask SingleLogin::LogIn()
{
    auto login = Platform::PlatformKit::Current().LogIn({QStringLiteral("basic_info")});
    // The outcome, account and error text are read only after this wait, once the log-in has
    // ended.
    co_await login;
    switch (login->outcome) {
    case Platform::PlatformKit::LoginOutcome::Success:
        Write(QStringLiteral("登录成功，当前用户 ID：") + login->account.unionId);
        break;
    case Platform::PlatformKit::LoginOutcome::Cancelled:
        Write(QStringLiteral("用户取消登录"));
        break;
    case Platform::PlatformKit::LoginOutcome::Error:
        Write(QStringLiteral("登录失败，出现异常：%1").arg(login->errorText));
        break;
    }
}

void SingleLogin::OnLogoutClicked()
{
    Platform::PlatformKit::Current().LogOut();
    Write(QStringLiteral("退出登录"));
}

void SingleLogin::OnUserInfoClicked()
{
    const auto account = Platform::PlatformKit::Current().CurrentAccount();
    // With no account logged in, the line ends in the word null instead of a JSON object.
    const QString json
        = account
              ? QString::fromUtf8(QJsonDocument(account->ToJson()).toJson(QJsonDocument::Compact))
              : QStringLiteral("null");
    Write(QStringLiteral("当前账户的信息：") + json);
}

void SingleLogin::OnFeedClicked()
{
    QString error;
    if (Platform::PlatformKit::Current().OpenCommunity(QString(), &error)) {
        Write(QStringLiteral("已开启动态页面"));
    } else {
        Write(QStringLiteral("无法开启动态页面：") + error);
    }
}
