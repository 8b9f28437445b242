// The script class "Quaternion" in "tvk": a value class whose instances live
// in a pool of 1024, like the base library's maths types.
#include <Bind/Bind.h>

#include "Math/Quaternion.h"
#include "Tools/PooledScriptClass.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindQuaternion() {
  PooledClass<Quaternion>(CreateScriptEngine().GetNamespace("tvk"), "Quaternion")
      .Var("W", &Quaternion::w)
      .Var("X", &Quaternion::x)
      .Var("Y", &Quaternion::y)
      .Var("Z", &Quaternion::z)
      .StaticFunc("createfromaxes", &Quaternion::CreateFromAxes)
      .StaticFunc("createfromangleaxis", &Quaternion::CreateFromAngleAxis)
      .StaticFunc("slerp", &Quaternion::Slerp)
      .Func("concat", &Quaternion::Concat)
      .Func("creatematrix", &Quaternion::CreateMatrix);
}

[[maybe_unused]] const bool sQuaternionBound = [] {
  BindQuaternion();
  return true;
}();

}  // namespace
}  // namespace tvk
