#include "Core/CheckpointSystem.h"

namespace tvk {

CheckpointSystem::CheckpointSystem(mrl::Game& game) : mrl::DrawableGameComponent(game) {
  mEnabled = false;
  mVisible = false;
}

CheckpointSystem::~CheckpointSystem() = default;

}  // namespace tvk
