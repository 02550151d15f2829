#pragma once

#include "platform/engine/Component.h"

#include <QString>

// The command of one group toggle of the equipment panel, by which the group shown is found.
class EquipGroupButtonData final : public Platform::Component
{
public:
    [[nodiscard]] const QString &cmd() const { return _cmd; }
    void SetCommand(const QString &command) { _cmd = command; }

private:
    QString _cmd;
};
