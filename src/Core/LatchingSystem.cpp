#include "Core/LatchingSystem.h"

namespace tvk {

LatchingSystem::LatchingSystem(mrl::Game& game) : mrl::GameComponent(game) {}

LatchingSystem::~LatchingSystem() = default;

}  // namespace tvk
