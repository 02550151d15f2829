#pragma once

#include "platform/engine/Component.h"

#include <QJsonObject>
#include <QString>

namespace Platform {

// What a screen reader calls a control that shows no text of its own (a picture button, a cell
// whose caption is still empty); a control with text is called by its text.
class AccessibleName final : public Component
{
public:
    QString name;

    void Describe(QJsonObject &out) const override { out.insert(QStringLiteral("name"), name); }
};

} // namespace Platform
