#pragma once

#include "platform/ui/LayoutGroup.h"

#include <QSizeF>

namespace Platform {

// Children in cells of one size, filled from `startCorner` along `startAxis`; the number of
// columns or rows is fixed by `constraint`, or as many as fit (Flexible).
class GridLayoutGroup final : public LayoutGroup
{
public:
    enum class Corner
    {
        UpperLeft,
        UpperRight,
        LowerLeft,
        LowerRight
    };
    enum class Axis
    {
        Horizontal,
        Vertical
    };
    enum class Constraint
    {
        Flexible,
        FixedColumnCount,
        FixedRowCount
    };

    QSizeF cellSize{100, 100};
    QSizeF spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2; // at least 1

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void Describe(QJsonObject &out) const override;

private:
    void SetCellsAlongAxis(int axis);
};

} // namespace Platform
