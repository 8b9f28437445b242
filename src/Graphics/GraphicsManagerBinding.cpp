// The graphics manager's script class; its instance is the global "_graphics".
#include <Bind/Bind.h>

#include "Graphics/GraphicsManager.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindGraphicsManager() {
  bind::Class<GraphicsManager>(CreateScriptEngine().GetNamespace("tvk"), "GraphicsManager")
      .Func("getshadowquality", &GraphicsManager::GetShadowQuality)
      .Func("setshadowquality", &GraphicsManager::SetShadowQuality)
      .Func("setclearcolor", &GraphicsManager::SetClearColour)
      .Func("getwidth", &GraphicsManager::GetWidth)
      .Func("getheight", &GraphicsManager::GetHeight)
      // Writes go through SetGamma, which refuses what is no finite positive
      // number.
      .Prop("gamma", &GraphicsManager::GetGamma,
            [](GraphicsManager& graphics, float gamma) { graphics.SetGamma(gamma); });
}

[[maybe_unused]] const bool sGraphicsManagerBound = [] {
  BindGraphicsManager();
  return true;
}();

}  // namespace
}  // namespace tvk
