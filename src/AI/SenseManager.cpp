#include "AI/SenseManager.h"

namespace tvk {

SenseManager::SenseManager(mrl::Game& game) : mrl::GameComponent(game) {}

SenseManager::~SenseManager() = default;

void SenseManager::AddSignal(const SenseSignal& signal) {
  ++mSignalCount;
  mLastSignal = signal;
}

}  // namespace tvk
