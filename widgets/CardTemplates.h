#pragma once

#include "popups/PopupKeys.h"

#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The character card's templates (the card "007" and its three kinds of button) and the main
// screen's pair of command buttons.
namespace CardTemplates {

inline constexpr const char *kCard = PopupKeys::kCard;
inline constexpr const char *kCardButton = "CardButton";
inline constexpr const char *kCardButton009 = "CardButton009";
inline constexpr const char *kCardButton020 = "CardButton020";
inline constexpr const char *kCommonButtons = "CommonButtons";

void RegisterAll();
// The popups of the card, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

// A framed card centred in its container that grows with its content: avatar row, text,
// prompt, action row, option grid, secondary panel, and a close button at the foot.
void BuildCard(Platform::ScreenObject &root);
void BuildCardButton(Platform::ScreenObject &root);
void BuildCardButton009(Platform::ScreenObject &root);
void BuildCardButton020(Platform::ScreenObject &root);
// "常用" and "地图" side by side, filling their place.
void BuildCommonButtons(Platform::ScreenObject &root);

} // namespace CardTemplates
