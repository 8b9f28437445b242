// The level manager's script class; its instance is the global "_levels".
#include <Bind/Bind.h>

#include <string>

#include "Core/LevelManager.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

// Registers LevelManager as the script class "LevelManager" in the script engine's "tvk"
// namespace. Each Func exposes a member under a lowercase script name, and the "getcurrentlevel"
// lambda hands scripts the current level as a std::string.
void BindLevelManager() {
  bind::Class<LevelManager>(CreateScriptEngine().GetNamespace("tvk"), "LevelManager")
      .Func("load", &LevelManager::Load)
      .Func("unload", &LevelManager::Unload)
      .Func("saveas", &LevelManager::SaveAs)
      .Func("save", &LevelManager::Save)
      .Func("reload", &LevelManager::Reload)
      .Func("floorpos", &LevelManager::GetFloorPosition)
      .Func("getcurrentlevel", [](LevelManager& levels) -> std::string { return levels.GetCurrentLevel(); })
      .Func("levelexists", &LevelManager::LevelExists)
      .Func("transitionlights", &LevelManager::TransitionLights)
      .Var("system", &LevelManager::mSystem);
}

// Runs the registration once, while this file's statics are initialised; the bool exists only so
// the lambda can be called at namespace scope.
[[maybe_unused]] const bool sLevelManagerBound = [] {
  BindLevelManager();
  return true;
}();

}  // namespace
}  // namespace tvk
