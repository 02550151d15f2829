/*
 * Adds the tab's command and flag to the caller's JSON object.
 */
#include "popups/ToggleCommand.h"

#include <QJsonObject>

void ToggleCommand::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("command"), command);
    out.insert(QStringLiteral("isFromUser"), isFromUser);
}
