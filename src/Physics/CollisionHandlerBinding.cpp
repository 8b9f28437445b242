// The collision handler's script class; scripts reach the instance through
// the physics manager's "collisionhandler".
#include <Bind/Bind.h>

#include "Physics/CollisionHandler.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

// Masks arrive as script integers: all 32 bits, read as a bit pattern, so a
// mask with the top bit set is not clamped away.
bool IsLineCollide(const CollisionHandler& handler, const mrl::Vector3f& start, const mrl::Vector3f& end,
                   mrl::Vector3f& hit, mrl::Vector3f& normal, SQInteger mask, const Body* ignore) {
  return handler.IsLineCollide(start, end, hit, normal, static_cast<mrl::Uint32>(mask), ignore);
}

void BindCollisionHandler() {
  bind::Class<CollisionHandler>(CreateScriptEngine().GetNamespace("tvk"), "CollisionHandler")
      .Func("islinecollide", &IsLineCollide);
}

[[maybe_unused]] const bool sCollisionHandlerBound = [] {
  BindCollisionHandler();
  return true;
}();

}  // namespace
}  // namespace tvk
