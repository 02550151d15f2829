#pragma once

#include "platform/engine/Component.h"

#include <QString>

// Tags a navigation tab with the command it sends. `isFromUser` stays false until the tab's
// first change, so that joining its group and a selection made by the dialog stay silent.
class ToggleCommand final : public Platform::Component
{
public:
    QString command;
    bool isFromUser = false;

    void Describe(QJsonObject &out) const override;
};
