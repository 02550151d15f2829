#pragma once

#include <cstdint>

// Which set of endpoints the build talks to. Stored as a 32-bit value; values outside the
// enumerators are kept as read and treated as development endpoints.
enum class BuildEnvironment : std::int32_t
{
    Development = 0,
    Staging = 1,
    Production = 2,
};

// The distribution platform the build was made for.
enum class GamePlatform : std::int32_t
{
    Standard = 0,
    TapTap = 1,
    BiliBili = 2,
};
