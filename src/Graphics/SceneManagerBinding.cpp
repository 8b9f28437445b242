// The scene manager's script class; its instance is the global "_scene".
#include <Bind/Bind.h>

#include "Core/GlobalLighting.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Type_Camera.h"
#include "Tools/ScriptEngine.h"
#include "mrl/IUpdatable.h"

namespace tvk {
namespace {

// "globallightintensity" is the level's ambient intensity, the one value the
// level manager sets from the level and the composite pass lights with.
float GlobalLightIntensity(const SceneManager&) { return GlobalLighting::Current().AmbientIntensity; }
void SetGlobalLightIntensity(SceneManager&, float intensity) { GlobalLighting::Current().AmbientIntensity = intensity; }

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
