// The formation manager's script class "FormationManager" (instance: the
// global "_formations"): scripts add and remove units by their Transforms.
#include <Bind/Bind.h>

#include "AI/FormationManager.h"
#include "ObjectComponents/Transform.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindFormationManager() {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return;
  bind::Class<FormationManager>(engine.GetNamespace("tvk"), "FormationManager")
      .Func("addunit", &FormationManager::AddUnit)
      .Func("removeunit", &FormationManager::RemoveUnit);
}

[[maybe_unused]] const bool sBound = (BindFormationManager(), true);

}  // namespace
}  // namespace tvk
