#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace Platform {
class ScreenObject;
}

// Debug log lines: written to the engine log only while the configuration's debug switch is on.
class LogUtils final
{
public:
    [[nodiscard]] static bool IsDebugMode();

    static void Log(const QString &message, const Platform::ScreenObject *context = nullptr);
    static void LogWarning(const QString &message, const Platform::ScreenObject *context = nullptr);
    static void LogError(const QString &message, const Platform::ScreenObject *context = nullptr);

    // "{0} and {1}" style formatting of an information line.
    template <class... Args> static void LogFormat(const QString &format, const Args &...args)
    {
        if (IsDebugMode()) {
            Log(Format(format, {QVariant::fromValue(args).toString()...}));
        }
    }

    // Replaces {0}, {1}, … by the arguments; other braces stay as written.
    [[nodiscard]] static QString Format(const QString &format, const QStringList &args);
};
