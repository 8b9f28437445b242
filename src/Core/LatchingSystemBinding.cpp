// The latching system's script class; its instance is the global
// "_latching".
#include <Bind/Bind.h>

#include <string>

#include "Core/LatchingSystem.h"
#include "ObjectComponents/Type_Latchable.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

// A null name (or any non-string the script passes as "none") clears the
// origin; anything else is taken by its text.
void SetOriginFromScript(LatchingSystem& latching, bind::Object name) {
  std::string text;
  if (name.IsNull() || !name.Cast(text)) {
    latching.SetOriginObject(mrl::Hash());
    return;
  }
  latching.SetOriginObject(mrl::Hash(text));
}

void BindLatchingSystem() {
  bind::Class<LatchingSystem>(CreateScriptEngine().GetNamespace("tvk"), "LatchingSystem")
      .Func("setoriginobj", &SetOriginFromScript)
      .Func("gethovered", &LatchingSystem::GetHovered)
      .Func("getforcehovered", &LatchingSystem::GetForceHovered)
      .Func("setignorelatchesforcoll", &LatchingSystem::SetIgnoreLatchesForCollision)
      .Func("setlinecollenabled", &LatchingSystem::SetLineCollisionEnabled)
      .Func("setlinecolltypes", &LatchingSystem::SetLineCollisionTypes)
      .Func("setlatchdistance", &LatchingSystem::SetLatchDistance)
      .Const("BIT_NORMAL", static_cast<int>(LatchingSystem::BIT_NORMAL))
      .Const("BIT_LEVERAGE", static_cast<int>(LatchingSystem::BIT_LEVERAGE))
      .Const("BIT_CONVERTED", static_cast<int>(LatchingSystem::BIT_CONVERTED))
      .Const("BIT_PERISHABLE", static_cast<int>(LatchingSystem::BIT_PERISHABLE))
      .Const("BIT_ALL", static_cast<int>(LatchingSystem::BIT_ALL));
}

[[maybe_unused]] const bool sLatchingSystemBound = [] {
  BindLatchingSystem();
  return true;
}();

}  // namespace
}  // namespace tvk
