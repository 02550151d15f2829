#pragma once

namespace Platform {

// Where content sits inside a box: rows upper/middle/lower, columns left/center/right.
enum class TextAnchor
{
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

} // namespace Platform
