// The checkpoint system's script class; its instance is the global
// "_checkpoints".
#include <Bind/Bind.h>

#include "Core/CheckpointSystem.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindCheckpointSystem() {
  bind::Class<CheckpointSystem>(CreateScriptEngine().GetNamespace("tvk"), "CheckpointSystem")
      .Func("save", &CheckpointSystem::Save)
      .Func("load", &CheckpointSystem::Load);
}

[[maybe_unused]] const bool sCheckpointSystemBound = [] {
  BindCheckpointSystem();
  return true;
}();

}  // namespace
}  // namespace tvk
