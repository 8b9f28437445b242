// The body's script class "Body"; scripts get bodies from the Physics
// component's "getbody".
#include <Bind/Bind.h>

#include "Physics/Body.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

// Registered below under the same script name "addimpulse" as AddImpulseParts, so a script may
// pass one vector or three separate components.
void AddImpulseVector(Body& body, const mrl::Vector3f& impulse) { body.AddImpulse(impulse); }
void AddImpulseParts(Body& body, float x, float y, float z) { body.AddImpulse(x, y, z); }
mrl::Vector3f HalfBoxDimensions(const Body& body) { return body.GetHalfBoxDimensions(); }
// Returns a copy of the field, so a script cannot move the previous position through "getprevpos".
mrl::Vector3f PreviousPosition(const Body& body) { return body.mPreviousPosition; }
bool IsStatic(const Body& body) { return body.mStatic; }
void SetSphere(Body& body, float radius) { body.SetSphere(radius); }

void BindBody() {
  // The five Var entries expose the body's fields by member pointer; each Func entry goes through
  // a free function above whose first parameter is the body the script calls on.
  bind::Class<Body>(CreateScriptEngine().GetNamespace("tvk"), "Body")
      .Var("collision", &Body::mCollision)
      .Var("resolution", &Body::mResolution)
      .Var("restitution", &Body::mRestitution)
      .Var("velocity", &Body::mVelocity)
      .Var("accel", &Body::mAcceleration)
      .Func("addimpulse", &AddImpulseVector)
      .Func("addimpulse", &AddImpulseParts)
      .Func("gethalfboxdim", &HalfBoxDimensions)
      .Func("getprevpos", &PreviousPosition)
      .Func("isstatic", &IsStatic)
      .Func("setspherecoll", &SetSphere);
}

// BindBody runs once, while this file's statics are initialised; the flag only gives that call a
// place to happen and is never read.
[[maybe_unused]] const bool sBodyBound = [] {
  BindBody();
  return true;
}();

}  // namespace
}  // namespace tvk
