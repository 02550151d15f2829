#pragma once

class GameLauncher;

// Registers every template of the client by name, and tells the launcher which of them hold
// its long-lived managers.
namespace TemplateCatalogue {

void RegisterAll();
void AssignLauncherTemplates(GameLauncher &launcher);

} // namespace TemplateCatalogue
