#include "Tools/MessageManager.h"

namespace tvk {

MessageManager::MessageManager(mrl::Game& game) : mrl::GameComponent(game) {}

MessageManager::~MessageManager() = default;

}  // namespace tvk
