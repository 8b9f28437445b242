// The physics manager's script class; its instance is the global "_physics".
#include <Bind/Bind.h>

#include <string>

#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindPhysicsManager() {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return;
  // The handler's class may be bound later; reopening makes sure it exists.
  bind::Class<CollisionHandler> handlerClass(engine.GetVM());
  (void)handlerClass;
  bind::Class<PhysicsManager>(engine.GetNamespace("tvk"), "PhysicsManager")
      .Var("enabled", &PhysicsManager::mEnabled)
      .Func("refresh", &PhysicsManager::Refresh)
      .Func("setcollisionbitname",
            // A negative index stays out of range instead of being clamped to 0.
            [](PhysicsManager& physics, const std::string& name, mrl::Int32 index) {
              physics.SetCollisionBitName(name.c_str(), static_cast<unsigned int>(index));
            })
      .Func("getcollisionbitvalue",
            [](const PhysicsManager& physics, const std::string& name) {
              return static_cast<mrl::Int32>(physics.GetCollisionBitValue(name.c_str()));
            })
      .Func("getcollisionbitvaluelist",
            [](const PhysicsManager& physics, const std::string& names) {
              return static_cast<mrl::Int32>(physics.GetCollisionBitValueList(names.c_str()));
            })
      .Prop("collisionhandler", &PhysicsManager::GetCollisionHandler);
}

[[maybe_unused]] const bool sPhysicsManagerBound = [] {
  BindPhysicsManager();
  return true;
}();

}  // namespace
}  // namespace tvk
