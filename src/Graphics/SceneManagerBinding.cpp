// The scene manager's script class; its instance is the global "_scene".
#include <Bind/Bind.h>

#include "Graphics/SceneManager.h"
#include "ObjectComponents/Type_Camera.h"
#include "Tools/ScriptEngine.h"
#include "mrl/IUpdatable.h"

namespace tvk {
namespace {

float GlobalLightIntensity(const SceneManager&) { return SceneManager::sGlobalLightIntensity; }
void SetGlobalLightIntensity(SceneManager&, float intensity) { SceneManager::sGlobalLightIntensity = intensity; }

void BindSceneManager() {
  bind::Class<SceneManager>(CreateScriptEngine().GetNamespace("tvk"), "SceneManager")
      .Var("enabled", &mrl::IUpdatable::mEnabled)
      .Var("runanimations", &SceneManager::mRunAnimations)
      .Prop("globallightintensity", &GlobalLightIntensity, &SetGlobalLightIntensity)
      .Func("getactivecam", &SceneManager::GetActiveCamera);
}

[[maybe_unused]] const bool sSceneManagerBound = [] {
  BindSceneManager();
  return true;
}();

}  // namespace
}  // namespace tvk
