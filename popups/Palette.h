#pragma once

#include <QColor>

// The game's ink-wash palette: every screen's colours come from here, so a shade is changed once.
namespace Palette {

inline constexpr QColor kInk{16, 18, 22, 255};          // the darkest ground
inline constexpr QColor kPanel{30, 32, 37, 236};        // panels and windows
inline constexpr QColor kPanelLight{44, 46, 52, 236};   // raised strips, button faces
inline constexpr QColor kPanelFace{38, 40, 46, 240};    // the main screen's fixed panels
inline constexpr QColor kFieldFill{22, 24, 28, 245};    // input wells
inline constexpr QColor kGold{168, 138, 84, 255};       // frames and rules
inline constexpr QColor kGoldDim{168, 138, 84, 120};    // quiet rules, checkmarks
inline constexpr QColor kGoldDeep{120, 96, 56, 255};    // pressed gold
inline constexpr QColor kParchment{228, 218, 194, 255}; // body text
inline constexpr QColor kMuted{150, 144, 130, 255};     // hints and secondary text
inline constexpr QColor kCinnabar{162, 48, 38, 255};    // seals and warnings

} // namespace Palette
