#pragma once

// The way back from any screen of the entry flow to the log-in page: the game connection of
// the abandoned entry is closed, every other entry window closes, and the log-in page shows
// (opened again when it was closed on the way).
class BackToLogin final
{
public:
    BackToLogin() = delete;

    static constexpr const char *LOGIN_POPUP_NAME = "登录";

    static void Go();
};
