#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

// A stand-alone screen for trying the distribution platform's kit outside the game, drawn each
// frame with the immediate-mode overlay: the kit's version and four buttons (log in, log out,
// the account's details, the community feed). What each does is written to the log in every
// build, and the last line also shows under the buttons.
class SingleLogin final : public Platform::Component
{
public:
    static constexpr int LABEL_FONT_SIZE = 30;
    static constexpr int BUTTON_FONT_SIZE = 20;
    static constexpr const char *SCENE_NAME = "SingleLogin";

    // Where the controls are drawn on a screen of `screen` pixels.
    struct Layout
    {
        QRectF version;
        QRectF login;
        QRectF logout;
        QRectF userInfo;
        QRectF feed;
        QRectF status;
    };
    [[nodiscard]] static Layout LayoutFor(QSizeF screen);

    void OnLoginClicked();
    void OnLogoutClicked();
    void OnUserInfoClicked();
    void OnFeedClicked();

    // The last line the screen wrote.
    [[nodiscard]] const QString &LastLine() const { return _lastLine; }

protected:
    void Start() override;
    void Update() override;

private:
    Platform::FrameTask LogIn();
    void Write(const QString &line);

    QString _lastLine;
    Platform::TaskHandle _loginTask;
};
