// The script class "RayCaster" in "tvk": no instances, three static
// functions between window pixels and the world.
#include <Bind/Bind.h>

#include "Math/RayCaster.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindRayCaster() {
  bind::Class<RayCaster>(CreateScriptEngine().GetNamespace("tvk"), "RayCaster")
      .StaticFunc("raycastclicktoplane", &RayCaster::ClickToPlane)
      .StaticFunc("raytoscreen", &RayCaster::ToScreen)
      .StaticFunc("raytoscreenclamp", &RayCaster::ToScreenClamped);
}

[[maybe_unused]] const bool sRayCasterBound = [] {
  BindRayCaster();
  return true;
}();

}  // namespace
}  // namespace tvk
