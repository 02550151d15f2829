#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "widgets/NPCManager.h"

#include <vector>

#include <QJsonArray>

namespace Manager::Factories::Handlers {

// Who and what is in the room: a "data" array of objects with "name", "cmd", "other_info" and
// "type", appended to the people list (the room-name code clears it).
class Handlerworld_object_button final : public WaitForTargetHandler<NPCManager>
{
public:
    Handlerworld_object_button();

    // The entries an array gives, in order; invalid elements are logged and skipped.
    [[nodiscard]] static std::vector<NPCManager::NPCData> Parse(const QJsonArray &data);

protected:
    NPCManager *FindTarget() override { return NPCManager::Instance(); }
    void Apply(NPCManager &people, const Payload &payload) override;
    QString PayloadText(const QJsonObject &envelope) override;
};

} // namespace Manager::Factories::Handlers
