// The level grid's script class, reached as the level manager's variable
// "system".
#include <Bind/Bind.h>

#include "Core/LevelSystem.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

bool GetGridXYOf(LevelSystem& grid, const mrl::Vector3f& position, mrl::Vector2i& cell) {
  return grid.GetGridXY(position, cell);
}

void BindLevelSystem() {
  bind::Class<LevelSystem>(CreateScriptEngine().GetNamespace("tvk"), "LevelSystem")
      .Func("checkvalid", &LevelSystem::IsWithinLevel)
      .Func("GetClosestOpenNeighborPos", &LevelSystem::GetClosestOpenNeighborPos)
      .Func("GetGridXY", &GetGridXYOf)
      .Func("ispositionblocked", &LevelSystem::IsPositionBlocked);
}

[[maybe_unused]] const bool sLevelSystemBound = [] {
  BindLevelSystem();
  return true;
}();

}  // namespace
}  // namespace tvk
