#pragma once

#include <QString>

class QTemporaryDir;
class WorldProcess;

// The client's side of a run against a real world.
namespace ClientConfig {

// The shipped configuration record with the account service, the game server and the content
// service moved to the world's ports, written into `scratch`; the file's path, or an empty
// string.
[[nodiscard]] QString Write(const QTemporaryDir &scratch, const WorldProcess &world);
// Where the screens' pictures go: MUD_SCREENSHOT_DIR when set, else the test's own folder.
[[nodiscard]] QString ScreenshotDir(const QTemporaryDir &scratch);

} // namespace ClientConfig
