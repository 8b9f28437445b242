// The script classes "Goal" and "Actuator" in "tvk": no constructors; scripts
// reach the instances through a Steering component's "goal" and "actuator".
#include <Bind/Bind.h>

#include "AI/Actuator.h"
#include "AI/Goal.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Transform.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

// Scripts call these exact mixed-case names, each mapped to the Goal method beside it.
void BindGoal(const bind::Table& space) {
  bind::Class<Goal>(space, "Goal")
      .Func("setposition", &Goal::SetPosition)
      .Func("setorientation", &Goal::SetOrientation)
      .Func("clearposition", &Goal::ClearPosition)
      .Func("clearorientation", &Goal::ClearOrientation)
      .Func("HasPosition", &Goal::HasPosition)
      .Func("GetVel", &Goal::GetVelocity)
      .Func("GetOrientation", &Goal::GetOrientation)
      .Func("getsubpos", &Goal::GetSubposition)
      .Func("getpos", &Goal::GetPosition);
}

// Speed scale can be set by name string or by float; acceleration scale only by name string.
void BindActuator(const bind::Table& space) {
  bind::Class<Actuator>(space, "Actuator")
      .Func("AtPos", &Actuator::AtPos)
      .Func("AtVel", &Actuator::AtVel)
      .Func("AtOrientation", &Actuator::AtOrientation)
      .Func("getscale", &Actuator::GetScale)
      .Func("setspeedscalestr", &Actuator::SetSpeedScaleByName)
      .Func("SetAccelScaleStr", &Actuator::SetAccelScaleByName)
      .Func("ModifyScale", &Actuator::ModifyScale)
      .Func("GetMaxSpeed", &Actuator::GetMaxSpeed)
      .Func("setspeedscaleflt", &Actuator::SetSpeedScale);
}

// Runs once during static initialisation; the flag only records whether binding happened.
[[maybe_unused]] const bool sSteeringTypesBound = [] {
  ScriptEngine& engine = CreateScriptEngine();
  // When the script engine is not open, neither class is bound and the flag stays false.
  if (!engine.IsOpen()) return false;
  // Both classes go into the "tvk" script namespace, so scripts reach them there.
  const bind::Table space = engine.GetNamespace("tvk");
  BindGoal(space);
  BindActuator(space);
  return true;
}();

}  // namespace
}  // namespace tvk
