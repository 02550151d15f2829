/*
 * Answers what the groups from an object up to the top of its tree add up to: an opacity, and
 * whether input is allowed. The three queries walk upwards through the parents, skip disabled
 * groups and stop at one that ignores its parents. Nothing is cached, so a changed flag counts at
 * the next query.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/engine/ScreenObject.h"

#include <algorithm>

namespace Platform {

void CanvasGroup::SetAlpha(double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == _alpha) {
        return;
    }
    _alpha = alpha;
    if (gameObject()) {
        gameObject()->MarkDirty();
    }
}

// An alpha of 0.5 under a group of 0.8 gives 0.4; if the inner group ignores its parents, the
// result stays 0.5. With no groups, or a null object, it is 1.
double CanvasGroup::GroupAlpha(const ScreenObject *object)
{
    double alpha = 1;
    for (const ScreenObject *o = object; o; o = o->Parent()) {
        for (const auto &c : o->Components()) {
            if (auto *g = ComponentCast<const CanvasGroup>(c.get()); g && g->enabled()) {
                alpha *= g->_alpha;
                if (g->ignoreParentGroups) {
                    return alpha;
                }
            }
        }
    }
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const ScreenObject *object)
{
    for (const ScreenObject *o = object; o; o = o->Parent()) {
        for (const auto &c : o->Components()) {
            if (auto *g = ComponentCast<const CanvasGroup>(c.get()); g && g->enabled()) {
                // The group's own flag is tested before ignoreParentGroups, so a group that
                // ignores its parents can still forbid interaction itself.
                if (!g->interactable) {
                    return false;
                }
                if (g->ignoreParentGroups) {
                    return true;
                }
            }
        }
    }
    return true;
}

bool CanvasGroup::AllowsRaycasts(const ScreenObject *object)
{
    for (const ScreenObject *o = object; o; o = o->Parent()) {
        for (const auto &c : o->Components()) {
            if (auto *g = ComponentCast<const CanvasGroup>(c.get()); g && g->enabled()) {
                if (!g->blocksRaycasts) {
                    return false;
                }
                if (g->ignoreParentGroups) {
                    return true;
                }
            }
        }
    }
    return true;
}

void CanvasGroup::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("alpha"), _alpha);
    out.insert(QStringLiteral("interactable"), interactable);
    out.insert(QStringLiteral("blocksRaycasts"), blocksRaycasts);
}

} // namespace Platform
