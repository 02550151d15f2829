/*
 * Gates log lines on the debug switch of the running launcher's configuration and fills in
 * numbered placeholders. The switch is looked up again on each call, so a change takes effect at
 * once.
 */
#include "launcher/LogUtils.h"

#include "launcher/GameLauncher.h"
#include "platform/engine/Log.h"

bool LogUtils::IsDebugMode()
{
    GameLauncher *launcher = GameLauncher::Instance();
    // Without a launcher or a configuration the answer is false, so lines written before the
    // launcher registers itself are dropped.
    return launcher && launcher->gameConfig() && launcher->gameConfig()->isDebugMode();
}

void LogUtils::Log(const QString &message, const Platform::ScreenObject *context)
{
    if (IsDebugMode()) {
        Platform::Log::Info(message, context);
    }
}

void LogUtils::LogWarning(const QString &message, const Platform::ScreenObject *context)
{
    if (IsDebugMode()) {
        Platform::Log::Warning(message, context);
    }
}

void LogUtils::LogError(const QString &message, const Platform::ScreenObject *context)
{
    if (IsDebugMode()) {
        Platform::Log::Error(message, context);
    }
}

// Makes a single pass over `format`, so braces inside an inserted argument are not expanded again.
// "{0}:{1}" with "a" and "b" gives "a:b"; with one argument, "{1}" stays as written.
QString LogUtils::Format(const QString &format, const QStringList &args)
{
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('{')) {
            const qsizetype close = format.indexOf(QLatin1Char('}'), i + 1);
            bool ok = false;
            const int index = close > i ? format.mid(i + 1, close - i - 1).toInt(&ok) : -1;
            if (ok && index >= 0 && index < args.size()) {
                out += args[index];
                // Moves to the closing brace; the loop's increment then steps past it.
                i = close;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
