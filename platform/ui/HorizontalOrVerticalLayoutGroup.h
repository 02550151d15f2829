#pragma once

#include "platform/ui/LayoutGroup.h"

namespace Platform {

// Children in one row or column with `spacing` between them. Controlling a child's size sets it
// from its min/preferred/flexible sizes; force-expand gives every child a flexible size of at
// least 1, so that spare room is shared out.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
public:
    double spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool reverseArrangement = false;

    void Describe(QJsonObject &out) const override;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(ScreenObject *child,
                       int axis,
                       bool controlSize,
                       bool forceExpand,
                       double &min,
                       double &preferred,
                       double &flexible) const;
};

} // namespace Platform
