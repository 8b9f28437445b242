// The pause system's script class; its instance is the global "_pause",
// used with the bit constants of "g_pause".
#include <Bind/Bind.h>

#include "Core/PauseSystem.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindPauseSystem() {
  bind::Class<PauseSystem>(CreateScriptEngine().GetNamespace("tvk"), "PauseSystem")
      .Func("set", &PauseSystem::set)
      .Func("unset", &PauseSystem::unset)
      .Func("reset", &PauseSystem::reset);
}

[[maybe_unused]] const bool sPauseSystemBound = [] {
  BindPauseSystem();
  return true;
}();

}  // namespace
}  // namespace tvk
