#include "Core/LatchingSystem.h"

namespace tvk {

LatchingSystem::LatchingSystem(mrl::Game& game) : mrl::GameComponent(game) {}

LatchingSystem::~LatchingSystem() = default;

void LatchingSystem::AddLatchable(OC::Type_Latchable* latchable) {
  if (latchable) mLatchables.insert(latchable);
}

void LatchingSystem::RemoveLatchable(OC::Type_Latchable* latchable) {
  mLatchables.erase(latchable);
  if (mLatchCandidate == latchable) mLatchCandidate = nullptr;
  if (mNearestHit == latchable) mNearestHit = nullptr;
}

}  // namespace tvk
