#include "AI/SenseManager.h"

namespace tvk {

SenseManager::SenseManager(mrl::Game& game) : mrl::GameComponent(game) {}

SenseManager::~SenseManager() = default;

}  // namespace tvk
