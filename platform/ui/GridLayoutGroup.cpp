/*
 * Arranges children in a grid of equally sized cells. The horizontal calculation gathers the
 * children, and the three later passes reuse that list, so it has to run first. The two
 * calculations report how much room the grid wants; the set passes then write to the children. The
 * vertical passes read the group's own width to find how many columns fit, so the width must be
 * settled before them. All positioning happens in the vertical set pass, which needs both sizes.
 */
#include "platform/ui/GridLayoutGroup.h"

#include "platform/engine/ScreenObject.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Platform {

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    // The other passes read _rectChildren without collecting again.
    CollectChildren();
    const int count = int(_rectChildren.size());
    const int fixed = std::max(1, constraintCount);
    int minColumns = 0;
    int preferredColumns = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = fixed;
    } else if (constraint == Constraint::FixedRowCount) {
        // Rounds up to whole columns: 7 children in 3 rows give 2.333, hence 3. The 0.001 keeps
        // rounding noise just above a whole number from adding a column.
        minColumns = preferredColumns = int(std::ceil(count / double(fixed) - 0.001));
    } else {
        // A flexible grid can shrink to one column but prefers a roughly square shape: 10 children
        // have a root of 3.16, so 4 columns.
        minColumns = 1;
        preferredColumns = int(std::ceil(std::sqrt(double(count))));
    }
    // n columns have n - 1 gaps, so one spacing is taken off again: 3 columns of 100 with spacing
    // 10 need 320 plus padding. The -1 states no opinion on flexible size.
    SetLayoutInputForAxis(
        padding.horizontal() + (cellSize.width() + spacing.width()) * minColumns - spacing.width(),
        padding.horizontal() + (cellSize.width() + spacing.width()) * preferredColumns
            - spacing.width(),
        -1,
        0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int count = int(_rectChildren.size());
    const int fixed = std::max(1, constraintCount);
    int minRows = 0;
    if (constraint == Constraint::FixedColumnCount) {
        minRows = int(std::ceil(count / double(fixed) - 0.001));
    } else if (constraint == Constraint::FixedRowCount) {
        minRows = fixed;
    } else {
        const double width = OwnSize(0);
        // One spacing is added to the width because the last cell has no gap after it. With width
        // 320, cells of 100 and spacing 10, 330 / 110 gives 3 columns; 320 / 110 would give 2. At
        // least one column is assumed, however narrow the group is.
        const int cellCountX
            = std::max(1,
                       int(std::floor((width - padding.horizontal() + spacing.width() + 0.001)
                                      / (cellSize.width() + spacing.width()))));
        minRows = int(std::ceil(count / double(cellCountX)));
    }
    const double minSpace
        = padding.vertical() + (cellSize.height() + spacing.height()) * minRows - spacing.height();
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal()
{
    SetCellsAlongAxis(0);
}

void GridLayoutGroup::SetLayoutVertical()
{
    SetCellsAlongAxis(1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis)
{
    const int count = int(_rectChildren.size());
    if (axis == 0) {
        // Sizes only; positions need both axes and are set in the vertical pass.
        for (ScreenObject *child : _rectChildren) {
            RectTransform before = child->rect;
            child->rect.anchorMin = QPointF(0, 1);
            child->rect.anchorMax = QPointF(0, 1);
            child->rect.sizeDelta = cellSize;
            // Only a child whose rectangle really changed is marked dirty.
            if (!(before == child->rect)) {
                child->MarkDirty();
            }
        }
        return;
    }
    // With no children the clamps below would get an upper bound of 0 under a lower bound of 1,
    // which std::clamp does not allow.
    if (count == 0) {
        return;
    }
    const double width = OwnSize(0);
    const double height = OwnSize(1);
    const int fixed = std::max(1, constraintCount);
    int cellCountX = 1;
    int cellCountY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellCountX = fixed;
        if (count > cellCountX) {
            // Integer division rounded up: 7 children in 3 columns give 2 + 1 = 3 rows.
            cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
        }
    } else if (constraint == Constraint::FixedRowCount) {
        cellCountY = fixed;
        if (count > cellCountY) {
            cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
        }
    } else {
        // A step of zero or less cannot be divided by, so the count becomes unlimited and the
        // clamps below cut it to what the children need.
        cellCountX
            = cellSize.width() + spacing.width() <= 0
                  ? INT_MAX
                  : std::max(1,
                             int(std::floor((width - padding.horizontal() + spacing.width() + 0.001)
                                            / (cellSize.width() + spacing.width()))));
        cellCountY
            = cellSize.height() + spacing.height() <= 0
                  ? INT_MAX
                  : std::max(1,
                             int(std::floor((height - padding.vertical() + spacing.height() + 0.001)
                                            / (cellSize.height() + spacing.height()))));
    }
    // Relies on the order of the Corner enumerators: odd values are the right corners, values from
    // 2 up the lower ones.
    const int cornerX = int(startCorner) % 2;
    const int cornerY = int(startCorner) / 2;
    int cellsPerMainAxis = 0;
    int actualX = 0;
    int actualY = 0;
    if (startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // The counts so far are capacities; these are the cells really occupied, so that the
        // alignment offset is computed for the visible block. Two children where five columns fit
        // give actualX 2 and actualY 1.
        actualX = std::clamp(cellCountX, 1, count);
        actualY = std::clamp(cellCountY, 1, int(std::ceil(count / double(cellsPerMainAxis))));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, count);
        actualX = std::clamp(cellCountX, 1, int(std::ceil(count / double(cellsPerMainAxis))));
    }
    const double requiredX = actualX * cellSize.width() + (actualX - 1) * spacing.width();
    const double requiredY = actualY * cellSize.height() + (actualY - 1) * spacing.height();
    const double startX = GetStartOffset(0, requiredX);
    const double startY = GetStartOffset(1, requiredY);
    for (int i = 0; i < count; ++i) {
        int x = 0;
        int y = 0;
        if (startAxis == Axis::Horizontal) {
            // With 3 cells per row, child 4 lands in column 1 of row 1, counting from 0.
            x = i % cellsPerMainAxis;
            y = i / cellsPerMainAxis;
        } else {
            x = i / cellsPerMainAxis;
            y = i % cellsPerMainAxis;
        }
        // Mirrors the column within the occupied block when filling starts on the right: with 3
        // columns, 0 becomes 2.
        if (cornerX == 1) {
            x = actualX - 1 - x;
        }
        if (cornerY == 1) {
            y = actualY - 1 - y;
        }
        ScreenObject *child = _rectChildren[size_t(i)];
        SetChildAlongAxis(child,
                          0,
                          startX + (cellSize.width() + spacing.width()) * x,
                          cellSize.width());
        SetChildAlongAxis(child,
                          1,
                          startY + (cellSize.height() + spacing.height()) * y,
                          cellSize.height());
    }
}

void GridLayoutGroup::Describe(QJsonObject &out) const
{
    out.insert(QStringLiteral("cellWidth"), cellSize.width());
    out.insert(QStringLiteral("cellHeight"), cellSize.height());
    out.insert(QStringLiteral("children"), int(_rectChildren.size()));
}

} // namespace Platform
