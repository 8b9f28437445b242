#include "AI/PathManager.h"

namespace tvk {

PathManager::PathManager(mrl::Game& game) : mrl::GameComponent(game) {}

PathManager::~PathManager() = default;

}  // namespace tvk
