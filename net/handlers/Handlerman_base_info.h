#pragma once

#include "net/handlers/WaitForTargetHandler.h"
#include "widgets/Dialog007Controller.h"

#include <QJsonObject>

namespace Manager::Factories::Handlers {

// Another character's base information for the open card, from the envelope's "data" object;
// only a card about someone else ("state" "other") shows it.
class Handlerman_base_info final : public WaitForTargetHandler<Dialog007Controller>
{
public:
    Handlerman_base_info();

    // The record a "data" object gives; absent fields keep their defaults.
    [[nodiscard]] static Dialog007Controller::CharacterBaseInfo Read(const QJsonObject &data);

protected:
    Dialog007Controller *FindTarget() override { return Dialog007Controller::Open(); }
    void Apply(Dialog007Controller &card, const Payload &payload) override;
    // "data" as text: empty when it is missing or an empty object.
    QString PayloadText(const QJsonObject &envelope) override;
};

} // namespace Manager::Factories::Handlers
