/*
 * Reports the hand-set minimum and preferred sizes and the ignore flag as JSON; an unset size
 * shows as -1.
 */
#include "platform/ui/LayoutElement.h"

namespace Platform {

void LayoutElement::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("ignoreLayout"), ignoreLayout);
    out.insert(QStringLiteral("preferredWidth"), _preferred[0]);
    out.insert(QStringLiteral("preferredHeight"), _preferred[1]);
    out.insert(QStringLiteral("minWidth"), _min[0]);
    out.insert(QStringLiteral("minHeight"), _min[1]);
}

} // namespace Platform
