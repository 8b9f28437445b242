// The script class "BezierCurves" in "tvk": curves that scripts construct,
// in a pool of 1024; a clone takes a slot of its own.
#include <Bind/Bind.h>

#include "Math/BezierCurves.h"
#include "Tools/PooledScriptClass.h"
#include "Tools/ScriptEngine.h"

namespace tvk::gamemath {
namespace {

void BindBezierCurves() {
  bind::Class<BezierCurves>(CreateScriptEngine().GetNamespace("tvk"), "BezierCurves")
      .UseStorage<ScriptObjectPool<BezierCurves>>()
      .Ctor<>()
      .Func("ctrlpoint", &BezierCurves::AddControlPoint)
      .Func("clearctrlpoints", &BezierCurves::ClearControlPoints)
      .Func("calcNLI", &BezierCurves::CalculateNestedLinearInterpolation)
      .Func("calccubicspline", &BezierCurves::CalculateCubicSpline)
      .Func("curvesize", [](const BezierCurves& curves) { return static_cast<int>(curves.GetCurveSize()); })
      .Func("curvepoint", &BezierCurves::GetCurvePoint)
      .Func("placechainobject", &BezierCurves::PlaceChainObject);
}

[[maybe_unused]] const bool sBezierCurvesBound = [] {
  BindBezierCurves();
  return true;
}();

}  // namespace
}  // namespace tvk::gamemath
