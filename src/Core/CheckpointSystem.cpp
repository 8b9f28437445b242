#include "Core/CheckpointSystem.h"

namespace tvk {

CheckpointSystem::CheckpointSystem(mrl::Game& game) : mrl::DrawableGameComponent(game) {
  mEnabled = false;
  mVisible = false;
}

CheckpointSystem::~CheckpointSystem() = default;

void CheckpointSystem::RegisterCheckpointable(OC::Type_Checkpointable* checkpointable) {
  if (checkpointable) mCheckpointables.insert(checkpointable);
}

void CheckpointSystem::UnregisterCheckpointable(OC::Type_Checkpointable* checkpointable) {
  mCheckpointables.erase(checkpointable);
}

bool CheckpointSystem::IsRegistered(const OC::Type_Checkpointable* checkpointable) const {
  return mCheckpointables.contains(const_cast<OC::Type_Checkpointable*>(checkpointable));
}

}  // namespace tvk
