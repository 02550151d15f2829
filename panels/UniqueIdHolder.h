#pragma once

#include "platform/engine/Component.h"

#include <QString>

// Tells which item an item button shows, so selection marks can be refreshed in place.
class UniqueIdHolder final : public Platform::Component
{
public:
    QString UniqueId;

    void Describe(QJsonObject &out) const override { out.insert(QStringLiteral("uniqueId"), UniqueId); }
};
