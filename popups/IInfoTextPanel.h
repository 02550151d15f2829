#pragma once

#include <QString>

// A panel with a message log: the general text handler passes it the game text that arrives
// while the panel is open. Panel components implement it, usually with a PanelLog.
class IInfoTextPanel
{
public:
    virtual ~IInfoTextPanel() = default;
    virtual void AddInfoText(const QString &text) = 0;
};
