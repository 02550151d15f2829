#pragma once

#include <QString>

namespace Manager::Factories::Handlers {

// A panel with a message log: the general text handler passes it the game text that arrives
// while the panel is open. Panel components implement it.
class IInfoTextPanel
{
public:
    virtual ~IInfoTextPanel() = default;
    virtual void AddInfoText(const QString &text) = 0;
};

} // namespace Manager::Factories::Handlers
