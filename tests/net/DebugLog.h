/*
 * Gathers engine log messages and their levels for as long as the object lives, so that a test can
 * count lines by full text or by prefix. Construction also creates the launcher that carries the
 * debug flag, and destruction takes the listener off and turns stderr output back on.
 */
#pragma once

#include "launcher/GameConfig.h"
#include "launcher/GameLauncher.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ScreenObject.h"

#include <memory>

#include <QStringList>

// A launcher whose configuration turns debug lines on, and the engine log it writes, for one
// test. Needs a live Engine.
class DebugLog
{
public:
    explicit DebugLog(bool debug = true)
    {
        Platform::Log::SetStderrEnabled(false);
        // Added before the launcher is created, so messages logged during that creation are
        // recorded as well.
        _handle = Platform::Log::AddListener([this](const Platform::LogEntry &e) {
            lines << e.message;
            levels << e.level;
        });
        Platform::Engine::ConstructionScope scope;
        auto *launcher
            = Platform::ScreenObject::Create("GameLauncher")->AddComponent<GameLauncher>();
        auto config = std::make_shared<GameConfig>();
        config->_isDebugMode = debug;
        launcher->_gameConfig = config;
    }
    ~DebugLog()
    {
        Platform::Log::RemoveListener(_handle);
        Platform::Log::SetStderrEnabled(true);
    }
    // The listener holds this object's address and the handle is removed once, so copies are ruled
    // out.
    DebugLog(const DebugLog &) = delete;
    DebugLog &operator=(const DebugLog &) = delete;

    [[nodiscard]] int Count(const QString &line) const { return int(lines.count(line)); }
    [[nodiscard]] int CountStartingWith(const QString &prefix) const
    {
        int n = 0;
        for (const QString &l : lines) {
            n += l.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }

    // Both lists grow together: levels[i] belongs to lines[i].
    QStringList lines;
    QList<Platform::LogLevel> levels;

private:
    int _handle = 0;
};
