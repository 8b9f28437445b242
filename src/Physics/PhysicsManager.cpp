#include "Physics/PhysicsManager.h"

namespace tvk {

PhysicsManager::PhysicsManager(mrl::Game& game) : mrl::GameComponent(game) {}

PhysicsManager::~PhysicsManager() = default;

}  // namespace tvk
