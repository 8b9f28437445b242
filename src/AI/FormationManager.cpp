#include "AI/FormationManager.h"

namespace tvk {

FormationManager::FormationManager(mrl::Game& game) : mrl::GameComponent(game) {}

FormationManager::~FormationManager() = default;

}  // namespace tvk
