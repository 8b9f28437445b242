// The collision-category methods of the script class "Body": both masks are
// changed and tested by category names, which the physics manager turns
// into bits ("ALL" for every named category; names no slot holds give no
// bit). Without the manager no name gives a bit.
#include <Bind/Bind.h>

#include <string>

#include "Physics/Body.h"
#include "Physics/PhysicsManager.h"
#include "Tools/ScriptEngine.h"
#include "mrl/Services.h"
#include "mrl/Types.h"

namespace tvk {
namespace {

// Masks reach scripts as the machine's signed 32-bit integers.
mrl::Int32 ToScript(CollisionBits mask) { return static_cast<mrl::Int32>(mask); }

CollisionBits MaskOf(const std::string& names) {
  const PhysicsManager* physics = mrl::Services::Get<PhysicsManager>();
  return physics ? physics->GetCollisionBitValueList(names.c_str()) : 0u;
}

CollisionBits AllNamed() {
  const PhysicsManager* physics = mrl::Services::Get<PhysicsManager>();
  return physics ? physics->GetAllCollisionBits() : ALL_COLLISION_BITS;
}

// get, add, set, is...set, rem and default for one of the two masks.
template <CollisionBits Body::*Mask>
void BindMaskMethods(bind::Class<Body>& bodyClass, const std::string& mask) {
  bodyClass.Func(("get" + mask).c_str(), [](const Body& body) { return ToScript(body.*Mask); })
      .Func(("add" + mask).c_str(),
            [](Body& body, const std::string& names) {
              const CollisionBits bits = MaskOf(names);
              body.*Mask |= bits;
              return ToScript(bits);
            })
      .Func(("set" + mask).c_str(),
            [](Body& body, const std::string& names) {
              body.*Mask = MaskOf(names);
              return ToScript(body.*Mask);
            })
      .Func(("is" + mask.substr(0, mask.size() - 1) + "set").c_str(),
            [](const Body& body, const std::string& names) { return (body.*Mask & MaskOf(names)) != 0u; })
      .Func(("rem" + mask).c_str(),
            [](Body& body, const std::string& names) {
              const CollisionBits kept = ~MaskOf(names);
              body.*Mask &= kept;
              return ToScript(kept);
            })
      .Func(("default" + mask).c_str(), [](Body& body) {
        body.*Mask = AllNamed();
        return ToScript(body.*Mask);
      });
}

[[maybe_unused]] const bool sBodyCollisionBitsBound = [] {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return false;
  bind::Class<Body> bodyClass(engine.GetVM());
  BindMaskMethods<&Body::mCollideBits>(bodyClass, "collidebits");
  BindMaskMethods<&Body::mCanCollideBits>(bodyClass, "cancollidebits");
  return true;
}();

}  // namespace
}  // namespace tvk
