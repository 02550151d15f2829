#pragma once

#include <QString>
#include <QStringList>

namespace Platform {
class ScreenObject;
}

// The templates of the entry screens, laid out for a phone in portrait (1080 x 1920): the
// log-in page, the registration, verification and server list windows, character creation,
// and the small templates they instantiate (a server button, a talent and a style toggle).
namespace AccountTemplates {

inline constexpr const char *kLogin = "登录";
inline constexpr const char *kRegister = "注册";
inline constexpr const char *kVerify = "实名认证";
inline constexpr const char *kServerSelect = "选择大区";
inline constexpr const char *kCreateCharacter = "创建角色";
inline constexpr const char *kServerButton = "ServerButton";
inline constexpr const char *kTalentToggle = "TalentToggle";
inline constexpr const char *kStyleToggle = "NoviceStyleToggle";
// The ink-wash ground of the start scene, under every entry window.
inline constexpr const char *kBackdrop = "EntryBackdrop";

// The personality choices of character creation, as shown and sent.
inline constexpr const char *kPersonalities[] = {"光明磊落", "正直", "狡黠", "心狠手辣"};

void RegisterAll();
// The five entry screens, for the popup registry's catalogue.
[[nodiscard]] QStringList PopupNames();

void BuildLogin(Platform::ScreenObject &root);
void BuildRegister(Platform::ScreenObject &root);
void BuildVerify(Platform::ScreenObject &root);
void BuildServerSelect(Platform::ScreenObject &root);
void BuildCreateCharacter(Platform::ScreenObject &root);
void BuildServerButton(Platform::ScreenObject &root);
void BuildBackdrop(Platform::ScreenObject &root);
void BuildTalentToggle(Platform::ScreenObject &root);
void BuildStyleToggle(Platform::ScreenObject &root);

} // namespace AccountTemplates
