// The scripted-event system's script class; its instance is the global
// "_sevents": "runevent" (path) and "enabled" (while false no batch
// advances).
#include <Bind/Bind.h>

#include "Core/ScriptedEventSystem.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

[[maybe_unused]] const bool sScriptedEventSystemBound = [] {
  bind::Class<ScriptedEventSystem>(CreateScriptEngine().GetNamespace("tvk"), "ScriptedEventSystem")
      .Var("enabled", &mrl::IUpdatable::mEnabled)
      .Func("runevent", &ScriptedEventSystem::RunEvent);
  return true;
}();

}  // namespace
}  // namespace tvk
